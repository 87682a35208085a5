#pragma once
// FeedbackChannel: what a sensor input asks of a controller channel before it lets
// its sensor, range or zero change: the channel's number, the state of its hydraulic
// manifold (0 Off, 1 Low, 2 High) and its current control mode. The controller
// channel of the control subsystem implements it next to its own base.

class KRMSysObject;

class FeedbackChannel
{
public:
    virtual ~FeedbackChannel() = default;
    virtual short getFeedbackChannelNumber() const = 0;
    virtual long getManifoldState() const = 0;
    // The channel's current control mode, or none.
    virtual KRMSysObject* getCurrentModeObject() const = 0;
};
