/*
 * Binds a detector to one action and keeps the pointer, its reference links and the selected entry
 * in step. A selection reaches setAction, which moves the links from the old action to the new
 * one; setup changes of the bound action return through actionChangedCB. Reading an archive
 * restores only the pointer and the choice, so the links and the callback are made again
 * afterwards, and getErrorStatus reattaches the choice to the System's list. Trip texts are kept
 * here and in the System's fault list until tripsReset clears both.
 */
#include "outputs/detectors/Detector.h"

#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "outputs/actions/Action.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <utility>

CV_REGISTER(Detector, KRMSysObject)

Detector::Detector() = default;

Detector::Detector(System* owner) : KRMSysObject(owner, nullptr)
{
    init();
}

Detector::Detector(int, System* owner) : KRMSysObject(owner, nullptr)
{
    init();
}

Detector::~Detector()
{
    setDeletingFlag();
    Detector::releaseLinks();
}

void Detector::releaseLinks()
{
    // The destructor calls this again, so a second pass must do nothing.
    if (linksReleased())
        return;
    int locked = actionChoice.isLocked();
    actionChoice.lock(0);
    // Unmapped before the list is released, so that emptying the choice cannot call setAction on a
    // detector being taken apart.
    actionChoice.unmapSetCB();
    actionChoice.lock(locked);
    unlinkAction(action, &Detector::actionChangedCB);
    action = nullptr;
    actionChoice.releaseList();
    KRMSysObject::releaseLinks();
}

void Detector::init()
{
    action = nullptr;
    // While the Detector part is being made its own setAction binds: nothing is sent.
    takeList(actionChoice, owner_ ? owner_->actionValidList : nullptr, &Detector::setAction);
    // takeList calls the handler itself for the current entry, so the mapping can wait until the
    // list is in place.
    connectActionCB();
}

void Detector::connectActionCB()
{
    int locked = actionChoice.isLocked();
    actionChoice.lock(0);
    // The kinds' own setAction answers every later selection.
    actionChoice.mapSetCB(this, &Detector::setAction);
    actionChoice.lock(locked);
}

bool Detector::isNoneAction(const Action* a) const
{
    return a && a == disabledAction();
}

const Action* Detector::disabledAction() const
{
    // Without an owner this is null, and isNoneAction is then false for every action.
    return owner_ ? dynamic_cast<const Action*>(owner_->fixedAction1.get()) : nullptr;
}

int Detector::setAction(ListItem& item, MStatus* status)
{
    auto* chosen = cvCast<Action>(item.getObject());
    // Tested before anything is unlinked, so a refused item leaves the former binding intact.
    if (!chosen)
        return MStatus::refuse(1001, status);
    // Unlinking comes first, so picking the bound action again still leaves it linked once.
    unlinkAction(action, &Detector::actionChangedCB);
    action = chosen;
    linkAction(action, &Detector::actionChangedCB);
    return 1;
}

int Detector::actionChangedCB(Parameter& changed, MStatus* status)
{
    // Passing secondAction lets the reference links stay when both sides bind the same action and
    // only one lets go.
    return sideActionChanged(changed, status, action, secondAction(), actionChoice, &Detector::actionChangedCB);
}

void Detector::followActionList(OneOfList& choice, Action* bound, const Callback& handler)
{
    GenList* list = owner_ ? owner_->actionValidList : nullptr;
    // A choice already on this list is left alone, which makes repeated calls harmless to its
    // selection.
    if (!list || choice.getList() == list)
        return;
    const int locked = choice.isLocked();
    choice.lock(0);
    choice.clearSelectCB();
    choice.setList(list, bound ? list->getIndexOfItem(bound) : -1);
    choice.setSelectCB(handler);
    choice.lock(locked);
}

int Detector::getErrorStatus(MStatus* out)
{
    followActionList(actionChoice, action, OneOfList::SelectCB(this, &Detector::setAction));
    return KRMSysObject::getErrorStatus(out);
}

void Detector::relinkAction()
{
    linkAction(action, &Detector::actionChangedCB);
}

void Detector::addFault(int textId, const Text& sourceName)
{
    const Text text = Text::format(Text::resource(textId), sourceName);
    // A repeated text is kept once here, but is handed to the fault list each time.
    if (std::find(tripTexts_.begin(), tripTexts_.end(), text) == tripTexts_.end())
        tripTexts_.push_back(text);
    if (owner_)
        owner_->faultList.addItem(text, nullptr);
}

void Detector::tripsReset()
{
    // Emptied first, so isTripped is false from here on, even without an owner.
    const std::vector<Text> texts = std::exchange(tripTexts_, {});
    if (!owner_)
        return;
    // Every matching entry goes, since one text may have been added several times. Counting down
    // keeps the remaining indexes valid: with matches at 1 and 3, entry 3 goes first and 1 stays
    // where it was.
    for (const Text& text : texts)
        for (int i = owner_->faultList.getCount() - 1; i >= 0; --i)
            if (owner_->faultList.getItemNameAt(i) == text)
                owner_->faultList.removeItemAt(i);
}

std::vector<LatchedTrip> Detector::latchedTrips() const
{
    std::vector<LatchedTrip> trips;
    // Asked for once and copied, so two texts give two trips with the same reset.
    const LatchedTrip reset = standaloneReset();
    for (const Text& text : tripTexts_) {
        trips.push_back(reset);
        trips.back().text = text;
    }
    return trips;
}

int Detector::isEqual(const VObject* other) const
{
    const Detector* o = cvCast<Detector>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->action, action) &&
           o->actionChoice.getSelectedIndex() == actionChoice.getSelectedIndex();
}

void Detector::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putObject(action);
    archiver.putObject(&actionChoice);
    archiver.putObject(&name_);
}

void Detector::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version == 1) {
        // Sets the pointer only; relinkAction below adds the links that setAction would have made.
        action = archiver.getObjectAs<Action>();
        archiver.getObject(&actionChoice);
    } else {
        reportInvalidVersion(archiver, Detector::classInfo());
    }
    relinkAction();
    connectActionCB();
    readCheckMark(archiver);
}
