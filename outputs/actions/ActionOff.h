#pragma once
// ActionOff: the action kind Disabled: the action given to a detector that is to do nothing. The controller
// has no code of its own for it, so its number stays of type None there.

#include "outputs/actions/Action.h"

class ActionOff : public Action
{
    CV_CLASS(ActionOff)
public:
    ActionOff();
    ActionOff(System* owner, short number, const Text* name);
    ActionOff(int, System* owner, short number, const Text* name);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
};
