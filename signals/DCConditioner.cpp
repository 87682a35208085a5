/*
 * Adds to the conditioner card what is particular to DC: two more settings per range, a pair of
 * shunt references per range, and a shunt calibration measurement. downloadSensor() enters the
 * shared download, which calls back sendRange() and then keepRange() for each range. The
 * measurement borrows the input's A/D channel, averages a timed acquisition with the shunt on, and
 * puts the channel's scale back afterwards. In a file the references follow the base record, and
 * the readout is routed again once they are read.
 */
#include "signals/DCConditioner.h"

#include "core/system/System.h"
#include "platform/controller/ControllerHandle.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VNotifier.h"
#include "signals/CondInputSignal.h"
#include "signals/SensorRecord.h"

#include <algorithm>

CV_REGISTER(DCConditioner, Conditioner)

using SensorRecord::floatAt;
using SensorRecord::shortAt;

DCConditioner::DCConditioner(System* owner, CondInputSignal* input, short slot) : Conditioner(owner, input, slot)
{
    // Strings 3045 to 3053 give nine readout points.
    buildReadoutChoice(3045, 3053);
    if (owner)
        owner->registerAnalogOutput(this);
}

// The bus is let go here because detaching needs the card's handle, which the base destructor
// closes. A refusal is dropped, as nobody is left to receive it.
DCConditioner::~DCConditioner()
{
    setDeletingFlag();
    if (busInUse_ && !controllerGone()) {
        MStatus dropped;
        detachAnalogBus(&dropped);
    }
}

int DCConditioner::downloadSensor(const Text& dimension, const Text& sensor, MStatus* status)
{
    return runDownload(dimension, sensor, 2, status);
}

// The common part must come first because it clears *failedStep. It returns 13, so the preamp gain
// is step 13 and the shunt step 14; both lie above the interlock limit of 6, so a failure of
// either sets interlock 1.
void DCConditioner::sendRange(const std::vector<unsigned char>& r, int16_t, int* failedStep)
{
    int step = sendCommonRange(r, failedStep);
    auto send = [&](auto&& call) { sendStep(step, failedStep, call); };
    send([&] { CondSetDCPreampGain(condHandle, shortAt(r, 2608), statusWord()); });
    send([&] { CondSetDCShuntCal(condHandle, 0, statusWord()); });
}

void DCConditioner::keepRange(const std::vector<unsigned char>& record, int index)
{
    Conditioner::keepRange(record, index);
    posShuntRefs[static_cast<std::size_t>(index)] = floatAt(record, 2652);
    negShuntRefs[static_cast<std::size_t>(index)] = floatAt(record, 2656);
}

// Ranges count from 1: range 1 reads index 0, while 0 or 7 gives 99.99.
float DCConditioner::getPositiveShuntRef(short range) const
{
    return range >= 1 && range <= kRanges ? posShuntRefs[static_cast<std::size_t>(range - 1)] : 99.99f;
}

float DCConditioner::getNegativeShuntRef(short range) const
{
    return range >= 1 && range <= kRanges ? negShuntRefs[static_cast<std::size_t>(range - 1)] : -99.99f;
}

// Returns 1 with the mean in *reading, or 0 with *reading at 0; `reading` may be null. On the
// controller a full measurement blocks for at least 1.25 seconds, the settling time plus one poll.
int DCConditioner::runShuntCal(short shunt, float* reading)
{
    float unused = 0.0f;
    float& out = reading ? *reading : unused;
    out = 0.0f;
    if (!ownerInput)
        return 0;
    // Without a controller a fixed reading stands in for the measurement.
    if (programRunMode != RealController) {
        out = 9.876f;
        return 1;
    }
    // The measurement takes over a second; the windows go on painting meanwhile.
    VNotifier::WaitCursor busy;
    const int16_t ch = ownerInput->channel;
    float savedScale = 0.0f, savedOffset = 0.0f;
    clearStatus();
    AioGetADScale(ch, &savedScale, &savedOffset, statusWord());
    if (!isStatusOk())
        return 0;
    // Full scale 1 and offset 0 take the input's own scaling out of the samples. The old values
    // were read first so that they can be put back.
    AioSetADScale(ch, 1.0f, 0.0f, statusWord());
    if (!isStatusOk())
        return 0;

    // From here on every failure puts the card and the channel back: shunt off,
    // acquisition stopped, the saved scale restored. The acquisition and the buffer
    // are given back on every way out.
    BufferHandle buffer;
    // Declared after the buffer, so it is destroyed first and the acquisition never outlives the
    // buffer it fills.
    DrpHandle acquisition;
    bool shuntOn = false;
    bool running = false;
    // Uses its own status word, so the failure that led here stays in the object's. The two flags
    // tell what has to be undone, and the 0 it returns is the method's result.
    auto restore = [&] {
        int16_t word = 0;
        if (shuntOn)
            CondSetDCShuntCal(condHandle, 0, &word);
        if (running)
            DrpStop(acquisition, &word);
        acquisition.close(&word);
        buffer.close(&word);
        AioSetADScale(ch, savedScale, savedOffset, &word);
        return 0;
    };

    BufAllocate(buffer.receive(), 0, kShuntSamples, 0, statusWord());
    if (!isStatusOk())
        return restore();
    float* data = nullptr;
    BufConnect(buffer, ch, &data, statusWord());
    if (isStatusOk())
        DrpTimed(acquisition.receive(), buffer, 0.001f, kShuntSamples, 0, statusWord());
    if (!isStatusOk())
        return restore();
    CondSetDCShuntCal(condHandle, shunt, statusWord());
    if (!isStatusOk())
        return restore();
    shuntOn = true;
    VNotifier::pause(1000); // the shunt settles
    DrpStart(acquisition, statusWord());
    if (!isStatusOk())
        return restore();
    running = true;
    int32_t n = 0;
    // Waits at most kMaxPolls times 250 ms, and stops as soon as enough samples are there.
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        VNotifier::pause(250);
        n = BufCount(buffer);
        if (n >= kShuntSamples)
            break;
    }
    if (n < kShuntSamples)
        return restore(); // the samples did not come in time
    // `running` stays true when the stop is refused, so restore() tries it once more. The shunt
    // below is handled the same way.
    DrpStop(acquisition, statusWord());
    if (!isStatusOk())
        return restore();
    running = false;
    CondSetDCShuntCal(condHandle, 0, statusWord());
    if (!isStatusOk())
        return restore();
    shuntOn = false;

    // The mean of the samples the buffer holds.
    const int32_t count = std::min(n, kShuntSamples);
    // Summed in double so that adding many floats loses little precision.
    double sum = 0.0;
    if (data)
        for (int32_t i = 0; i < count; ++i)
            sum += data[i];
    const float mean = data && count > 0 ? static_cast<float>(sum / count) : 0.0f;

    AioSetADScale(ch, savedScale, savedOffset, statusWord());
    if (!isStatusOk())
        return 0; // the acquisition and the buffer go with their handles
    // Both are given back whatever the first gives; the first failure is the one kept.
    int16_t closed[2] = {0, 0};
    acquisition.close(&closed[0]);
    buffer.close(&closed[1]);
    *statusWord() = closed[0] ? closed[0] : closed[1];
    if (!isStatusOk() || !data)
        return 0;
    // The caller gets the mean only after the scale is back and both handles closed without error.
    out = mean;
    return 1;
}

void DCConditioner::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Conditioner::putTo(archiver);
    archiver.putLong(kRanges);
    for (int i = 0; i < kRanges; ++i) {
        archiver.putDouble(posShuntRefs[static_cast<std::size_t>(i)]);
        archiver.putDouble(negShuntRefs[static_cast<std::size_t>(i)]);
    }
    // Written last; getFrom() reads this place with readCheckMark().
    archiver.putObject(&name_);
}

void DCConditioner::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { Conditioner::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, DCConditioner::classInfo());
        return;
    }
    // Two shunt references (two doubles, eighteen bytes) for each range.
    const long count = archiver.getCount(18);
    // Pairs beyond the sixth still have to be read, or the check mark after them would be looked
    // for in the wrong place.
    for (long i = 0; i < count && archiver.ok(); ++i) {
        const double pos = archiver.getDouble();
        const double neg = archiver.getDouble();
        // Six card ranges: further pairs of a damaged file are read and dropped.
        if (i < kRanges) {
            posShuntRefs[static_cast<std::size_t>(i)] = static_cast<float>(pos);
            negShuntRefs[static_cast<std::size_t>(i)] = static_cast<float>(neg);
        }
    }
    // The base has read the bus settings and allocated the card by now, which the routing depends
    // on.
    updateReadout();
    readCheckMark(archiver);
}

int DCConditioner::isEqual(const VObject* other) const
{
    return cvCast<DCConditioner>(other) && Conditioner::isEqual(other);
}
