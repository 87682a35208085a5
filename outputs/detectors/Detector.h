#pragma once
// Detector: the common base of the limit, error and underpeak detectors. Keeps one
// bound action (the upper-limit, minimum-error or underpeak action of the kind) with
// the choice over the System's valid actions it is picked from, and the rules every
// kind follows for binding an action: while bound, the action lists the detector as
// its user, the detector lists the action as used, and the detector follows the
// action's setup changes (the Disabled action, the None object of the actions, never
// enters the reference lists). When the bound action goes away or is no longer
// defined the detector picks again from its choice. The kinds send the actions to
// the controller, reset their trips and turn trip events into fault texts.

#include "core/objects/KRMSysObject.h"
#include "core/system/ResettableObject.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"

class Action;

class Detector : public KRMSysObject, public ResettableObject
{
    CV_CLASS(Detector)
public:
    // For reading an archive: no action.
    Detector();
    Detector(System* owner);
    Detector(int, System* owner);
    ~Detector() override;
    void releaseLinks() override;

    // Resets the detector's trips on the controller; nothing here (0).
    int resetDetector() override { return 0; }
    // The select handler of the action choice: binds the item's action.
    virtual int setAction(ListItem& item, MStatus* status);
    // Setup changes of the bound action.
    virtual int actionChangedCB(Parameter& changed, MStatus* status);

    // The fault texts of the sides tripped since the detector's last reset (none: not
    // tripped). The controller keeps a tripped side from watching until the reset.
    std::vector<Text> tripTexts() const override { return tripTexts_; }
    bool isTripped() const { return !tripTexts_.empty(); }
    // The reset went through: the texts leave the System's fault list.
    void tripsReset() override;
    // The trips with the kind's reset that needs no detector (standaloneReset).
    std::vector<LatchedTrip> latchedTrips() const override;

    Action* getAction() const { return action; }
    OneOfList& getActionChoice() { return actionChoice; }

    // After a configuration was read: the action choice follows the System's valid
    // actions again (a choice's record does not keep its list), then the in-error check.
    int getErrorStatus(MStatus* out) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // The kind's reset of its trips on the controller, made from numbers alone, so that
    // it outlives the detector (no call here: nothing to arm).
    virtual LatchedTrip standaloneReset() const { return {}; }
    void init();
    void connectActionCB();
    // After reading: the links of the bound action made again.
    void relinkAction();
    // The links of one bound action; `keepReferences` leaves the reference lists alone
    // (the other side of a kind with two actions still binds the same action).
    template <class D> void linkAction(Action* bound, int (D::*changed)(Parameter&, MStatus*));
    template <class D>
    void unlinkAction(Action* bound, int (D::*changed)(Parameter&, MStatus*), bool keepReferences = false);
    // The second action of a kind with two (the lower-limit or maximum-error action);
    // none here.
    virtual Action* secondAction() const { return nullptr; }
    // Binds the item's action to one side (`side`, with `changed` following it) and sends
    // the kind's pair with `send`; a refused pair puts the side back on its former
    // action, so that the choice, the links and the controller agree.
    template <class D, class S>
    int bindSide(ObjectRef<Action>& side, Action* other, int (D::*changed)(Parameter&, MStatus*), int (S::*send)(MStatus*),
                 ListItem& item, MStatus* status);
    // The setup change of one side's action: when it is going away or no longer defined
    // the side takes the first entry of its choice, or none when the choice is empty.
    template <class D>
    int sideActionChanged(Parameter& changed, MStatus* status, ObjectRef<Action>& side, Action* other, OneOfList& choice,
                          int (D::*changedCB)(Parameter&, MStatus*));
    // Makes the choice follow the System's valid actions with the bound action selected,
    // without running its handler, which is mapped again afterwards.
    void followActionList(OneOfList& choice, Action* bound, const Callback& handler);
    // The System's Disabled action: it never enters the reference lists.
    bool isNoneAction(const Action* a) const;
    const Action* disabledAction() const;
    // The choice takes the list; its current entry, when there is one, goes to `handler`.
    template <class D> void takeList(OneOfList& choice, GenList* list, int (D::*handler)(ListItem&, MStatus*));
    // Appends the text (a string with one "%s") with the source's name to the fault list;
    // the detector keeps it as a trip until its reset.
    void addFault(int textId, const Text& sourceName);
    // Follows (or no longer follows) the kind's two trip events with `trip`.
    template <class D> void followTrips(int firstEvent, int secondEvent, int (D::*trip)(int), bool connect);
    // Destruction of a kind's second side: its choice unmapped and emptied, its action
    // unlinked (the reference links stay while the first side binds the same action).
    template <class D>
    void releaseSide(OneOfList& choice, ObjectRef<Action>& side, int (D::*changed)(Parameter&, MStatus*));
    // The kind's pair of action numbers to the controller through `send` (real
    // controller, both sides bound): refused with `absent` when the kind has nothing to
    // watch, with `refused` when the controller does not take the pair.
    template <class Send>
    int sendActionPair(bool watched, long absent, const Action* first, const Action* second, long refused,
                       MStatus* status, Send&& send);
    // A new detector arms both sides with the Disabled action (real controller); 0
    // when the kind has nothing to watch.
    template <class Send> int sendDisabledPair(bool watched, Send&& send);
    // Equality of the watched object by its number and name: its own comparison asks
    // the detector again.
    template <class T, class N> static bool sameByNumberAndName(const T* a, const T* b, N T::*number)
    {
        return a == b || (a && b && a->*number == b->*number && a->getName() == b->getName());
    }

    ObjectRef<Action> action;
    OneOfList actionChoice;
    std::vector<Text> tripTexts_;
    // Set while the sides go back to the Disabled action the controller already holds
    // (its box was reset as the configuration was read): that pair is not sent again.
    bool controllerHoldsDisabled_ = false;
};

#include "outputs/actions/Action.h"

template <class D> void Detector::linkAction(Action* bound, int (D::*changed)(Parameter&, MStatus*))
{
    if (!bound)
        return;
    if (!isNoneAction(bound)) {
        bound->addUser(this);
        addUse(bound);
    }
    bound->conSetupChangeCB(static_cast<D*>(this), changed);
}

template <class D>
void Detector::unlinkAction(Action* bound, int (D::*changed)(Parameter&, MStatus*), bool keepReferences)
{
    if (!bound)
        return;
    if (!keepReferences && !isNoneAction(bound)) {
        bound->removeUser(this);
        removeUse(bound);
    }
    bound->disconSetupChangeCB(static_cast<D*>(this), changed);
}

template <class D, class S>
int Detector::bindSide(ObjectRef<Action>& side, Action* other, int (D::*changed)(Parameter&, MStatus*),
                       int (S::*send)(MStatus*), ListItem& item, MStatus* status)
{
    if (item.getObject() && item.getObject() == side) {
        // The action the choice shows, picked again by the operator: the pair is sent
        // again, so that a controller that holds another one takes it.
        if (isDeleting() || !item.getObject()) {
            if (status)
                status->clear();
            return 1;
        }
        return (static_cast<S*>(this)->*send)(status);
    }
    auto* chosen = cvCast<Action>(item.getObject());
    if (!chosen)
        return MStatus::refuse(1001, status);
    Action* old = side;
    // The reference links stay while the other side binds the same action.
    unlinkAction(side, changed, side == other);
    side = chosen;
    linkAction(side, changed);
    if ((static_cast<S*>(this)->*send)(status))
        return 1;
    // The controller kept the former pair: so do the choice and the links (unless the
    // former action is going away, which leaves nothing to go back to).
    if (!old || old->isDeleting() || !old->isDefined())
        return 0;
    unlinkAction(side, changed, side == other);
    side = old;
    linkAction(old, changed);
    return 0;
}

template <class D>
int Detector::sideActionChanged(Parameter& changed, MStatus* status, ObjectRef<Action>& side, Action* other,
                                OneOfList& choice, int (D::*changedCB)(Parameter&, MStatus*))
{
    auto* changedAction = cvCast<Action>(&changed);
    if (!changedAction)
        return 0;
    if (changedAction == side && (changedAction->isDeleting() || !changedAction->isDefined())) {
        if (choice.getCount() == 0) {
            unlinkAction(side, changedCB, side == other);
            side = nullptr;
        } else {
            MStatus local;
            choice.setSelectedIndex(0, &local);
        }
    }
    if (status)
        status->clear();
    return 1;
}

template <class D> void Detector::takeList(OneOfList& choice, GenList* list, int (D::*handler)(ListItem&, MStatus*))
{
    if (!list)
        return;
    choice.setList(list);
    ListItem item;
    MStatus local;
    if (choice.getCount() > 0 && choice.getSelectedItem(item, &local))
        (static_cast<D*>(this)->*handler)(item, &local);
}

template <class D> void Detector::followTrips(int firstEvent, int secondEvent, int (D::*trip)(int), bool connect)
{
    for (int eventId : {firstEvent, secondEvent}) {
        if (connect)
            connectSystemEvent(eventId, EventCB(static_cast<D*>(this), trip));
        else
            disconnectSystemEvent(eventId, EventCB(static_cast<D*>(this), trip));
    }
}

template <class D>
void Detector::releaseSide(OneOfList& choice, ObjectRef<Action>& side, int (D::*changed)(Parameter&, MStatus*))
{
    choice.lock(0);
    choice.unmapSetCB();
    unlinkAction(side, changed, side == action);
    side = nullptr;
    choice.releaseList();
}

template <class Send>
int Detector::sendActionPair(bool watched, long absent, const Action* first, const Action* second, long refused,
                             MStatus* status, Send&& send)
{
    if (!watched)
        return MStatus::refuse(absent, status);
    const bool held = controllerHoldsDisabled_ && first == disabledAction() && second == disabledAction();
    if (first && second && programRunMode == RealController && !held) {
        clearStatus();
        send(first->getActionNumber(), second->getActionNumber());
        if (!isStatusOk())
            return MStatus::refuse(refused, status);
    }
    if (status)
        status->clear();
    return 1;
}

template <class Send> int Detector::sendDisabledPair(bool watched, Send&& send)
{
    if (!watched)
        return 0;
    const Action* disabled = disabledAction();
    if (disabled && programRunMode == RealController) {
        clearStatus();
        send(disabled->getActionNumber(), disabled->getActionNumber());
    }
    return 1;
}
