/*
 * Turns readings of the stand into trips, events and actions, with the store's properties as the
 * meeting point. The handlers put limits, bindings and action tables into the store;
 * buildWatchesLocked condenses them into a short list of armed sides; checkDetectorsLocked walks
 * that list at a tick and passes what it finds to tripLocked. That records the trip, fires the
 * event source and runs the action, which may switch a channel's mode and so have the stand synced
 * in the middle of the work. Changed settings reach the tick check once the watches are built
 * again.
 */
#include "platform/controller/SimulatedDetectors.h"

#include "platform/controller/SimulatedCalls.h"
#include "platform/controller/SimulatedHydraulics.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace simulated;

void SimulatedDetectors::define()
{
    store_.handlers["AioResetADLimits"] = [this](const CallArgs&) {
        // The store's properties are ordered by key, so the trips stand together and the scan ends
        // at the first key with another prefix. Erasing a trip does not touch the armed flags of
        // existing watches: those are worked out anew in buildWatchesLocked.
        const int32_t resets = C::toInt(store_.prop("ADLimitResets", {}, {0})[0]);
        store_.props["ADLimitResets"] = {resets + 1};
        // Every A/D limit is armed again.
        for (auto it = store_.props.lower_bound("ADTripped/"); it != store_.props.end() && it->first.rfind("ADTripped/", 0) == 0;)
            it = store_.props.erase(it);
        return okReply();
    };
    // The sides tripped and not reset, as the controller holds them.
    store_.handlers["AioGetADLimitState"] = [this](const CallArgs& args) {
        ControllerReply check = store_.checkKeys(args, 1, 0, KRM_AD_VALUE_COUNT - 1, {});
        if (!check.ok())
            return check;
        // A trip is the presence of its key; the values under it are not looked at. The reply
        // gives the lower side first, so {0, 1} means that the upper limit alone has tripped.
        auto tripped = [&](int32_t side) {
            return int32_t(store_.props.count(store_.key("ADTripped", {intArg(args, 0), side}, 2)));
        };
        return okReply({tripped(0), tripped(1)});
    };
    // Element 0 of the stored actions belongs to the lower side and element 1 to the upper; a side
    // beyond the end of the list counts as action 0, which is off.
    store_.setter("AioLimitEnable", "LimitActions", 1, 0, KRM_AD_VALUE_COUNT - 1);
    store_.sgcSetter("SgcErrorEnable", "SgcErrorActions", 0);
    store_.sgcSetter("SgcSetErrLimitValues", "ErrLimitValues", 1);
    // The channel's error check is armed again.
    store_.setter("SgcResetErrCheck", "ResetErrCheck", 1, 1, 64, "Sgc");
    // The capture copies the handler that the setter has just registered, before the assignment
    // replaces it. The setter must therefore come first, or the wrapper would call an empty
    // function.
    store_.handlers["SgcResetErrCheck"] = [this, store = store_.handlers["SgcResetErrCheck"]](const CallArgs& args) {
        ControllerReply reply = store(args);
        // The handle is looked up after the wrapped setter has accepted the call. Trips are keyed
        // by control channel, so the handle's channel goes into the key and not the handle itself.
        if (reply.ok())
            for (int32_t side : {0, 1})
                store_.props.erase(store_.key("ErrTripped", {int32_t(store_.handle(intArg(args, 0), "Sgc")->a), side}, 2));
        return reply;
    };
    store_.handlers["DrpConnectUnderPeakEvents"] = [this](const CallArgs& args) {
        const int32_t channel = intArg(args, 0);
        if (channel < 1 || channel > kSegmentGenerators)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // Index n is the side: 0 for the valley, 1 for the peak, spelled as checkDetectorsLocked
        // builds its source. Id 0 disconnects, a positive id binds, and a negative one leaves the
        // binding as it was: ids (0, 7) drop side 0 and bind side 1 to event 7.
        for (int n = 0; n < 2; ++n) {
            const std::string source = "DrpUnderPeak:" + std::to_string(channel) + ":" + std::to_string(n);
            const int32_t id = intArg(args, static_cast<std::size_t>(n + 1));
            if (id == 0)
                store_.bindings.erase(source);
            else if (id > 0)
                store_.bindings[source] = static_cast<int16_t>(id);
        }
        return okReply();
    };
    store_.setter("DrpResetUnderPeaks", "UnderPeakReset", 1, 1, kSegmentGenerators);
    // The channel's underpeaks are armed again and looked for afresh.
    store_.handlers["DrpResetUnderPeaks"] = [this, store = store_.handlers["DrpResetUnderPeaks"]](const CallArgs& args) {
        ControllerReply reply = store(args);
        if (reply.ok()) {
            const int32_t channel = intArg(args, 0);
            for (int32_t side : {0, 1})
                store_.props.erase(store_.key("UnderPeakTripped", {channel, side}, 2));
            // The argument may run up to kSegmentGenerators while peaks_ is sized by kChannels, so
            // the index is checked against the array's own range.
            if (channel >= 1 && channel <= TestStand::kChannels)
                peaks_[static_cast<std::size_t>(channel)].reset();
        }
        return reply;
    };
    store_.setter("ActSetType", "ActType", 1, 1, 64);
    // Hold and ramp entries by action and channel: (mode) and (mode, end level); mode
    // -1 clears the channel's entry.
    for (const char* n : {"ActSetHoldParms", "ActSetRampParms"}) {
        store_.handlers[n] = [this, property = std::string(n) == "ActSetHoldParms" ? "ActHold" : "ActRamp"](
                           const CallArgs& args) {
            // The channel is the third argument and the entry starts at the fourth, hence at least
            // four. Arguments (2, x, 1, 3, 5.0) store {3, 5.0} for action 2 on channel 1. A
            // negative mode is stored too, and runActionLocked passes over it.
            const int32_t action = intArg(args, 0), channel = intArg(args, 2);
            if (args.size() < 4 || action < 1 || action > 64 || channel < 1 || channel > kSegmentGenerators)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            store_.props[store_.key(property, {action, channel}, 2)] = CallArgs(args.begin() + 3, args.end());
            return okReply();
        };
    }
    store_.setter("ActSetRampTime", "ActRampTime", 1, 1, 64);
    store_.getter("ActGetFiredState", "ActFired", 0, {0});
    store_.setter("DrpSetUnderPeakValues", "UnderPeakValues", 1, 1, kSegmentGenerators);
    store_.setter("DrpUnderPeakEnable", "UnderPeakActions", 1, 1, kSegmentGenerators);
}

// Checks a single reading against the stored settings directly, without the watches, so it sees a
// limit or action changed since they were built. Both comparisons are strict: with limits -5 and
// 5, a reading of 5 trips nothing and 5.1 trips side 1.
void SimulatedDetectors::checkLimitsLocked(int16_t channel, float value)
{
    // Armed once the channel's limit actions are given; a side trips once until reset.
    if (!store_.props.count(store_.key("LimitActions", {int32_t(channel)}, 1)))
        return;
    for (int32_t side : {0, 1}) {
        const auto limit = store_.props.find(store_.key("ADLimit", {int32_t(channel), side}, 2));
        if (limit == store_.props.end())
            continue;
        const float bound = C::toFloat(limit->second[0]);
        if (side ? value > bound : value < bound) {
            const CallArgs actions = store_.prop("LimitActions", {int32_t(channel)}, {});
            tripLocked(store_.key("ADTripped", {int32_t(channel), side}, 2),
                       "Aio:" + std::to_string(channel) + ":" + std::to_string(side),
                       static_cast<std::size_t>(side) < actions.size() ? C::toInt(actions[static_cast<std::size_t>(side)]) : 0);
        }
    }
}

void SimulatedDetectors::tripLocked(const std::string& trippedKey, const std::string& source, int32_t action)
{
    // A side whose action does nothing (none, or the program's Disabled action) is off.
    const int32_t code = action < 1 ? 0 : C::toInt(store_.prop("ActType", {action}, {0})[0]);
    // An off side leaves before anything is recorded, so it can still trip once it is bound to an
    // action that does something.
    if (store_.props.count(trippedKey) || code == 0)
        return;
    // The trip keeps the kind of action it ran: what it holds (the hydraulics off, the
    // interlock latched) holds until its reset, whatever the side is bound to later.
    store_.props[trippedKey] = {int32_t(1), code};
    // The trip is recorded before the action runs, because a mode switch may rebuild the watches
    // on the way and the key keeps this side from being armed again.
    store_.fireLocked(source);
    runActionLocked(action);
}

void SimulatedDetectors::runActionLocked(int32_t action)
{
    if (action < 1)
        return;
    enum { HydraulicsOff = 2, Interlock = 3, Ramp = 4, Hold = 5 };
    const int32_t code = C::toInt(store_.prop("ActType", {action}, {0})[0]);
    // Leaving here also keeps ActFired untouched, so an action that merely indicates does not read
    // back as fired.
    if (code < HydraulicsOff || code > Hold)
        return; // none or indicate: the event alone
    store_.props["ActFired"] = {int32_t(1)};
    switch (code) {
    case Interlock:
        hydraulics_.interlockLocked();
        break;
    case HydraulicsOff:
        hydraulics_.hydraulicsOffLocked();
        break;
    default:
        for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel) {
            const CallArgs entry = store_.prop(code == Hold ? "ActHold" : "ActRamp", {action, channel}, {});
            if (entry.empty() || C::toInt(entry[0]) < 0)
                continue;
            // The order matters: the mode is switched and the stand synced first, so that the
            // takeover starts from the feedback of the new mode, and the ramp then leaves from
            // that point. Without stored values a ramp goes to 0 over a time of 1.
            switchModeLocked(channel, C::toInt(entry[0]));
            stand_.takeOver(channel); // from where the feedback stands, in the mode
            if (code == Ramp)
                stand_.ramp(channel, entry.size() > 1 ? C::toFloat(entry[1]) : 0.0,
                            C::toFloat(store_.prop("ActRampTime", {action}, {1.0f})[0]));
        }
    }
}

void SimulatedDetectors::switchModeLocked(int32_t channel, int32_t mode)
{
    store_.props[store_.key("SgcMode", {channel}, 1)] = {mode};
    // The flag is set before the sync so that the new mode is taken up at once; the caller's
    // takeover and ramp rely on it.
    store_.standDirty = true;
    syncStand_();
}

void SimulatedDetectors::buildWatchesLocked()
{
    // Only the sides that can trip are watched: bound to an action that does something,
    // not tripped yet (and, for a limit, with its limit set).
    watches_.clear();
    // Arms each side on its own and keeps the watch if at least one is armed. With actions {0, 3},
    // action 3 of a type other than 0 and both limits present, side 0 is off and side 1 is watched
    // unless its trip is still held.
    auto add = [this](Watch w, const CallArgs& actions, const char* tripped,
                      const std::array<bool, 2>& present) {
        for (std::size_t side = 0; side < 2; ++side) {
            w.actions[side] = side < actions.size() ? C::toInt(actions[side]) : 0;
            w.armed[side] = present[side] && w.actions[side] > 0 &&
                            C::toInt(store_.prop("ActType", {w.actions[side]}, {0})[0]) != 0 &&
                            !store_.props.count(store_.key(tripped, {w.channel, int32_t(side)}, 2));
        }
        if (w.armed[0] || w.armed[1])
            watches_.push_back(w);
    };
    for (auto it = store_.props.lower_bound("LimitActions/"); it != store_.props.end() && it->first.rfind("LimitActions/", 0) == 0;
         ++it) {
        Watch w;
        w.kind = Watch::Limit;
        w.channel = std::atoi(it->first.c_str() + std::strlen("LimitActions/"));
        const auto lower = store_.props.find(store_.key("ADLimit", {w.channel, 0}, 2));
        const auto upper = store_.props.find(store_.key("ADLimit", {w.channel, 1}, 2));
        // A missing limit leaves 0 in the watch. That is no bound: the side is passed to add as
        // not present, stays unarmed, and a reading beyond 0 does not trip it.
        if (lower != store_.props.end())
            w.low = C::toFloat(lower->second[0]);
        if (upper != store_.props.end())
            w.high = C::toFloat(upper->second[0]);
        // A limit the channel's reading cannot cross while the stand keeps its settings
        // is not looked at until they change.
        float least = 0.0f, most = 0.0f;
        // With limits -10 and 10, a channel that can read -8 to 8 is skipped, while one that can
        // reach 10 stays watched. A missing limit does not stand in the way of skipping.
        if (bounds_ && bounds_(static_cast<int16_t>(w.channel), least, most) &&
            (lower == store_.props.end() || least > w.low) && (upper == store_.props.end() || most < w.high))
            continue;
        add(w, it->second, "ADTripped", {lower != store_.props.end(), upper != store_.props.end()});
    }
    for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel) {
        if (const CallArgs actions = store_.prop("SgcErrorActions", {channel}, {}); !actions.empty()) {
            const TestStand::Loop& loop = stand_.loop(channel);
            // The limits are kept per mode, so the watch holds those of the mode present at the
            // build and must be rebuilt when the mode changes.
            const CallArgs limits = store_.prop("ErrLimitValues", {channel, int32_t(loop.mode)}, {});
            if (limits.size() >= 2 && (loop.type == TestStand::Pidf || loop.type == TestStand::Casc)) {
                Watch w;
                w.kind = Watch::Error;
                w.channel = channel;
                w.low = C::toFloat(limits[0]);
                w.high = C::toFloat(limits[1]);
                add(w, actions, "ErrTripped", {true, true});
            }
        }
        const CallArgs actions = store_.prop("UnderPeakActions", {channel}, {});
        const CallArgs values = store_.prop("UnderPeakValues", {channel}, {});
        // The four values are the input, the minimum level, the maximum level and the sensitivity,
        // whose sign is dropped: {3, -5, 5, -0.2} watches input 3 between -5 and 5 with a
        // sensitivity of 0.2.
        if (!actions.empty() && values.size() >= 4) {
            Watch w;
            w.kind = Watch::UnderPeak;
            w.channel = channel;
            w.input = C::toInt(values[0]);
            w.low = C::toFloat(values[1]);
            w.high = C::toFloat(values[2]);
            w.sensitivity = std::abs(C::toFloat(values[3]));
            add(w, actions, "UnderPeakTripped", {true, true});
        }
    }
}

void SimulatedDetectors::checkDetectorsLocked()
{
    // An action may change what is watched (a mode switch rebuilds the stand): the
    // trips of this tick are found first, then run.
    struct Trip
    {
        const char* tripped;
        std::string source;
        int32_t channel, side, action;
    };
    std::vector<Trip> trips;
    auto trip = [&](Watch& w, const char* tripped, const char* prefix, int32_t side) {
        if (!w.armed[static_cast<std::size_t>(side)])
            return;
        // Disarming here keeps a signal that stays beyond its bound from being collected again at
        // the next tick, even if the watches are not rebuilt in between.
        w.armed[static_cast<std::size_t>(side)] = false;
        trips.push_back({tripped, prefix + std::to_string(w.channel) + ":" + std::to_string(side), w.channel, side,
                         w.actions[static_cast<std::size_t>(side)]});
    };
    for (Watch& w : watches_) {
        switch (w.kind) {
        case Watch::Limit: {
            const float value = stand_.reading(w.channel);
            if (value < w.low)
                trip(w, "ADTripped", "Aio:", 0);
            if (value > w.high)
                trip(w, "ADTripped", "Aio:", 1);
            break;
        }
        case Watch::Error: {
            // Both sides can trip in one tick: with limits 1 and 2, an error of -3 has magnitude 3
            // and trips side 0, then side 1, and their actions run in that order.
            const double error = std::abs(stand_.error(w.channel));
            if (error > w.low)
                trip(w, "ErrTripped", "SgcErrLimit:", 0);
            if (error > w.high)
                trip(w, "ErrTripped", "SgcErrLimit:", 1);
            break;
        }
        case Watch::UnderPeak: {
            // The search is kept by control channel in peaks_, outside the watch, so a rebuild of
            // the watches does not lose a turn half found. It is fed even when just one side is
            // armed.
            TurningPoints& t = peaks_[static_cast<std::size_t>(w.channel)];
            t.setSensitivity(w.sensitivity);
            // A turn: a peak short of the maximum, or a valley short of the minimum.
            const TurningPoints::Turn turn = t.add(stand_.reading(w.input));
            // With levels -5 and 5, a peak at 4 trips side 1 and a valley at -4 trips side 0; a
            // peak at exactly 5 has reached its level and does not trip.
            if (turn == TurningPoints::Turn::Peak && t.turnValue() < w.high)
                trip(w, "UnderPeakTripped", "DrpUnderPeak:", 1);
            if (turn == TurningPoints::Turn::Valley && t.turnValue() > w.low)
                trip(w, "UnderPeakTripped", "DrpUnderPeak:", 0);
            break;
        }
        }
    }
    // The watches are no longer touched from here on, as an action may replace the list; each trip
    // carries its own copy of what it needs.
    for (const Trip& t : trips)
        tripLocked(store_.key(t.tripped, {t.channel, t.side}, 2), t.source, t.action);
}

// Drops the watches and the turning-point searches; trips recorded in the store are not touched
// here.
void SimulatedDetectors::clear()
{
    watches_.clear();
    peaks_ = {};
}
