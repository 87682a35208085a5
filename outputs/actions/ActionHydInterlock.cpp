/*
 * An action kind without settings of its own: construction, archive record and report lines all go
 * through the shared helpers of Action, which receive KindInterlock or this class's code.
 */
#include "outputs/actions/ActionHydInterlock.h"

#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

CV_REGISTER(ActionHydInterlock, Action)

ActionHydInterlock::ActionHydInterlock()
{
    // Sends nothing: the action number is still -1 until getFrom has read it.
    setKind(KindInterlock);
}

ActionHydInterlock::ActionHydInterlock(System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    // The Action part is complete by now, so the helper's virtual getActionCode call resolves to
    // this class.
    constructFixedKind(KindInterlock, name, true);
}

ActionHydInterlock::ActionHydInterlock(int, System* owner, short number, const Text* name) : Action(0, owner, number, name)
{
    constructFixedKind(KindInterlock, name, false);
}

int ActionHydInterlock::isEqual(const VObject* other) const
{
    return cvCast<ActionHydInterlock>(other) && Action::isEqual(other);
}

void ActionHydInterlock::putTo(VArchiver& archiver)
{
    putFixedKind(archiver);
}

void ActionHydInterlock::getFrom(VArchiver& archiver)
{
    getFixedKind(archiver, ActionHydInterlock::classInfo(), getActionCode());
}

void ActionHydInterlock::printToPort(KRMPort& port)
{
    Action::printToPort(port);
    writeKindLines(port);
}

void ActionHydInterlock::printToFile(KRMFile& file)
{
    Action::printToFile(file);
    writeKindLines(file);
}
