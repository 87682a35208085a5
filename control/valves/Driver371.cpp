/*
 * Keeps one valve's balance and its two dither settings in step with the controller. Construction
 * selects the drive type, loads the settings and then maps a set handler to each number, so a new
 * value goes through its handler to the controller. After a record is read, restoreController
 * sends the held values again instead. The record is written and read setting by setting in one
 * fixed order, and both report outputs share writeLines.
 */
#include "control/valves/Driver371.h"

#include "control/valves/ValveViewFactory.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(Driver371, ValveDriver)

Driver371::Driver371()
{
    // The archive constructor fixes only the kind; the settings and their handlers follow in
    // getFrom.
    initKind();
}

Driver371::Driver371(System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : Driver371(0, owner, ch, channelNumber, code)
{
    if (owner_)
        owner_->registerAnalogOutput(this);
    followHydraulics();
}

// The leading int only selects this overload, which builds the driver without registering it as an
// analog output or following the hydraulics; the constructor above adds both once this one is
// done.
Driver371::Driver371(int, System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : ValveDriver(0, owner, ch, channelNumber, code)
{
    init();
}

Driver371::~Driver371()
{
    setDeletingFlag();
    for (Setting* s : {&balance_, &ditherAmplitude_, &ditherFrequency_})
        releaseSetting(*s);
}

void Driver371::initKind()
{
    driveType = Drive371;
    typeName = Text::resource(8001);
}

void Driver371::init()
{
    initKind();
    // The drive type is selected before the settings are initialised through the controller's get
    // functions.
    selectValve(1, true);
    initBalance(balance_, ValGetBalA);
    initDither(ditherAmplitude_, ditherFrequency_);
    connectCallbacks();
}

void Driver371::connectCallbacks()
{
    mapHandler(balance_.number, this, &Driver371::setBalanceA);
    mapHandler(ditherAmplitude_.number, this, &Driver371::setDitherAmplitude);
    mapHandler(ditherFrequency_.number, this, &Driver371::setDitherFrequency);
}

int Driver371::setBalanceA(float value, MStatus* status)
{
    return setSetting(balance_, ValBalA, value, kBalanceError, status);
}

int Driver371::setDitherAmplitude(float value, MStatus* status)
{
    return setDitherAmplitudeOf(ditherAmplitude_, value, status);
}

int Driver371::setDitherFrequency(float value, MStatus* status)
{
    return setDitherFrequencyOf(ditherFrequency_, value, status);
}

void Driver371::restoreController()
{
    // The valve is selected in every run mode, but the values are sent only to a real controller.
    selectValve(1, true);
    if (programRunMode != RealController)
        return;
    // Stays 0 while no step fails; otherwise it becomes the driver's error, unless an error is
    // already set, which is kept.
    long failed = 0;
    sendStep(failed, kBalanceError, ValBalA, balance_.value);
    sendDither(failed, ditherAmplitude_, ditherFrequency_);
    if (failed && !isInError())
        setInError(MStatus(failed));
}

QWidget* Driver371::makeView(QWidget* parent, int viewKind)
{
    if (viewKind == ViewAdjust)
        return ValveViewFactory::make("Valve371", this, parent, 300, 70);
    if (viewKind == ViewSetup)
        return ValveViewFactory::make("ValveSetup371", this, parent, 300, 26);
    return nullptr;
}

void Driver371::writeLines(ReportWriter& writer)
{
    writeReport(writer, [&](int width) {
        writer.writeConvText(width, 8052, balance_.number);
        writer.writeConvText(width, 8054, ditherAmplitude_.number);
        writer.writeConvText(width, 8055, ditherFrequency_.number);
    });
}

void Driver371::printToPort(KRMPort& port)
{
    writeLines(port);
}

void Driver371::printToFile(KRMFile& file)
{
    writeLines(file);
}

int Driver371::isEqual(const VObject* other) const
{
    const Driver371* o = cvCast<Driver371>(other);
    return o && ValveDriver::isEqual(other) && sameSetting(o->balance_, balance_) &&
           sameSetting(o->ditherAmplitude_, ditherAmplitude_) && sameSetting(o->ditherFrequency_, ditherFrequency_);
}

void Driver371::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    ValveDriver::putTo(archiver);
    for (Setting* s : {&balance_, &ditherAmplitude_, &ditherFrequency_})
        putSetting(archiver, *s);
    archiver.putObject(&name_);
}

void Driver371::getFrom(VArchiver& archiver)
{
    // The handlers are off while the numbers are read, so reading cannot act as an operator's
    // change; connectCallbacks maps them again even when no version was accepted.
    for (Setting* s : {&balance_, &ditherAmplitude_, &ditherFrequency_})
        s->number.unmapSetCB();
    if (readKindVersion(archiver, 1, 1)) {
        for (Setting* s : {&balance_, &ditherAmplitude_, &ditherFrequency_})
            getSetting(archiver, *s);
        // A driver already in error after the read sends nothing to the controller.
        if (!isInError())
            restoreController();
    }
    connectCallbacks();
    followHydraulics();
    readCheckMark(archiver);
}
