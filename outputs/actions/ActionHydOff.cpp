/*
 * Implements an action kind that adds no data of its own to Action. The constructors, archiving
 * and printing hand the kind, the class info or the action code to helpers inherited from Action,
 * and printing writes the base part before the kind lines.
 */
#include "outputs/actions/ActionHydOff.h"

#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

CV_REGISTER(ActionHydOff, Action)

ActionHydOff::ActionHydOff()
{
    setKind(KindHydOff);
}

ActionHydOff::ActionHydOff(System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    constructFixedKind(KindHydOff, name, true);
}

ActionHydOff::ActionHydOff(int, System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    constructFixedKind(KindHydOff, name, false);
}

int ActionHydOff::isEqual(const VObject* other) const
{
    // The cast comes first, so an action of another kind is unequal even when its Action part
    // matches.
    return cvCast<ActionHydOff>(other) && Action::isEqual(other);
}

void ActionHydOff::putTo(VArchiver& archiver)
{
    putFixedKind(archiver);
}

void ActionHydOff::getFrom(VArchiver& archiver)
{
    getFixedKind(archiver, ActionHydOff::classInfo(), getActionCode());
}

void ActionHydOff::printToPort(KRMPort& port)
{
    Action::printToPort(port);
    writeKindLines(port);
}

void ActionHydOff::printToFile(KRMFile& file)
{
    Action::printToFile(file);
    writeKindLines(file);
}
