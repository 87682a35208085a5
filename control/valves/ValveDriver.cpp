/*
 * Holds what the valve drivers share: it finds the channel's card slot, routes the channel's drive
 * to it, sends polarity and readout, and gives the kinds helpers to read, send, store and compare
 * their settings. A setter clears the status word, calls the controller only in RealController
 * mode and changes the stored value only when the call was accepted. readValveSlot comes first,
 * since the slot and oscillator it finds are used by the later steps; it leaves the drive at scale
 * 0 until a kind calls selectValve. Loading unhooks the callbacks, reads the record, sends the
 * state to the card and hooks them again.
 */
#include "control/valves/ValveDriver.h"

#include "control/ControllerCtrlChan.h"
#include "core/objects/ControllerRefusal.h"
#include "core/system/Firmware.h"
#include "core/system/ProfileKeys.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/ListItem.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>

namespace {
constexpr long kDetachRefused = 1426; // "Error in disconnecting the analog bus"
} // namespace

CV_REGISTER(ValveDriver, HardwareSlot)

namespace {
// The segment-generator signal of a channel that carries its drive.
constexpr int16_t kValveSignalKind = 2;
} // namespace

ValveDriver::ValveDriver()
{
    initDefaults();
}

ValveDriver::ValveDriver(System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : ValveDriver(0, owner, ch, channelNumber, code)
{
    followHydraulics();
}

// The kinds build on this constructor, which leaves out followHydraulics. A virtual call made
// during construction reaches only the class being built, so a kind calls followHydraulics from
// its own constructor, when its settings exist.
ValveDriver::ValveDriver(int, System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : HardwareSlot(0, owner, channelNumber, Text()), channel(ch)
{
    init(code);
}

ValveDriver::~ValveDriver()
{
    setDeletingFlag();
    lockAll({&polarity, &setupTrigger}, 0);
    polarity.unmapSetCB();
    unfollowChannel();
    // A bus still in use is handed back to the controller. When the controller is gone there is
    // nothing to call, so only the flag is dropped.
    if (busInUse_) {
        if (controllerGone()) {
            busInUse_ = 0;
        } else {
            MStatus own;
            detachAnalogBus(&own);
        }
    }
}

void ValveDriver::initDefaults()
{
    driveType = DriveNone;
    typeName = Text::resource(8000);
    setMaxNameLength(96);
}

void ValveDriver::init(int requested)
{
    initDefaults();
    // The slot must be known before setPolarity, which refuses a slot number of 0 or less.
    readValveSlot();
    buildReadoutList();
    MStatus own;
    // A refused first send (no valve slot) still keeps the requested polarity: the
    // choice shows it and a later load sends it.
    if (!setPolarity(requested, &own))
        polarityCode = requested;
    // The choice is set from polarityCode, so it comes after the code has been settled above.
    initPolarityChoice();
    setupTrigger.setParmName(Text::resource(8017));
    if (channel)
        followChannelName(*channel, &own);
    connectCallbacks();
}

bool ValveDriver::hasValveCard() const
{
    if (slotNumber_ < kFirstValveSlot || slotNumber_ > kLastValveSlot)
        return false;
    // Without a real controller there is no firmware to ask, so any slot within the valve range
    // counts as holding a card.
    if (programRunMode != RealController)
        return true;
    if (!owner_ || !owner_->firmware)
        return false;
    const int kind = owner_->firmware->getSlotType(slotNumber_);
    return kind == Firmware::SlotValve7 || kind == Firmware::SlotValveOther;
}

void ValveDriver::readValveSlot()
{
    const short number = channel ? channel->channelNumber : 0;
    long slot = 0;
    clearStatus();
    // A slot that is not a whole number of the box's slots is no slot.
    const ProfileKeys::Reading reading = ProfileKeys::readInteger(ProfileKeys::ValveSlot, slot, statusWord(), number);
    // Slot 0 stands for no valve slot; setPolarity and hasValveCard test for it. The default
    // oscillator set next remains in force on every early return below.
    slotNumber_ = reading == ProfileKeys::Reading::Ok ? static_cast<short>(slot) : 0;
    masterOscillator = kDefaultOscillator;
    // A profile the controller would not read tells no card: the driver is not made
    // (a key the profile does not hold is a channel without a valve card).
    if (programRunMode == RealController && reading == ProfileKeys::Reading::Missing && getStatus() != 0 &&
        getStatus() != KRM_NOT_FOUND) {
        selectionRefused_ = getStatus();
        return;
    }
    // A key the profile does not hold refused nothing: the driver holds no failure of it
    // (its record keeps the status of its last call, and opening the file finds none).
    if (getStatus() == KRM_NOT_FOUND)
        clearStatus();
    if (programRunMode != RealController)
        return;
    // The slot may be named by the profile while the firmware does not report a valve card there.
    // Such a slot is not routed; its output is only brought to zero scale.
    if (!hasValveCard()) {
        stopUntoldCard();
        return;
    }
    if (!routeDrive()) {
        // The first refusal is kept, so a later one does not hide it.
        if (!selectionRefused_)
            selectionRefused_ = getStatus();
        return;
    }
    // The card's own frequency replaces the default only if the read succeeded and gave more than
    // zero. initDither derives its limits from it, and a value of zero or less would upset their
    // order.
    float frequency = kDefaultOscillator;
    clearStatus();
    ValGetMasterOscFreq(slotNumber_, &frequency, statusWord());
    if (!hasStatusError() && frequency > 0.0f)
        masterOscillator = frequency;
}

// Maps the channel's drive signal to the card's output, sets the scale to 0 and then enables the
// valve. Each step runs only if the one before succeeded, so the valve is not enabled unless the
// zero scale was accepted.
int ValveDriver::routeDrive()
{
    const int16_t output = daOutputOf(slotNumber_);
    const int16_t source = MciGetChanNum(kValveSignalKind, channel ? channel->channelNumber : 0);
    clearStatus();
    AioMapOutputs(output, source, statusWord());
    // No drive until a valve kind sets its own scale.
    if (getStatus() == 0)
        AioSetDAScale(output, 0.0f, 0.0f, statusWord());
    if (getStatus() == 0)
        AioEnableValve(slotNumber_, statusWord());
    return isStatusOk();
}

// Handles a slot in the valve range whose card the firmware did not report as a valve. The card is
// asked directly: only KRM_NO_CARD counts as empty, while any other answer, even another failure,
// leads to the output being set to zero scale. The status is cleared at the end; a refusal
// survives in selectionRefused_.
void ValveDriver::stopUntoldCard()
{
    if (slotNumber_ < kFirstValveSlot || slotNumber_ > kLastValveSlot)
        return;
    clearStatus();
    int16_t kind = 0;
    ValGetType(slotNumber_, &kind, statusWord());
    const bool empty = getStatus() == KRM_NO_CARD;
    clearStatus();
    if (empty)
        return;
    AioSetDAScale(daOutputOf(slotNumber_), 0.0f, 0.0f, statusWord());
    if (!isStatusOk() && !selectionRefused_)
        selectionRefused_ = getStatus();
    clearStatus();
}

void ValveDriver::buildReadoutList()
{
    auto list = std::make_unique<GenList>();
    // Disconnected must stay the first item, because detachAnalogBus takes the name of item 0 as
    // the selected one. The texts lie at 8020 plus the code, which findReadoutCode uses to get
    // back from name to code.
    for (int code : {int(ReadoutDisconnected), int(ReadoutCurrentA), 5})
        list->addItem(Text::resource(8020 + code), nullptr);
    setSignalChoice(std::move(list));
}

// Appends a kind's extra signals after the common ones, so item 0 is not moved.
void ValveDriver::addReadouts(std::initializer_list<short> codes)
{
    if (GenList* list = getSignalChoice())
        for (short code : codes)
            list->addItem(Text::resource(8020 + code), nullptr);
}

void ValveDriver::initPolarityChoice()
{
    polarity.setStateNames(Text::resource(8015), Text::resource(8016));
    // Code and state run in opposite directions: code 1 shows state 0, text 8015, and code 0 shows
    // state 1, text 8016. polarityChoiceCB makes the same match from text to code.
    polarity.setState(polarityCode == 1 ? 0 : 1);
}

void ValveDriver::lockAll(std::initializer_list<Parameter*> parms, int locked)
{
    for (Parameter* p : parms)
        p->lock(locked);
}

void ValveDriver::followHydraulics()
{
    hydraulicsOnChanged(owner_ && owner_->hydraulicsOn ? 1 : 0);
}

// ---- Polarity, name ----

int ValveDriver::setPolarity(int code, MStatus* status)
{
    // Without a slot the polarity is refused in every run mode, even where nothing would be sent.
    if (slotNumber_ <= 0)
        return MStatus::refuse(kPolarityError, status);
    clearStatus();
    if (programRunMode == RealController)
        ValValvePhase(slotNumber_, static_cast<int16_t>(code), statusWord());
    if (!isStatusOk())
        return MStatus::refuse(kPolarityError, status);
    // Reached only when the card took the code, or when there was no real controller to ask.
    polarityCode = code;
    if (status)
        status->clear();
    return 1;
}

int ValveDriver::polarityChoiceCB(ListItem& item, MStatus* status)
{
    return setPolarity(item.getName() == Text::resource(8015) ? 1 : 0, status);
}

// Called once from init and then at each rename of the channel. A channel named Load gives Load, a
// colon and the text of resource 8010.
int ValveDriver::followChannelName(KRMSysObject& renamed, MStatus* status)
{
    MStatus own;
    nameParm_.puts(renamed.getName() + Text(u":") + Text::resource(8010), &own);
    if (status)
        status->clear();
    return 1;
}

void ValveDriver::connectCallbacks()
{
    mapHandler(polarity, this, &ValveDriver::polarityChoiceCB);
    // The flag keeps the driver from being entered twice in the channel's callback list, since
    // this method runs both at construction and after a load.
    if (channel && !followingChannel_) {
        channel->conNameChangeCB(NameChangeCB(this, &ValveDriver::followChannelName));
        followingChannel_ = true;
    }
    setupTrigger.lock(0);
}

void ValveDriver::disconnectCallbacks()
{
    polarity.unmapSetCB();
    unfollowChannel();
}

void ValveDriver::releaseLinks()
{
    if (linksReleased())
        return;
    // The channel callback is removed while the channel pointer is still held, before the base
    // class releases its links.
    unfollowChannel();
    HardwareSlot::releaseLinks();
}

void ValveDriver::unfollowChannel()
{
    // The callback is removed by building an equal one from the same object and method, so this
    // must match the one given in connectCallbacks.
    if (channel && followingChannel_)
        channel->disconNameChangeCB(NameChangeCB(this, &ValveDriver::followChannelName));
    followingChannel_ = false;
}

int ValveDriver::hydraulicsOnChanged(long on)
{
    HardwareSlot::hydraulicsOnChanged(on);
    lockAll({&polarity, &setupTrigger}, on ? 1 : 0);
    return 1;
}

QWidget* ValveDriver::makeView(QWidget*, int)
{
    return nullptr;
}

// ---- Analog bus ----

short ValveDriver::findReadoutCode(const Text& name)
{
    // Compares the displayed text with those at 8020 plus each code, up to and including
    // ReadoutDisconnected. A name that matches none falls back to ReadoutCurrentA.
    for (short code = 0; code <= ReadoutDisconnected; ++code)
        if (Text::resource(8020 + code) == name)
            return code;
    return ReadoutCurrentA;
}

int ValveDriver::selectAnalogSignal(ListItem& item, MStatus* status)
{
    const Text name = item.getName();
    const short code = findReadoutCode(name);
    // The name is stored only after the signal was accepted, so a refused choice leaves the former
    // selection in place.
    if (!validateAnalogSignal(code, status))
        return 0;
    selectedName_ = name;
    selectedIndex_ = code;
    if (status)
        status->clear();
    return 1;
}

// Despite its name this also switches the readout. Choosing a signal puts it on the bus and then
// turns the bus output on; Disconnected sends bus 0 and turns the output off. busNumber_ is kept
// either way, so another signal can be chosen afterwards, unlike after detachAnalogBus.
int ValveDriver::validateAnalogSignal(short code, MStatus* status)
{
    clearStatus();
    if (busNumber_ <= 0)
        return MStatus::refuse(1272, status);
    const bool off = code == ReadoutDisconnected;
    if (programRunMode == RealController) {
        ValReadout(slotNumber_, off ? 0 : busNumber_, code, statusWord());
        if (getStatus() == 0)
            AioSetBusOut(busNumber_, off ? 0 : 1, statusWord());
    }
    if (!isStatusOk())
        return MStatus::refuse(1160, status);
    busInUse_ = off ? 0 : 1;
    selectedIndex_ = code;
    if (status)
        status->clear();
    return 1;
}

int ValveDriver::detachAnalogBus(MStatus* status)
{
    if (!busInUse_) {
        if (status)
            status->clear();
        return 1;
    }
    clearStatus();
    if (busNumber_ <= 0)
        return MStatus::refuse(1272, status);
    if (programRunMode == RealController) {
        ValReadout(slotNumber_, 0, ReadoutDisconnected, statusWord());
        if (ControllerRefusal::took(*this))
            AioSetBusOut(busNumber_, 0, statusWord());
        // A refused detach leaves the device on the bus, as the controller holds it.
        if (!ControllerRefusal::took(*this))
            return ControllerRefusal::refuse(kDetachRefused, *this, status);
    }
    // Dropping the bus number to -1 makes validateAnalogSignal refuse with 1272 until the driver
    // is given a bus again.
    busInUse_ = 0;
    selectedIndex_ = ReadoutDisconnected;
    busNumber_ = -1;
    if (GenList* list = getSignalChoice(); list && list->getCount() > 0)
        selectedName_ = list->getItemNameAt(0);
    if (status)
        status->clear();
    return 1;
}

// ---- Restoring after a read ----

void ValveDriver::restoreController()
{
    // The slot is looked up again instead of being taken from the record, because the profile in
    // force decides where the card is. This also routes the drive anew at scale 0.
    readValveSlot();
    if (programRunMode != RealController)
        return;
    clearStatus();
    if (slotNumber_ > 0) {
        ValValvePhase(slotNumber_, static_cast<int16_t>(polarityCode), statusWord());
        // A refused polarity ends the restore, so the readout is not sent and the driver keeps the
        // polarity error.
        if (!isStatusOk()) {
            setInError(MStatus(kPolarityError));
            return;
        }
    }
    if (busInUse_) {
        ValReadout(slotNumber_, busNumber_, selectedIndex_, statusWord());
        if (getStatus() == 0)
            AioSetBusOut(busNumber_, 1, statusWord());
        if (!isStatusOk())
            setInError(MStatus(1160));
    }
}

// ---- The kinds' controller steps ----

float ValveDriver::readValue(GetValueFn get, float fallback)
{
    // Starting from the fallback makes it the result whenever no real controller is asked.
    // noteUnread runs while the status of this read is still in place.
    float value = fallback;
    clearStatus();
    if (programRunMode == RealController)
        get(slotNumber_, &value, statusWord());
    noteUnread();
    return value;
}

int ValveDriver::readCode(GetCodeFn get, int fallback)
{
    int16_t code = static_cast<int16_t>(fallback);
    clearStatus();
    if (programRunMode == RealController)
        get(slotNumber_, &code, statusWord());
    noteUnread();
    return code;
}

// Returns 1 when the card took the value and also when there is no real controller, so editing
// works the same way offline. The caller stores the value only on 1.
int ValveDriver::sendValue(SetValueFn set, float value, long message, MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController)
        set(slotNumber_, value, statusWord());
    if (!isStatusOk())
        return MStatus::refuse(message, status);
    if (status)
        status->clear();
    return 1;
}

int ValveDriver::sendCode(SetCodeFn set, int code, long message, MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController)
        set(slotNumber_, static_cast<int16_t>(code), statusWord());
    if (!isStatusOk())
        return MStatus::refuse(message, status);
    if (status)
        status->clear();
    return 1;
}

// One link in a chain of sends: failed holds the message of the first refusal and turns the
// remaining calls into no-ops. The run mode is not tested here, so the caller must do it first.
void ValveDriver::sendStep(long& failed, long message, SetValueFn set, float value)
{
    if (failed)
        return;
    clearStatus();
    set(slotNumber_, value, statusWord());
    if (!isStatusOk())
        failed = message;
}

void ValveDriver::sendStep(long& failed, long message, SetCodeFn set, int code)
{
    if (failed)
        return;
    clearStatus();
    set(slotNumber_, static_cast<int16_t>(code), statusWord());
    if (!isStatusOk())
        failed = message;
}

// Opens the drive for a kind by setting the scale to 1 in place of the 0 from routeDrive, then
// selects the valve and, if asked, the balance. The choice is remembered for selectAgain only if
// all the steps were taken; otherwise the refusal goes to selectionRefused_, because the status
// word is cleared at the end.
void ValveDriver::selectValve(int16_t valveCode, bool balanceSelect)
{
    if (programRunMode != RealController || !hasValveCard())
        return;
    clearStatus();
    AioSetDAScale(daOutputOf(slotNumber_), 1.0f, 0.0f, statusWord());
    if (ControllerRefusal::took(*this))
        ValValveSelect(slotNumber_, valveCode, statusWord());
    if (ControllerRefusal::took(*this) && balanceSelect)
        ValBalSel(slotNumber_, 1, statusWord());
    if (ControllerRefusal::took(*this)) {
        selected_ = true;
        selectedCode_ = valveCode;
        selectedBalance_ = balanceSelect;
    } else {
        selectionRefused_ = getStatus();
    }
    clearStatus();
}

void ValveDriver::selectAgain()
{
    if (programRunMode != RealController || !hasValveCard())
        return;
    // Only a selection the card once took is repeated. Without one the scale goes to 0, so the
    // valve gets no drive.
    if (selected_) {
        selectValve(selectedCode_, selectedBalance_);
        return;
    }
    clearStatus();
    AioSetDAScale(daOutputOf(slotNumber_), 0.0f, 0.0f, statusWord());
    clearStatus();
}

void ValveDriver::initSetting(Setting& s, GetValueFn get, float fallback, float low, float high)
{
    // A card that reports a value beyond the limits shows the nearest limit.
    s.value = std::clamp(readValue(get, fallback), low, high);
    // The limits are set before the number is set up with the range. clamp needs low to be no
    // greater than high.
    s.range.setLimits(low, high);
    MStatus ignored;
    s.number.setup(s.value, s.range, &ignored);
}

void ValveDriver::initChoice(Choice& c, GetCodeFn get, int fallback, int name0, int name1, int firstCode)
{
    c.code = readCode(get, fallback);
    c.state.setStateNames(Text::resource(name0), Text::resource(name1));
    // firstCode tells which code belongs to the first name. With firstCode 0, code 0 gives state 0
    // and code 1 gives state 1.
    c.state.setState(c.code == firstCode ? 0 : 1);
}

int ValveDriver::setSetting(Setting& s, SetValueFn set, float value, long message, MStatus* status, float offset)
{
    // The offset goes only to the card; the stored value is the one the user entered. A dither
    // amplitude of 2 is sent as 2 plus kDitherOffset and stored as 2.
    if (!sendValue(set, value + offset, message, status))
        return 0;
    s.value = value;
    return 1;
}

int ValveDriver::setChoice(Choice& c, SetCodeFn set, int code, long message, MStatus* status)
{
    if (!sendCode(set, code, message, status))
        return 0;
    c.code = code;
    return 1;
}

void ValveDriver::initBalance(Setting& s, GetValueFn get)
{
    initSetting(s, get, 0.0f, -1.0f, 1.0f);
}

void ValveDriver::initDither(Setting& amplitude, Setting& frequency)
{
    initSetting(amplitude, ValGetDitherAmp, 0.1f, 0.0f, 20.0f);
    // The limits follow the card's oscillator, so readValveSlot must have run. An oscillator of
    // 10240 would allow 20 to 5120.
    initSetting(frequency, ValGetDitherFreq, 625.0f, masterOscillator / 512.0f, masterOscillator * 0.5f);
}

int ValveDriver::setDitherAmplitudeOf(Setting& amplitude, float value, MStatus* status)
{
    return setSetting(amplitude, ValDitherAmp, value, kDitherAmplitudeError, status, kDitherOffset);
}

int ValveDriver::setDitherFrequencyOf(Setting& frequency, float value, MStatus* status)
{
    return setSetting(frequency, ValDitherFreq, value, kDitherFrequencyError, status);
}

void ValveDriver::sendDither(long& failed, const Setting& amplitude, const Setting& frequency)
{
    // Adds the same offset as setDitherAmplitudeOf, so a restored amplitude reaches the card
    // exactly as an edited one does.
    sendStep(failed, kDitherAmplitudeError, ValDitherAmp, amplitude.value + kDitherOffset);
    sendStep(failed, kDitherFrequencyError, ValDitherFreq, frequency.value);
}

void ValveDriver::releaseSetting(Setting& s)
{
    s.number.lock(0);
    s.number.unmapSetCB();
    s.number.releaseRange();
}

void ValveDriver::putSetting(VArchiver& archiver, Setting& s)
{
    archiver.putDouble(s.value);
    archiver.putObject(&s.range);
    archiver.putObject(&s.number);
}

void ValveDriver::getSetting(VArchiver& archiver, Setting& s)
{
    const double value = archiver.getDouble();
    // A stored double that is no valid float fails the archive and leaves the setting untouched.
    if (!VArchiver::isFloatValue(value)) {
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
        return;
    }
    s.value = static_cast<float>(value);
    archiver.getObject(&s.range);
    archiver.getObject(&s.number);
    // The number is tied to this setting's own range after both have been read.
    s.number.setRange(&s.range);
}

bool ValveDriver::sameSetting(const Setting& a, const Setting& b)
{
    return a.value == b.value && a.number.isEqual(&b.number) && a.range.isEqual(&b.range);
}

bool ValveDriver::sameChoice(const Choice& a, const Choice& b)
{
    return a.code == b.code && a.state.isEqual(&b.state);
}

int ValveDriver::reportLabelWidth()
{
    // The column width is kept as a number in a text resource, so it can change along with the
    // label texts.
    return static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
}

// ---- Report, equality, record ----

void ValveDriver::printToPort(KRMPort&) {}

void ValveDriver::printToFile(KRMFile&) {}

int ValveDriver::isEqual(const VObject* other) const
{
    const ValveDriver* o = cvCast<ValveDriver>(other);
    // Drivers of different kinds are unequal even if their common part matches.
    if (!o || o->iam() != iam())
        return 0;
    if (o == this)
        return 1;
    // The channel by its number: the channel compares its driver in turn.
    const bool sameChannel = o->channel == channel ||
                             (o->channel && channel && o->channel->channelNumber == channel->channelNumber);
    return HardwareSlot::isEqual(other) && sameChannel && o->typeName == typeName && o->driveType == driveType &&
           o->polarity.isEqual(&polarity) && o->polarityCode == polarityCode &&
           o->setupTrigger.isEqual(&setupTrigger);
}

void ValveDriver::putTo(VArchiver& archiver)
{
    // getFrom depends on this order. Version 2 no longer holds the type name and code that version
    // 1 had after the channel.
    archiver.putLong(2);
    HardwareSlot::putTo(archiver);
    archiver.putObject(channel);
    archiver.putObject(&polarity);
    archiver.putLong(polarityCode);
    archiver.putObject(&setupTrigger);
    archiver.putObject(&name_);
}

void ValveDriver::getFrom(VArchiver& archiver)
{
    // Must come before the channel is read: the callback has to be removed from the old channel,
    // and the pointer is overwritten below.
    disconnectCallbacks();
    long version = 0;
    bool accepted = false;
    // From archive version 2 on, the version stands before the base part, so an unknown one is
    // noticed before anything else is read. Older archives have the base part first, and there
    // only version 1 is accepted.
    if (systemArchiveVersion >= 2) {
        version = archiver.getLong();
        accepted = version == 1 || version == 2;
        if (accepted)
            HardwareSlot::getFrom(archiver);
    } else {
        HardwareSlot::getFrom(archiver);
        version = archiver.getLong();
        accepted = version == 1;
    }
    if (accepted) {
        channel = archiver.getOwnerAs<ControllerCtrlChan>();
        if (version == 1) {
            // The former type name and code: each kind sets its own.
            Text dropped;
            archiver.getObject(&dropped);
            archiver.getLong();
        }
        archiver.getObject(&polarity);
        // Any nonzero stored code becomes 1, so the field holds only 0 or 1 after a load.
        polarityCode = archiver.getLong() ? 1 : 0;
        archiver.getObject(&setupTrigger);
    } else {
        reportInvalidVersion(archiver, ValveDriver::classInfo());
        // Without its channel and settings the driver is replaced after loading.
        markUnreadable();
    }
    restoreController();
    connectCallbacks();
    followHydraulics();
    readCheckMark(archiver);
}

// Reads a kind's version together with the common part, whose order depends on the archive's age
// as in getFrom. Returns the accepted version, or 0 when the kind must read nothing more;
// alsoBelow2 is a further version accepted in old archives only.
long ValveDriver::readKindVersion(VArchiver& archiver, long known, long alsoBelow2)
{
    long version = 0;
    if (systemArchiveVersion >= 2) {
        version = archiver.getLong();
        if (version == known)
            ValveDriver::getFrom(archiver);
    } else {
        ValveDriver::getFrom(archiver);
        version = archiver.getLong();
        if (version == alsoBelow2)
            return version;
    }
    if (version == known)
        return version;
    // A kind's record of another version: nothing more of it is read, and the driver,
    // lacking its settings, is replaced after loading.
    if (!archiver.isRefused() && archiver.ok())
        archiver.refuseVersion(*iam());
    markUnreadable();
    return 0;
}

void ValveDriver::markUnreadable()
{
    // An earlier error is kept, since it tells the first cause. The text names the actual class
    // through iam, not the base class.
    if (isInError())
        return;
    MStatus unreadable(1);
    unreadable << Text(VArchiver::invalidVersionText(iam()->name()));
    setInError(unreadable);
}
