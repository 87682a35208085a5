#pragma once
// Compensator: one of the three compensators every control channel owns (numbers 1 to
// 3: None, Peak/Valley, Phase/Amplitude). Used by itself it is the None compensator,
// always enabled, locked and defined. Its enable parameter ("Disabled"/"Enabled")
// decides whether the compensator is defined; the channel sends the highest SGC
// compensator code of its defined compensators. The controller learns each
// compensator's name, type and valid state.

#include "control/ChannelRecords.h"
#include "core/objects/KRMValidObject.h"
#include "core/system/SlotObject.h"
#include "platform/parameters/TwoState.h"

class ControlChannel;
class QWidget;

class Compensator : public KRMValidObject, public SlotObject, public ChannelRecords
{
    CV_CLASS(Compensator)
public:
    // Type codes: 0 None, 1 Peak/Valley, 2 PAC.
    enum : int { TypeNone = 0, TypePeakValley = 1, TypePac = 2 };
    // Sub-view kinds.
    enum : int { ViewEnable = 0, ViewAdjust = 1 };

    // The compensator of the type (0, 1, 2) with the number; none for another type.
    static Compensator* create(System* owner, ControlChannel* channel, int type, short compNumber);

    // For reading an archive.
    Compensator();
    Compensator(System* owner, ControlChannel* channel, short compNumber);
    Compensator(int, System* owner, ControlChannel* channel, short compNumber);
    ~Compensator() override;

    // The sub-view of the kind inside the parent window; none here.
    virtual QWidget* makeView(QWidget* parent, int kind);
    int isEnabled() const { return enabled != 0 ? 1 : 0; }

    void nameChanged() override;
    bool sendsNameRecord() const override { return true; }
    void setDefined(long defined) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // SlotObject: the number and the SGC compensator code.
    short getSlotNumber() const override { return compNumber; }
    long isConcreteObject() const override { return concrete_; }
    long getKindCode() const override { return sgcCompCode; }

    // ChannelRecords: the name, type, valid state and the kind's values.
    int16_t madeRefusal() const override { return madeRefused_; }
    void resendRecords() override;

    // The select callback of the enable parameter.
    int enableCB(ListItem& state, MStatus* status);
    // Its record, or a part of it, was of a version this program does not read: the
    // compensator knows nothing of itself (its channel makes it anew after the read).
    bool isUnread() const { return unread_; }

    short compNumber = 0;
    ControlChannel* channel = nullptr; // owner
    long compType = TypeNone;
    long sgcCompCode = 0;
    Text compTypeName;
    TwoState enableState;
    long enabled = 1;

protected:
    void markUnread() { unread_ = true; }
    // Notes the status of the last controller call as a refusal of the records the
    // compensator sends while it is made (the first one is kept).
    void noteMade()
    {
        if (!madeRefused_)
            madeRefused_ = getStatus();
    }
    int16_t madeRefused_ = 0;
    bool unread_ = false;

    // The kind's codes and type name; the default name from the number.
    void setKind(long type, unsigned typeNameString);
    // In the controller-definition run modes with a number and a channel.
    bool definesOnController() const;
    short channelNumber() const;
    short sgcHandle() const;
    // Name, then type 0 to the controller.
    void sendDefinition();
    // sendDefinition, then the valid state.
    void download();
    void mapEnableCB();
    // A new object of a kind with values: watched by the channel, starting disabled.
    void startDisabled();

private:
    void init(int basePart);
};
