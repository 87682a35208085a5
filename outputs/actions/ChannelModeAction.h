#pragma once
// ChannelModeAction: the part the hold and ramp actions share. Each keeps one entry
// per control channel naming the control mode the channel is to take when the action
// fires; the operator picks a valid channel in the channel choice and its mode among
// the channel's segment-generator modes in the mode choice (the channel's None mode
// stands for no mode). While an entry holds a mode other than None the action is the
// mode's user, the mode is in the action's uses and the action follows the mode's
// setup changes. The action is defined while every valid channel has a mode.
//
// The controller keeps the entries of channels 1-4 only (its event layout has room for
// four channels): a channel beyond them cannot be chosen and does not count.

#include "outputs/actions/Action.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"

class ControlChannel;
class ControlMode;

class ChannelModeAction : public Action
{
    CV_CLASS(ChannelModeAction)
public:
    static constexpr int kEntries = 4;

    struct Entry
    {
        ObjectRef<ControlChannel> channel;
        ObjectRef<ControlMode> mode;
        float endValue = 0.0f;
    };

    short getSelectedEntry() const { return selectedEntry; }
    const Entry& entry(int i) const { return entries[i]; }
    OneOfList& getChannelChoice() { return channelChoice; }
    OneOfList& getModeChoice() { return modeChoice; }
    // An entry with a channel and a mode other than the channel's None mode.
    bool isComplete(int i) const;

    virtual int channelChoiceCB(ListItem& item, MStatus* status);
    virtual int modeChoiceCB(ListItem& item, MStatus* status) = 0;
    int channelListChangedCB(GenList& list, MStatus* status);
    int modeChangedCB(Parameter& changed, MStatus* status);
    // An entry whose channel is not in the valid channel list the action follows, or
    // whose mode other than None the action is not the user of, is cleared while its
    // channel and mode are still there: nothing would tell the action when they go.
    void dropStrayReferences() override;

protected:
    ChannelModeAction() = default;
    ChannelModeAction(int, System* owner, short number, const Text* name);

    // The channel choice takes the System's valid channels and shows the first of
    // them; then the callbacks are bound.
    void attachChannels();
    // Destruction of the kind: callbacks unbound, every entry cleared (the kind's
    // clearing call for each entry with a channel and a mode).
    void detachChannels();
    void releaseLinks() override;
    virtual void connectCallbacks();
    virtual void disconnectCallbacks();

    // The kind's controller calls (run mode 3 only; the callers test the run mode):
    // the clearing call of an entry (mode -1) and the entry's full set-up after a read.
    virtual void sendClear(int i) = 0;
    virtual bool sendEntry(int i) = 0;
    // The message of a refused set-up (1221 hold, 1222 ramp).
    virtual long sendFailureMessage() const = 0;
    // Hooks of the ramp's end level and ramp time.
    virtual void channelShown() {}
    virtual void noChannelSelected() {}
    virtual void noModeOffered() {}
    // Before the action becomes defined: false when the controller refused a part of it.
    virtual bool becomingDefined() { return true; }

    void linkMode(ControlMode* mode);
    void unlinkMode(ControlMode* mode);
    bool isNoneMode(int i, const ControlMode* mode) const;
    // The entry's mode let go (its clearing call sent when `send`); false when the
    // controller refused the clear and still holds the entry.
    bool releaseMode(int i, bool send = true);
    // Before entry i takes `chosen`: when it goes from a mode to its channel's None
    // mode the controller clears it first; a refused clear keeps the entry as the
    // controller holds it and is told (0). -1: go on (cleared, or nothing to clear).
    int clearBeforeNone(int i, const ControlMode* chosen, MStatus* status);
    void clearEntry(int i);
    void updateDefined();
    // After a read: the type, then every complete entry linked and sent.
    void sendAll();
    short handleOf(int i) const;
    short channelOf(int i) const;
    short modeNumberOf(const ControlMode* mode) const;
    // Entry index of the channel, or -1 for a channel beyond the controller's four.
    static int entryOf(const ControlChannel* channel);
    // The choices follow their lists again after a read (a choice's record keeps no list).
    void rebindChoices();

    // The end of a kind's construction: the type sent, the mode choice locked, the
    // channels attached, and the action registered with the System when `registering`.
    void finishConstruction(bool registering);
    // The refused set-up of entry i: the entry goes back to its channel's None mode and
    // the action is undefined; 0 with the kind's message.
    // `held` (with its end level) is the mode the controller still holds for the entry
    // when the clear before the set-up was refused too: the entry shows it again.
    int refuseEntry(int i, MStatus* status, ControlMode* held = nullptr, float heldEnd = 0.0f);
    // The head of a kind's record: its version and the Action's part. On another
    // version the entries are unknown: no channel chosen, an undefined action that the
    // slot's check after loading replaces. True when the kind's own part follows.
    bool readRecordHead(VArchiver& archiver, const VClass& kind);
    // The end of reading: a good record sends every entry again; the callbacks are bound.
    void finishReading(VArchiver& archiver, bool good);

    bool entriesEqual(const ChannelModeAction& other) const;
    void putEntries(VArchiver& archiver, bool withEndValues);
    void getEntries(VArchiver& archiver, bool withEndValues);

    short selectedEntry = -1;
    OneOfList channelChoice;
    OneOfList modeChoice;
    Entry entries[kEntries];
    ObjectRef<GenList> watchedList;
    bool callbacksBound_ = false;
};
