#include "signals/DCConditioner.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/CondInputSignal.h"
#include "signals/SensorRecord.h"

#include <algorithm>
#include <chrono>
#include <thread>

CV_REGISTER(DCConditioner, Conditioner)

using SensorRecord::floatAt;
using SensorRecord::shortAt;

std::function<void(int)> DCConditioner::waitFor = [](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
};

DCConditioner::DCConditioner(System* owner, CondInputSignal* input, short slot) : Conditioner(owner, input, slot)
{
    buildReadoutChoice(3045, 3053);
    if (owner)
        owner->registerAnalogOutput(this);
}

DCConditioner::~DCConditioner()
{
    setDeletingFlag();
    if (busInUse_) {
        MStatus dropped;
        detachAnalogBus(&dropped);
    }
}

int DCConditioner::downloadSensor(const Text& dimension, const Text& sensor, MStatus* status)
{
    return runDownload(dimension, sensor, 2, status);
}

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

float DCConditioner::getPositiveShuntRef(short range) const
{
    return range >= 1 && range <= kRanges ? posShuntRefs[static_cast<std::size_t>(range - 1)] : 99.99f;
}

float DCConditioner::getNegativeShuntRef(short range) const
{
    return range >= 1 && range <= kRanges ? negShuntRefs[static_cast<std::size_t>(range - 1)] : -99.99f;
}

int DCConditioner::runShuntCal(short shunt, float* reading)
{
    float unused = 0.0f;
    float& out = reading ? *reading : unused;
    out = 0.0f;
    if (!ownerInput)
        return 0;
    if (programRunMode != RealController) {
        out = 9.876f;
        return 1;
    }
    const int16_t ch = ownerInput->channel;
    float savedScale = 0.0f, savedOffset = 0.0f;
    clearStatus();
    AioGetADScale(ch, &savedScale, &savedOffset, statusWord());
    if (!isStatusOk())
        return 0;
    AioSetADScale(ch, 1.0f, 0.0f, statusWord());
    if (!isStatusOk())
        return 0;

    // From here on every failure puts the card and the channel back: shunt off,
    // acquisition stopped and closed, buffer closed, the saved scale restored.
    int16_t buffer = 0;
    int16_t acquisition = 0;
    bool shuntOn = false;
    bool running = false;
    auto restore = [&] {
        int16_t word = 0;
        if (shuntOn)
            CondSetDCShuntCal(condHandle, 0, &word);
        if (running)
            DrpStop(acquisition, &word);
        if (acquisition)
            DrpClose(acquisition, &word);
        if (buffer)
            BufClose(buffer, &word);
        AioSetADScale(ch, savedScale, savedOffset, &word);
        out = 0.0f;
        return 0;
    };

    BufAllocate(&buffer, 0, kShuntSamples, 0, statusWord());
    if (!isStatusOk()) {
        buffer = 0;
        return restore();
    }
    float* data = nullptr;
    BufConnect(buffer, ch, &data, statusWord());
    if (isStatusOk())
        DrpTimed(&acquisition, buffer, 0.001f, kShuntSamples, 0, statusWord());
    if (!isStatusOk())
        return restore();
    CondSetDCShuntCal(condHandle, shunt, statusWord());
    if (!isStatusOk())
        return restore();
    shuntOn = true;
    waitFor(1000);
    DrpStart(acquisition, statusWord());
    if (!isStatusOk())
        return restore();
    running = true;
    int32_t n = 0;
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        waitFor(250);
        n = BufCount(buffer);
        if (n >= kShuntSamples)
            break;
    }
    if (n < kShuntSamples)
        return restore(); // the samples did not come in time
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
    double sum = 0.0;
    if (data)
        for (int32_t i = 0; i < count; ++i)
            sum += data[i];
    const float mean = data && count > 0 ? static_cast<float>(sum / count) : 0.0f;

    AioSetADScale(ch, savedScale, savedOffset, statusWord());
    if (!isStatusOk()) {
        int16_t word = 0;
        DrpClose(acquisition, &word);
        BufClose(buffer, &word);
        out = 0.0f;
        return 0;
    }
    DrpClose(acquisition, statusWord());
    BufClose(buffer, statusWord());
    if (!isStatusOk())
        return 0;
    if (!data)
        return 0;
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
    archiver.putObject(&name_);
}

void DCConditioner::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { Conditioner::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, DCConditioner::classInfo());
        return;
    }
    const long count = archiver.getCount();
    for (long i = 0; i < count && archiver.ok(); ++i) {
        const double pos = archiver.getDouble();
        const double neg = archiver.getDouble();
        // Six card ranges: further pairs of a damaged file are read and dropped.
        if (i < kRanges) {
            posShuntRefs[static_cast<std::size_t>(i)] = static_cast<float>(pos);
            negShuntRefs[static_cast<std::size_t>(i)] = static_cast<float>(neg);
        }
    }
    updateReadout();
    readCheckMark(archiver);
}

int DCConditioner::isEqual(const VObject* other) const
{
    return cvCast<DCConditioner>(other) && Conditioner::isEqual(other);
}
