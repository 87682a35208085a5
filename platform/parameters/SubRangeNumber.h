#pragma once
// SubRangeNumber: a Number moved within an adjustable SubRange of its Range (the scroll
// bar spans the sub-range; a range button changes it). It has a sub-range of its own
// that follows its range; `setSubRange` binds another one instead. The value is checked
// against the range, not the sub-range.

#include "platform/parameters/Number.h"
#include "platform/parameters/SubRange.h"

class SubRangeNumber : public Number
{
    CV_CLASS(SubRangeNumber)
public:
    SubRangeNumber();
    explicit SubRangeNumber(float value);
    SubRangeNumber(const Text& name, float value);
    ~SubRangeNumber() override;

    SubRange* getSubRange() const { return sub_; }
    // Binds `subRange` (not owned; none: the number's own sub-range again).
    void setSubRange(SubRange* subRange);

    void setRange(Range* range) override;

    int isEqual(const VObject* other) const override;
    // Record (version 1): version, the Number record, the own sub-range's minimum and
    // maximum (doubles).
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    int rangeChangedCB(Parameter& range, MStatus* status) override;

private:
    int subRangeChangedCB(Parameter& subRange, MStatus* status);
    SubRange own_;
    SubRange* sub_ = &own_;
};
