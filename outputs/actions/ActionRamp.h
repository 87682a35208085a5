#pragma once
// ActionRamp: the action kind Ramp: when it fires, the controller ramps each control
// channel, in the control mode chosen for it, to the channel's end level within one
// ramp time common to all channels. The end level shown is the selected channel's; its
// limits follow the full scale of the feedback of the entry's mode. A ramp time of 0
// is refused: the channel would jump to its end level at once.

#include "outputs/actions/ChannelModeAction.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"

class ActionRamp : public ChannelModeAction
{
    CV_CLASS(ActionRamp)
public:
    ActionRamp();
    ActionRamp(System* owner, short number, const Text* name);
    ActionRamp(int, System* owner, short number, const Text* name);
    ~ActionRamp() override;

    int getActionCode() const override { return 4; }
    QWidget* makeView(QWidget* parent, int viewKind) override;
    int modeChoiceCB(ListItem& item, MStatus* status) override;
    // The end level of entry i as it stands, shown without sending (locked for None).
    void showEntryLevel(int i);
    int endLevelCB(float value, MStatus* status);
    int rampTimeCB(float value, MStatus* status);

    Number& getEndLevel() { return endLevel; }
    Number& getRampTime() { return rampTime; }
    float getRampTimeValue() const { return rampTimeValue; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    void connectCallbacks() override;
    void disconnectCallbacks() override;
    void sendClear(int i) override;
    bool sendEntry(int i) override;
    long sendFailureMessage() const override { return 1222; }
    void channelShown() override;
    void noChannelSelected() override;
    void noModeOffered() override;
    bool becomingDefined() override;

private:
    void construct(bool registering);
    void initDefaults();
    // The end level without range, locked.
    void lockEndLevel();
    // The feedback range of the mode, or none.
    static Range* feedbackRange(ControlMode* mode);

    Callback* endLevelHandler = nullptr;
    Number endLevel;
    Number rampTime;
    float rampTimeValue = 1.0f;
    Range rampTimeRange;
};
