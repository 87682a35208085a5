#pragma once
// PolledMeter: what the meter polling list asks of a meter on every tick.

class PolledMeter
{
public:
    virtual ~PolledMeter() = default;
    // Reads the meter's present values; the result is not used by the poll.
    virtual int update() = 0;
};
