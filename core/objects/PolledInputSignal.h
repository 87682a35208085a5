#pragma once
// PolledInputSignal: what the input-signal polling list asks of an input signal:
// its controller channel number and the value read for it.

#include <cstdint>

class PolledInputSignal
{
public:
    virtual ~PolledInputSignal() = default;
    // The signal's controller channel number (0 or negative: none).
    virtual short getControllerChannel() const = 0;
    // Takes the value read from the controller for the signal's channel; the result
    // is not used by the poll.
    virtual int setCurrentValue(float value) = 0;
};
