// A control channel's record: the check after a load, the report, equality, and
// writing and reading the channel (its definition sent to the controller after a read).

#include "control/ControlChannel.h"

#include "control/Compensator.h"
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
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/SgcSignal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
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

// A list of the channel's own, read from its record: its items are of the class the
// channel keeps there (mode slots, modes, compensators), whatever the list's class.
template <class L> L* takeList(VArchiver& archiver, const VClass& items)
{
    const VArchiver::ListItems place(archiver, items);
    return owned::take<L>(archiver);
}
} // namespace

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
    renewUnreadCompensators();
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

int ControlChannel::renewUnreadCompensators()
{
    const ControlParts& parts = ControlParts::get();
    if (!compensators || !parts.compensator)
        return 0;
    int renewed = 0;
    // A compensator whose record could not be read would be saved blank, and read back
    // as another one: it is made anew in its place, of its place's kind and number.
    for (int i = 0; i < compensators->getCount(); ++i) {
        auto* old = dynamic_cast<Compensator*>(compensators->getItemAt(i));
        if (!old || !old->isUnread())
            continue;
        KRMValidObject* fresh = parts.compensator(owner_, this, i, static_cast<short>(i + 1));
        if (!fresh)
            continue;
        compensators->replaceItemAt(i, fresh->getDefaultName(), fresh);
        if (i == 0 && validPlusCompensators)
            validPlusCompensators->setPlusObject(fresh);
        watchCompensator(fresh);
        RepairNotice::add(fresh->getName(), Text(u"its record could not be read; it was set up anew."));
        old->deleteSelf();
        ++renewed;
    }
    return renewed;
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

void ControlChannel::markUnreadable(const VClass& cls)
{
    MStatus unreadable(1);
    unreadable << Text(VArchiver::invalidVersionText(cls.name()));
    setInError(unreadable);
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
        markUnreadable(ControlChannel::classInfo());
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
    modeSlots = takeList<MutexGenList>(archiver, SystemControlMode::classInfo());
    validModes = takeList<ValidGenList>(archiver, ControlMode::classInfo());
    validPlusModes = takeList<ValidPlusGenList>(archiver, ControlMode::classInfo());
    sgOnlyModes = takeList<SGOnlyGenList>(archiver, ControlMode::classInfo());
    podModes = takeList<RSKValOGenList>(archiver, ControlMode::classInfo());
    if (version >= 2)
        nonClcModes = takeList<NonCLCValidGenList>(archiver, ControlMode::classInfo());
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
    // The interlock action: the System's own is taken. The record only names it (the
    // System's fixed actions are stored before its channels): an object written in
    // full here is a format error and is not made.
    archiver.getReference();
    interlockAction = owner_ ? owner_->fixedAction3.get() : nullptr;
    if (version >= 2) {
        compensators = takeList<MutexGenList>(archiver, Compensator::classInfo());
        validCompensators = takeList<ValidGenList>(archiver, Compensator::classInfo());
        validPlusCompensators = takeList<ValidPlusGenList>(archiver, Compensator::classInfo());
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
    // The mode lists fall back on the channel's own None mode, and the current and the
    // pod mode are chosen from them: another channel's mode there, or a mode its list
    // does not offer, is a damaged file.
    const auto offered = [this](ControlMode* mode, GenList* list) {
        return !mode || mode == noneMode || (list && list->getIndexOfItem(mode) >= 0);
    };
    const auto ownOrNone = [this](KRMValidObject* fallback) { return !fallback || fallback == noneMode; };
    if (archiver.ok() &&
        (!ownOrNone(validPlusModes->getPlusObject()) || !ownOrNone(sgOnlyModes->getPlusObject()) ||
         !ownOrNone(podModes->getFallbackObject()) || !offered(currentMode, validPlusModes) ||
         !offered(podMode, podModes)))
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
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
