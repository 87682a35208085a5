#pragma once
// Number: a float parameter with an optional Range (not owned) and a unit text.
//
// Setting the value (`setValue`, `setup`): a value outside the range is refused (status
// number 1 naming the value and the limits in the governing unit); then the mapped set-value handler (float, MStatus*) runs:
// 0 refuses and the old value stays (the handler filled the status); nonzero accepts and
// the value is stored. Without a handler (none mapped, or switched off, or running) the
// value is stored as it is. A handler's number that also has a get callback stores
// what the get callback then reads (the value its owner took). Setup-change callbacks
// fire when the value changed.
//
// Reading (`getValue`) asks the get callback (float*, MStatus*) when one is mapped.
//
// The second store (`setShownValue`) shows a value without running the handler (values
// read back from the controller): views show `getShownValue`, the last value put into
// either store; `getValue` keeps the last accepted value.

#include "platform/parameters/Parameter.h"
#include "platform/parameters/UnitId.h"

class Range;

class Number : public Parameter
{
    CV_CLASS(Number)
public:
    using SetCB = Callback2Ptr<int, float, MStatus*>;
    using GetCB = Callback2Ptr<int, float*, MStatus*>;

    Number();
    explicit Number(float value);
    Number(const Text& name, float value);
    ~Number() override;

    float getValue() const;
    int getValue(float* out, MStatus* status = nullptr) const;
    int setValue(float value, MStatus* status = nullptr);

    // `range` becomes the number's range, then the value is set as by setValue.
    int setup(float value, Range& range, MStatus* status = nullptr);
    // Follows `range` (none: no range) without setting the value.
    virtual void setRange(Range* range);
    Range* getRange() const { return range_; }
    // Drops the binding to the range.
    void releaseRange() { setRange(nullptr); }
    // Inside the range (always, without one).
    int isInRange(float value) const;

    // The second store (see above).
    void setShownValue(float value);
    float getShownValue() const { return shown_; }

    // The governing unit: the unit the value is shown and typed in. The value itself is
    // held in the storage unit of the range's dimension. A unit text set here that names
    // a unit of the range's dimension governs; else the range's display unit (a signal's
    // chosen unit, else the operator's unit set). None without a dimensioned range.
    UnitId getUnitId() const;
    // The unit shown with the value: the governing unit's symbol; without one, the unit
    // text set here (a label only: nothing converts).
    Text getUnit() const;
    void setUnit(const Text& unit);
    // A value in storage units in the governing unit, and back (by the factor only for
    // a range of differences); unchanged without a governing unit.
    double toDisplay(double stored) const;
    double toStorage(double shown) const;
    // A number of differences (a sensitivity, a band) in a range of absolute values
    // converts by the factor alone, as the numbers of a difference range do.
    void setDifference(bool difference) { difference_ = difference; }
    bool isDifference() const;
    // The least step a reading of the number means, in storage units (a measurement's
    // resolution: digits below it are the transducer's noise and the float's residue).
    // None (0) leaves the range's resolution alone to say it.
    void setReadingResolution(double resolution) { readingResolution_ = resolution; }
    double readingResolution() const { return readingResolution_; }
    // The step the shown value is printed to, in the governing unit: the range's
    // resolution or the reading's, whichever is coarser, converted by the factor alone.
    double shownResolution() const;
    // The shown value in the governing unit.
    double getDisplayValue() const { return toDisplay(getShownValue()); }
    // Sets a value typed in the governing unit (converted to storage, then setValue).
    int setDisplayValue(double shown, MStatus* status = nullptr);

    // Mapping; refused (none) while the number is locked.
    SetCB* mapSetCB(const Callback& callback);
    void unmapSetCB();
    GetCB* mapGetCB(const Callback& callback);
    void unmapGetCB();
    template <class Obj, class MemPtr> SetCB* mapSetCB(Obj* object, MemPtr member)
    {
        return mapSetCB(SetCB(object, member));
    }
    template <class Obj, class MemPtr> GetCB* mapGetCB(Obj* object, MemPtr member)
    {
        return mapGetCB(GetCB(object, member));
    }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    virtual int rangeChangedCB(Parameter& range, MStatus* status);

private:
    float value_ = 0.0f;
    float shown_ = 0.0f;
    Range* range_ = nullptr;
    Text unit_;
    bool difference_ = false;
    double readingResolution_ = 0.0;
    CallbackSlot<int, float, MStatus*> setCB_;
    mutable CallbackSlot<int, float*, MStatus*> getCB_;
};
