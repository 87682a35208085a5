/*
 * Runs a control channel that drives a valve: it owns the valve signal, valve driver and
 * hydraulics objects, and sends the controller the channel's type, mean compensation and enabled
 * state. The defined state follows one rule, a drive type other than None and at least one valid
 * mode, which updateDefined() applies when the drive or the mode list changes. Status codes from
 * the controller decide whether a change is kept, undone or reported. A channel is set up by
 * init() or by a successful getFrom(), and both connect its own callbacks near the end, once the
 * lists and choices are filled.
 */
#include "control/ControllerCtrlChan.h"

#include "control/Compensator.h"
#include "control/ControlMode.h"
#include "control/ControlParts.h"
#include "control/ControlViewFactory.h"
#include "control/OwnedObjects.h"
#include "control/PIDF.h"
#include "control/valves/ValveDriver.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/HydSM.h"
#include "core/objects/NonCLCValidGenList.h"
#include "core/objects/SGOnlyGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/Firmware.h"
#include "core/system/ProfileKeys.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/SgcSignal.h"

namespace {
constexpr long kValveSelectRefused = 1422; // "Error in selecting the valve"
constexpr long kEnableRefused = 1423;      // "Error in enabling the control channel"
constexpr long kDisableRefused = 1439;     // "Error in disabling the control channel"
} // namespace

CV_REGISTER(ControllerCtrlChan, ControlChannel)

namespace {
// The controller's type code of a Controller channel.
constexpr int16_t kControllerTypeCode = 2;
// Valve cards sit in card slots 11 to 14.
constexpr int kFirstValveSlot = 11;
constexpr int kLastValveSlot = 14;

Text driveName(int type)
{
    // Drive names sit at consecutive resources, so type 2 reads text 8002. driveTypeOf() searches
    // by these names, so they have to differ from one another.
    return Text::resource(8000 + type);
}

// A controller channel always runs its peak/valley compensators.
void enablePeakValley(ControlChannel& channel)
{
    if (!channel.compensators)
        return;
    for (int i = 0; i < channel.compensators->getCount(); ++i)
        if (auto* c = cvCast<Compensator>(channel.compensators->getItemAt(i)); c && c->compType == 1) {
            // The status is dropped here; init() finds a refusal afterwards by asking each
            // peak/valley compensator whether it is enabled.
            MStatus ignored;
            c->enableState.setState(1, &ignored);
        }
}
} // namespace

// Sets defaults only: the driver, signal and hydraulics pointers stay null until getFrom() reads
// the objects.
ControllerCtrlChan::ControllerCtrlChan()
{
    initDefaults();
}

ControllerCtrlChan::ControllerCtrlChan(System* owner, short number, int type, const Text* name, const Text* label)
    : ControlChannel(0, owner, number, type, name, label)
{
    init(0);
}

// The unnamed int only tells this overload apart. It leads to init(1), which leaves out the
// registration with the System, the initialised flag and the process rate, so whoever constructs
// this way has to see to those steps.
ControllerCtrlChan::ControllerCtrlChan(int, System* owner, short number, int type, const Text* name,
                                       const Text* label)
    : ControlChannel(0, owner, number, type, name, label)
{
    init(1);
}

ControllerCtrlChan::~ControllerCtrlChan()
{
    // Callbacks and links come off while the valve objects still exist. If the links were released
    // earlier, releaseLinks() returns at once and only the objects are left to free.
    setDeletingFlag();
    ControllerCtrlChan::releaseLinks();
    autoTuneModeChoice.releaseList();
    owned::release(valveSignal);
    owned::release(valveDriver);
    owned::release(hydraulics);
}

void ControllerCtrlChan::initDefaults()
{
    concrete_ = 1;
    channelType = TypeController;
    typeName = Text::resource(7001);
    valveSignal = nullptr;
    valveDriver = nullptr;
    hydraulics = nullptr;
    autoTuneMode = nullptr;
    // The auto-tuning mode that goes (typed to None, reset after a load) leaves auto
    // tuning on the None mode, as its choice does.
    autoTuneMode.onGone([this] { autoTuneMode = noneMode; });
    driveType = DriveNone;
}

// The order counts: bindAutoTuneChoice() clears the select callback that connectOwnCallbacks()
// sets, so it has to come first. The channel starts with the None driver at polarity 1, and the
// drive list is built after driveType because it selects the current drive.
void ControllerCtrlChan::init(int basePart)
{
    initDefaults();
    sendChannelType();
    valveDriver = createDriver(DriveNone, 1);
    driveType = DriveNone;
    buildDriveTypeList();
    valveSignal = new SgcSignal(owner_, SgcSignal::KindValve, this);
    hydraulics = new HydSM(owner_, this);
    bindAutoTuneChoice();
    connectOwnCallbacks();
    applyMeanCompensation();
    enablePeakValley(*this);
    // A peak/valley compensator the controller kept disabled is a refused record of
    // the channel's.
    for (int i = 0; compensators && i < compensators->getCount() && !definitionRefused_; ++i)
        if (auto* c = cvCast<Compensator>(compensators->getItemAt(i)); c && c->compType == 1 && !c->isEnabled())
            definitionRefused_ = c->getStatus() ? c->getStatus() : static_cast<int16_t>(KRM_BAD_ARGUMENT);
    if (basePart == 0) {
        if (owner_)
            owner_->registerControlChannel(this);
        initialised = 1;
        adjustProcessRate();
    }
}

// Nothing is sent below ControllerDefSim or for a channel number of 0 or less, and the second call
// is made for a real controller only. Both calls report through the same status word, so the first
// result is noted before the second call is made.
void ControllerCtrlChan::sendChannelType()
{
    if (programRunMode >= ControllerDefSim && channelNumber > 0) {
        CdSetCtrlType(channelNumber, kControllerTypeCode, statusWord());
        noteDefinitionStatus();
        if (programRunMode == RealController) {
            AioSetSgcCtrlType(channelNumber, kControllerTypeCode, statusWord());
            noteDefinitionStatus();
        }
    }
}

// A defined channel is disabled first. If the controller refuses that, the method stops there and
// the base class is not asked to take anything off.
int ControllerCtrlChan::takeOffController(MStatus* status)
{
    if (isDefined())
        if (const int16_t refused = disableDefined())
            return ControllerRefusal::refuse(kDisableRefused, refused, status);
    if (!ControlChannel::takeOffController(status)) {
        // A loop the controller keeps: the channel is defined again as its modes say.
        updateDefined();
        clearStatus();
        return 0;
    }
    return 1;
}

// The base class's records go before the channel's own definition. The enable result that
// sendOwnDefinition() returns is not used here; getFrom() is the caller that acts on it.
void ControllerCtrlChan::resendRecords()
{
    ControlChannel::resendRecords();
    sendOwnDefinition();
    clearStatus();
}

// A type outside the known drives is made as None: type 7, for example, asks the maker for type 0.
// Without a registered maker the result is null, so callers must allow for a channel that has no
// driver.
ValveDriver* ControllerCtrlChan::createDriver(int type, int polarity)
{
    auto make = ControlParts::get().valveDriver;
    return make ? make(owner_, this, type < Drive371 || type > Drive375 ? DriveNone : type, polarity) : nullptr;
}

// A name that matches no drive gives DriveNone, the same result as the None entry itself.
int ControllerCtrlChan::driveTypeOf(const Text& name)
{
    for (int i = DriveNone; i <= Drive375; ++i)
        if (driveName(i) == name)
            return i;
    return DriveNone;
}

// Gives the card kind, 3 or 4, found in the channel's valve slot, and 0 for anything else. An
// unreadable profile entry, a slot such as 10 or 15, and a missing firmware object all give 0 as
// well.
int ControllerCtrlChan::valveBoardKind()
{
    long slot = 0;
    if (ProfileKeys::readInteger(ProfileKeys::ValveSlot, slot, nullptr, channelNumber) != ProfileKeys::Reading::Ok)
        return 0;
    if (slot < kFirstValveSlot || slot > kLastValveSlot || !owner_ || !owner_->firmware)
        return 0;
    const int kind = owner_->firmware->getSlotType(static_cast<short>(slot));
    return kind == 3 || kind == 4 ? kind : 0;
}

void ControllerCtrlChan::buildDriveTypeList()
{
    driveTypeNames.removeAll();
    driveTypeNames.addItem(driveName(DriveNone), nullptr);
    // Away from a real controller there is no card to ask, so kind 4 is assumed and all the drives
    // are offered. Kind 3 leaves out Drive375, and kind 0 leaves None alone.
    const int kind = programRunMode == RealController ? valveBoardKind() : 4;
    if (kind == 3 || kind == 4) {
        driveTypeNames.addItem(driveName(Drive371), nullptr);
        driveTypeNames.addItem(driveName(DriveDual371), nullptr);
    }
    if (kind == 4)
        driveTypeNames.addItem(driveName(Drive375), nullptr);
    // The lock and the select callback are taken off while the list is set, so that showing the
    // current drive is not taken for a request to change it. The callback goes back only if it was
    // connected before; during init() and getFrom() that is left to connectOwnCallbacks().
    const int locked = driveTypeChoice.isLocked();
    driveTypeChoice.lock(0);
    const bool connected = ownCallbacks_;
    driveTypeChoice.clearSelectCB();
    // A drive that is not in the list shows as the first entry, None, while driveType keeps its
    // value.
    const int at = driveTypeNames.getIndexOfName(driveName(static_cast<int>(driveType)));
    driveTypeChoice.setList(&driveTypeNames, at >= 0 ? at : 0);
    if (connected)
        driveTypeChoice.setSelectCB(this, &ControllerCtrlChan::setDriveType);
    driveTypeChoice.lock(locked);
}

void ControllerCtrlChan::offerDriveType(int type, bool offered)
{
    const Text name = driveName(type);
    const int at = driveTypeNames.getIndexOfName(name);
    if (offered && at < 0)
        driveTypeNames.addItem(name, nullptr);
    else if (!offered && at >= 0)
        driveTypeNames.removeItemAt(at);
}

// Keeps the current auto-tuning mode selected if the list still has it, and otherwise selects the
// first entry. The select callback is cleared and not put back, so connectOwnCallbacks() has to
// follow.
void ControllerCtrlChan::bindAutoTuneChoice()
{
    const int locked = autoTuneModeChoice.isLocked();
    autoTuneModeChoice.lock(0);
    autoTuneModeChoice.clearSelectCB();
    GenList* list = sgOnlyModes;
    const int at = list && autoTuneMode ? list->getIndexOfItem(autoTuneMode) : -1;
    autoTuneModeChoice.setList(list, at >= 0 ? at : 0);
    autoTuneModeChoice.lock(locked);
    // With the callback off, the selected entry is passed to setAutoTuneMode() by hand so that the
    // mode and the choice agree. An entry it refuses leaves the None mode.
    if (list && list->getCount() > 0) {
        ListItem item;
        autoTuneModeChoice.getSelectedItem(item);
        MStatus ignored;
        if (!setAutoTuneMode(item, &ignored))
            autoTuneMode = noneMode;
    }
}

void ControllerCtrlChan::connectOwnCallbacks()
{
    // The flag keeps a second call from connecting everything twice, and tells
    // disconnectOwnCallbacks() whether there is anything to undo.
    if (ownCallbacks_)
        return;
    if (validModes)
        validModes->conListChangeCB(this, &ControllerCtrlChan::modeListChangedCB);
    for (auto [choice, member] : {std::pair{&driveTypeChoice, &ControllerCtrlChan::setDriveType},
                                  std::pair{&autoTuneModeChoice, &ControllerCtrlChan::setAutoTuneMode}}) {
        const int locked = choice->isLocked();
        choice->lock(0);
        choice->setSelectCB(this, member);
        choice->lock(locked);
    }
    autoTuneModeChoice.conSelectionChangeCB(this, &ControllerCtrlChan::autoTuneChoiceMovedCB);
    ownCallbacks_ = true;
}

// The channel's own callbacks come off before the base class releases its links, because
// disconnecting still needs validModes. Later calls do nothing.
void ControllerCtrlChan::releaseLinks()
{
    if (linksReleased())
        return;
    disconnectOwnCallbacks();
    ControlChannel::releaseLinks();
}

void ControllerCtrlChan::disconnectOwnCallbacks()
{
    if (!ownCallbacks_)
        return;
    if (validModes)
        validModes->disconListChangeCB(this, &ControllerCtrlChan::modeListChangedCB);
    driveTypeChoice.clearSelectCB();
    autoTuneModeChoice.clearSelectCB();
    autoTuneModeChoice.disconSelectionChangeCB(this, &ControllerCtrlChan::autoTuneChoiceMovedCB);
    ownCallbacks_ = false;
}

// A profile value that cannot be read gives the default rate. The rate is stored in every run mode
// but sent to a real controller only.
void ControllerCtrlChan::applyMeanCompensation()
{
    double real = kDefaultMeanCompRate;
    meanCompRate = ProfileKeys::readReal(ProfileKeys::MeanCompConvVal, real, nullptr, channelNumber) ==
                           ProfileKeys::Reading::Ok
                       ? static_cast<float>(real)
                       : kDefaultMeanCompRate;
    if (programRunMode == RealController) {
        SgcSetMeanCRate(sgcHandle, meanCompRate, statusWord());
        noteDefinitionStatus();
        AioSetSgcOptions(channelNumber, 1, statusWord());
        noteDefinitionStatus();
    }
}

long ControllerCtrlChan::getManifoldState() const
{
    return hydraulics ? hydraulics->getStateIndex() : HydSM::StateOff;
}

QWidget* ControllerCtrlChan::makeView(QWidget* parent, int kind)
{
    if (kind == ViewEditor)
        return ControlViewFactory::make("CtrlCtrlEditView", this, parent, 290, 32);
    if (kind == ViewDetector)
        return ControlViewFactory::make("DetControllerCtrlView", this, parent, 395, 16);
    return nullptr;
}

// ---- Drive type, auto tuning, defined state ----

void ControllerCtrlChan::replaceDriver(ValveDriver* driver)
{
    // The channel takes over the new driver, which may be null. Callers set driveType beforehand
    // because updateDefined() reads it, and the old driver is deleted only after the defined state
    // has been brought up to date.
    ValveDriver* old = valveDriver;
    valveDriver = driver;
    updateDefined();
    if (old) {
        releaseCharge(old);
        old->deleteSelf();
    }
}

int ControllerCtrlChan::setDriveType(ListItem& item, MStatus* status)
{
    // A new driver starts with its D/A scale at zero: not while the valve is under pressure.
    if (owner_ && owner_->hydraulicsOn) {
        return MStatus::refuse(1153, status);
    }
    const int type = driveTypeOf(item.getName());
    const ControlParts& parts = ControlParts::get();
    // The polarity carries over from the present driver; without one it is 1, Normal.
    const int polarity = valveDriver && parts.polarityOf ? parts.polarityOf(valveDriver) : 1;
    // The new driver is made before anything is given up, so a refusal below can delete it, select
    // the old driver again and leave driveType as it was.
    ValveDriver* made = createDriver(type, polarity);
    // A card that refused the new driver keeps the driver the controller drives it with.
    if (made && made->selectionRefusal()) {
        // The code is read before the driver that holds it is deleted.
        const int16_t refused = made->selectionRefusal();
        made->deleteSelf();
        if (valveDriver)
            valveDriver->selectAgain();
        return ControllerRefusal::refuse(kValveSelectRefused, refused, status);
    }
    // A defined channel without a drive is disabled first: a refusal keeps the drive,
    // and the channel stays defined, as the controller holds it.
    if (made && type == DriveNone && isDefined()) {
        if (const int16_t refused = disableDefined()) {
            made->deleteSelf();
            if (valveDriver)
                valveDriver->selectAgain();
            return ControllerRefusal::refuse(kDisableRefused, refused, status);
        }
    }
    driveType = type;
    replaceDriver(made);
    // The valve is the controller's now; a refused enable leaves the channel undefined,
    // as the controller holds it, and the operator is told.
    const bool enableRefused =
        !isDefined() && getStatus() != 0 && driveType != DriveNone && validModes && validModes->getCount() > 0;
    // The drive has already changed at this point, so the refusal is reported without the caller's
    // status and the method still returns 1.
    if (enableRefused)
        ControllerRefusal::refuse(kEnableRefused, *this, nullptr);
    if (status)
        status->clear();
    return 1;
}

// Returns 0 once the channel is undefined, or the refusal code. It switches the segment generator
// off and then, from ControllerDefSim up, marks the channel as not valid on the controller. A
// refusal that carries no code becomes KRM_BAD_ARGUMENT, so that it cannot be mistaken for
// success.
int16_t ControllerCtrlChan::disableDefined()
{
    int16_t refused = 0;
    if (!enableSgc(0, 1)) {
        refused = getStatus() ? getStatus() : static_cast<int16_t>(KRM_BAD_ARGUMENT);
    } else if (programRunMode >= ControllerDefSim && channelNumber > 0) {
        clearStatus();
        CdSetCtrlStateValid(channelNumber, 0, statusWord());
        refused = getStatus();
    }
    if (refused) {
        // What was switched off is switched on again; the channel stays valid.
        enableSgc(1, 1);
        clearStatus();
        return refused;
    }
    // Naming the KRMValidObject version keeps an override of setDefined() from running; the steps
    // above have already dealt with the controller.
    KRMValidObject::setDefined(0);
    return 0;
}

// Changes the drive without the refusal steps of setDriveType(). getErrorStatus() uses it to force
// the drive type to None during its repairs.
int ControllerCtrlChan::changeDriveType(int type)
{
    const ControlParts& parts = ControlParts::get();
    const int polarity = valveDriver && parts.polarityOf ? parts.polarityOf(valveDriver) : 1;
    driveType = type;
    replaceDriver(createDriver(type, polarity));
    return 1;
}

int ControllerCtrlChan::setAutoTuneMode(ListItem& item, MStatus* status)
{
    auto* mode = dynamic_cast<ControlMode*>(item.getObject());
    // Only the None mode or a PIDF mode is accepted. Anything else, an item without an object
    // included, is refused and the earlier mode stays.
    if (mode && (mode == noneMode || mode->isA<PIDF>())) {
        autoTuneMode = mode;
        if (status)
            status->clear();
        return 1;
    }
    return MStatus::refuse(1408, status);
}

int ControllerCtrlChan::autoTuneChoiceMovedCB(OneOfList& choice, MStatus* status)
{
    // A mode that leaves the modes auto tuning offers (given another command source, or
    // undefined) moves the choice to the None mode: so does the mode auto tuning works on.
    auto* mode = dynamic_cast<ControlMode*>(choice.getSelectedObject());
    // The choice has already moved, so there is no refusal as in setAutoTuneMode(): a mode that
    // does not qualify becomes the None mode.
    autoTuneMode = mode && (mode == noneMode || mode->isA<PIDF>()) ? mode : noneMode;
    if (status)
        status->clear();
    return 1;
}

int ControllerCtrlChan::setDefaultAutoTuneMode(ControlMode* mode, MStatus* status)
{
    // The default is applied only while the choice stands on its first entry, so a mode picked
    // earlier is kept. A failed selection is ignored and the result is still 1.
    if (mode && autoTuneModeChoice.getSelectedIndex() == 0) {
        MStatus ignored;
        autoTuneModeChoice.setSelectedName(mode->getName(), &ignored);
    }
    if (status)
        status->clear();
    return 1;
}

// Brings the channel into line with the rule and returns 1 if it is then defined. For example,
// drive type 1 with two modes leaves a defined channel alone; when the last mode goes, the
// generator is switched off and the channel becomes undefined.
int ControllerCtrlChan::updateDefined()
{
    const bool rule = driveType != DriveNone && validModes && validModes->getCount() > 0;
    if (rule) {
        if (!isDefined()) {
            // Cleared first, so that the status test after the enable sees only what this attempt
            // reported.
            clearStatus();
            // A refused enable, or a rate step after it that fails, leaves the channel
            // undefined, and an undefined channel's segment generator is off: whatever
            // the enable switched on is switched off again (the failure's status kept).
            if (!enableSgc(1, 1) || !isStatusOk()) {
                if (sgcSwitchedOn_) {
                    const int16_t failed = getStatus();
                    enableSgc(0, 0);
                    setStatus(failed);
                }
                return 0;
            }
            setDefined(1);
        }
        return 1;
    }
    if (isDefined()) {
        enableSgc(0, 1);
        setDefined(0);
    } else if (sgcSwitchedOn_) {
        // An undefined channel can still have its generator switched on, so it is switched off
        // here too.
        enableSgc(0, 1);
    }
    return 0;
}

int ControllerCtrlChan::modeListChangedCB(GenList&, MStatus* status)
{
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

// ---- Post-load check ----

int ControllerCtrlChan::getErrorStatus(MStatus* out)
{
    // A compensator made anew after the read runs as the others do.
    if (renewUnreadCompensators() > 0)
        enablePeakValley(*this);
    // Trouble in the base class or the hydraulics object ends the check with 0. Trouble with the
    // drive is repaired below by setting it to None, and the method goes on to return 1.
    if (!ControlChannel::getErrorStatus(out))
        return 0;
    if (!hydraulics || !hydraulics->getErrorStatus(out))
        return 0;
    // The driver reports into a status of its own, so its refusal ends up in the repair notice and
    // not in the caller's status.
    MStatus scratch;
    const ControlParts& parts = ControlParts::get();
    if (parts.valveDriver && (!valveDriver || !valveDriver->getErrorStatus(&scratch))) {
        // A drive whose record was not read has no name of its own: the channel's stands.
        const Text valve = valveDriver && !valveDriver->getName().isEmpty() ? valveDriver->getName() : getName();
        // Noted before changeDriveType() overwrites the type: a notice is added only if there was
        // a drive to lose.
        const bool hadDrive = driveType != DriveNone;
        changeDriveType(DriveNone);
        buildDriveTypeList();
        if (hadDrive)
            RepairNotice::add(valve, RepairNotice::refusal(scratch) + Text(u"; its drive type was set to None."));
    }
    if (programRunMode == RealController) {
        const int kind = valveBoardKind();
        // The drive has to suit the card. With kind 0 any drive goes to None; with kind 3 a
        // Drive375 does, while a DriveDual371 stays.
        if ((kind < 3 && driveType != DriveNone) || (kind == 3 && driveType == Drive375)) {
            // The name is taken before the change, because the notice tells which drive was
            // removed.
            const Text was = driveName(static_cast<int>(driveType));
            changeDriveType(DriveNone);
            RepairNotice::add(getName(), Text(u"the controller does not report a valve card that takes a ") + was +
                                             Text(u" in its valve slot; its drive type was set to None."));
        }
        offerDriveType(Drive371, kind >= 3);
        offerDriveType(DriveDual371, kind >= 3);
        offerDriveType(Drive375, kind == 4);
        buildDriveTypeList();
    }
    if (out)
        out->clear();
    return 1;
}

// ---- Report ----

template <class Writer> void ControllerCtrlChan::writeReport(Writer& writer)
{
    // The column width is stored as a decimal number in a text resource.
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
    writer.writeText(getName());
    writer.beginGroup();
    writer.writeText(width, 7072, getDefaultName());
    writer.writeText(width, 7074, driveTypeChoice.getSelectedName());
    // Prints one owned object as a nested block with a blank line after it, and leaves out a null
    // one entirely. The writer's type picks the print method at compile time, so one body serves
    // both port and file.
    auto lines = [&writer](KRMSysObject* object) {
        if (!object)
            return;
        writer.nested(object, [&] {
            if constexpr (std::is_same_v<Writer, KRMPort>)
                object->printToPort(writer);
            else
                object->printToFile(writer);
        });
        writer.blankLine();
    };
    lines(valveDriver);
    lines(underPeakDetector);
    lines(errorDetector);
    writer.writeText(7102);
    writer.beginGroup();
    if (validModes)
        for (int i = 0; i < validModes->getCount(); ++i) {
            writer.blankLine();
            if (auto* mode = dynamic_cast<ControlMode*>(validModes->getItemAt(i)))
                writer.nested(mode, [&] {
                    if constexpr (std::is_same_v<Writer, KRMPort>)
                        mode->printToPort(writer);
                    else
                        mode->printToFile(writer);
                });
        }
    writer.endGroup();
    writer.blankLine();
    writer.writeText(7103);
    writer.beginGroup();
    if (validCompensators)
        for (int i = 0; i < validCompensators->getCount(); ++i) {
            writer.blankLine();
            if (auto* compensator = dynamic_cast<KRMValidObject*>(validCompensators->getItemAt(i)))
                writer.nested(compensator, [&] {
                    if constexpr (std::is_same_v<Writer, KRMPort>)
                        compensator->printToPort(writer);
                    else
                        compensator->printToFile(writer);
                });
        }
    // Closes the compensator group and then the channel's own group, opened after its name.
    writer.endGroup();
    writer.endGroup();
    writer.blankLine();
}

void ControllerCtrlChan::printToPort(KRMPort& port)
{
    writeReport(port);
}

void ControllerCtrlChan::printToFile(KRMFile& file)
{
    writeReport(file);
}

// ---- Equality, record ----

int ControllerCtrlChan::partsEqual(const ControlChannel& other) const
{
    // A channel of another class casts to null and so counts as unequal.
    const ControllerCtrlChan* o = cvCast<ControllerCtrlChan>(&other);
    return o && ControlChannel::partsEqual(other) && sameOrEqual(o->valveSignal, valveSignal) &&
           sameOrEqual(o->valveDriver, valveDriver) && sameOrEqual(o->hydraulics, hydraulics);
}

// The order written here must match the order getFrom() reads. The drive type has no entry of its
// own, since getFrom() takes it from the driver.
void ControllerCtrlChan::putTo(VArchiver& archiver)
{
    archiver.putLong(4);
    ControlChannel::putTo(archiver);
    archiver.putObject(valveSignal);
    archiver.putObject(valveDriver);
    archiver.putObject(hydraulics);
    archiver.putObject(autoTuneMode);
    archiver.putObject(&autoTuneModeChoice);
    archiver.putObject(&name_);
}

void ControllerCtrlChan::getFrom(VArchiver& archiver)
{
    // The channel counts as not initialised during the read, and its callbacks are off so that
    // filling the lists and choices does not act on a half-read channel.
    initialised = 0;
    disconnectOwnCallbacks();
    long version = 0;
    bool good = false;
    // Archives below system version 2 hold the base part first, then version 1 and a separate mode
    // list. Later ones hold the version first, 2 to 4, and the base part is read only once that is
    // accepted.
    if (systemArchiveVersion < 2) {
        ControlChannel::getFrom(archiver);
        version = archiver.getLong();
        good = version == 1;
        if (good) {
            auto* list = owned::take<NonCLCValidGenList>(archiver);
            if (list) {
                owned::release(nonClcModes);
                nonClcModes = list;
            }
        }
    } else {
        version = archiver.getLong();
        good = version >= 2 && version <= 4;
        if (good)
            ControlChannel::getFrom(archiver);
    }
    if (!good) {
        reportInvalidVersion(archiver, ControllerCtrlChan::classInfo());
        // Nothing of the channel is known: its holder replaces it after loading.
        createLists();
        markUnreadable(ControllerCtrlChan::classInfo());
        readCheckMark(archiver);
        return;
    }
    // The pointers are overwritten without a release, so the channel being read must not own these
    // objects yet.
    valveSignal = owned::take<SgcSignal>(archiver);
    valveDriver = owned::take<ValveDriver>(archiver);
    hydraulics = owned::take<HydSM>(archiver);
    const ControlParts& parts = ControlParts::get();
    // Without a driver, or without a registered driveTypeOf, the drive type is None.
    driveType = valveDriver && parts.driveTypeOf ? parts.driveTypeOf(valveDriver) : DriveNone;
    // Earlier versions hold no auto-tuning mode, so bindAutoTuneChoice() starts from the first
    // entry of the list.
    if (version >= 3) {
        autoTuneMode = owned::named<ControlMode>(archiver);
        archiver.getObject(&autoTuneModeChoice);
        // The auto-tune mode is the channel's None mode or one of its PIDF modes that
        // the command-source list offers: any other is a damaged file.
        if (autoTuneMode && autoTuneMode != noneMode &&
            (!autoTuneMode->isA<PIDF>() || !sgOnlyModes || sgOnlyModes->getIndexOfItem(autoTuneMode) < 0))
            archiver.fail({VArchiver::fileFormatError, u"File format error"});
    }
    bindAutoTuneChoice();
    buildDriveTypeList();
    // Kept in a local until the end, because updateDefined() may clear the channel's status in
    // between.
    const int16_t enableRefused = sendOwnDefinition();
    enablePeakValley(*this);
    connectOwnCallbacks();
    // A configuration saved while its driver kind was not part of the program comes
    // back with drive type None: the defined state follows that.
    updateDefined();
    // A defined channel whose segment generator the controller would not enable is not
    // what the screen would show: its holder sets it up anew after the read, and says so.
    if (enableRefused)
        setInError(ControllerRefusal::status(kEnableRefused, enableRefused));
    initialised = 1;
    readCheckMark(archiver);
}

// Sends the type, the mean compensation and the enabled state again. Returns the code of a refused
// enable if the channel is defined, and otherwise 0.
int16_t ControllerCtrlChan::sendOwnDefinition()
{
    sendChannelType();
    applyMeanCompensation();
    int16_t enableRefused = 0;
    // An undefined channel is sent its off state as well, but a failure there is not returned. The
    // code is read now because the mode switch below writes to the same status word.
    if (programRunMode == RealController && !enableSgc(static_cast<int>(defined_), 0) && defined_)
        enableRefused = getStatus() ? getStatus() : static_cast<int16_t>(KRM_BAD_ARGUMENT);
    if (!isDefined())
        return enableRefused;
    MStatus local;
    if (!allocatePodSgc(&local))
        return enableRefused;
    // The pod generator is held only long enough to switch it to the pod mode; a missing mode or
    // the None mode needs no switch.
    if (programRunMode == RealController && podMode && podMode != noneMode)
        SgcModeSwitch(podSgcHandle, podMode->modeNumber, statusWord());
    // A generator the controller does not close stays the channel's, closed with it.
    if (!releasePodSgc(&local))
        RepairNotice::add(getName(), local.displayText() + Text(u"; it is closed when the channel goes."));
    return enableRefused;
}
