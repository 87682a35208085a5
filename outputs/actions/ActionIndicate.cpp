/*
 * Implements an action kind whose whole state lives in Action, so the methods pass only its kind,
 * class info and action code to inherited helpers. The two constructors with arguments differ only
 * in the flag given to constructFixedKind.
 */
#include "outputs/actions/ActionIndicate.h"

#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

CV_REGISTER(ActionIndicate, Action)

ActionIndicate::ActionIndicate()
{
    setKind(KindIndicate);
}

ActionIndicate::ActionIndicate(System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    constructFixedKind(KindIndicate, name, true);
}

ActionIndicate::ActionIndicate(int, System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    constructFixedKind(KindIndicate, name, false);
}

int ActionIndicate::isEqual(const VObject* other) const
{
    return cvCast<ActionIndicate>(other) && Action::isEqual(other);
}

void ActionIndicate::putTo(VArchiver& archiver)
{
    putFixedKind(archiver);
}

void ActionIndicate::getFrom(VArchiver& archiver)
{
    // The record is read against this class and its code 1, the counterpart of putFixedKind in
    // putTo.
    getFixedKind(archiver, ActionIndicate::classInfo(), getActionCode());
}

void ActionIndicate::printToPort(KRMPort& port)
{
    Action::printToPort(port);
    writeKindLines(port);
}

void ActionIndicate::printToFile(KRMFile& file)
{
    Action::printToFile(file);
    writeKindLines(file);
}
