#pragma once
// ActionHold: the action kind Hold: when it fires, the controller holds each control
// channel in the control mode chosen for it. Each complete entry goes to the controller
// as hold parameters; an entry losing its mode sends its clearing call (mode -1).

#include "outputs/actions/ChannelModeAction.h"

class ActionHold : public ChannelModeAction
{
    CV_CLASS(ActionHold)
public:
    ActionHold();
    ActionHold(System* owner, short number, const Text* name);
    ActionHold(int, System* owner, short number, const Text* name);
    ~ActionHold() override;

    int getActionCode() const override { return 5; }
    QWidget* makeView(QWidget* parent, int viewKind) override;
    int modeChoiceCB(ListItem& item, MStatus* status) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    void sendClear(int i) override;
    bool sendEntry(int i) override;
    long sendFailureMessage() const override { return 1221; }

private:
    void construct(bool registering);
};
