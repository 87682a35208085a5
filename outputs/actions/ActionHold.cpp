/*
 * Sends the control mode in which each channel is to be held, one ActSetHoldParms call per entry,
 * and handles a new pick of mode. modeChoiceCB clears or releases the old mode, stores the new one
 * and sends it, in that order. The entries and their links belong to ChannelModeAction, which
 * reaches the controller through sendClear and sendEntry.
 */
#include "outputs/actions/ActionHold.h"

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "core/system/System.h"
#include "outputs/actions/ActionViewFactory.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(ActionHold, ChannelModeAction)

ActionHold::ActionHold()
{
    setKind(KindHold);
}

ActionHold::ActionHold(System* owner, short number, const Text* name) : ChannelModeAction(0, owner, number, name)
{
    // The base constructor with the leading int leaves the entry in the valid list to this class,
    // and construct(true) asks for it.
    construct(true);
}

ActionHold::ActionHold(int, System* owner, short number, const Text* name)
    : ChannelModeAction(0, owner, number, name)
{
    construct(false);
}

ActionHold::~ActionHold()
{
    // While this destructor runs, sendClear and sendEntry still resolve to this class; from the
    // base destructor they no longer would.
    detachChannels();
}

void ActionHold::construct(bool registering)
{
    setKind(KindHold);
    finishConstruction(registering);
}

QWidget* ActionHold::makeView(QWidget* parent, int viewKind)
{
    return viewKind == 0 ? ActionViewFactory::make("ActionHoldView", this, parent, 240, 42) : nullptr;
}

void ActionHold::sendClear(int i)
{
    ActSetHoldParms(actionNumber, handleOf(i), channelOf(i), -1, statusWord());
}

bool ActionHold::sendEntry(int i)
{
    // The old status is wiped first, so that the result below speaks for this call alone.
    clearStatus();
    ActSetHoldParms(actionNumber, handleOf(i), channelOf(i), modeNumberOf(entries[i].mode), statusWord());
    return isStatusOk();
}

int ActionHold::modeChoiceCB(ListItem& item, MStatus* status)
{
    if (selectedEntry < 0)
        return 0;
    auto* mode = cvCast<ControlMode>(item.getObject());
    if (!mode)
        return MStatus::refuse(1001, status);
    const int i = selectedEntry;
    Entry& e = entries[i];
    if (mode == e.mode) {
        if (status)
            status->clear();
        return 1;
    }
    // A negative result means carry on; 0 or more is the final answer to the pick, and the entry
    // keeps its mode.
    if (const int refused = clearBeforeNone(i, mode, status); refused >= 0)
        return refused;
    ControlMode* old = e.mode;
    // Going to None the entry was cleared just now.
    const bool oldCleared = releaseMode(i, !isNoneMode(i, mode));
    // Stored before sending, because sendEntry takes the mode from the entry and not from an
    // argument.
    e.mode = mode;
    if (!isNoneMode(i, mode)) {
        linkMode(mode);
        // On a refusal the old mode is handed over only if its entry was not cleared at the
        // controller; after a clear, null is passed instead.
        if (programRunMode == RealController && !sendEntry(i))
            return refuseEntry(i, status, oldCleared ? nullptr : old);
    }
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

int ActionHold::isEqual(const VObject* other) const
{
    const ActionHold* o = cvCast<ActionHold>(other);
    if (!o)
        return 0;
    return o == this || (Action::isEqual(other) && entriesEqual(*o));
}

void ActionHold::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    // Writes the Action record directly, followed by the entries; getFrom reads head, entries and
    // end in the same order.
    Action::putTo(archiver);
    putEntries(archiver, false);
    archiver.putObject(&name_);
}

void ActionHold::getFrom(VArchiver& archiver)
{
    const bool good = readRecordHead(archiver, ActionHold::classInfo());
    if (good)
        getEntries(archiver, false);
    // Runs for a bad record too, so the choices are bound even when no entries were read.
    rebindChoices();
    finishReading(archiver, good);
}
