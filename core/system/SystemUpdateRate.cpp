// The System's update rate: the rate parameters and their callbacks, their lock while
// the stand runs, and the check of the rate the controller can process.

#include "core/system/System.h"

#include "platform/controller/krm.h"

#include <algorithm>
#include <cmath>

// ---- Update rate ----

namespace {
// Maps a callback onto a parameter, lifting its lock for the mapping.
template <class P, class Map> void mapUnlocked(P& parameter, Map&& map)
{
    const int locked = parameter.isLocked();
    parameter.lock(0);
    map();
    parameter.lock(locked);
}
} // namespace

void System::connectRateCallbacks()
{
    mapUnlocked(updateRate, [this] {
        updateRate.mapGetCB(this, &System::getUpdateRateCB);
        updateRate.mapSetCB(this, &System::setUpdateRateCB);
    });
    mapUnlocked(maxRate, [this] { maxRate.mapSetCB(this, &System::setMaxRateCB); });
    mapUnlocked(applyMaxRate, [this] { applyMaxRate.mapSetFireCB(this, &System::applyMaxRateCB); });
}

int System::getUpdateRateCB(float* out, MStatus* status)
{
    if (out)
        *out = currentRate;
    if (status)
        status->clear();
    return 1;
}

int System::setUpdateRateCB(float value, MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController)
        RtcSetRate(static_cast<int32_t>(value), statusWord());
    if (getStatus() == 0) {
        if (programRunMode == RealController) {
            int32_t rate = 0;
            RtcGetRate(&rate, statusWord());
            currentRate = static_cast<float>(rate);
        } else {
            currentRate = value;
        }
        if (status)
            status->clear();
        return 1;
    }
    MStatus refusal(1013);
    refusal.setText(Text::format(Text::resource(1013), static_cast<long>(getStatus())));
    MStatus::handleIt(refusal, status);
    return 0;
}

int System::setMaxRateCB(float value, MStatus* status)
{
    return updateRateRange.setMaximum(value, status) ? 1 : 0;
}

int System::applyMaxRateCB(Trigger&, MStatus* status)
{
    if (!updateRate.setValue(updateRateRange.getMaximum(), status))
        return 0;
    if (status)
        status->clear();
    return 1;
}

void System::updateRateLock()
{
    const int locked = testsRunning == 1 || hydraulicsOn == 1 ? 1 : 0;
    updateRate.lock(locked);
    maxRate.lock(locked);
    applyMaxRate.lock(locked);
}

long System::quantiseRate(long rate)
{
    if (rate <= 0)
        return 0;
    // The shortest whole period whose rate, counted in whole hertz, is not above the
    // rate asked for: a shorter one would run the controller faster than it processes.
    const long period = static_cast<long>(std::floor(kControllerClock / (static_cast<double>(rate) + 1.0))) + 1;
    return static_cast<long>(std::trunc(kControllerClock / static_cast<double>(period)));
}

int System::checkUpdateRate()
{
    if (programRunMode != RealController)
        return 1;
    int16_t* st = statusWord();
    int32_t saved = 0;
    // The first call that fails is the one the operator hears of: the clock is put
    // back afterwards, and that call's status must not hide it.
    int16_t failed = 0;
    auto note = [&] {
        if (failed == 0)
            failed = getStatus();
    };
    auto giveUp = [&] {
        int16_t scratch = 0;
        RtcSetRate(saved, &scratch);
        *st = failed;
        return 0;
    };
    clearStatus();
    RtcGetRate(&saved, st);
    clearStatus();
    RtcSetRate(500, st);
    note();
    if (failed != 0)
        return giveUp();
    int32_t ignored = 0;
    int32_t max = 0;
    int32_t proc = 0;
    AioGetProcessRate(&ignored, st);
    RtcGetRate(&ignored, st);
    RtcGetRate(&ignored, st);
    AioGetMaxProcessRate(&max, st);
    note();
    AioGetProcessRate(&proc, st);
    note();
    proc = std::min(proc, max);
    if (static_cast<float>(proc) > maxRateRange.getMaximum())
        proc = static_cast<int32_t>(maxRateRange.getMaximum());
    if (failed != 0 || proc <= 0 || max <= 0)
        return giveUp();
    proc = static_cast<int32_t>(quantiseRate(proc));
    const float newMax = static_cast<float>(proc);

    if (FltCmp(currentRate, maxRate.getValue())) {
        // The rate was at its maximum: it follows the new maximum (the clock with it).
        maxRate.setValue(newMax);
        updateRate.setValue(newMax);
        return 1;
    }
    // Otherwise the rate in effect stays, lowered to the new maximum when above it,
    // and the clock is set to it again: it never stays at the 500 Hz of the
    // measurement, and the shown rate is the clock's.
    maxRate.setValue(newMax);
    const float keep = std::min(currentRate, newMax);
    MStatus ignore;
    if (!updateRate.setValue(keep, &ignore)) {
        clearStatus();
        RtcSetRate(saved > 200 ? saved : static_cast<int32_t>(currentRate), st);
    }
    return 1;
}
