/*
 * Registers the handlers through which calls allocate and control segment generators, define
 * channels, modes and outputs, and set the valve drivers. Nearly all of the settings are kept as
 * properties in the store, where other parts read them, while SgcHold also acts on the stand at
 * once. Calls that take an Sgc handle file their data under the handle's channel, so handles on
 * one channel share the same settings. Order matters within the registration: the hold and the
 * valve calls are first registered plainly, then wrapped by handlers that call the earlier ones.
 */
#include "platform/controller/SimulatedControl.h"

#include "platform/controller/SimulatedCalls.h"
#include "platform/controller/SimulatedStation.h"

using namespace simulated;

void SimulatedControl::define()
{
    store_.handlers["SgcAllocate"] = [this](const CallArgs& args) {
        // A missing argument reads as 0, so a call without a channel fails the range check below,
        // while one without a kind asks for kind 0.
        const int32_t channel = intArg(args, 0);
        const int32_t kind = intArg(args, 1);
        if (channel < 1 || channel > kSegmentGenerators)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        // Only kind 0 is exclusive: with a kind 0 handle open on channel 3, a second kind 0
        // request for channel 3 is refused, but kind 1 on channel 3 or kind 0 on channel 4 goes on
        // to the allocation.
        if (kind == 0) // one pod-control reservation per channel at a time
            for (const auto& [id, h] : store_.handles)
                if (h.kind == "Sgc" && h.a == channel && h.b == 0)
                    return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        // The handle carries the channel in a and the kind in b; the scan above and the handle
        // calls below rely on that order. A result of 0 means no handle was given.
        const int16_t h = store_.allocateHandle({"Sgc", static_cast<int16_t>(channel), static_cast<int16_t>(kind)});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        return okReply({int32_t(h)});
    };
    store_.handlers["SgcClose"] = [this](const CallArgs& args) {
        // The lookup asks for the Sgc family, so a number that belongs to another family's handle
        // is answered as a bad handle and not closed here.
        if (!store_.handle(intArg(args, 0), "Sgc"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.removeHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    store_.handlers["SgcGetNumCtrlModes"] = [](const CallArgs&) { return okReply({int32_t(kControlModes)}); };
    store_.handleBinder("SgcFeedbackIntlkEvents", "SgcFeedback", {1, 2}, false);
    store_.handleBinder("SgcSetErrLimitEvents", "SgcErrLimit", {1, 2}, false);
    store_.handleBinder("SgcGainConnectEvents", "SgcGain", {2}, true);
    store_.handlers["SgcGetChanInUse"] = [this](const CallArgs& args) {
        const int32_t channel = intArg(args, 0);
        if (channel < 1 || channel > kSegmentGenerators)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // A stored ChanInUse entry wins over the derived answer; without one, the channel's first
        // feedback channel is reported, or 0 if it has none.
        if (auto stored = store_.props.find(store_.key("ChanInUse", args, 1)); stored != store_.props.end())
            return okReply(stored->second);
        const std::vector<int32_t> feedback = store_.feedbackChannelsLocked(channel);
        return okReply({feedback.empty() ? 0 : feedback.front()});
    };
    store_.handlers["SgcGetMode"] = [this](const CallArgs& args) {
        const ControllerStore::Handle* h = store_.handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // The mode is looked up by the handle's channel, not by the handle number, and reads as 1
        // until one has been stored.
        return okReply(store_.prop("SgcMode", {int32_t(h->a)}, {1}));
    };
    store_.setter("SgcResetAction", "ResetAction", 1, 1, 64, "Sgc");
    store_.handlers["ValGetType"] = [this](const CallArgs& args) {
        const int32_t slot = intArg(args, 0);
        // A stored ValveType overrides what the station reports for the slot; type 0 from either
        // source means no card.
        const int32_t type = C::toInt(store_.prop("ValveType", {slot}, {station_.valveType(slot)})[0]);
        if (type == 0)
            return ControllerReply::failed(KRM_NO_CARD);
        return okReply({type});
    };
    // Controller definition of channels, modes, compensators and outputs.
    store_.setter("CdSetCtrlType", "CtrlType", 1, 1, 8);
    store_.setter("CdSetCtrlNameW", "CtrlName", 1, 1, 8);
    store_.setter("CdSetCtrlLabelW", "CtrlLabel", 1, 1, 8);
    store_.setter("CdSetCtrlStateValid", "CtrlValid", 1, 1, 8);
    for (const char* n : {"Type", "NameW", "LabelW", "StateValid", "CmdSrc", "ExtCmdSrc", "Fdbk"}) {
        std::string property = std::string("CtrlMode") + n;
        // Only the property name loses its trailing W: CdSetCtrlModeNameW stores under
        // CtrlModeName, while the call keeps its full name. The compensator loop below does the
        // same.
        if (property.ends_with("W"))
            property.pop_back();
        store_.setter(std::string("CdSetCtrlMode") + n, property, 2, 0, 64);
    }
    store_.setter("CdSetCtrlModeAddlFdbks", "CtrlModeAddlFdbks", 3, 0, 64);
    for (const char* n : {"Type", "NameW", "StateValid"}) {
        std::string property = std::string("CtrlComp") + n;
        if (property.ends_with("W"))
            property.pop_back();
        store_.setter(std::string("CdSetCtrlComp") + n, property, 2, 0, 64);
    }
    store_.setter("CdSetOutputType", "OutputType", 1, 1, kOutputs);
    store_.setter("CdSetOutputNameW", "OutputName", 1, 1, kOutputs);
    store_.setter("CdSetOutputPrgmLabelW", "OutputPrgmLabel", 1, 1, kOutputs);
    store_.setter("CdSetOutputStateValid", "OutputValid", 1, 1, kOutputs);

    // An output is mapped to a controller channel (an input, a channel's signal, a
    // programmable source) or to none (0), and scaled; both read back by output.
    store_.handlers["AioMapOutputs"] = [this](const CallArgs& args) {
        const int32_t output = intArg(args, 0), source = intArg(args, 1);
        // The argument count is checked as well as the ranges because a missing source would read
        // as 0, which is the valid request to map the output to none.
        if (args.size() < 2 || output < 1 || output > kOutputs || source < 0 || source > kLastSourceChannel)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        store_.props[store_.key("OutputSource", args, 1)] = {source};
        return okReply();
    };
    store_.setter("AioSetDAScale", "DAScale", 1, 1, kOutputs);
    for (const char* n : {"CompType", "CtrlType", "Enabled", "Options"})
        store_.setter(std::string("AioSetSgc") + n, std::string("Sgc") + n, 1, 1, kSegmentGenerators);

    // The auto tuner reads this property by channel and mode: it needs at least four values,
    // taking the first as the mode's type and the third as its feedback channel. A change of name
    // or layout here must be made there too.
    store_.sgcSetter("SgcDefineMode", "SgcModeDefinition", 1);
    store_.sgcSetter("SgcEnableSgc", "SgcEnabled", 0);
    store_.sgcSetter("SgcFeedbackIntlkValues", "SgcFeedbackActions", 0);
    store_.sgcSetter("SgcHold", "SgcHold", 0);
    // A hold stops the segment generator where its command stands.
    store_.handlers["SgcHold"] = [this, store = store_.handlers["SgcHold"]](const CallArgs& args) {
        // This calls the captured copy of the plain setter. Going through the handler table
        // instead would find this wrapper again and recurse without end.
        ControllerReply reply = store(args);
        // The handle is dereferenced without a check of its own, so this must stay behind the ok
        // reply, which stands for a valid handle.
        if (reply.ok())
            stand_.hold(store_.handle(intArg(args, 0), "Sgc")->a);
        return reply;
    };
    store_.sgcSetter("SgcModeSwitch", "SgcMode", 0);
    store_.useStand({"SgcHold"}, ControllerStore::StandUse::Reads);
    // A new mode, an enabled or disabled generator or the present mode defined anew
    // starts its loop from where the feedback stands as the call comes.
    store_.useStand({"SgcModeSwitch", "SgcEnableSgc", "SgcDefineMode"}, ControllerStore::StandUse::Loops);
    // Each gain setter and its getter share one property name; the getter's list is the answer
    // while nothing has been stored, here a first gain of 1 and the rest 0.
    store_.sgcSetter("SgcSetPidfGains", "PidfGains", 1);
    store_.sgcGetter("SgcGetPidfGains", "PidfGains", 1, {1.0f, 0.0f, 0.0f, 0.0f});
    store_.sgcSetter("SgcSetCascGains", "CascGains", 1);
    store_.sgcGetter("SgcGetCascGains", "CascGains", 1, {1.0f, 0.0f, 1.0f, 0.0f});
    store_.sgcSetter("SgcSetClcGains", "ClcGains", 1);
    store_.sgcGetter("SgcGetClcGains", "ClcGains", 1, {1.0f, 1.0f, 0.1f, 0.0f, 0.0f});
    store_.sgcSetter("SgcSetCompCRate", "CompCRate", 1);
    store_.sgcSetter("SgcSetCompMax", "CompMax", 1);
    store_.sgcSetter("SgcSetMeanCRate", "MeanCRate", 0);
    // A channel's PAC normalisation table: a reset empties it, each set appends a pair;
    // it reads back as "PacNorm/<channel>" (first, second, first, second, ...).
    store_.handlers["SgcResetPacNorm"] = [this](const CallArgs& args) {
        const ControllerStore::Handle* h = store_.handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.props[store_.key("PacNorm", {int32_t(h->a)}, 1)] = {};
        return okReply();
    };
    store_.handlers["SgcSetPacNorm"] = [this](const CallArgs& args) {
        const ControllerStore::Handle* h = store_.handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // The first argument is the handle and the next two are the pair, so three are needed
        // before the table is touched; a half-filled pair would shift every later one.
        if (args.size() < 3)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // The index operator creates an empty table on first use, so no reset is needed before the
        // first pair. Pairs are not compared, so sending the same one twice stores it twice.
        CallArgs& table = store_.props[store_.key("PacNorm", {int32_t(h->a)}, 1)];
        table.push_back(args[1]);
        table.push_back(args[2]);
        return okReply();
    };
    store_.sgcSetter("SgcSetPodRateLimit", "PodRateLimit", 0);
    store_.sgcSetter("SgcSetDepChans", "DepChans", 1);

    // Valve drivers, by card slot; each setting reads back through its getter. A card
    // starts with its power-on settings. Every valve call (and the valve enable) to a
    // card slot without a valve card (11-14, "ValveType" not 0) is refused.
    const struct
    {
        const char* name;
        CallArg fallback;
    } valveSettings[] = {{"AcGain", 1.0f},    {"BalA", 0.0f},        {"BalB", 0.0f},          {"BalSel", 0},
                         {"DitherAmp", 0.1f}, {"DitherFreq", 625.0f}, {"InnerLoopGain", 1.0f}, {"PhaseAdjust", 0.0f},
                         {"RateGain", 0.0f},  {"RateInput", 0},      {"ResetSel", 1},          {"SpoolZero", 0.0f},
                         {"XducerPolarity", 1}};
    // These calls are outside the settings table; the loop below adds two more for each of its 13
    // rows, giving 31 calls that get the card check. ValGetType is left out because it makes its
    // own.
    std::vector<std::string> valveCalls{"AioEnableValve", "ValGetMasterOscFreq", "ValReadout", "ValValvePhase",
                                        "ValValveSelect"};
    for (const auto& v : valveSettings) {
        // A row named AcGain yields the setter ValAcGain and the getter ValGetAcGain, both on the
        // property ValAcGain.
        store_.setter(std::string("Val") + v.name, std::string("Val") + v.name, 1, 1, 14);
        store_.getter(std::string("ValGet") + v.name, std::string("Val") + v.name, 1, {v.fallback}, 1, 14);
        valveCalls.push_back(std::string("Val") + v.name);
        valveCalls.push_back(std::string("ValGet") + v.name);
    }
    store_.setter("AioEnableValve", "ValveEnabled", 1, 1, 14);
    // The valve drivers' master oscillator, the same for every card.
    store_.getter("ValGetMasterOscFreq", "ValMasterOscFreq", 0, {10000.0f});
    // The readout code routed to a bus, by slot: (bus, code).
    store_.setter("ValReadout", "ValReadout", 1, 1, 14);
    store_.setter("ValValvePhase", "ValValvePhase", 1, 1, 14);
    store_.setter("ValValveSelect", "ValValveSelect", 1, 1, 14);
    // This must come after all the valve registrations above: a call registered later under one of
    // these names would replace the wrapper and lose the card check.
    for (const std::string& name : valveCalls) {
        ControllerStore::Handler inner = store_.handlers[name];
        store_.handlers[name] = [this, inner](const CallArgs& args) {
            // A card slot (1-14) that holds no valve card.
            const int32_t slot = intArg(args, 0);
            // Slot 5 is refused without a lookup, being below the first valve slot; slot 12 is
            // refused only if its type is 0, looked up afresh at each call. Slots outside 1 to 14,
            // including the 0 of a missing argument, are passed on to the wrapped handler.
            if (slot >= 1 && slot <= 14 &&
                (slot < kFirstValveSlot || C::toInt(store_.prop("ValveType", {slot}, {station_.valveType(slot)})[0]) == 0))
                return ControllerReply::failed(KRM_NO_CARD);
            return inner(args);
        };
    }

}

