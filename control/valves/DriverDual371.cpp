/*
 * Drives a pair of valves through one card, adding two balances, their selection and a shared
 * dither to what the base class offers. Construction reads the card into the settings and maps the
 * handlers last; after that an edit goes from a handler through setSetting or setChoice to the
 * card and is stored once accepted. Loading takes the other direction: the record is read first
 * and its values are then sent to the card.
 */
#include "control/valves/DriverDual371.h"

#include "control/valves/ValveViewFactory.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/ListItem.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(DriverDual371, ValveDriver)

DriverDual371::DriverDual371()
{
    initKind();
}

// The delegated constructor does the set-up, so the settings exist before the driver is
// registered. followHydraulics called from this body reaches this class's hydraulicsOnChanged, so
// a driver built while the hydraulics are on starts with its balance selection locked.
DriverDual371::DriverDual371(System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : DriverDual371(0, owner, ch, channelNumber, code)
{
    if (owner_)
        owner_->registerAnalogOutput(this);
    followHydraulics();
}

DriverDual371::DriverDual371(int, System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : ValveDriver(0, owner, ch, channelNumber, code)
{
    init();
}

DriverDual371::~DriverDual371()
{
    setDeletingFlag();
    // releaseSetting below unlocks and unmaps the four numbers; the selection is a choice, so it
    // needs its own unlock here and its own unmapping at the end.
    lockAll({&balanceB_.number, &balanceSelection_.state}, 0);
    for (Setting* s : {&balanceA_, &balanceB_, &ditherAmplitude_, &ditherFrequency_})
        releaseSetting(*s);
    balanceSelection_.state.unmapSetCB();
}

void DriverDual371::initKind()
{
    driveType = DriveDual371;
    typeName = Text::resource(8002);
}

void DriverDual371::init()
{
    initKind();
    selectValve(2, false);
    addReadouts({1, 6});
    // Balance A must come first: it sets the limits -1 to 1 in balanceA_.range, which balance B's
    // number is then set up with. A card reading of 1.3 for balance B becomes 1.
    initBalance(balanceA_, ValGetBalA);
    balanceB_.value = std::clamp(readValue(ValGetBalB, 0.0f), -1.0f, 1.0f);
    MStatus ignored;
    balanceB_.number.setup(balanceB_.value, balanceA_.range, &ignored);
    initDither(ditherAmplitude_, ditherFrequency_);
    // Separate is shown as state 0 and any other code as state 1. lockBalanceB relies on the code
    // read here.
    initChoice(balanceSelection_, ValGetBalSel, Separate, 8030, 8031, Separate);
    lockBalanceB();
    connectCallbacks();
}

void DriverDual371::connectCallbacks()
{
    mapHandler(balanceA_.number, this, &DriverDual371::setBalanceA);
    mapHandler(balanceB_.number, this, &DriverDual371::setBalanceB);
    mapHandler(balanceSelection_.state, this, &DriverDual371::balanceSelectionCB);
    mapHandler(ditherAmplitude_.number, this, &DriverDual371::setDitherAmplitude);
    mapHandler(ditherFrequency_.number, this, &DriverDual371::setDitherFrequency);
}

void DriverDual371::lockBalanceB()
{
    balanceB_.number.lock(balanceSelection_.code == Separate ? 0 : 1);
}

int DriverDual371::setBalanceA(float value, MStatus* status)
{
    return setSetting(balanceA_, ValBalA, value, kBalanceError, status);
}

int DriverDual371::setBalanceB(float value, MStatus* status)
{
    return setSetting(balanceB_, ValBalB, value, kBalanceError, status);
}

int DriverDual371::balanceSelectionCB(ListItem& item, MStatus* status)
{
    // The item is told apart by its displayed text, so any name other than resource 8030 counts as
    // Combined.
    return setBalanceSelection(item.getName() == Text::resource(8030) ? Separate : Combined, status);
}

int DriverDual371::setBalanceSelection(int code, MStatus* status)
{
    // On a refusal the old code stays stored, so the lock of balance B already fits it.
    if (!setChoice(balanceSelection_, ValBalSel, code, kBalanceSelectionError, status))
        return 0;
    lockBalanceB();
    return 1;
}

int DriverDual371::setDitherAmplitude(float value, MStatus* status)
{
    return setDitherAmplitudeOf(ditherAmplitude_, value, status);
}

int DriverDual371::setDitherFrequency(float value, MStatus* status)
{
    return setDitherFrequencyOf(ditherFrequency_, value, status);
}

int DriverDual371::hydraulicsOnChanged(long on)
{
    ValveDriver::hydraulicsOnChanged(on);
    balanceSelection_.state.lock(on ? 1 : 0);
    return 1;
}

void DriverDual371::restoreController()
{
    selectValve(2, false);
    // sendStep does not look at the run mode, so this test keeps the steps below from calling the
    // controller in any other mode.
    if (programRunMode != RealController)
        return;
    long failed = 0;
    // The first refused step puts its message in failed and the later ones are skipped: if balance
    // B is refused, neither the selection nor the dither is sent.
    sendStep(failed, kBalanceError, ValBalA, balanceA_.value);
    sendStep(failed, kBalanceError, ValBalB, balanceB_.value);
    sendStep(failed, kBalanceSelectionError, ValBalSel, balanceSelection_.code);
    sendDither(failed, ditherAmplitude_, ditherFrequency_);
    if (failed && !isInError())
        setInError(MStatus(failed));
}

QWidget* DriverDual371::makeView(QWidget* parent, int viewKind)
{
    if (viewKind == ViewAdjust)
        return ValveViewFactory::make("ValveDual371", this, parent, 300, 70);
    if (viewKind == ViewSetup)
        return ValveViewFactory::make("ValveSetupDual371", this, parent, 300, 26);
    return nullptr;
}

void DriverDual371::writeLines(ReportWriter& writer)
{
    writeReport(writer, [&](int width) {
        writer.writeConvText(width, 8052, balanceA_.number);
        // State and code can be compared directly because initChoice gave state 0 to Separate,
        // which is also code 0.
        if (balanceSelection_.state.getState() == Separate)
            writer.writeConvText(width, 8053, balanceB_.number);
        writer.writeConvText(width, 8054, ditherAmplitude_.number);
        writer.writeConvText(width, 8055, ditherFrequency_.number);
    });
}

void DriverDual371::printToPort(KRMPort& port)
{
    writeLines(port);
}

void DriverDual371::printToFile(KRMFile& file)
{
    writeLines(file);
}

int DriverDual371::isEqual(const VObject* other) const
{
    const DriverDual371* o = cvCast<DriverDual371>(other);
    // Balance B uses balance A's range, so only its value and number are compared, not its own
    // range member.
    return o && ValveDriver::isEqual(other) && sameSetting(o->balanceA_, balanceA_) &&
           o->balanceB_.value == balanceB_.value && o->balanceB_.number.isEqual(&balanceB_.number) &&
           sameChoice(o->balanceSelection_, balanceSelection_) && sameSetting(o->ditherAmplitude_, ditherAmplitude_) &&
           sameSetting(o->ditherFrequency_, ditherFrequency_);
}

void DriverDual371::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    ValveDriver::putTo(archiver);
    // getFrom reads in exactly this order, with balance B apart because no range is stored for it.
    for (Setting* s : {&balanceA_, &ditherAmplitude_, &ditherFrequency_})
        putSetting(archiver, *s);
    archiver.putDouble(balanceB_.value);
    archiver.putObject(&balanceB_.number);
    archiver.putLong(balanceSelection_.code);
    archiver.putObject(&balanceSelection_.state);
    archiver.putObject(&name_);
}

void DriverDual371::getFrom(VArchiver& archiver)
{
    // The handlers stay unmapped while the record is read and are mapped again by connectCallbacks
    // below.
    for (Setting* s : {&balanceA_, &balanceB_, &ditherAmplitude_, &ditherFrequency_})
        s->number.unmapSetCB();
    balanceSelection_.state.unmapSetCB();
    if (readKindVersion(archiver, 1, 1)) {
        for (Setting* s : {&balanceA_, &ditherAmplitude_, &ditherFrequency_})
            getSetting(archiver, *s);
        const double b = archiver.getDouble();
        if (VArchiver::isFloatValue(b))
            balanceB_.value = static_cast<float>(b);
        archiver.getObject(&balanceB_.number);
        // The number read from the record is tied again to the range it shares with balance A.
        balanceB_.number.setRange(&balanceA_.range);
        balanceSelection_.code = archiver.getLong() ? Combined : Separate;
        archiver.getObject(&balanceSelection_.state);
        // A driver already marked in error, for instance by an unknown version, sends nothing from
        // here.
        if (!isInError())
            restoreController();
    }
    lockBalanceB();
    connectCallbacks();
    followHydraulics();
    readCheckMark(archiver);
}
