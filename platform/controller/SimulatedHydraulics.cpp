/*
 * Answers the simulated controller's hydraulic, interlock, pod and accelerometer calls, and
 * decides when a manifold may come on. define() puts the call handlers into the store; the
 * remaining methods carry out the shutdown, the latch and the manifold changes those handlers or
 * the owning code ask for. Manifold states live in the stand, while the supply flag, the latch and
 * the tripped detector sides live in the store's properties, so the methods pass state to each
 * other through these two. A manifold coming on is checked against both the latch and the tripped
 * sides. The methods take no lock themselves.
 */
#include "platform/controller/SimulatedHydraulics.h"

#include "platform/controller/SimulatedCalls.h"

#include <cstdio>
#include <utility>

using namespace simulated;

void SimulatedHydraulics::define()
{
    store_.binder("HioConnectEvent", "Hio", 1, 1);
    store_.handlers["HioHydOff"] = [this](const CallArgs&) {
        hydraulicsOffLocked();
        return okReply();
    };
    store_.useStand({"HioHydOff"}, ControllerStore::StandUse::Reads);
    store_.setter("HioSetHpsConfig", "PumpType", 0);
    store_.setter("HioSetHsmConfig", "HsmConfig", 1, 1, 8);
    store_.setter("HioPropValve", "PropValve", 0);
    store_.binder("PodConnectKeyEvent", "PodKey", 1, 1);
    store_.setter("PodEvents", "PodEvents", 0);
    store_.handlers["PodGetHsm"] = [](const CallArgs& args) {
        const int32_t pod = intArg(args, 0);
        if (pod < 1 || pod > kPods)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        return okReply({pod});
    };
    store_.handlers["IlkResetSoftFail"] = [this](const CallArgs&) {
        const int32_t resets = C::toInt(store_.prop("SoftFailResets", {}, {0})[0]);
        // Counts the resets, starting from 0. The reply is okay even when a detector that is still
        // tripped latches the interlock again during this same call.
        store_.props["SoftFailResets"] = {resets + 1};
        store_.props["ActFired"] = {0}; // a fired action is reset with the interlock
        resetInterlockLocked();
        return okReply();
    };
    store_.handlers["AcpGetType"] = [this](const CallArgs& args) {
        // A card that was never set up reads as type 0, which counts as no card.
        const int32_t type = C::toInt(store_.prop("AccelCard", {intArg(args, 0)}, {0})[0]);
        if (type == 0)
            return ControllerReply::failed(KRM_NO_CARD);
        return okReply({type});
    };
    for (const char* n : {"AcpGainDac", "AcpPhase"}) {
        store_.handlers[n] = [this, name = std::string(n)](const CallArgs& args) {
            if (!C::toInt(store_.prop("AccelCard", {intArg(args, 0)}, {0})[0]))
                return ControllerReply::failed(KRM_NO_CARD);
            if (intArg(args, 1) < 0 || intArg(args, 1) > 3)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            // A call without a third argument stores 0 as the value.
            store_.props[store_.key(name, args, 2)] = {args.size() > 2 ? args[2] : CallArg(0)};
            return okReply();
        };
    }
    store_.handlers["XccInitialize"] = [](const CallArgs&) { return okReply({int32_t(1)}); };
    store_.setter("HsdSetExternalInputState", "HsdExternalInputState", 1, 1, KRM_AD_VALUE_COUNT - 1);
    store_.getter("ExtIsLoadWasher", "LoadWasher", 1, {0});
    // The interlocks as the station holds them: the emergency stop (1) and the
    // controller interlock a detector's action latches (3); any other as it was set.
    store_.handlers["HioInterlockState"] = [this](const CallArgs& args) {
        ControllerReply check = store_.checkKeys(args, 1, 0, 64, {});
        if (!check.ok())
            return check;
        const int32_t interlock = intArg(args, 0);
        // These two are answered by whether the property exists, not by its value: a latch stored
        // as 0 would still read as 1. Clearing one therefore means erasing it.
        if (interlock == 1 || interlock == 3)
            return okReply(
                {int32_t(store_.props.count(interlock == 1 ? "EmergencyStopLatched" : "InterlockLatched"))});
        return okReply(store_.prop("Interlock", {interlock}, {0}));
    };
    store_.setter("PodApc", "PodApc", 1, 1, kSegmentGenerators);
}

void SimulatedHydraulics::hydraulicsOffLocked()
{
    for (int channel = 1; channel <= TestStand::kChannels; ++channel) {
        // Channels already off are passed over, so a second call fires no events and does not tell
        // the owner again.
        if (stand_.hydraulics(channel) != TestStand::Off) {
            stand_.setHydraulics(channel, TestStand::Off);
            store_.fireLocked("Hio:" + std::to_string(3 * channel));
            if (channelOff_)
                channelOff_(channel);
        }
    }
    if (C::toInt(store_.prop("Hydraulics", {}, {0})[0])) {
        store_.props["Hydraulics"] = {0};
        store_.fireLocked("Hio:36");
    }
}

void SimulatedHydraulics::interlockLocked()
{
    // Latched before the manifolds drop, so code run from channelOff_ already finds the interlock
    // in force and cannot bring a manifold back on.
    store_.props["InterlockLatched"] = {int32_t(1)};
    store_.fireLocked("Hio:23");
    hydraulicsOffLocked();
}

bool SimulatedHydraulics::interlockedLocked() const
{
    return C::toInt(store_.prop("InterlockLatched", {}, {0})[0]) != 0 || detectorHoldsLocked();
}

void SimulatedHydraulics::resetInterlockLocked()
{
    store_.props.erase("InterlockLatched");
    // A detector that interlocked and is still tripped latches it again at once.
    if (detectorHoldsLocked(true))
        interlockLocked();
}

bool SimulatedHydraulics::detectorHoldsLocked(bool interlocking) const
{
    enum { HydraulicsOff = 2, Interlock = 3 };
    // The tripped sides ("<kind>Tripped/<channel>/<side>") with the actions of their kind.
    static const std::pair<const char*, const char*> kinds[] = {
        {"ADTripped/", "LimitActions"}, {"ErrTripped/", "SgcErrorActions"}, {"UnderPeakTripped/", "UnderPeakActions"}};
    for (const auto& [tripped, actions] : kinds) {
        const std::string prefix = tripped;
        // The properties are ordered by key, so the scan starts at the prefix and ends at the
        // first key without it.
        for (auto it = store_.props.lower_bound(prefix); it != store_.props.end() && it->first.rfind(prefix, 0) == 0;
             ++it) {
            int channel = 0, side = 0;
            // "ADTripped/2/1" gives channel 2, side 1; a key that does not parse to two numbers,
            // or has another side, is skipped.
            if (std::sscanf(it->first.c_str() + prefix.size(), "%d/%d", &channel, &side) != 2 || side < 0 || side > 1)
                continue;
            // The action the side ran when it tripped; a trip recorded without it is
            // judged by the action bound now.
            int32_t code = 0;
            if (it->second.size() >= 2) {
                code = C::toInt(it->second[1]);
            } else {
                const CallArgs bound = store_.prop(actions, {int32_t(channel)}, {});
                if (static_cast<std::size_t>(side) >= bound.size())
                    continue;
                // Two lookups: the side picks an action number from the channel's bound list, then
                // ActType gives that action's code. With {4, 7} bound, side 1 takes action 7; an
                // action without a type gives 0 and holds nothing.
                code = C::toInt(store_.prop("ActType", {C::toInt(bound[static_cast<std::size_t>(side)])}, {0})[0]);
            }
            if (code == Interlock || (!interlocking && code == HydraulicsOff))
                return true;
        }
    }
    return false;
}

bool SimulatedHydraulics::setManifoldLocked(int channel, int state)
{
    // Off is accepted even while interlocked; a refusal changes nothing and fires nothing.
    if (channel < 1 || channel > TestStand::kChannels || state < TestStand::Off || state > TestStand::High ||
        (state != TestStand::Off && interlockedLocked()))
        return false;
    const bool wasOn = C::toInt(store_.prop("Hydraulics", {}, {0})[0]) != 0;
    if (stand_.hydraulics(channel) != state) {
        stand_.setHydraulics(channel, state);
        // Channel 2 going to High (2) fires "Hio:8", from 3 * 2 + 2.
        store_.fireLocked("Hio:" + std::to_string(3 * channel + state));
        if (state == TestStand::Off && channelOff_)
            channelOff_(channel);
    }
    bool on = false;
    // The supply is worked out from all channels, so turning one off while another stays on leaves
    // it on and fires no supply event.
    for (int n = 1; n <= TestStand::kChannels; ++n)
        on = on || stand_.hydraulics(n) != TestStand::Off;
    if (on != wasOn) {
        store_.props["Hydraulics"] = {int32_t(on ? 1 : 0)};
        store_.fireLocked(on ? "Hio:35" : "Hio:36");
    }
    // Asking for the state the manifold already has also succeeds, without a channel event.
    return true;
}
