#include "platform/controller/SimulatedAutoTune.h"

#include "platform/controller/SimulatedCalls.h"

#include <algorithm>
#include <cmath>

using namespace simulated;

void SimulatedAutoTune::define()
{
    // The auto tuner (args: end levels, channel, auto-tuning mode, tuned mode, the three
    // ids) runs on the stand from the next tick.
    store_.handlers["ATStartAutoTune"] = [this](const CallArgs& args) {
        if (args.size() < 8)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // A run over a return not yet done: the new run takes the channel from the
        // level the return was bringing it to, and gives it back there.
        const bool carried = tune_.returning || tune_.carried;
        const int32_t previous = tune_.channel;
        const double level = tune_.level, rest = tune_.rest, band = tune_.band;
        if (tuner_.stop() || tune_.taken)
            stand_.releaseValve(tune_.channel);
        store_.props["AutoTune"] = args;
        tune_ = {};
        tune_.channel = intArg(args, 2);
        if (carried && tune_.channel == previous)
            tune_.carried = true, tune_.level = level, tune_.rest = rest, tune_.band = band;
        for (std::size_t i = 0; i < tune_.ids.size(); ++i)
            tune_.ids[i] = static_cast<int16_t>(intArg(args, 5 + i));
        tune_.started = stand_.time();
        tune_.active = true;
        // The tuned mode's feedback, with the channel's hydraulics on.
        const bool onStand = tune_.channel >= 1 && tune_.channel <= TestStand::kChannels;
        const CallArgs definition = onStand ? store_.prop("SgcModeDefinition", {tune_.channel, intArg(args, 4)}, {}) : CallArgs{};
        if (definition.size() >= 4 && C::toInt(definition[0]) == TestStand::Pidf)
            tune_.feedback = C::toInt(definition[2]);
        const bool canRun = tune_.feedback > 0 && tune_.feedback < TestStand::kAdChannels &&
                            stand_.hydraulics(tune_.channel) != TestStand::Off;
        // The load the run watches is the channel's actuator's: what its supply can push.
        tuner_.start(stand_.time(), C::toFloat(args[0]), C::toFloat(args[1]),
                     canRun ? stand_.fullScale(tune_.feedback) : 1.0, canRun,
                     canRun ? stand_.plant(tune_.channel).settings().forceCapacity : 0.0,
                     canRun ? stand_.supply(tune_.channel) : 1.0);
        return okReply();
    };
    store_.useStand({"ATStartAutoTune", "ATStopAutoTune", "ATGetReturnValues"},
                    ControllerStore::StandUse::Reads);
    // Stopped: no more events; a channel the tuner took is handed back as after a run.
    store_.handlers["ATStopAutoTune"] = [this](const CallArgs&) {
        tuner_.stop();
        if (tune_.taken || (tune_.carried && !tune_.returning))
            beginReturnLocked();
        store_.props.erase("AutoTune");
        tune_.active = false;
        return okReply();
    };
    // How the channel was handed back: how (Return), where the tuned feedback rested
    // before the run and where it was left (or stands, while on its way back).
    store_.handlers["ATGetReturnValues"] = [this](const CallArgs&) {
        const double where = tune_.returning && tune_.feedback > 0
                                 ? static_cast<double>(stand_.reading(tune_.feedback))
                                 : tune_.left;
        return okReply({int32_t(tune_.returning ? Returning : tune_.how), static_cast<float>(tune_.rest),
                        static_cast<float>(where)});
    };
    // The proposal (P, I, D, F, result code 0); a failed run answers with its code.
    store_.handlers["ATGetAutoTuneValues"] = [this](const CallArgs&) {
        if (!tuner_.hasProposal())
            return ControllerReply::failed(KRM_NOT_FOUND);
        const AutoTuner::Proposal& p = tuner_.proposal();
        if (p.code != AutoTuner::Done)
            return ControllerReply::failed(static_cast<int16_t>(p.code));
        return okReply({p.gains[0], p.gains[1], p.gains[2], p.gains[3], int32_t(0)});
    };
}

void SimulatedAutoTune::tuneTickLocked()
{
    if (tune_.returning)
        returnTickLocked();
    if (!tune_.active)
        return;
    // The hydraulics gone off under the run: it ends, and the valve it held is not
    // left open for when they come back. A detector action that took the channel
    // (hold, ramp) keeps it.
    if (tune_.taken && stand_.hydraulics(tune_.channel) == TestStand::Off) {
        tuner_.stop();
        beginReturnLocked();
    } else if (tune_.taken && !stand_.valveDriven(tune_.channel)) {
        tuner_.stop();
        tune_.taken = false;
        leaveLocked(Taken, stand_.reading(tune_.feedback));
    }
    switch (tuner_.tick(stand_.time(), stand_.reading(tune_.feedback), stand_.plant(tune_.channel).actuatorForce())) {
    case AutoTuner::Step::OpenValve:
        // The level the channel is given back to: what its loop held.
        if (!tune_.carried) {
            tune_.level = stand_.command(tune_.channel);
            tune_.rest = tuner_.restingFeedback();
        }
        if (!tune_.carried)
            tune_.band = std::max(0.5 * tuner_.noiseSpread(), 1e-6 * stand_.fullScale(tune_.feedback));
        tune_.opened = stand_.time();
        tune_.taken = true;
        stand_.driveValve(tune_.channel, tuner_.valveDrive());
        break;
    case AutoTuner::Step::ReleaseValve:
        beginReturnLocked();
        break;
    case AutoTuner::Step::Nothing:
        // A run that ended without opening the valve watches on a return it cut short.
        if (!tuner_.running() && tune_.carried && !tune_.returning && !tune_.taken)
            beginReturnLocked();
        break;
    }
    // The first event as the valve opens (or the run ends), the second as the recording
    // ends, the completion once the proposal is ready, the channel is handed back and
    // the least run time is over.
    auto raise = [this] {
        if (const int16_t id = tune_.ids[static_cast<std::size_t>(tune_.raised++)]; id > 0)
            store_.queueLocked(id);
    };
    const bool ended = !tuner_.running();
    if (tune_.raised == 0 && (ended || stand_.time() - tune_.started >= AutoTuner::kSettle))
        raise();
    if (tune_.raised == 1 && ended)
        raise();
    const double least = std::chrono::duration<double>(kAutoTuneDelay).count();
    if (tune_.raised == 2 && !tune_.returning && stand_.time() - tune_.started >= least - 1e-9) {
        raise();
        tune_.active = false;
    }
}

void SimulatedAutoTune::beginReturnLocked()
{
    const int channel = tune_.channel;
    const double where = tune_.feedback > 0 ? static_cast<double>(stand_.reading(tune_.feedback)) : 0.0;
    if (!tune_.taken) {
        // The valve was never opened: nothing moved; a return this run cut short is
        // watched on to its end.
        if (tune_.carried) {
            tune_.returning = true;
            tune_.rampEnds = stand_.time();
            tune_.giveUp = tune_.rampEnds + kReturnSettle;
            tune_.recent.clear();
            tune_.inBand = 0;
        } else {
            tune_.rest = tuner_.restingFeedback();
            leaveLocked(Returned, where);
        }
        return;
    }
    tune_.taken = false;
    if (stand_.hydraulics(channel) == TestStand::Off || !stand_.loopHolds(channel)) {
        stand_.releaseValve(channel);
        leaveLocked(stand_.hydraulics(channel) == TestStand::Off ? HydraulicsOff : NoLoop, where);
        return;
    }
    // Back at the run's own pace, along the travel it made: inside what it passed.
    const double seconds = std::max(stand_.time() - tune_.opened, kLeastReturn);
    stand_.returnTo(channel, tune_.level, seconds);
    tune_.returning = true;
    tune_.rampEnds = stand_.time() + seconds;
    tune_.giveUp = tune_.rampEnds + kReturnSettle;
    tune_.recent.clear();
    tune_.inBand = 0;
}

void SimulatedAutoTune::returnTickLocked()
{
    const int channel = tune_.channel;
    const double now = stand_.time();
    const double reading = stand_.reading(tune_.feedback);
    if (stand_.hydraulics(channel) == TestStand::Off) {
        stand_.hold(channel); // the command stops where it got to; nothing moves on
        leaveLocked(HydraulicsOff, reading);
        return;
    }
    if (!stand_.heading(channel, tune_.level)) {
        leaveLocked(Taken, reading);
        return;
    }
    if (now < tune_.rampEnds - 1e-9)
        return;
    const std::size_t window =
        static_cast<std::size_t>(std::max(1L, std::lround(kReturnWindow * stand_.rate())));
    tune_.recent.push_back(reading);
    while (tune_.recent.size() > window)
        tune_.recent.pop_front();
    double mean = 0.0;
    for (double v : tune_.recent)
        mean += v;
    mean /= static_cast<double>(tune_.recent.size());
    // Back once the mean has stayed within the band for a window of its own.
    tune_.inBand =
        tune_.recent.size() == window && std::abs(mean - tune_.rest) <= tune_.band ? tune_.inBand + 1 : 0;
    if (tune_.inBand >= window)
        leaveLocked(Returned, mean);
    else if (now >= tune_.giveUp - 1e-9)
        leaveLocked(Unsettled, reading);
}

void SimulatedAutoTune::leaveLocked(int how, double where)
{
    // The loop's integral, held on the way back, sums again.
    if (tune_.returning)
        stand_.holdIntegral(tune_.channel, false);
    tune_.returning = false;
    tune_.carried = false;
    tune_.recent.clear();
    tune_.how = how;
    tune_.left = where;
}

void SimulatedAutoTune::clear()
{
    tuner_ = {};
    tune_ = {};
}
