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

    // The sub-range the number starts with in a new object (its owner names it; not
    // part of the record): offered again whatever sub-range was chosen since.
    void setStartingSubRange(float minimum, float maximum);
    // False when the owner named none.
    bool getStartingSubRange(float& minimum, float& maximum) const;
    // Widens the sub-range (within the range) so that it holds `value`.
    void widenSubRangeTo(float value);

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
    bool hasStarting_ = false;
    float startingMin_ = 0.0f;
    float startingMax_ = 0.0f;
};
