/*
 * Drives the conditioner card of an AC transducer on top of the Conditioner base. The base sends
 * the settings common to the cards, and sendRange continues with the AC calibration factor, phase
 * and input. A new card registers itself with its owner as an analog output, and the destructor
 * gives back the analog bus it may still hold.
 */
#include "signals/ACConditioner.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/SensorRecord.h"

CV_REGISTER(ACConditioner, Conditioner)

using SensorRecord::floatAt;

ACConditioner::ACConditioner(System* owner, CondInputSignal* input, short slot) : Conditioner(owner, input, slot)
{
    buildReadoutChoice(3030, 3039);
    if (owner)
        owner->registerAnalogOutput(this);
}

ACConditioner::~ACConditioner()
{
    setDeletingFlag();
    // The bus is detached while the controller is still there; a failure lands in a local status,
    // as a destructor has no caller to tell.
    if (busInUse_ && !controllerGone()) {
        MStatus dropped;
        detachAnalogBus(&dropped);
    }
}

int ACConditioner::downloadSensor(const Text& dimension, const Text& sensor, MStatus* status)
{
    return runDownload(dimension, sensor, 1, status);
}

void ACConditioner::sendRange(const std::vector<unsigned char>& r, int16_t, int* failedStep)
{
    // Steps 6 to 15 of a range: the card settings of the AC transducer.
    int step = sendCommonRange(r, failedStep);
    // The three sends share one step variable, which starts from what sendCommonRange returned.
    auto send = [&](auto&& call) { sendStep(step, failedStep, call); };
    send([&] { CondSetACCalFactor(condHandle, floatAt(r, 2612), statusWord()); });
    send([&] { CondSetACPhase(condHandle, floatAt(r, 2608), statusWord()); });
    send([&] { CondSetACInput(condHandle, 0, statusWord()); });
}

void ACConditioner::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Conditioner::putTo(archiver);
}

void ACConditioner::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { Conditioner::getFrom(archiver); });
    // A version other than 1 is reported and the readout is not updated.
    if (version != 1) {
        reportInvalidVersion(archiver, ACConditioner::classInfo());
        return;
    }
    updateReadout();
}

int ACConditioner::isEqual(const VObject* other) const
{
    return cvCast<ACConditioner>(other) && Conditioner::isEqual(other);
}
