#include "control/ControlChannel.h"

#include "control/ControlMode.h"
#include "control/ControlParts.h"
#include "control/OwnedObjects.h"
#include "control/SystemControlMode.h"
#include "core/objects/ControllerRefusal.h"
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
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/SgcSignal.h"

#include <QApplication>

#include <algorithm>
#include <utility>
#include <vector>

CV_REGISTER(ControlChannel, KRMValidObject)

namespace {
// Controller event ids of a channel n: feedback interlocks n + 50 and n + 54, its pod
// key n + 34; pod key 25 (release) is event 18.
constexpr int kFeedbackEventA = 50;
constexpr int kFeedbackEventB = 54;
constexpr int kPodKeyEvent = 34;
constexpr int kPodReleaseEvent = 18;

// The owned items of a list read from a record: an item that is held elsewhere
// already (a damaged file naming it twice) leaves the list.
void takeItems(MutexGenList* list)
{
    if (!list)
        return;
    for (int i = list->getCount() - 1; i >= 0; --i) {
        VObject* item = list->getItemAt(i);
        if (!item || !KRMObject::takeCharge(item))
            list->removeItemAt(i);
    }
}

void freeItems(MutexGenList* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->getCount(); ++i)
        KRMObject::releaseCharge(list->getItemAt(i));
    list->freeContents();
}

// A text cut to `width` characters and padded with blanks to it.
std::u16string column(const Text& text, int width)
{
    std::u16string s = text.str().substr(0, static_cast<std::size_t>(width));
    s.resize(static_cast<std::size_t>(width), u' ');
    return s;
}
} // namespace

ControlChannel::ControlChannel()
{
    initDefaults();
}

ControlChannel::ControlChannel(System* owner, short number, int type, const Text* name, const Text* label)
    : KRMValidObject(owner, nullptr)
{
    channelNumber = number;
    channelType = type;
    init(0, name, label);
}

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
    disconnectCallbacks();
    currentModeChoice.releaseList();
    podModeChoice.releaseList();
    driveTypeChoice.releaseList();
    owned::release(commandSignal);
    owned::release(errorSignal);
    owned::release(segmentCountSignal);
    owned::release(underPeakDetector);
    owned::release(errorDetector);
    currentMode = nullptr;
    podMode = nullptr;
    // The modes, detectors and compensators take their loops and settings off the
    // controller through the channel's segment generator, so it lives until they are gone.
    freeItems(modeSlots);
    owned::release(noneMode);
    freeItems(compensators);
    // The controller's handles go with the channel.
    if (programRunMode == RealController) {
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
    deleteLists();
}

void ControlChannel::initDefaults()
{
    sgcHandle = 0;
    podSgcHandle = 0;
    noneMode = nullptr;
    podMode = nullptr;
    currentMode = nullptr;
    commandSignal = errorSignal = segmentCountSignal = nullptr;
    interlockAction = nullptr;
    underPeakDetector = errorDetector = nullptr;
    currentModeNumber = 0;
    initialised = 0;
    podActive = 0;
    typeName = Text::resource(7000);
}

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

void ControlChannel::init(int basePart, const Text* name, const Text* label)
{
    initDefaults();
    createLists();
    interlockAction = owner_ ? owner_->fixedAction3 : nullptr;
    setupSgc();
    setDefaultName(Text::format(Text::resource(7006), long(channelNumber)));
    if (name) {
        setNameDirect(*name);
        nameChanged();
    } else {
        MStatus ignored;
        getNameParm().setText(getDefaultName(), &ignored);
    }
    channelLabel = label ? *label : Text();
    commandSignal = new SgcSignal(owner_, SgcSignal::KindCommand, this);
    errorSignal = new SgcSignal(owner_, SgcSignal::KindError, this);
    segmentCountSignal = new SgcSignal(owner_, SgcSignal::KindSegmentCount, this);
    noneMode = new ControlMode(owner_, this, 0, nullptr, nullptr);
    validPlusModes->setPlusObject(noneMode);
    sgOnlyModes->setPlusObject(noneMode);
    podModes->setFallbackObject(noneMode);
    fitModeSlots();
    createCompensators();
    updateCompensatorType(0);
    podControl.setStateNames(Text::resource(7040), Text::resource(7041));
    podControl.setState(0);
    podActive = 0;
    bindModeChoice(currentModeChoice, validPlusModes, currentMode, &ControlChannel::setCurrentModeCB);
    bindModeChoice(podModeChoice, podModes, podMode, &ControlChannel::setPodModeCB);
    const ControlParts& parts = ControlParts::get();
    if (parts.underPeakDetector)
        underPeakDetector = parts.underPeakDetector(owner_, this);
    if (parts.errorDetector)
        errorDetector = parts.errorDetector(owner_, this);
    setDefined(0);
    if (basePart == 0) {
        initialised = 1;
        adjustProcessRate();
    }
    connectCallbacks();
}

void ControlChannel::createCompensators()
{
    ControlParts& parts = ControlParts::get();
    if (!parts.compensator)
        return;
    for (int i = 0; i < 3; ++i) {
        KRMValidObject* compensator = parts.compensator(owner_, this, i, static_cast<short>(i + 1));
        if (!compensator)
            continue;
        compensators->addItem(compensator->getDefaultName(), compensator);
        if (i == 0)
            validPlusCompensators->setPlusObject(compensator);
    }
}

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
        if (surplus) {
            releaseCharge(surplus);
            surplus->deleteSelf();
        }
    }
}

void ControlChannel::bindModeChoice(OneOfList& choice, GenList* list, ControlMode* selected,
                                    int (ControlChannel::*callback)(ListItem&, MStatus*))
{
    const int locked = choice.isLocked();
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
    if (programRunMode >= ControllerDefSim && channelNumber > 0) {
        CdSetCtrlType(channelNumber, 0, statusWord());
        if (programRunMode == RealController) {
            AioSetSgcEnabled(channelNumber, 0, statusWord());
            AioSetSgcCtrlType(channelNumber, 0, statusWord());
            AioSetSgcCompType(channelNumber, 0, statusWord());
            AioSetSgcOptions(channelNumber, 0, statusWord());
        }
    }
    if (programRunMode == RealController && channelNumber > 0) {
        // One main handle for the channel's life.
        if (!sgcHandle)
            SgcAllocate(&sgcHandle, channelNumber, 1, statusWord());
        if (auto* action = dynamic_cast<SlotObject*>(interlockAction)) {
            const short n = action->getSlotNumber();
            SgcFeedbackIntlkValues(sgcHandle, n, n, statusWord());
        }
    }
    long compliant = 0;
    ceCompliant = ProfileKeys::readInteger(ProfileKeys::CECompliant, compliant, nullptr, channelNumber) ==
                          ProfileKeys::Reading::Ok
                      ? compliant
                      : 0;
    if (ceCompliant && programRunMode == RealController)
        SgcSetPodRateLimit(sgcHandle, 0.2f, statusWord());
}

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
        connectSystemEvent(channelNumber + kFeedbackEventA, EventCB(this, &ControlChannel::onFeedbackInterlock));
        connectSystemEvent(channelNumber + kFeedbackEventB, EventCB(this, &ControlChannel::onFeedbackInterlock));
        connectSystemEvent(channelNumber + kPodKeyEvent, EventCB(this, &ControlChannel::setPodMode));
        connectSystemEvent(kPodReleaseEvent, EventCB(this, &ControlChannel::releasePod));
    }
    if (owner_)
        owner_->conSlotObjectCB(System::SlotObjectCB(this, &ControlChannel::slotObjectReplacedCB));
    callbacksConnected_ = true;
}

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
    if (old && old == interlockAction)
        interlockAction = dynamic_cast<KRMValidObject*>(now);
    return 1;
}

int ControlChannel::setCurrentModeCB(ListItem& item, MStatus* status)
{
    currentMode = dynamic_cast<ControlMode*>(item.getObject());
    if (status)
        status->clear();
    return 1;
}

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
    podActive = item.getName() == podControl.getStateName(1) ? 1 : 0;
    if (status)
        status->clear();
    return 1;
}

// ---- Virtual operations ----

void ControlChannel::watchMode(ControlMode* mode)
{
    for (ValidGenList* list : {static_cast<ValidGenList*>(validModes), static_cast<ValidGenList*>(validPlusModes),
                               static_cast<ValidGenList*>(sgOnlyModes), static_cast<ValidGenList*>(podModes),
                               static_cast<ValidGenList*>(nonClcModes)})
        if (list)
            list->watchObject(mode);
}

void ControlChannel::watchCompensator(KRMValidObject* compensator)
{
    if (validCompensators)
        validCompensators->watchObject(compensator);
    if (validPlusCompensators)
        validPlusCompensators->watchObject(compensator);
}

int ControlChannel::adjustProcessRate()
{
    clearStatus();
    if (programRunMode != RealController || !initialised || !owner_)
        return 1;
    int32_t old = 0;
    RtcGetRate(&old, statusWord());
    if (hasStatusError())
        return 0;
    if (old <= kSlowRate)
        return 1;
    // The System measures the process rate and brings the maximum and the update rate
    // to it; a rate of 0 from the controller is never divided by.
    if (owner_->checkUpdateRate())
        return 1;
    setStatus(owner_->getStatus() ? owner_->getStatus() : static_cast<int16_t>(KRM_BAD_ARGUMENT));
    return 0;
}

QWidget* ControlChannel::makeView(QWidget*, int)
{
    return nullptr;
}

int ControlChannel::setDriveType(ListItem&, MStatus* status)
{
    if (status)
        status->clear();
    return 0;
}

int ControlChannel::enableSgc(int enable, int adjustRate)
{
    clearStatus();
    if (programRunMode != RealController)
        return 1;
    int result = 0;
    SgcEnableSgc(sgcHandle, static_cast<int16_t>(enable), statusWord());
    if (isStatusOk()) {
        sgcSwitchedOn_ = enable != 0;
        AioSetSgcEnabled(channelNumber, static_cast<int16_t>(enable), statusWord());
        result = hasStatusError() ? 0 : 1;
    }
    // A failed enable is not masked by the rate step.
    if (adjustRate && result)
        result = adjustProcessRate();
    return result;
}

int ControlChannel::updateCompensatorType(int adjustRate)
{
    clearStatus();
    if (programRunMode != RealController)
        return 1;
    long code = 0;
    if (validPlusCompensators)
        for (int i = 0; i < validPlusCompensators->getCount(); ++i)
            if (auto* slot = dynamic_cast<SlotObject*>(validPlusCompensators->getItemAt(i)))
                code = std::max(code, slot->getKindCode());
    AioSetSgcCompType(channelNumber, static_cast<int16_t>(code), statusWord());
    // A refused type is not masked by the rate step: -1 (the controller's status kept),
    // where a failed rate step gives 0.
    if (!ControllerRefusal::took(*this))
        return -1;
    if (adjustRate)
        return adjustProcessRate();
    return hasStatusError() ? 0 : 1;
}

void ControlChannel::setDefined(long defined)
{
    KRMValidObject::setDefined(defined);
    if (programRunMode >= ControllerDefSim) {
        clearStatus();
        if (channelNumber > 0)
            CdSetCtrlStateValid(channelNumber, static_cast<int16_t>(defined), statusWord());
    }
}

int ControlChannel::isNameUsed(const Text& name, MStatus* status)
{
    return owner_ ? owner_->isControlChannelNameUsed(channelNumber, name, status) : 0;
}

void ControlChannel::nameChanged()
{
    setTag(Text::format(Text::resource(7007), getName()));
    if (programRunMode >= ControllerDefSim && channelNumber > 0)
        CdSetCtrlNameW(channelNumber, getName().gets(), statusWord());
}

int ControlChannel::canDelete(MStatus* status)
{
    // With the hydraulics on the current mode must stay: the channel goes only when
    // each of its modes may go.
    if (noneMode && !noneMode->canDelete(status))
        return 0;
    if (modeSlots)
        for (int i = 0; i < modeSlots->getCount(); ++i)
            if (ControlMode* mode = modeAt(i + 1); mode && !mode->canDelete(status))
                return 0;
    return KRMSysObject::canDelete(status);
}

ControlMode* ControlChannel::modeAt(int n) const
{
    auto* slot = modeSlots ? dynamic_cast<SystemControlMode*>(modeSlots->getItemAt(n - 1)) : nullptr;
    return slot ? slot->getHeldMode() : nullptr;
}

KRMSysObject* ControlChannel::getCurrentModeObject() const
{
    return currentMode;
}

KRMSysObject* ControlChannel::getNoneModeObject() const
{
    return noneMode;
}

int ControlChannel::setLabel(const Text& label, MStatus* status)
{
    channelLabel = label;
    if (programRunMode >= ControllerDefSim)
        CdSetCtrlLabelW(channelNumber, channelLabel.gets(), statusWord());
    if (status)
        status->clear();
    return 1;
}

int ControlChannel::resetAction()
{
    clearStatus();
    if (programRunMode == RealController)
        SgcResetAction(sgcHandle, statusWord());
    return hasStatusError() ? 0 : 1;
}

int ControlChannel::isModeNameUsed(short exceptModeNumber, const Text& name, MStatus* status)
{
    const Text candidate = name.foldCase();
    if (modeSlots)
        for (int i = 0; i < modeSlots->getCount(); ++i) {
            ControlMode* mode = modeAt(i + 1);
            if (!mode || mode->modeNumber == exceptModeNumber)
                continue;
            if (candidate == mode->getName().foldCase() || candidate == mode->getDefaultName().foldCase()) {
                MStatus::refuse(1280, status);
                return 1;
            }
        }
    if (status)
        status->clear();
    return 0;
}

void ControlChannel::removeUsedModeLabels(GenList& candidates, const Text& ownLabel)
{
    if (!modeSlots)
        return;
    for (int i = 0; i < modeSlots->getCount(); ++i) {
        ControlMode* mode = modeAt(i + 1);
        if (mode && mode->isDefined() && mode->label != ownLabel)
            candidates.removeItemNamed(mode->label);
    }
}

void ControlChannel::setCurrentMode(short modeNumber)
{
    if (modeNumber < 0 || modeNumber == currentModeNumber || !validPlusModes)
        return;
    validPlusModes->setListLocked(1);
    int found = -1;
    for (int i = 0; i < validPlusModes->getCount() && found < 0; ++i)
        if (auto* mode = dynamic_cast<ControlMode*>(validPlusModes->getItemAt(i)); mode && mode->modeNumber == modeNumber)
            found = i;
    MStatus ignored;
    if (found >= 0) {
        currentModeNumber = modeNumber;
        currentModeChoice.setSelectedIndex(found, &ignored);
    } else if (validPlusModes->getCount() > 0) {
        currentModeChoice.setSelectedIndex(0, &ignored);
        currentModeNumber = 0;
    }
    validPlusModes->setListLocked(0);
}

// ---- Pod control ----

int ControlChannel::podFailure(long message)
{
    QApplication::beep();
    MStatus(message).display();
    return 0;
}

void ControlChannel::setPodState(int on)
{
    MStatus ignored;
    podControl.setState(on, &ignored);
}

int ControlChannel::allocatePodSgc(MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController && !podSgcHandle)
        SgcAllocate(&podSgcHandle, channelNumber, 0, statusWord());
    if (getStatus() != 0) {
        podSgcHandle = 0;
        return MStatus::refuse(getStatus() == KRM_NO_SEGMENT_GEN ? 1100 : 1101, status);
    }
    if (status)
        status->clear();
    return 1;
}

int ControlChannel::releasePodSgc(MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController && podSgcHandle) {
        SgcClose(podSgcHandle, statusWord());
        if (hasStatusError())
            return MStatus::refuse(1102, status);
    }
    podSgcHandle = 0;
    if (status)
        status->clear();
    return 1;
}

int ControlChannel::setPodMode(int)
{
    const bool real = programRunMode == RealController;
    MStatus ignored;
    if (podActive) {
        releasePodSgc(&ignored);
        if (real)
            PodApc(channelNumber, 0, statusWord());
        setPodState(0);
        return 1;
    }
    MStatus failure;
    if (!allocatePodSgc(&failure))
        return podFailure(failure.getNumber());
    if (real) {
        clearStatus();
        SgcHold(podSgcHandle, statusWord());
        if (hasStatusError()) {
            releasePodSgc(&ignored);
            return podFailure(1116);
        }
    }
    if (!podMode || podMode == noneMode) {
        releasePodSgc(&ignored);
        return podFailure(1117);
    }
    if (real) {
        clearStatus();
        SgcModeSwitch(podSgcHandle, podMode->modeNumber, statusWord());
        if (hasStatusError()) {
            releasePodSgc(&ignored);
            return podFailure(1116);
        }
        PodApc(channelNumber, 1, statusWord());
    }
    setCurrentMode(podMode->modeNumber);
    setPodState(1);
    return 1;
}

int ControlChannel::releasePod(int)
{
    clearStatus();
    if (podActive) {
        MStatus ignored;
        releasePodSgc(&ignored);
        if (programRunMode == RealController)
            PodApc(channelNumber, 0, statusWord());
        setPodState(0);
    }
    return 1;
}

int ControlChannel::onFeedbackInterlock(int eventId)
{
    if (channelNumber <= 0)
        return 0;
    const int k = eventId + 1 - channelNumber;
    int message = 0;
    if (k == kFeedbackEventA + 1)
        message = 7008;
    else if (k == kFeedbackEventB + 1)
        message = 7009;
    if (message && owner_)
        owner_->faultList.addItem(Text::format(Text::resource(message), getName()), nullptr);
    return 1;
}

// ---- Pane ----

int ControlChannel::getPaneLine(Text& line)
{
    if (languageMode == LanguageUnknown)
        readLanguageMode();
    const bool names = languageMode == LanguageOther;
    auto textOf = [names](ControlMode* mode) { return !mode ? Text() : names ? mode->getName() : mode->label; };
    std::u16string s = column(names ? getName() : channelLabel, 14);
    s += u' ';
    s += column(textOf(currentMode), 12);
    s += u' ';
    s += column(textOf(podMode), 12);
    line = Text(s);
    return 1;
}

int ControlChannel::doPaneAction(Text& message)
{
    const int count = podModes ? podModes->getCount() : 0;
    if (count > 1) {
        MStatus ignored;
        podModeChoice.setSelectedIndex((podModeChoice.getSelectedIndex() + 1) % count, &ignored);
        message = Text::resource(7035);
        return 1;
    }
    message = Text::resource(1119);
    return 0;
}

int ControlChannel::getPaneActionLabel(Text& label)
{
    label = Text::resource(7034);
    return 1;
}

// ---- Post-load check, report, equality ----

int ControlChannel::getErrorStatus(MStatus* out)
{
    if (!KRMObject::getErrorStatus(out))
        return 0;
    if (modeSlots)
        for (int i = 0; i < modeSlots->getCount(); ++i)
            if (auto* slot = dynamic_cast<SystemControlMode*>(modeSlots->getItemAt(i)))
                slot->getErrorStatus(nullptr);
    if (modeSlots)
        fitModeSlots();
    // A configuration saved without the channel's detectors gets fresh ones.
    const ControlParts& parts = ControlParts::get();
    if (parts.errorDetector && !errorDetector)
        errorDetector = parts.errorDetector(owner_, this);
    if (parts.underPeakDetector && !underPeakDetector)
        underPeakDetector = parts.underPeakDetector(owner_, this);
    if (parts.errorDetector && (!errorDetector || !errorDetector->getErrorStatus(out)))
        return 0;
    if (!underPeakDetector)
        return 1;
    return underPeakDetector->getErrorStatus(out);
}

void ControlChannel::printToPort(KRMPort&)
{
}

void ControlChannel::printToFile(KRMFile&)
{
}

int ControlChannel::isEqual(const VObject* other) const
{
    const ControlChannel* o = cvCast<ControlChannel>(other);
    if (!o || o->iam() != iam())
        return 0;
    if (o == this)
        return 1;
    // The channel's signals, modes and lists refer back to it: a comparison that meets
    // this pair again while it is being compared counts it equal (the rest decides).
    static thread_local std::vector<std::pair<const VObject*, const VObject*>> comparing;
    const std::pair<const VObject*, const VObject*> pair{this, other};
    if (std::find(comparing.begin(), comparing.end(), pair) != comparing.end())
        return 1;
    comparing.push_back(pair);
    struct Pop
    {
        ~Pop() { comparing.pop_back(); }
    } pop;
    return KRMValidObject::isEqual(other) && partsEqual(*o);
}

int ControlChannel::partsEqual(const ControlChannel& c) const
{
    const ControlChannel* o = &c;
    return o->channelNumber == channelNumber && o->channelLabel == channelLabel &&
           o->typeName == typeName && o->channelType == channelType &&
           sameOrEqual(o->commandSignal, commandSignal) && sameOrEqual(o->errorSignal, errorSignal) &&
           sameOrEqual(o->segmentCountSignal, segmentCountSignal) && sameOrEqual(o->modeSlots, modeSlots) &&
           sameOrEqual(o->validModes, validModes) && sameOrEqual(o->validPlusModes, validPlusModes) &&
           sameOrEqual(o->sgOnlyModes, sgOnlyModes) && sameOrEqual(o->podModes, podModes) &&
           sameOrEqual(o->noneMode, noneMode) &&
           o->currentModeChoice.isEqual(&currentModeChoice) && o->podModeChoice.isEqual(&podModeChoice) &&
           sameOrEqual(o->currentMode, currentMode) && sameOrEqual(o->podMode, podMode) &&
           sameOrEqual(o->underPeakDetector, underPeakDetector) && sameOrEqual(o->errorDetector, errorDetector) &&
           sameOrEqual(o->compensators, compensators) && o->podActive == podActive &&
           o->podControl.isEqual(&podControl);
}

// ---- Record ----

void ControlChannel::putTo(VArchiver& archiver)
{
    archiver.putLong(3);
    KRMValidObject::putTo(archiver);
    archiver.putLong(channelNumber);
    archiver.putObject(&channelLabel);
    archiver.putObject(noneMode);
    archiver.putObject(modeSlots);
    archiver.putObject(validModes);
    archiver.putObject(validPlusModes);
    archiver.putObject(sgOnlyModes);
    archiver.putObject(podModes);
    archiver.putObject(nonClcModes);
    archiver.putLong(currentModeNumber >= 0 ? currentModeNumber : readModeNumber_);
    archiver.putObject(currentMode);
    archiver.putObject(&currentModeChoice);
    archiver.putObject(podMode);
    archiver.putObject(&podModeChoice);
    archiver.putObject(commandSignal);
    archiver.putObject(errorSignal);
    archiver.putObject(segmentCountSignal);
    archiver.putObject(interlockAction);
    archiver.putObject(compensators);
    archiver.putObject(validCompensators);
    archiver.putObject(validPlusCompensators);
    archiver.putObject(&name_);
}

void ControlChannel::markUnreadable()
{
    setInError(MStatus(1, MStatus::kSeverity));
}

void ControlChannel::getFrom(VArchiver& archiver)
{
    initialised = 0;
    deleteLists();
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    const bool good = systemArchiveVersion >= 2 ? (version == 2 || version == 3) : version == 1;
    if (!good) {
        reportInvalidVersion(archiver, ControlChannel::classInfo());
        // Nothing of the channel is known: its holder replaces it after loading.
        createLists();
        markUnreadable();
        readCheckMark(archiver);
        return;
    }
    channelNumber = static_cast<short>(archiver.getLong());
    archiver.getObject(&channelLabel);
    if (version <= 2) {
        const long type = archiver.getLong();
        if (version == 1)
            channelType = type ? TypeController : TypeNone;
        Text dropped;
        archiver.getObject(&dropped);
    }
    if (programRunMode == RealController && !sgcHandle && channelNumber > 0)
        SgcAllocate(&sgcHandle, channelNumber, 1, statusWord());
    noneMode = owned::take<ControlMode>(archiver);
    modeSlots = owned::take<MutexGenList>(archiver);
    validModes = owned::take<ValidGenList>(archiver);
    validPlusModes = owned::take<ValidPlusGenList>(archiver);
    sgOnlyModes = owned::take<SGOnlyGenList>(archiver);
    podModes = owned::take<RSKValOGenList>(archiver);
    if (version >= 2)
        nonClcModes = owned::take<NonCLCValidGenList>(archiver);
    takeItems(modeSlots);
    if (modeSlots)
        for (int i = 0; i < modeSlots->getCount(); ++i)
            if (auto* slot = dynamic_cast<SystemControlMode*>(modeSlots->getItemAt(i)))
                slot->completeUnread(this, static_cast<short>(i + 1));
    readModeNumber_ = static_cast<short>(archiver.getLong());
    currentModeNumber = -1; // the next poll always takes effect
    currentMode = owned::named<ControlMode>(archiver);
    archiver.getObject(&currentModeChoice);
    podMode = owned::named<ControlMode>(archiver);
    archiver.getObject(&podModeChoice);
    commandSignal = owned::take<SgcSignal>(archiver);
    errorSignal = owned::take<SgcSignal>(archiver);
    segmentCountSignal = owned::take<SgcSignal>(archiver);
    if (version <= 2) {
        GenList names;
        OneOfList choice;
        archiver.getObject(&names);
        archiver.getObject(&choice);
        names.removeAll();
    }
    archiver.getObject(); // the interlock action: the System's own is taken
    interlockAction = owner_ ? owner_->fixedAction3 : nullptr;
    if (version >= 2) {
        compensators = owned::take<MutexGenList>(archiver);
        validCompensators = owned::take<ValidGenList>(archiver);
        validPlusCompensators = owned::take<ValidPlusGenList>(archiver);
        takeItems(compensators);
    }
    createLists();
    if (version == 1)
        createCompensators();
    if (!noneMode) {
        noneMode = new ControlMode(owner_, this, 0, nullptr, nullptr);
        validPlusModes->setPlusObject(noneMode);
        sgOnlyModes->setPlusObject(noneMode);
        podModes->setFallbackObject(noneMode);
    }
    podControl.setStateNames(Text::resource(7040), Text::resource(7041));
    podControl.setState(0);
    podActive = 0;
    bindModeChoice(currentModeChoice, validPlusModes, currentMode, &ControlChannel::setCurrentModeCB);
    bindModeChoice(podModeChoice, podModes, podMode, &ControlChannel::setPodModeCB);
    sendDefinition();
    connectCallbacks();
    initialised = 1;
    readCheckMark(archiver);
}

void ControlChannel::sendDefinition()
{
    setupSgc();
    updateCompensatorType(0);
    setDefined(defined_);
    if (programRunMode >= ControllerDefSim && channelNumber > 0) {
        CdSetCtrlNameW(channelNumber, getName().gets(), statusWord());
        CdSetCtrlLabelW(channelNumber, channelLabel.gets(), statusWord());
    }
}
