#pragma once
// SubRange: an adjustable part of a parent Range (not owned). Its limits are kept within
// the parent's: limits set outside are moved onto the parent's nearest limit, and when
// the parent changes the sub-range is moved inside it again. Without a parent it is a
// plain Range. It takes the parent's dimension.

#include "platform/parameters/Range.h"

class SubRange : public Range
{
    CV_CLASS(SubRange)
public:
    SubRange();
    explicit SubRange(Range* parent);
    ~SubRange() override;

    Range* getParentRange() const { return parent_; }
    // Follows `parent` (none: none); the sub-range becomes the whole parent range.
    void setParentRange(Range* parent);

    int setMinimum(float minimum, MStatus* status = nullptr) override;
    int setMaximum(float maximum, MStatus* status = nullptr) override;
    int setRange(float minimum, float maximum, const DimId& dimension, float resolution,
                 MStatus* status = nullptr) override;

    // A sub-range shows in its parent's unit unless given one of its own.
    UnitId getDisplayUnit() const override;

    // Record (version 1): version, the Range record. The parent is bound again by its owner.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    int parentChangedCB(Parameter& parent, MStatus* status);
    float clamp(float value) const;
    void fitToParent();
    Range* parent_ = nullptr;
    UnitId parentUnitSeen_;
};
