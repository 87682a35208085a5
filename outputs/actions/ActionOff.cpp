/*
 * Implements an action kind without fields of its own on top of the helpers inherited from Action.
 * It overrides no action code, so getFrom passes on the one it inherits from Action.
 */
#include "outputs/actions/ActionOff.h"

#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

CV_REGISTER(ActionOff, Action)

ActionOff::ActionOff()
{
    setKind(KindOff);
}

ActionOff::ActionOff(System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    constructFixedKind(KindOff, name, true);
}

ActionOff::ActionOff(int, System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    constructFixedKind(KindOff, name, false);
}

int ActionOff::isEqual(const VObject* other) const
{
    // Both tests are needed: the cast rejects other classes, and the base call compares the state,
    // all of which is held in Action.
    return cvCast<ActionOff>(other) && Action::isEqual(other);
}

void ActionOff::putTo(VArchiver& archiver)
{
    putFixedKind(archiver);
}

void ActionOff::getFrom(VArchiver& archiver)
{
    getFixedKind(archiver, ActionOff::classInfo(), getActionCode());
}

void ActionOff::printToPort(KRMPort& port)
{
    Action::printToPort(port);
    writeKindLines(port);
}

void ActionOff::printToFile(KRMFile& file)
{
    Action::printToFile(file);
    writeKindLines(file);
}
