#pragma once
// InputLimitDetector: what an input signal asks of its limit detector: both limits
// at once (after a sensor is assigned or released), one limit through the detector's
// own value check, the limits as they stand, and both limit actions back to the System's default action.

class MStatus;

class InputLimitDetector
{
public:
    virtual ~InputLimitDetector() = default;
    virtual int setLimits(float upper, float lower, MStatus* status) = 0;
    virtual void setUpperValue(float value) = 0;
    virtual void setLowerValue(float value) = 0;
    // The limits as they stand, in the signal's storage unit.
    virtual float upperLimitValue() const = 0;
    virtual float lowerLimitValue() const = 0;
    virtual int selectDefaultActions() = 0;
};
