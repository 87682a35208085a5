#pragma once
// PolledControlChannel: what the core asks of a control channel: its channel number
// (1-based), its channel type (0 None, 1 Controller), its segment-generator handle,
// and taking the mode number the controller reports as its current mode.

class PolledControlChannel
{
public:
    virtual ~PolledControlChannel() = default;
    virtual short getChannelNumber() const = 0;
    virtual long getChannelType() const = 0;
    virtual short getSegmentGeneratorHandle() const = 0;
    // A negative number or the present mode's number changes nothing.
    virtual void setCurrentMode(short modeNumber) = 0;
};
