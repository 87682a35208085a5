#pragma once
// Range: the limits of a Number: minimum, maximum, resolution (the "float setting" the
// program sets to 5e-08 x (maximum - minimum)) and dimension (a DimId handle, held by
// value; none by default). A Parameter: its setup-change callbacks fire on every change
// of a limit, the resolution or the dimension.
//
// Units: the limits (and the values of the numbers in the range) are held in the
// storage unit of the dimension (DimId::storageUnit). The range answers the unit they
// are shown in (`getDisplayUnit`): the unit of the range it takes its unit from (a
// signal's full scale, so that every value of a signal shows in the signal's chosen
// unit), else the unit set here, else the unit the operator's unit-assignment table
// gives the dimension. A range of differences (bands, sensitivities, spans, rates)
// converts by the factor only: a 10 degC band is an 18 degF band.
// The display unit, the unit source and the difference flag are bindings, not stored.
//
// Record (version 1): version, the Parameter record, minimum, maximum, resolution
// (doubles), the dimension (object).

#include "platform/parameters/DimId.h"
#include "platform/parameters/Parameter.h"

class Range : public Parameter
{
    CV_CLASS(Range)
public:
    Range();
    Range(float minimum, float maximum, const DimId& dimension = DimId(), float resolution = 0.0f);
    ~Range() override;

    float getMinimum() const { return minimum_; }
    float getMaximum() const { return maximum_; }
    float getResolution() const { return resolution_; }
    const DimId& getDimension() const { return dimension_; }

    // Refused (0, with a status number 1) when the minimum would lie above the maximum.
    virtual int setMinimum(float minimum, MStatus* status = nullptr);
    virtual int setMaximum(float maximum, MStatus* status = nullptr);
    void setResolution(float resolution);
    void setDimension(const DimId& dimension);
    // All at once; refused when minimum > maximum.
    virtual int setRange(float minimum, float maximum, const DimId& dimension, float resolution,
                         MStatus* status = nullptr);
    int setLimits(float minimum, float maximum, MStatus* status = nullptr)
    {
        return setRange(minimum, maximum, dimension_, resolution_, status);
    }

    // minimum <= value <= maximum, allowing half a resolution step beyond either limit.
    int contains(float value) const;

    // The unit the range's values are shown and typed in (see above); none without a
    // dimension.
    virtual UnitId getDisplayUnit() const;
    // The unit to show in; none (or a unit of another dimension) gives the choice back
    // to the unit source and the operator's table.
    void setDisplayUnit(const UnitId& unit);
    // Shows in the unit of `source` (none: no source), following its changes.
    void setUnitSource(Range* source);
    Range* getUnitSource() const { return unitSource_; }
    // A range of differences converts by the factor only. A range that shows the values
    // of a signal of differences (a control error) holds differences too.
    void setDifference(bool difference);
    bool isDifference() const;
    // A value (or a limit) in storage units expressed in the display unit, and back.
    double toDisplay(double stored) const { return convert(stored, storageUnit(), getDisplayUnit()); }
    double toStorage(double shown) const { return convert(shown, getDisplayUnit(), storageUnit()); }
    UnitId storageUnit() const { return dimension_.storageUnit(); }
    // `value` in unit `from` in unit `to`, by the factor only for a range of differences;
    // unchanged when either is none or they differ in dimension.
    double convert(double value, const UnitId& from, const UnitId& to) const
    {
        return convert(value, from, to, isDifference());
    }
    static double convert(double value, const UnitId& from, const UnitId& to, bool difference);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Stores without checks and fires the setup-change callbacks when anything changed.
    void store(float minimum, float maximum, const DimId& dimension, float resolution,
               MStatus* status = nullptr);
    static int refuse(MStatus* status, const char16_t* text);
    // The unit explicitly chosen here or by the unit source; none when neither gives
    // a unit of this range's dimension.
    UnitId chosenUnit() const;

private:
    float minimum_ = 0.0f;
    float maximum_ = 1.0f;
    float resolution_ = 0.0f;
    DimId dimension_;
    UnitId displayUnit_;
    Range* unitSource_ = nullptr;
    UnitId sourceUnitSeen_;
    bool difference_ = false;
    int unitSourceChangedCB(Parameter& source, MStatus* status);
};
