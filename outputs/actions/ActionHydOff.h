#pragma once
// ActionHydOff: the action kind Hydraulics Off: the controller turns the hydraulics off.

#include "outputs/actions/Action.h"

class ActionHydOff : public Action
{
    CV_CLASS(ActionHydOff)
public:
    ActionHydOff();
    ActionHydOff(System* owner, short number, const Text* name);
    ActionHydOff(int, System* owner, short number, const Text* name);

    int getActionCode() const override { return 2; }
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
};
