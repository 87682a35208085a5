#pragma once
// ServoLoopChannel: what the signals inside a control channel's servo loop (valve,
// command, error, segment count) ask of their channel: its number (1-based), whether
// it is defined, its current-mode choice (the command and error signals follow its
// changes), its current control mode and its own None mode. The control channel
// implements it next to its own base, a KRMValidObject.

class KRMSysObject;
class OneOfList;

class ServoLoopChannel
{
public:
    virtual ~ServoLoopChannel() = default;
    virtual short getChannelNumber() const = 0;
    // The channel's defined flag.
    virtual long isChannelDefined() const = 0;
    // The choice of the channel's control modes; its selection is the current mode.
    virtual OneOfList& getCurrentModeChoice() = 0;
    // The channel's current control mode, or none.
    virtual KRMSysObject* getCurrentModeObject() const = 0;
    // The channel's own None mode; never none for a constructed channel.
    virtual KRMSysObject* getNoneModeObject() const = 0;
};
