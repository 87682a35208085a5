// A control channel's own operations: the lists that watch its modes and compensators,
// the process rate, its segment generator and compensator type, its definition, name
// and label on the controller, its modes, and the current mode.

#include "control/ControlChannel.h"

#include "control/ChannelRecords.h"
#include "control/ControlMode.h"
#include "control/SystemControlMode.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/NonCLCValidGenList.h"
#include "core/objects/RSKValOGenList.h"
#include "core/objects/SGOnlyGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"

#include <algorithm>

// ---- Virtual operations ----

void ControlChannel::watchMode(ControlMode* mode)
{
    // The casts bring the five list classes to one base so that one loop can serve them. A list
    // that has not been made is null and is passed over.
    for (ValidGenList* list : {static_cast<ValidGenList*>(validModes), static_cast<ValidGenList*>(validPlusModes),
                               static_cast<ValidGenList*>(sgOnlyModes), static_cast<ValidGenList*>(podModes),
                               static_cast<ValidGenList*>(nonClcModes)})
        if (list)
            list->watchObject(mode);
}

// renewUnreadCompensators calls this after putting a fresh compensator in place, so that both
// lists watch the replacement too.
void ControlChannel::watchCompensator(KRMValidObject* compensator)
{
    if (validCompensators)
        validCompensators->watchObject(compensator);
    if (validPlusCompensators)
        validPlusCompensators->watchObject(compensator);
}

// Returns 1 when the rate was dealt with or there was nothing to do, and 0 on failure with the
// reason left in the channel's status. enableSgc and updateCompensatorType run it as their last
// step and pass its result on.
int ControlChannel::adjustProcessRate()
{
    clearStatus();
    if (programRunMode != RealController || !initialised || !owner_)
        return 1;
    int32_t old = 0;
    RtcGetRate(&old, statusWord());
    if (hasStatusError())
        return 0;
    // A rate at or below kSlowRate, 0 included, ends here without asking the System.
    if (old <= kSlowRate)
        return 1;
    // The System measures the process rate and brings the maximum and the update rate
    // to it; a rate of 0 from the controller is never divided by.
    if (owner_->checkUpdateRate())
        return 1;
    // The System's status is copied to the channel, where callers look for it. When the System
    // gives none, KRM_BAD_ARGUMENT stands in, so the 0 returned still comes with a reason.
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
        // The flag follows the generator alone: it is set once SgcEnableSgc succeeds and keeps
        // that value even if AioSetSgcEnabled then fails and the result is 0.
        sgcSwitchedOn_ = enable != 0;
        AioSetSgcEnabled(channelNumber, static_cast<int16_t>(enable), statusWord());
        result = hasStatusError() ? 0 : 1;
    }
    // A failed enable is not masked by the rate step.
    if (adjustRate && result)
        result = adjustProcessRate();
    return result;
}

// One code is sent for the whole channel, the highest kind code among the listed compensators:
// codes 0, 2 and 1 send 2, and a missing or empty list sends 0. sendDefinition passes 0 for
// adjustRate, so sending a definition does not start the rate step.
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
    // The object's own state changes in every run mode; only the controller's copy below depends
    // on the run mode and on a positive channel number.
    KRMValidObject::setDefined(defined);
    if (programRunMode >= ControllerDefSim) {
        clearStatus();
        if (channelNumber > 0)
            CdSetCtrlStateValid(channelNumber, static_cast<int16_t>(defined), statusWord());
    }
}

bool ControlChannel::showNotRunning()
{
    // The reset box gave up the channel's generators with everything else it held.
    sgcSwitchedOn_ = false;
    // The handles are zeroed without SgcClose, since they no longer name anything. Zero is also
    // what allocatePodSgc tests before it allocates, so a stale handle would keep the pod from
    // getting a new generator.
    sgcHandle = 0;
    podSgcHandle = 0;
    if (!isDefined())
        return false;
    setDefined(0);
    // setDefined may itself have called the controller, so whatever status that left is dropped.
    // True is returned only on the change from defined to undefined; a second call gives false.
    clearStatus();
    return true;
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

// Slots are counted from 1 here and from 0 in the list, so n = 1 reads item 0. The result can be
// null, and callers must test it.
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
    clearStatus();
    if (programRunMode >= ControllerDefSim)
        CdSetCtrlLabelW(channelNumber, label.gets(), statusWord());
    // A refused label record: the channel keeps the label the controller holds.
    if (!ControllerRefusal::took(*this))
        return ControllerRefusal::refuse(ControllerRefusal::kDefinitionRefused, *this, status);
    channelLabel = label;
    if (status)
        status->clear();
    return 1;
}

// Stops at the first mode that refuses, leaving the earlier ones already undefined. To restore
// them, definedLoops has to be called before this, as afterwards it no longer lists them.
int ControlChannel::takeOffController(MStatus* status)
{
    if (modeSlots)
        for (int n = 1; n <= modeSlots->getCount(); ++n)
            if (ControlMode* mode = modeAt(n); mode && !mode->undefineLoop(status))
                return 0;
    if (status)
        status->clear();
    return 1;
}

void ControlChannel::resendRecords()
{
    // The channel's own definition goes out first, then its modes, then its other parts. The
    // status is cleared at the end, so a failure on the way is not reported to the caller.
    sendDefinition();
    if (modeSlots)
        for (int n = 1; n <= modeSlots->getCount(); ++n)
            if (ControlMode* mode = modeAt(n))
                mode->resendRecords();
    for (ChannelRecords* part : recordParts())
        part->resendRecords();
    clearStatus();
}

std::vector<ControlMode*> ControlChannel::definedLoops() const
{
    std::vector<ControlMode*> modes;
    if (modeSlots)
        for (int n = 1; n <= modeSlots->getCount(); ++n)
            if (ControlMode* mode = modeAt(n); mode && mode->isDefined())
                modes.push_back(mode);
    return modes;
}

void ControlChannel::putLoopsBack(const std::vector<ControlMode*>& modes)
{
    for (ControlMode* mode : modes) {
        MStatus kept;
        // Modes that are still defined are skipped, which makes this fit a partial removal: if the
        // second of three modes refused, only the first is defined again. A failure does not stop
        // the loop.
        if (!mode->isDefined())
            mode->defineHeldLoop(&kept);
    }
    clearStatus();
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
            // The mode being named is left out, so it may keep its own name or return to its
            // default one.
            if (!mode || mode->modeNumber == exceptModeNumber)
                continue;
            // Default names count as taken even after a mode was renamed, and case is ignored.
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
        // Only defined modes claim a label. The caller's own label stays among the candidates, so
        // the present choice can still be offered.
        if (mode && mode->isDefined() && mode->label != ownLabel)
            candidates.removeItemNamed(mode->label);
    }
}

void ControlChannel::setCurrentMode(short modeNumber)
{
    if (modeNumber < 0 || modeNumber == currentModeNumber || !validPlusModes)
        return;
    // The list stays locked during the search and the selection. An early return added below must
    // unlock it first.
    validPlusModes->setListLocked(1);
    int found = -1;
    for (int i = 0; i < validPlusModes->getCount() && found < 0; ++i)
        if (auto* mode = dynamic_cast<ControlMode*>(validPlusModes->getItemAt(i)); mode && mode->modeNumber == modeNumber)
            found = i;
    MStatus ignored;
    if (found >= 0) {
        // The number is stored before the choice moves, so a nested call with the same number
        // returns at the first test.
        currentModeNumber = modeNumber;
        currentModeChoice.setSelectedIndex(found, &ignored);
    } else if (validPlusModes->getCount() > 0) {
        // An unlisted number falls back to the first entry: asking for 7 when it is not listed
        // selects index 0 and records mode 0, so a later request for 7 searches again. An empty
        // list changes nothing.
        currentModeChoice.setSelectedIndex(0, &ignored);
        currentModeNumber = 0;
    }
    validPlusModes->setListLocked(0);
}
