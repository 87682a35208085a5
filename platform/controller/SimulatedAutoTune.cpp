#include "platform/controller/SimulatedAutoTune.h"

#include "platform/controller/SimulatedCalls.h"

using namespace simulated;

void SimulatedAutoTune::define()
{
    // The auto tuner (args: end levels, channel, auto-tuning mode, tuned mode, the three
    // ids) runs on the stand from the next tick.
    store_.handlers["ATStartAutoTune"] = [this](const CallArgs& args) {
        if (args.size() < 8)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        if (tuner_.stop())
            stand_.releaseValve(tune_.channel);
        store_.props["AutoTune"] = args;
        tune_ = {};
        tune_.channel = intArg(args, 2);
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
    store_.useStand({"ATStartAutoTune", "ATStopAutoTune"}, ControllerStore::StandUse::Reads);
    store_.handlers["ATStopAutoTune"] = [this](const CallArgs&) {
        if (tuner_.stop())
            stand_.releaseValve(tune_.channel);
        store_.props.erase("AutoTune");
        tune_.active = false;
        return okReply();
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
    if (!tune_.active)
        return;
    switch (tuner_.tick(stand_.time(), stand_.reading(tune_.feedback), stand_.plant(tune_.channel).actuatorForce())) {
    case AutoTuner::Step::OpenValve:
        stand_.driveValve(tune_.channel, tuner_.valveDrive());
        break;
    case AutoTuner::Step::ReleaseValve:
        stand_.releaseValve(tune_.channel);
        break;
    case AutoTuner::Step::Nothing:
        break;
    }
    // The first event as the valve opens (or the run ends), the second as the recording
    // ends, the completion once the proposal is ready and the least run time is over.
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
    if (tune_.raised == 2 && stand_.time() - tune_.started >= least - 1e-9) {
        raise();
        tune_.active = false;
    }
}

void SimulatedAutoTune::clear()
{
    tuner_ = {};
    tune_ = {};
}
