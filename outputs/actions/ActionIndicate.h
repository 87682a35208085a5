/*
 * Declares an action kind that adds no fields to Action: it supplies action code 1 and overrides
 * comparison, archiving and printing, so that each of them can name this class or its kind.
 */
#pragma once
// ActionIndicate: the action kind Indicate: the controller only reports the trip.

#include "outputs/actions/Action.h"

class ActionIndicate : public Action
{
    CV_CLASS(ActionIndicate)
public:
    ActionIndicate();
    ActionIndicate(System* owner, short number, const Text* name);
    ActionIndicate(int, System* owner, short number, const Text* name);

    int getActionCode() const override { return 1; }
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
};
