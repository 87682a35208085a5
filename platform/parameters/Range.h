#pragma once
// Range: the limits of a Number: minimum, maximum, resolution (the "float setting" the
// program sets to 5e-08 x (maximum - minimum)) and dimension (a DimId handle, held by
// value; none by default). A Parameter: its setup-change callbacks fire on every change
// of a limit, the resolution or the dimension.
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

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Stores without checks and fires the setup-change callbacks when anything changed.
    void store(float minimum, float maximum, const DimId& dimension, float resolution,
               MStatus* status = nullptr);
    static int refuse(MStatus* status, const char16_t* text);

private:
    float minimum_ = 0.0f;
    float maximum_ = 1.0f;
    float resolution_ = 0.0f;
    DimId dimension_;
};
