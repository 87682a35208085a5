#pragma once
// ActionHydInterlock: the action kind Interlock: the controller raises an interlock; the control channels send its
// number with their feedback interlocks.

#include "outputs/actions/Action.h"

class ActionHydInterlock : public Action
{
    CV_CLASS(ActionHydInterlock)
public:
    ActionHydInterlock();
    ActionHydInterlock(System* owner, short number, const Text* name);
    ActionHydInterlock(int, System* owner, short number, const Text* name);

    int getActionCode() const override { return 3; }
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
};
