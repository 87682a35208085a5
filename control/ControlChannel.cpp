// A control channel's making, its lists and segment generator, and the callbacks it
// connects. Its other operations are in ControlChannelOperations.cpp, pod control and
// its pane line in ControlChannelPod.cpp, and the record, the check after a load and
// equality in ControlChannelRecord.cpp.

#include "control/ControlChannel.h"

#include "control/ChannelRecords.h"
#include "control/ControlChannelEvents.h"
#include "control/ControlMode.h"
#include "control/ControlParts.h"
#include "control/OwnedObjects.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/NonCLCValidGenList.h"
#include "core/objects/RSKValOGenList.h"
#include "core/objects/SGOnlyGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/ProfileKeys.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "signals/SgcSignal.h"

CV_REGISTER(ControlChannel, KRMValidObject)

namespace {
// Releases the charge of each item before the list frees it. The list object itself stays, and
// deleteLists removes it later; a null list is accepted because a channel may go before its lists
// were made.
void freeItems(MutexGenList* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->getCount(); ++i)
        KRMObject::releaseCharge(list->getItemAt(i));
    list->freeContents();
}
} // namespace

// Sets defaults only: init does not run, so there are no lists, modes, handle or connected
// callbacks until the read supplies them.
ControlChannel::ControlChannel()
{
    initDefaults();
}

ControlChannel::ControlChannel(System* owner, short number, int type, const Text* name, const Text* label)
    : KRMValidObject(owner, nullptr)
{
    // Number and type are set before init, which builds the default name, the controller calls and
    // the event ids from the number.
    channelNumber = number;
    channelType = type;
    init(0, name, label);
}

// The unnamed int only selects this overload. Passing 1 to init leaves initialised at 0 and skips
// adjustProcessRate, so the subclass has to complete both.
ControlChannel::ControlChannel(int, System* owner, short number, int type, const Text* name, const Text* label)
    : KRMValidObject(owner, nullptr)
{
    channelNumber = number;
    channelType = type;
    init(1, name, label);
}

ControlChannel::~ControlChannel()
{
    setDeletingFlag();
    // Links go first: with the callbacks disconnected and the following lists detached, freeing
    // the modes below no longer moves the choices or calls back into a half-destroyed channel.
    ControlChannel::releaseLinks();
    currentModeChoice.releaseList();
    podModeChoice.releaseList();
    driveTypeChoice.releaseList();
    owned::release(commandSignal);
    owned::release(errorSignal);
    owned::release(segmentCountSignal);
    owned::release(underPeakDetector);
    owned::release(errorDetector);
    // Both references are emptied before any mode is freed; otherwise their onGone handlers would
    // put noneMode back in them while the channel is going.
    currentMode = nullptr;
    podMode = nullptr;
    // The modes, detectors and compensators take their loops and settings off the
    // controller through the channel's segment generator, so it lives until they are gone.
    freeItems(modeSlots);
    owned::release(noneMode);
    freeItems(compensators);
    // The controller's handles go with the channel.
    if (programRunMode == RealController) {
        // The pod handle exists only while pod control is engaged, so it is tested apart from the
        // main one and closed before it.
        if (podSgcHandle) {
            SgcClose(podSgcHandle, statusWord());
            if (podActive)
                PodApc(channelNumber, 0, statusWord());
        }
        if (sgcHandle)
            SgcClose(sgcHandle, statusWord());
    }
    podSgcHandle = 0;
    sgcHandle = 0;
    // Comes last because freeItems above still needs modeSlots and compensators to reach their
    // contents.
    deleteLists();
}

// Leaves channelNumber and channelType alone, because the constructors set them before init calls
// this. The lists are not touched either; createLists makes those that are missing.
void ControlChannel::initDefaults()
{
    sgcHandle = 0;
    podSgcHandle = 0;
    noneMode = nullptr;
    podMode = nullptr;
    currentMode = nullptr;
    // A current or pod mode that goes leaves the channel on its None mode.
    currentMode.onGone([this] { currentMode = noneMode; });
    podMode.onGone([this] { podMode = noneMode; });
    commandSignal = errorSignal = segmentCountSignal = nullptr;
    interlockAction = nullptr;
    underPeakDetector = errorDetector = nullptr;
    currentModeNumber = 0;
    initialised = 0;
    podActive = 0;
    typeName = Text::resource(7000);
}

// Makes only the lists that are still null, so a second call keeps the existing lists and their
// contents.
void ControlChannel::createLists()
{
    if (!modeSlots)
        modeSlots = new MutexGenList();
    if (!validModes)
        validModes = new ValidGenList();
    if (!validPlusModes)
        validPlusModes = new ValidPlusGenList();
    if (!sgOnlyModes)
        sgOnlyModes = new SGOnlyGenList();
    if (!podModes)
        podModes = new RSKValOGenList();
    if (!nonClcModes)
        nonClcModes = new NonCLCValidGenList();
    if (!compensators)
        compensators = new MutexGenList();
    if (!validCompensators)
        validCompensators = new ValidGenList();
    if (!validPlusCompensators)
        validPlusCompensators = new ValidPlusGenList();
}

void ControlChannel::releaseLinks()
{
    // The destructor calls this as well, so an earlier release must turn the second call into a
    // no-op.
    if (linksReleased())
        return;
    disconnectCallbacks();
    // The lists that follow the modes and compensators stop following them; the slots
    // and compensators stay the channel's, released with it.
    for (MutexGenList* list : std::initializer_list<MutexGenList*>{validModes, validPlusModes, sgOnlyModes, podModes,
                                                                   nonClcModes, validCompensators, validPlusCompensators})
        if (list)
            list->releaseLinks();
    KRMValidObject::releaseLinks();
}

void ControlChannel::deleteLists()
{
    owned::release(modeSlots);
    owned::release(validModes);
    owned::release(validPlusModes);
    owned::release(sgOnlyModes);
    owned::release(podModes);
    owned::release(nonClcModes);
    owned::release(compensators);
    owned::release(validCompensators);
    owned::release(validPlusCompensators);
}

// Builds the channel in dependency order: lists, controller set-up, name, signals, modes,
// compensators, choices, detectors, and callbacks at the very end. Along the way
// definitionRefused_ collects the first refusal by the controller; later ones do not replace it.
// basePart is 0 for a complete channel and nonzero when a subclass finishes the work.
void ControlChannel::init(int basePart, const Text* name, const Text* label)
{
    initDefaults();
    createLists();
    // Must be known before setupSgc, which sends the action's slot number as the feedback
    // interlock.
    interlockAction = owner_ ? owner_->fixedAction3.get() : nullptr;
    setupSgc();
    setDefaultName(Text::format(Text::resource(7006), long(channelNumber)));
    if (name) {
        setNameDirect(*name);
        nameChanged();
        noteDefinitionStatus();
    } else {
        // initialised is still 0 here, so sendsNameRecord() is false and taking the default name
        // does not count as a rename.
        MStatus ignored;
        getNameParm().setText(getDefaultName(), &ignored);
    }
    channelLabel = label ? *label : Text();
    commandSignal = new SgcSignal(owner_, SgcSignal::KindCommand, this);
    errorSignal = new SgcSignal(owner_, SgcSignal::KindError, this);
    segmentCountSignal = new SgcSignal(owner_, SgcSignal::KindSegmentCount, this);
    noneMode = new ControlMode(owner_, this, 0, nullptr, nullptr);
    // The None mode joins these lists before the choices are bound to them below, so the first
    // selection can already find it.
    validPlusModes->setPlusObject(noneMode);
    sgOnlyModes->setPlusObject(noneMode);
    podModes->setFallbackObject(noneMode);
    fitModeSlots();
    // The modes' type records are the channel's definition too.
    for (int n = 1; n <= modeSlots->getCount() && !definitionRefused_; ++n)
        if (const ControlMode* mode = modeAt(n))
            definitionRefused_ = mode->typeRecordRefusal();
    createCompensators();
    updateCompensatorType(0);
    noteDefinitionStatus();
    noteMadeParts();
    podControl.setStateNames(Text::resource(7040), Text::resource(7041));
    podControl.setState(0);
    podActive = 0;
    // currentMode and podMode are still empty, so each choice is bound at position 0 and its
    // callback stores the mode found there.
    bindModeChoice(currentModeChoice, validPlusModes, currentMode, &ControlChannel::setCurrentModeCB);
    bindModeChoice(podModeChoice, podModes, podMode, &ControlChannel::setPodModeCB);
    const ControlParts& parts = ControlParts::get();
    if (parts.underPeakDetector)
        underPeakDetector = parts.underPeakDetector(owner_, this);
    if (parts.errorDetector)
        errorDetector = parts.errorDetector(owner_, this);
    // The second pass picks up the detectors, which did not exist at the first one. A refusal
    // already noted from a compensator stays.
    noteMadeParts();
    setDefined(0);
    noteDefinitionStatus();
    if (basePart == 0) {
        initialised = 1;
        adjustProcessRate();
    }
    // Connected last, so events and selections cannot reach the channel while its parts are being
    // made.
    connectCallbacks();
}

void ControlChannel::createCompensators()
{
    ControlParts& parts = ControlParts::get();
    if (!parts.compensator)
        return;
    // The loop index is the type and the number is one higher: i = 1 asks for type 1, Peak/Valley,
    // with number 2. A kind that cannot be made is skipped without shifting the numbers of the
    // others. The None compensator, i = 0, also becomes the plus object of validPlusCompensators.
    for (int i = 0; i < 3; ++i) {
        KRMValidObject* compensator = parts.compensator(owner_, this, i, static_cast<short>(i + 1));
        if (!compensator)
            continue;
        compensators->addItem(compensator->getDefaultName(), compensator);
        if (i == 0)
            validPlusCompensators->setPlusObject(compensator);
    }
}

std::vector<ChannelRecords*> ControlChannel::recordParts() const
{
    std::vector<ChannelRecords*> parts;
    if (compensators)
        for (int i = 0; i < compensators->getCount(); ++i)
            if (auto* records = dynamic_cast<ChannelRecords*>(compensators->getItemAt(i)))
                parts.push_back(records);
    // A detector that was not made is null, and dynamic_cast of null gives null, so it drops out
    // here. The order of the result, compensators first, decides whose refusal noteMadeParts
    // keeps.
    for (KRMSysObject* detector : {errorDetector, underPeakDetector})
        if (auto* records = dynamic_cast<ChannelRecords*>(detector))
            parts.push_back(records);
    return parts;
}

void ControlChannel::noteMadeParts()
{
    for (const ChannelRecords* part : recordParts())
        if (!definitionRefused_)
            definitionRefused_ = part->madeRefusal();
}

// Brings the slot count to numModesPerChannel, working only at the end of the list so the
// remaining slots keep their numbers. With 4 wanted, 2 slots grow by numbers 3 and 4, while 6
// slots lose 6 and then 5. Without an owner the wanted count is 0 and every slot goes.
void ControlChannel::fitModeSlots()
{
    const int wanted = owner_ ? owner_->numModesPerChannel : 0;
    while (modeSlots->getCount() < wanted) {
        const short n = static_cast<short>(modeSlots->getCount() + 1);
        auto* slot = new SystemControlMode(owner_, this, ControlMode::TypeNone, n, nullptr, nullptr);
        ControlMode* mode = slot->getHeldMode();
        modeSlots->addItem(mode ? mode->getDefaultName() : Text(), slot);
    }
    while (modeSlots->getCount() > wanted && modeSlots->getCount() > 0) {
        VObject* surplus = modeSlots->removeItemAt(modeSlots->getCount() - 1);
        // A configured mode beyond the controller's count goes: the operator is told.
        const auto* slot = dynamic_cast<SystemControlMode*>(surplus);
        if (const ControlMode* mode = slot ? slot->getHeldMode() : nullptr; mode && mode->typeCode != ControlMode::TypeNone)
            RepairNotice::add(mode->getName(),
                              Text::format(Text(u"the controller offers %d control modes per channel; it was removed."),
                                           static_cast<long>(wanted)));
        // Once out of the list the slot is no longer covered by freeItems, so its charge is
        // released and it is deleted here.
        if (surplus) {
            releaseCharge(surplus);
            surplus->deleteSelf();
        }
    }
}

// Points a choice at a list and selects the given mode, or position 0 when that mode is null or
// not in the list. The select callback is cleared first and then run once by hand, so the mode
// reference matches the choice. With an empty or null list the callback does not run and the
// reference keeps its value. The callback stays cleared afterwards; connectCallbacks sets it.
void ControlChannel::bindModeChoice(OneOfList& choice, GenList* list, ControlMode* selected,
                                    int (ControlChannel::*callback)(ListItem&, MStatus*))
{
    const int locked = choice.isLocked();
    // A locked choice is opened for the change and gets its former lock state back afterwards.
    choice.lock(0);
    choice.clearSelectCB();
    const int at = list && selected ? list->getIndexOfItem(selected) : -1;
    choice.setList(list, at >= 0 ? at : 0);
    choice.lock(locked);
    if (list && list->getCount() > 0) {
        ListItem item;
        choice.getSelectedItem(item);
        MStatus ignored;
        (this->*callback)(item, &ignored);
    }
}

void ControlChannel::setupSgc()
{
    // The control type is sent from ControllerDefSim upwards, the remaining set-up only to a real
    // controller. A channel numbered 0 or below sends none of these records.
    if (programRunMode >= ControllerDefSim && channelNumber > 0) {
        CdSetCtrlType(channelNumber, 0, statusWord());
        noteDefinitionStatus();
        if (programRunMode == RealController) {
            for (auto* send :
                 {&AioSetSgcEnabled, &AioSetSgcCtrlType, &AioSetSgcCompType, &AioSetSgcOptions}) {
                // Each call writes the same status word, so it is noted after every send; checking
                // only at the end would miss an earlier refusal.
                send(channelNumber, 0, statusWord());
                noteDefinitionStatus();
            }
        }
    }
    if (programRunMode == RealController && channelNumber > 0) {
        // One main handle for the channel's life.
        if (!sgcHandle) {
            SgcAllocate(&sgcHandle, channelNumber, 1, statusWord());
            noteDefinitionStatus();
        }
        // The cast gives null for an empty reference or an action without a slot number, and then
        // no interlock is sent. The one slot number serves for both values.
        if (auto* action = dynamic_cast<SlotObject*>(interlockAction.get())) {
            const short n = action->getSlotNumber();
            SgcFeedbackIntlkValues(sgcHandle, n, n, statusWord());
            noteDefinitionStatus();
        }
    }
    long compliant = 0;
    // A setting that cannot be read counts as 0, which leaves the pod rate limit below unsent.
    ceCompliant = ProfileKeys::readInteger(ProfileKeys::CECompliant, compliant, nullptr, channelNumber) ==
                          ProfileKeys::Reading::Ok
                      ? compliant
                      : 0;
    if (ceCompliant && programRunMode == RealController)
        SgcSetPodRateLimit(sgcHandle, 0.2f, statusWord());
}

// The flag keeps a repeated call from registering the event handlers twice. Each choice is
// unlocked while its callback is set and then gets its former lock state back.
void ControlChannel::connectCallbacks()
{
    if (callbacksConnected_)
        return;
    struct Bind
    {
        OneOfList& choice;
        int (ControlChannel::*member)(ListItem&, MStatus*);
    };
    for (Bind b : {Bind{currentModeChoice, &ControlChannel::setCurrentModeCB},
                   Bind{podModeChoice, &ControlChannel::setPodModeCB},
                   Bind{podControl, &ControlChannel::setPodControlCB}}) {
        const int locked = b.choice.isLocked();
        b.choice.lock(0);
        b.choice.setSelectCB(this, b.member);
        b.choice.lock(locked);
    }
    // The choices follow their lists (a mode defined, undefined or deleted): the
    // modes they name follow them.
    currentModeChoice.conSelectionChangeCB(this, &ControlChannel::choiceMovedCB);
    podModeChoice.conSelectionChangeCB(this, &ControlChannel::choiceMovedCB);
    if (channelNumber > 0) {
        // These event ids are offset by the channel number, so channel 3 listens at kPodKeyEvent +
        // 3. The pod release id has no offset and reaches every connected channel.
        connectSystemEvent(channelNumber + kFeedbackEventA, EventCB(this, &ControlChannel::onFeedbackInterlock));
        connectSystemEvent(channelNumber + kFeedbackEventB, EventCB(this, &ControlChannel::onFeedbackInterlock));
        connectSystemEvent(channelNumber + kPodKeyEvent, EventCB(this, &ControlChannel::setPodMode));
        connectSystemEvent(kPodReleaseEvent, EventCB(this, &ControlChannel::releasePod));
    }
    if (owner_)
        owner_->conSlotObjectCB(System::SlotObjectCB(this, &ControlChannel::slotObjectReplacedCB));
    callbacksConnected_ = true;
}

// Mirrors connectCallbacks and must stay matched to it. The event ids are computed again from
// channelNumber, so the number must not change while callbacks are connected, or the old
// registrations would remain.
void ControlChannel::disconnectCallbacks()
{
    if (!callbacksConnected_)
        return;
    currentModeChoice.clearSelectCB();
    podModeChoice.clearSelectCB();
    podControl.clearSelectCB();
    currentModeChoice.disconSelectionChangeCB(this, &ControlChannel::choiceMovedCB);
    podModeChoice.disconSelectionChangeCB(this, &ControlChannel::choiceMovedCB);
    if (channelNumber > 0) {
        disconnectSystemEvent(channelNumber + kFeedbackEventA, EventCB(this, &ControlChannel::onFeedbackInterlock));
        disconnectSystemEvent(channelNumber + kFeedbackEventB, EventCB(this, &ControlChannel::onFeedbackInterlock));
        disconnectSystemEvent(channelNumber + kPodKeyEvent, EventCB(this, &ControlChannel::setPodMode));
        disconnectSystemEvent(kPodReleaseEvent, EventCB(this, &ControlChannel::releasePod));
    }
    if (owner_)
        owner_->disconSlotObjectCB(System::SlotObjectCB(this, &ControlChannel::slotObjectReplacedCB));
    callbacksConnected_ = false;
}

int ControlChannel::slotObjectReplacedCB(KRMSysObject* old, KRMSysObject* now)
{
    // The test of old matters when the channel has no interlock action: a null old would equal the
    // empty reference and the channel would adopt an action that was never its own. A replacement
    // that is not a KRMValidObject leaves the reference empty.
    if (old && old == interlockAction)
        interlockAction = dynamic_cast<KRMValidObject*>(now);
    return 1;
}

int ControlChannel::setCurrentModeCB(ListItem& item, MStatus* status)
{
    // An item that holds no ControlMode gives null, so currentMode becomes empty and the selection
    // is still accepted.
    currentMode = dynamic_cast<ControlMode*>(item.getObject());
    if (status)
        status->clear();
    return 1;
}

// Serves both mode choices and tells them apart by address. It runs when a list change moves the
// selection, whereas setCurrentModeCB and setPodModeCB answer a selection made on the choice.
int ControlChannel::choiceMovedCB(OneOfList& choice, MStatus* status)
{
    auto* mode = dynamic_cast<ControlMode*>(choice.getSelectedObject());
    if (&choice == &currentModeChoice)
        currentMode = mode;
    else if (&choice == &podModeChoice)
        podMode = mode;
    if (status)
        status->clear();
    return 1;
}

int ControlChannel::setPodModeCB(ListItem& item, MStatus* status)
{
    podMode = dynamic_cast<ControlMode*>(item.getObject());
    if (status)
        status->clear();
    return 1;
}

int ControlChannel::setPodControlCB(ListItem& item, MStatus* status)
{
    // The state is recognised by its name: only the text of state 1 sets podActive, and any other
    // item clears it. This records the state and sends nothing to the controller.
    podActive = item.getName() == podControl.getStateName(1) ? 1 : 0;
    if (status)
        status->clear();
    return 1;
}
