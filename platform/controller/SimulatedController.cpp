#include "platform/controller/SimulatedController.h"

#include "platform/controller/IniDocument.h"
#include "platform/controller/ProfileStore.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace {
using C = ControllerCall;

ControllerReply okReply(CallArgs out = {})
{
    return ControllerReply{KRM_OK, std::move(out)};
}

int32_t intArg(const CallArgs& args, std::size_t i)
{
    return i < args.size() ? C::toInt(args[i]) : 0;
}

float floatArg(const CallArgs& args, std::size_t i)
{
    return i < args.size() ? C::toFloat(args[i]) : 0.0f;
}

std::u16string textArg(const CallArgs& args, std::size_t i)
{
    return i < args.size() ? C::toText(args[i]) : std::u16string();
}

// The station the simulation stands for: AC cards in slots 1 and 2, DC cards in 3 to
// 6, valve drivers of type 7 in slots 11 and 12, four pods, 16 control modes.
int defaultCardType(int slot)
{
    if (slot == 1 || slot == 2)
        return 1;
    if (slot >= 3 && slot <= 6)
        return 2;
    return 0;
}
// Valve cards sit in card slots 11 to 14; the station has type-7 cards in 11 and 12.
constexpr int32_t kFirstValveSlot = 11;
constexpr int32_t kLastValveSlot = 14;
int defaultValveType(int slot)
{
    return slot == 11 || slot == 12 ? 7 : 0;
}
constexpr int kControlModes = 16;
constexpr int kPods = 4;
constexpr int kSegmentGenerators = 8;
constexpr int kOutputs = 16;           // analog output channels
constexpr int kLastSourceChannel = 66; // the last programmable source
constexpr int32_t kClock = 5000000; // the controller's 5 MHz rate clock
constexpr int32_t kFirstChannelSignal = 40; // MciGetChanNum(1, n) is this + n
} // namespace

SimulatedController::SimulatedController(std::function<std::filesystem::path()> dataFolder,
                                         PlantSettings::Reader profile,
                                         std::function<void(const std::string&)> report)
    : dataFolder_(std::move(dataFolder)), profile_(std::move(profile)), report_(std::move(report))
{
    stand_.setFallback([this](int channel) { return sineLocked(static_cast<int16_t>(channel)); });
    define();
}

// ---- the generic store ----

std::string SimulatedController::key(const std::string& prop, const CallArgs& args, int keys)
{
    std::string out = prop;
    for (int i = 0; i < keys && i < static_cast<int>(args.size()); ++i)
        out += "/" + std::to_string(C::toInt(args[static_cast<std::size_t>(i)]));
    return out;
}

CallArgs SimulatedController::prop(const std::string& name, const CallArgs& keys, CallArgs fallback) const
{
    const auto it = props_.find(key(name, keys, static_cast<int>(keys.size())));
    return it == props_.end() ? std::move(fallback) : it->second;
}

ControllerReply SimulatedController::checkKeys(const CallArgs& args, int keys, int minKey, int maxKey,
                                               const std::string& handleKind) const
{
    if (static_cast<int>(args.size()) < keys)
        return ControllerReply::failed(KRM_BAD_ARGUMENT);
    for (int i = 0; i < keys; ++i) {
        const int32_t k = intArg(args, static_cast<std::size_t>(i));
        if (i == 0 && !handleKind.empty()) {
            if (!handle(k, handleKind))
                return ControllerReply::failed(KRM_BAD_HANDLE);
            continue;
        }
        if (k < minKey || k > maxKey)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
    }
    return okReply();
}

void SimulatedController::setter(const std::string& name, const std::string& prop, int keys, int minKey,
                                 int maxKey, const std::string& handleKind)
{
    handlers_[name] = [=, this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, keys, minKey, maxKey, handleKind);
        if (!check.ok())
            return check;
        props_[key(prop, args, keys)] = CallArgs(args.begin() + keys, args.end());
        return okReply();
    };
}

void SimulatedController::getter(const std::string& name, const std::string& prop, int keys, CallArgs defaults,
                                 int minKey, int maxKey, const std::string& handleKind)
{
    handlers_[name] = [=, this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, keys, minKey, maxKey, handleKind);
        if (!check.ok())
            return check;
        const auto it = props_.find(key(prop, args, keys));
        return okReply(it == props_.end() ? defaults : it->second);
    };
}

void SimulatedController::binder(const std::string& name, const std::string& prefix, int keys, int idIndex)
{
    handlers_[name] = [=, this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, keys, 0, 32767, {});
        if (!check.ok())
            return check;
        std::string source = prefix;
        for (int i = 0; i < keys; ++i)
            source += ":" + std::to_string(intArg(args, static_cast<std::size_t>(i)));
        const int32_t id = intArg(args, static_cast<std::size_t>(idIndex));
        if (id < 0)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        if (id == 0)
            bindings_.erase(source);
        else
            bindings_[source] = static_cast<int16_t>(id);
        return okReply();
    };
}

void SimulatedController::handleBinder(const std::string& name, const std::string& prefix,
                                       const std::vector<int>& idIndexes, bool modeKey)
{
    handlers_[name] = [=, this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        for (std::size_t n = 0; n < idIndexes.size(); ++n) {
            const auto idIndex = static_cast<std::size_t>(idIndexes[n]);
            const std::string source = prefix + ":" + std::to_string(h->a) + ":" +
                                       std::to_string(modeKey ? intArg(args, 1) : static_cast<int32_t>(n));
            const int32_t id = intArg(args, idIndex);
            if (id == 0)
                bindings_.erase(source);
            else if (id > 0)
                bindings_[source] = static_cast<int16_t>(id);
        }
        return okReply();
    };
}

int16_t SimulatedController::allocateHandle(Handle h)
{
    if (static_cast<int>(handles_.size()) >= kMaxHandles)
        return 0;
    while (handles_.count(nextHandle_) || nextHandle_ <= 0)
        nextHandle_ = nextHandle_ >= 32767 || nextHandle_ <= 0 ? 1 : static_cast<int16_t>(nextHandle_ + 1);
    const int16_t id = nextHandle_;
    handles_[id] = std::move(h);
    nextHandle_ = id >= 32767 ? 1 : static_cast<int16_t>(id + 1);
    return id;
}

const SimulatedController::Handle* SimulatedController::handle(int32_t id, const std::string& kind) const
{
    if (id <= 0 || id > 32767)
        return nullptr;
    const auto it = handles_.find(static_cast<int16_t>(id));
    return it != handles_.end() && it->second.kind == kind ? &it->second : nullptr;
}

void SimulatedController::queueLocked(int16_t id)
{
    queue_.push_back(id);
    messageReady_.notify_one();
}

bool SimulatedController::fireLocked(const std::string& source)
{
    const auto it = bindings_.find(source);
    if (it == bindings_.end())
        return false;
    queueLocked(it->second);
    return true;
}

float SimulatedController::reading(int16_t channel) const
{
    std::lock_guard lock(mutex_);
    return readingLocked(channel);
}

float SimulatedController::readingLocked(int16_t channel) const
{
    // A reading a test holds fixed ("Reading/<channel>") stands for the signal; else
    // the stand gives it.
    if (const auto fixed = props_.find("Reading/" + std::to_string(channel)); fixed != props_.end())
        return fixed->second.empty() ? 0.0f : C::toFloat(fixed->second[0]);
    return stand_.reading(channel);
}

float SimulatedController::sineLocked(int16_t channel) const
{
    // A slow sine on every channel, a quarter of its full scale, phase-shifted by the
    // channel number, around the channel's offset; the polarity turns it over.
    const CallArgs scale = prop("ADScale", {int32_t(channel)}, {1.0f, 0.0f});
    const float fullScale = C::toFloat(scale[0]) * 10.0f;
    const float offset = scale.size() > 1 ? C::toFloat(scale[1]) : 0.0f;
    const int32_t polarity = C::toInt(prop("ADPolarity", {int32_t(channel)}, {0})[0]);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double value = 0.25 * fullScale * std::sin(2.0 * M_PI * 0.2 * t + channel) + offset;
    if (polarity)
        value = -value;
    return static_cast<float>(value);
}

void SimulatedController::checkLimitsLocked(int16_t channel, float value)
{
    // Armed once the channel's limit actions are given; a side trips once until reset.
    if (!props_.count(key("LimitActions", {int32_t(channel)}, 1)))
        return;
    for (int32_t side : {0, 1}) {
        const auto limit = props_.find(key("ADLimit", {int32_t(channel), side}, 2));
        if (limit == props_.end())
            continue;
        const float bound = C::toFloat(limit->second[0]);
        if (side ? value > bound : value < bound) {
            const CallArgs actions = prop("LimitActions", {int32_t(channel)}, {});
            tripLocked(key("ADTripped", {int32_t(channel), side}, 2),
                       "Aio:" + std::to_string(channel) + ":" + std::to_string(side),
                       static_cast<std::size_t>(side) < actions.size() ? C::toInt(actions[static_cast<std::size_t>(side)]) : 0);
        }
    }
}

void SimulatedController::tripLocked(const std::string& trippedKey, const std::string& source, int32_t action)
{
    // A side whose action does nothing (none, or the program's Disabled action) is off.
    if (props_.count(trippedKey) || action < 1 || C::toInt(prop("ActType", {action}, {0})[0]) == 0)
        return;
    props_[trippedKey] = {int32_t(1)};
    fireLocked(source);
    runActionLocked(action);
}

void SimulatedController::runActionLocked(int32_t action)
{
    if (action < 1)
        return;
    enum { HydraulicsOff = 2, Interlock = 3, Ramp = 4, Hold = 5 };
    const int32_t code = C::toInt(prop("ActType", {action}, {0})[0]);
    if (code < HydraulicsOff || code > Hold)
        return; // none or indicate: the event alone
    props_["ActFired"] = {int32_t(1)};
    switch (code) {
    case Interlock:
        fireLocked("Hio:23");
        [[fallthrough]];
    case HydraulicsOff:
        hydraulicsOffLocked();
        break;
    default:
        for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel) {
            const CallArgs entry = prop(code == Hold ? "ActHold" : "ActRamp", {action, channel}, {});
            if (entry.empty() || C::toInt(entry[0]) < 0)
                continue;
            switchModeLocked(channel, C::toInt(entry[0]));
            stand_.takeOver(channel); // from where the feedback stands, in the mode
            if (code == Ramp)
                stand_.ramp(channel, entry.size() > 1 ? C::toFloat(entry[1]) : 0.0,
                            C::toFloat(prop("ActRampTime", {action}, {1.0f})[0]));
        }
    }
}

void SimulatedController::hydraulicsOffLocked()
{
    for (int channel = 1; channel <= TestStand::kChannels; ++channel) {
        if (stand_.hydraulics(channel) != TestStand::Off) {
            stand_.setHydraulics(channel, TestStand::Off);
            fireLocked("Hio:" + std::to_string(3 * channel));
        }
    }
    if (C::toInt(prop("Hydraulics", {}, {0})[0])) {
        props_["Hydraulics"] = {0};
        fireLocked("Hio:36");
    }
}

void SimulatedController::switchModeLocked(int32_t channel, int32_t mode)
{
    props_[key("SgcMode", {channel}, 1)] = {mode};
    standDirty_ = true;
    syncStandLocked();
}

void SimulatedController::buildWatchesLocked()
{
    // Only the sides that can trip are watched: bound to an action that does something,
    // not tripped yet (and, for a limit, with its limit set).
    watches_.clear();
    auto add = [this](Watch w, const CallArgs& actions, const char* tripped,
                      const std::array<bool, 2>& present) {
        for (std::size_t side = 0; side < 2; ++side) {
            w.actions[side] = side < actions.size() ? C::toInt(actions[side]) : 0;
            w.armed[side] = present[side] && w.actions[side] > 0 &&
                            C::toInt(prop("ActType", {w.actions[side]}, {0})[0]) != 0 &&
                            !props_.count(key(tripped, {w.channel, int32_t(side)}, 2));
        }
        if (w.armed[0] || w.armed[1])
            watches_.push_back(w);
    };
    for (auto it = props_.lower_bound("LimitActions/"); it != props_.end() && it->first.rfind("LimitActions/", 0) == 0;
         ++it) {
        Watch w;
        w.kind = Watch::Limit;
        w.channel = std::atoi(it->first.c_str() + std::strlen("LimitActions/"));
        const auto lower = props_.find(key("ADLimit", {w.channel, 0}, 2));
        const auto upper = props_.find(key("ADLimit", {w.channel, 1}, 2));
        if (lower != props_.end())
            w.low = C::toFloat(lower->second[0]);
        if (upper != props_.end())
            w.high = C::toFloat(upper->second[0]);
        add(w, it->second, "ADTripped", {lower != props_.end(), upper != props_.end()});
    }
    for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel) {
        if (const CallArgs actions = prop("SgcErrorActions", {channel}, {}); !actions.empty()) {
            const TestStand::Loop& loop = stand_.loop(channel);
            const CallArgs limits = prop("ErrLimitValues", {channel, int32_t(loop.mode)}, {});
            if (limits.size() >= 2 && (loop.type == TestStand::Pidf || loop.type == TestStand::Casc)) {
                Watch w;
                w.kind = Watch::Error;
                w.channel = channel;
                w.low = C::toFloat(limits[0]);
                w.high = C::toFloat(limits[1]);
                add(w, actions, "ErrTripped", {true, true});
            }
        }
        const CallArgs actions = prop("UnderPeakActions", {channel}, {});
        const CallArgs values = prop("UnderPeakValues", {channel}, {});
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

void SimulatedController::checkDetectorsLocked()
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
            const double error = std::abs(stand_.error(w.channel));
            if (error > w.low)
                trip(w, "ErrTripped", "SgcErrLimit:", 0);
            if (error > w.high)
                trip(w, "ErrTripped", "SgcErrLimit:", 1);
            break;
        }
        case Watch::UnderPeak: {
            PeakTracker& t = peaks_[static_cast<std::size_t>(w.channel)];
            const float value = stand_.reading(w.input);
            if (!t.started) {
                t = {true, true, value};
            } else if (t.rising ? value > t.extreme : value < t.extreme) {
                t.extreme = value;
            } else if (std::abs(value - t.extreme) >= w.sensitivity) {
                // A turn: a peak short of the maximum, or a valley short of the minimum.
                if (t.rising && t.extreme < w.high)
                    trip(w, "UnderPeakTripped", "DrpUnderPeak:", 1);
                if (!t.rising && t.extreme > w.low)
                    trip(w, "UnderPeakTripped", "DrpUnderPeak:", 0);
                t.rising = !t.rising;
                t.extreme = value;
            }
            break;
        }
        }
    }
    for (const Trip& t : trips)
        tripLocked(key(t.tripped, {t.channel, t.side}, 2), t.source, t.action);
}

std::filesystem::path SimulatedController::resolveFile(std::u16string_view name) const
{
    std::u16string text(name);
    const auto at = text.find(ProfileStore::kDataPlaceholder);
    const std::filesystem::path folder = dataFolder_ ? dataFolder_() : std::filesystem::path();
    if (at != std::u16string::npos)
        text.replace(at, ProfileStore::kDataPlaceholder.size(), utf16::fromUtf8(folder.string()));
    std::filesystem::path path(utf16::toUtf8(text));
    if (path.is_relative() && !folder.empty())
        path = folder / "firmware" / path;
    return path;
}

bool SimulatedController::isBoxFile(std::u16string_view name, std::string_view header) const
{
    if (name.empty())
        return false;
    // Only a regular file, and only its header line is read.
    const std::filesystem::path path = resolveFile(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string line(header.size() + 2, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(in.gcount()));
    return line.starts_with(header) && (line.size() == header.size() || line[header.size()] == '\n' ||
                                        line.substr(header.size()).starts_with("\r\n"));
}

std::vector<int32_t> SimulatedController::feedbackChannelsLocked(int32_t channel) const
{
    // The A/D channels the channel's present mode reads: a single-loop mode names its
    // feedback third, a cascaded one its outer and inner loops third and fourth.
    const int32_t mode = C::toInt(prop("SgcMode", {channel}, {1})[0]);
    const CallArgs definition = prop("SgcModeDefinition", {channel, mode}, {});
    std::vector<int32_t> out;
    if (definition.size() >= 4) {
        const int32_t type = C::toInt(definition[0]);
        if (type == 0 || type == 2)
            out.push_back(C::toInt(definition[2]));
        if (type == 2)
            out.push_back(C::toInt(definition[3]));
    }
    return out;
}

void SimulatedController::applyCardRangeLocked(int16_t condHandle, int32_t range)
{
    const Handle* card = handle(condHandle, "Cond");
    if (!card)
        return;
    const int32_t channel = card->a; // the slot's input reads through its own A/D channel
    if (channel < 1 || channel >= static_cast<int32_t>(KRM_AD_VALUE_COUNT))
        return;
    const auto scale = props_.find(key("CondRangeADRangeScale", {int32_t(condHandle), range}, 2));
    if (scale != props_.end() && !scale->second.empty()) {
        // The A/D channel holds a tenth of the full scale, as AioSetADScale gives it.
        const float offset = scale->second.size() > 1 ? C::toFloat(scale->second[1]) : 0.0f;
        props_[key("ADScale", {channel}, 1)] = {C::toFloat(scale->second[0]) / 10.0f, offset};
    }
    const auto polarity = props_.find(key("CondRangeADPolarity", {int32_t(condHandle), range}, 2));
    if (polarity != props_.end())
        props_[key("ADPolarity", {channel}, 1)] = polarity->second;
}

bool SimulatedController::feedbackInUseLocked(int32_t input) const
{
    if (C::toInt(prop("InputFeedback", {input}, {0})[0]))
        return true;
    // An enabled segment generator whose present mode is fed by the input.
    for (int32_t channel = 1; channel <= kSegmentGenerators; ++channel) {
        if (!C::toInt(prop("SgcEnabled", {channel}, {0})[0]))
            continue;
        for (int32_t fed : feedbackChannelsLocked(channel))
            if (fed == input)
                return true;
    }
    return false;
}

// ---- the calls ----

void SimulatedController::define()
{
    defineLinkAndDefinition();
    defineAio();
    defineCond();
    defineSgc();
    defineHardware();
    defineDataReduction();
    defineLocalData();
    defineControl();
}

void SimulatedController::defineLinkAndDefinition()
{
    handlers_["MciCorvantaInitW"] = [this](const CallArgs&) {
        if (otherInstance_ || mciOpen_)
            return ControllerReply::failed(KRM_ALREADY_STARTED);
        mciOpen_ = true;
        return okReply();
    };
    handlers_["MciClose"] = [this](const CallArgs&) {
        mciOpen_ = false;
        return okReply();
    };
    handlers_["MciGetChanNum"] = [](const CallArgs& args) {
        // Inputs keep their numbers; the internal signals of the control channels
        // follow them below the end of the A/D value table; the six programmable
        // sources, which test applications drive and nothing reads, come after them.
        const int32_t kind = intArg(args, 0);
        const int32_t n = intArg(args, 1);
        int32_t channel = -1;
        if (kind == 0 && n >= 0 && n <= 40)
            channel = n;
        else if (kind == 1 && n >= 1 && n <= 4)
            channel = kFirstChannelSignal + n;
        else if (kind >= 2 && kind <= 5 && n >= 1 && n <= 4)
            channel = 44 + (kind - 2) * 4 + n;
        else if (kind == 6 && n >= 1 && n <= 6)
            channel = 60 + n;
        return okReply({channel});
    };
    setter("MciSetTimeout", "Timeout", 0);
    handlers_["MciResetBoxW"] = [this](const CallArgs& args) {
        if (!boxResponding_)
            return ControllerReply::failed(KRM_NO_RESPONSE);
        const std::u16string config = textArg(args, 0), skip = textArg(args, 1), firmware = textArg(args, 2);
        if (!isBoxFile(config, kConfigurationHeader) || !isBoxFile(firmware, kImageHeader) ||
            (!skip.empty() && skip != u"none" && !isBoxFile(skip, kImageHeader)))
            return ControllerReply::failed(KRM_FILE_NOT_FOUND);
        // A reset box has its hydraulics off and its definition, events and handles gone:
        // no segment generator runs any more.
        props_["Hydraulics"] = {0};
        for (auto it = props_.begin(); it != props_.end();)
            it = it->first.rfind("SgcEnabled/", 0) == 0 ? props_.erase(it) : std::next(it);
        props_["FirmwareFile"] = {firmware};
        const int32_t resets = C::toInt(prop("BoxResets", {}, {0})[0]);
        props_["BoxResets"] = {resets + 1};
        handles_.clear();
        buffers_.clear();
        reductions_.clear();
        for (int channel = 1; channel <= TestStand::kChannels; ++channel)
            stand_.setHydraulics(channel, TestStand::Off);
        return okReply();
    };
    handlers_["CdCorvantaInitW"] = [this](const CallArgs&) {
        props_["CdOpen"] = {1};
        return okReply();
    };
    handlers_["CdClose"] = [this](const CallArgs&) {
        props_["CdOpen"] = {0};
        return okReply();
    };
    for (const char* n : {"CdSetNumCtrlModes", "CdSetNumCompensators", "CdSetNumCtrl", "CdSetNumInputChans",
                          "CdSetNumOutputChan", "CdSetNumCalcConstants"}) {
        handlers_[n] = [this, name = std::string(n)](const CallArgs& args) {
            if (intArg(args, 0) < 0)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            props_[name.substr(5)] = {intArg(args, 0)};
            return okReply();
        };
    }
    binder("CdEventConnect", "Cd", 1, 1);
    binder("CdInputEventConnect", "CdInput", 2, 2);
    setter("CdSetInputType", "InputType", 1);
    setter("CdSetInputNameW", "InputName", 1);
    setter("CdSetInputDimW", "InputDim", 1);
    setter("CdSetInputLabelW", "InputLabel", 1);
    setter("CdSetInputStateValid", "InputValid", 1);
    setter("CdSetInputEquation", "InputEquation", 1);
    handlers_["CdUnassignSensor"] = [this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, 1, 1, 64, {});
        if (check.ok()) {
            props_[key("InputSensorUnassigned", args, 1)] = {1};
            // Without its sensor the input's A/D channel reads the plain card scale.
            props_.erase(key("ADScale", args, 1));
            props_.erase(key("ADPolarity", args, 1));
        }
        return check;
    };
    getter("CdGetInputOffsetZero", "InputOffsetZero", 1, {0.0f});
    handlers_["CdSetInputOffsetZero"] = [this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, 1, 1, 64, {});
        if (!check.ok())
            return check;
        if (feedbackInUseLocked(intArg(args, 0)))
            return ControllerReply::failed(KRM_ZERO_REFUSED);
        const float percent = floatArg(args, 1);
        if (!(percent >= -100.0f && percent <= 100.0f))
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        props_[key("InputOffsetZero", args, 1)] = {percent};
        return okReply();
    };
    handlers_["CdInputAutoZero"] = [this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, 1, 1, 64, {});
        if (!check.ok())
            return check;
        const int32_t input = intArg(args, 0);
        if (feedbackInUseLocked(input))
            return ControllerReply::failed(KRM_ZERO_REFUSED);
        // The offset that brings the present reading to zero, in percent of full scale.
        const float fullScale = C::toFloat(prop("ADScale", {input}, {1.0f, 0.0f})[0]) * 10.0f;
        float percent = fullScale != 0.0f ? -100.0f * readingLocked(static_cast<int16_t>(input)) / fullScale : 0.0f;
        percent = std::clamp(percent, -100.0f, 100.0f);
        props_[key("InputOffsetZero", args, 1)] = {percent};
        fireLocked("CdInput:" + std::to_string(input) + ":1");
        return okReply();
    };
    getter("CdGetInputCurrentRange", "InputCurrentRange", 1, {1});
    handlers_["CdSetInputCurrentRange"] = [this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, 1, 1, 64, {});
        if (!check.ok())
            return check;
        props_[key("InputCurrentRange", args, 1)] = CallArgs(args.begin() + 1, args.end());
        const int32_t input = intArg(args, 0);
        for (const auto& [id, h] : handles_)
            if (h.kind == "Cond" && h.a == input)
                applyCardRangeLocked(id, intArg(args, 1));
        return okReply();
    };
    setter("CdSetCalcConstNameW", "ConstantName", 1);
    setter("CdSetCalcConstDimW", "ConstantDim", 1);
}

void SimulatedController::defineAio()
{
    handlers_["AioADReadAllPlusSgc"] = [this](const CallArgs&) {
        CallArgs values;
        values.reserve(KRM_AD_VALUE_COUNT);
        values.emplace_back(static_cast<float>(stand_.time()));
        for (int c = 1; c < KRM_AD_VALUE_COUNT; ++c) {
            values.emplace_back(readingLocked(static_cast<int16_t>(c)));
            checkLimitsLocked(static_cast<int16_t>(c), C::toFloat(values.back()));
        }
        return okReply(std::move(values));
    };
    for (const char* n : {"AioConnectADChannel", "AioDisConnectADChannel", "AioEnableADChannel"}) {
        handlers_[n] = [this, name = std::string(n)](const CallArgs& args) {
            ControllerReply check = checkKeys(args, 1, 1, KRM_AD_VALUE_COUNT - 1, {});
            if (check.ok()) {
                if (name == "AioEnableADChannel")
                    props_[key("ADEnabled", args, 1)] = {1};
                else
                    props_[key("ADConnected", args, 1)] = {name == "AioConnectADChannel" ? 1 : 0};
            }
            return check;
        };
    }
    setter("AioEnableADScan", "ADScan", 0);
    binder("AioEventConnect", "Aio", 2, 2);
    setter("AioSetADPolarity", "ADPolarity", 1, 1, KRM_AD_VALUE_COUNT - 1);
    getter("AioGetADPolarity", "ADPolarity", 1, {0}, 1, KRM_AD_VALUE_COUNT - 1);
    setter("AioSetADScale", "ADScale", 1, 1, KRM_AD_VALUE_COUNT - 1);
    getter("AioGetADScale", "ADScale", 1, {1.0f, 0.0f}, 1, KRM_AD_VALUE_COUNT - 1);
    setter("AioSetADLimit", "ADLimit", 2, 0, KRM_AD_VALUE_COUNT - 1);
    handlers_["AioResetADLimits"] = [this](const CallArgs&) {
        const int32_t resets = C::toInt(prop("ADLimitResets", {}, {0})[0]);
        props_["ADLimitResets"] = {resets + 1};
        // Every A/D limit is armed again.
        for (auto it = props_.lower_bound("ADTripped/"); it != props_.end() && it->first.rfind("ADTripped/", 0) == 0;)
            it = props_.erase(it);
        return okReply();
    };
    setter("AioSetADCal", "ADCal", 1);
    setter("AioSetDACal", "DACal", 1);
    handlers_["AioDefineEquation"] = [this](const CallArgs& args) {
        ControllerReply check = checkKeys(args, 1, 1, 64, {});
        if (!check.ok())
            return check;
        // The controller takes only a code text that begins with "=".
        const std::u16string code = textArg(args, 1);
        if (code.empty() || code.front() != u'=')
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        props_[key("Equation", args, 1)] = {args[1]};
        return okReply();
    };
    setter("AioSetCalculationMax", "CalculationMax", 1);
    setter("AioSetCalculationMin", "CalculationMin", 1);
    setter("AioSetConstant", "Constant", 1);
    getter("AioGetConstant", "Constant", 1, {0.0f});
    // A test may fix either rate with the properties "MaxProcessRate" and "ProcessRate".
    handlers_["AioGetMaxProcessRate"] = [this](const CallArgs&) {
        return okReply(prop("MaxProcessRate", {}, {int32_t(5000)}));
    };
    handlers_["AioGetProcessRate"] = [this](const CallArgs&) {
        if (auto fixed = props_.find("ProcessRate"); fixed != props_.end())
            return okReply(fixed->second);
        // Every defined equation costs the processor time.
        int32_t equations = 0;
        for (const auto& [name, value] : props_)
            equations += name.starts_with("Equation/");
        return okReply({std::max<int32_t>(500, 5000 - 200 * equations)});
    };
    setter("AioSetBusOut", "BusOut", 1);
    setter("AioSetCtrlReg", "CtrlReg", 1, 0, 1);
    setter("AioSetExternalInputState", "ExternalInputState", 1, 1, KRM_AD_VALUE_COUNT - 1);
}

void SimulatedController::defineCond()
{
    handlers_["CondAllocate"] = [this](const CallArgs& args) {
        const int32_t slot = intArg(args, 0);
        if (slot < 1 || slot > 64)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        const int16_t h = allocateHandle({"Cond", static_cast<int16_t>(slot), 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        return okReply({int32_t(h)});
    };
    handlers_["CondClose"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        removeHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    handlers_["CondGetType"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Cond");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int32_t type = C::toInt(prop("SlotCard", {int32_t(h->a)}, {defaultCardType(h->a)})[0]);
        if (type == 0)
            return ControllerReply::failed(KRM_NO_CARD);
        return okReply({type});
    };
    handlers_["CondResetConditioner"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        props_[key("CondRanges", args, 1)] = {0};
        props_[key("CondRange", args, 1)] = {0};
        // The ranges of the sensor set up before are gone with it.
        for (const char* property : {"CondRangeADRangeScale/", "CondRangeADPolarity/"}) {
            const std::string prefix = property + std::to_string(intArg(args, 0)) + "/";
            for (auto it = props_.lower_bound(prefix); it != props_.end() && it->first.starts_with(prefix);)
                it = props_.erase(it);
        }
        return okReply();
    };
    handlers_["CondAddRange"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int32_t ranges = C::toInt(prop("CondRanges", {intArg(args, 0)}, {0})[0]);
        if (ranges >= 16)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        props_[key("CondRanges", args, 1)] = {ranges + 1};
        return okReply();
    };
    handlers_["CondSetRange"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int32_t ranges = C::toInt(prop("CondRanges", {intArg(args, 0)}, {0})[0]);
        if (intArg(args, 1) < 1 || intArg(args, 1) > ranges)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        props_[key("CondRange", args, 1)] = {intArg(args, 1)};
        return okReply();
    };
    // The card keeps an A/D scale and polarity for each of its ranges (the range being
    // set up is the last one CondSetRange chose; a card without added ranges has one).
    // The input's A/D channel follows the range the input reads through: at once when
    // that range is the one set up, else when the controller switches the input's range.
    for (const char* n : {"CondSetADRangeScale", "CondSetADPolarity"}) {
        handlers_[n] = [this, name = std::string(n)](const CallArgs& args) {
            ControllerReply check = checkKeys(args, 1, 1, 64, "Cond");
            if (!check.ok())
                return check;
            const std::string property = name == "CondSetADRangeScale" ? "ADRangeScale" : "ADPolarity";
            const CallArgs value(args.begin() + 1, args.end());
            props_[key("Cond" + property, args, 1)] = value;
            const int32_t h = intArg(args, 0);
            const int32_t range = C::toInt(prop("CondRange", {h}, {0})[0]);
            props_[key("CondRange" + property, {h, range}, 2)] = value;
            const Handle* card = handle(h, "Cond");
            const int32_t current = C::toInt(prop("InputCurrentRange", {int32_t(card->a)}, {0})[0]);
            if (range == 0 || range == current)
                applyCardRangeLocked(static_cast<int16_t>(h), range);
            return okReply();
        };
    }
    for (const char* n : {"CondDefType", "CondSetIntlk",
                          "CondSetSummingGain", "CondSetCoarseGain", "CondSetFineGain", "CondSetDeltaK",
                          "CondSetExcitation", "CondSetXducerPolarity", "CondSetFilter", "CondSetACCalFactor",
                          "CondSetACPhase", "CondSetACInput", "CondSetDCPreampGain", "CondSetDCShuntCal",
                          "CondSetReadout"}) {
        const std::string name(n);
        const std::string property = name.starts_with("CondSet") ? name.substr(7) : name.substr(4);
        setter(name, "Cond" + property, 1, 1, 64, "Cond");
    }
    handlers_["ValGetType"] = [this](const CallArgs& args) {
        const int32_t slot = intArg(args, 0);
        const int32_t type = C::toInt(prop("ValveType", {slot}, {defaultValveType(slot)})[0]);
        if (type == 0)
            return ControllerReply::failed(KRM_NO_CARD);
        return okReply({type});
    };
}

void SimulatedController::defineSgc()
{
    handlers_["SgcAllocate"] = [this](const CallArgs& args) {
        const int32_t channel = intArg(args, 0);
        const int32_t kind = intArg(args, 1);
        if (channel < 1 || channel > kSegmentGenerators)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        if (kind == 0) // one pod-control reservation per channel at a time
            for (const auto& [id, h] : handles_)
                if (h.kind == "Sgc" && h.a == channel && h.b == 0)
                    return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        const int16_t h = allocateHandle({"Sgc", static_cast<int16_t>(channel), static_cast<int16_t>(kind)});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        return okReply({int32_t(h)});
    };
    handlers_["SgcClose"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Sgc"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        removeHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    handlers_["SgcGetNumCtrlModes"] = [](const CallArgs&) { return okReply({int32_t(kControlModes)}); };
    handleBinder("SgcFeedbackIntlkEvents", "SgcFeedback", {1, 2}, false);
    handleBinder("SgcSetErrLimitEvents", "SgcErrLimit", {1, 2}, false);
    handleBinder("SgcGainConnectEvents", "SgcGain", {2}, true);
    handlers_["SgcGetChanInUse"] = [this](const CallArgs& args) {
        const int32_t channel = intArg(args, 0);
        if (channel < 1 || channel > kSegmentGenerators)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        if (auto stored = props_.find(key("ChanInUse", args, 1)); stored != props_.end())
            return okReply(stored->second);
        const std::vector<int32_t> feedback = feedbackChannelsLocked(channel);
        return okReply({feedback.empty() ? 0 : feedback.front()});
    };
    handlers_["SgcGetMode"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        return okReply(prop("SgcMode", {int32_t(h->a)}, {1}));
    };
    for (const char* n : {"SgcResetAction", "SgcResetErrCheck"})
        setter(n, std::string(n).substr(3), 1, 1, 64, "Sgc");
    // The channel's error check is armed again.
    handlers_["SgcResetErrCheck"] = [this, store = handlers_["SgcResetErrCheck"]](const CallArgs& args) {
        ControllerReply reply = store(args);
        if (reply.ok())
            for (int32_t side : {0, 1})
                props_.erase(key("ErrTripped", {int32_t(handle(intArg(args, 0), "Sgc")->a), side}, 2));
        return reply;
    };
}

void SimulatedController::defineHardware()
{
    binder("HioConnectEvent", "Hio", 1, 1);
    handlers_["HioHydOff"] = [this](const CallArgs&) {
        hydraulicsOffLocked();
        return okReply();
    };
    setter("HioSetHpsConfig", "PumpType", 0);
    setter("HioSetHsmConfig", "HsmConfig", 1, 1, 8);
    setter("HioPropValve", "PropValve", 0);
    binder("PodConnectKeyEvent", "PodKey", 1, 1);
    setter("PodEvents", "PodEvents", 0);
    handlers_["PodGetHsm"] = [](const CallArgs& args) {
        const int32_t pod = intArg(args, 0);
        if (pod < 1 || pod > kPods)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        return okReply({pod});
    };
    handlers_["IlkResetSoftFail"] = [this](const CallArgs&) {
        const int32_t resets = C::toInt(prop("SoftFailResets", {}, {0})[0]);
        props_["SoftFailResets"] = {resets + 1};
        props_["ActFired"] = {0}; // a fired action is reset with the interlock
        return okReply();
    };
    handlers_["RtcSetRate"] = [this](const CallArgs& args) {
        const int32_t rate = intArg(args, 0);
        if (rate < 1 || rate > 10000)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // The rate a whole period of the 5 MHz clock gives.
        props_["Rate"] = {kClock / (kClock / rate)};
        return okReply();
    };
    getter("RtcGetRate", "Rate", 0, {int32_t(1000)});
    handlers_["AcpGetType"] = [this](const CallArgs& args) {
        const int32_t type = C::toInt(prop("AccelCard", {intArg(args, 0)}, {0})[0]);
        if (type == 0)
            return ControllerReply::failed(KRM_NO_CARD);
        return okReply({type});
    };
    for (const char* n : {"AcpGainDac", "AcpPhase"}) {
        handlers_[n] = [this, name = std::string(n)](const CallArgs& args) {
            if (!C::toInt(prop("AccelCard", {intArg(args, 0)}, {0})[0]))
                return ControllerReply::failed(KRM_NO_CARD);
            if (intArg(args, 1) < 0 || intArg(args, 1) > 3)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            props_[key(name, args, 2)] = {args.size() > 2 ? args[2] : CallArg(0)};
            return okReply();
        };
    }
    handlers_["XccInitialize"] = [](const CallArgs&) { return okReply({int32_t(1)}); };
    setter("HsdSetExternalInputState", "HsdExternalInputState", 1, 1, KRM_AD_VALUE_COUNT - 1);
    getter("ExtIsLoadWasher", "LoadWasher", 1, {0});
    binder("PaneConnectEvent", "Pane", 2, 2);
    setter("PaneWriteMessageW", "PaneMessage", 1, 0, 16);
    handlers_["PaneWriteAttrAtFW"] = [this](const CallArgs& args) {
        const int32_t row = intArg(args, 2);
        if (row < 0 || row > 12)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        props_["PaneRow/" + std::to_string(intArg(args, 0)) + "/" + std::to_string(row)] = {
            intArg(args, 1), intArg(args, 3), textArg(args, 4)};
        return okReply();
    };
    handlers_["PaneUpdate"] = [this](const CallArgs& args) {
        const int32_t updates = C::toInt(prop("PaneUpdates", {intArg(args, 0)}, {0})[0]);
        props_[key("PaneUpdates", args, 1)] = {updates + 1};
        return okReply();
    };
}

void SimulatedController::defineDataReduction()
{
    handlers_["BufAllocate"] = [this](const CallArgs& args) {
        const int32_t points = intArg(args, 1);
        if (points < 1 || points > 1000000)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        const int16_t h = allocateHandle({"Buf", static_cast<int16_t>(intArg(args, 0)),
                                          static_cast<int16_t>(intArg(args, 2))});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        Buffer& buffer = buffers_[h];
        buffer.block = intArg(args, 0) != 0;
        buffer.points = points;
        buffer.eventId = static_cast<int16_t>(intArg(args, 2));
        return okReply({int32_t(h)});
    };
    handlers_["BufConnect"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        const int32_t channel = intArg(args, 1);
        if (!handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        if (channel < 0 || channel >= KRM_AD_VALUE_COUNT)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        Buffer& buffer = buffers_[static_cast<int16_t>(h)];
        buffer.channels.push_back(static_cast<int16_t>(channel));
        buffer.data.emplace_back(static_cast<std::size_t>(buffer.points), 0.0f);
        return okReply({buffer.points});
    };
    handlers_["BufGetData"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        advanceReductionsLocked(static_cast<int16_t>(h));
        // The samples of every connected channel, oldest first, after the count.
        const Buffer& buffer = buffers_[static_cast<int16_t>(h)];
        CallArgs out{buffer.count};
        for (const auto& samples : buffer.data)
            for (int32_t i = 0; i < buffer.count; ++i)
                out.emplace_back(samples[static_cast<std::size_t>(i)]);
        return okReply(std::move(out));
    };
    handlers_["BufCount"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        return okReply({buffers_[static_cast<int16_t>(h)].count});
    };
    handlers_["BufFlush"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        buffers_[static_cast<int16_t>(h)].count = 0;
        return okReply();
    };
    handlers_["BufClose"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        removeHandleLocked(static_cast<int16_t>(h));
        buffers_.erase(static_cast<int16_t>(h));
        return okReply();
    };
    handlers_["DrpTimed"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        if (!(floatArg(args, 1) > 0.0f))
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        const int16_t h = allocateHandle({"Drp", static_cast<int16_t>(intArg(args, 0)),
                                          static_cast<int16_t>(intArg(args, 3))});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        Reduction& r = reductions_[h];
        r.kind = kDrpTimed;
        r.buffer = static_cast<int16_t>(intArg(args, 0));
        r.count = intArg(args, 2);
        r.period = floatArg(args, 1);
        return okReply({int32_t(h)});
    };
    handlers_["DrpPeakValley"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int16_t h = allocateHandle({"Drp", static_cast<int16_t>(intArg(args, 0)), 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        Reduction& r = reductions_[h];
        r.kind = kDrpPeakValley;
        r.buffer = static_cast<int16_t>(intArg(args, 0));
        r.channel = static_cast<int16_t>(intArg(args, 1));
        return okReply({int32_t(h)});
    };
    for (const char* n : {"DrpRunningMax", "DrpRunningMin"}) {
        const int32_t kind = std::string(n) == "DrpRunningMax" ? kDrpRunningMax : kDrpRunningMin;
        handlers_[n] = [this, kind](const CallArgs& args) {
            if (intArg(args, 0) < 0 || intArg(args, 0) >= KRM_AD_VALUE_COUNT)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            const int16_t h = allocateHandle({"Drp", 0, 0});
            if (!h)
                return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
            Reduction& r = reductions_[h];
            r.kind = kind;
            r.channel = static_cast<int16_t>(intArg(args, 0));
            return okReply({int32_t(h)});
        };
    }
    handlers_["DrpGetValue"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        Reduction& r = reductions_[static_cast<int16_t>(intArg(args, 0))];
        const float now = readingLocked(static_cast<int16_t>(intArg(args, 1)));
        if (r.kind != kDrpRunningMax && r.kind != kDrpRunningMin)
            return okReply({now});
        // A running extreme follows the channel while the reduction runs (at the ticks
        // and as it is read).
        if (!r.hasValue || (r.running && (r.kind == kDrpRunningMax ? now > r.value : now < r.value)))
            r.value = now;
        r.hasValue = true;
        return okReply({r.value});
    };
    handlers_["DrpStart"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Drp");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        Reduction& r = reductions_[static_cast<int16_t>(intArg(args, 0))];
        r.running = true;
        r.due = stand_.time() + r.period;
        r.sampledAt = -1.0;
        // Reductions without end (meters) sample at the controller's ticks.
        if (r.kind != kDrpTimed || r.count < 0)
            return okReply();
        const auto it = buffers_.find(h->a);
        if (it != buffers_.end() && handle(h->a, "Buf")) {
            // A counted acquisition completes at once: the buffer holds its points.
            Buffer& buffer = it->second;
            buffer.count = r.count > 0 ? std::min(r.count, buffer.points) : buffer.points;
            for (std::size_t c = 0; c < buffer.channels.size(); ++c)
                for (int32_t i = 0; i < buffer.count; ++i)
                    buffer.data[c][static_cast<std::size_t>(i)] = readingLocked(buffer.channels[c]);
            if (buffer.eventId > 0)
                queueLocked(buffer.eventId);
            if (h->b > 0)
                queueLocked(h->b);
        }
        return okReply();
    };
    handlers_["DrpStop"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        reductions_[static_cast<int16_t>(intArg(args, 0))].running = false;
        return okReply();
    };
    handlers_["DrpReset"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Drp");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // The reduction starts over: no extremes, an empty buffer.
        Reduction& r = reductions_[static_cast<int16_t>(intArg(args, 0))];
        r.hasValue = r.hasExtremes = false;
        r.lastWasPeak = true;
        if (auto it = buffers_.find(h->a); it != buffers_.end() && handle(h->a, "Buf"))
            it->second.count = 0;
        return okReply();
    };
    handlers_["DrpClose"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        removeHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    handlers_["DrpConnectUnderPeakEvents"] = [this](const CallArgs& args) {
        const int32_t channel = intArg(args, 0);
        if (channel < 1 || channel > kSegmentGenerators)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        for (int n = 0; n < 2; ++n) {
            const std::string source = "DrpUnderPeak:" + std::to_string(channel) + ":" + std::to_string(n);
            const int32_t id = intArg(args, static_cast<std::size_t>(n + 1));
            if (id == 0)
                bindings_.erase(source);
            else if (id > 0)
                bindings_[source] = static_cast<int16_t>(id);
        }
        return okReply();
    };
    setter("DrpResetUnderPeaks", "UnderPeakReset", 1, 1, kSegmentGenerators);
    // The channel's underpeaks are armed again and looked for afresh.
    handlers_["DrpResetUnderPeaks"] = [this, store = handlers_["DrpResetUnderPeaks"]](const CallArgs& args) {
        ControllerReply reply = store(args);
        if (reply.ok()) {
            const int32_t channel = intArg(args, 0);
            for (int32_t side : {0, 1})
                props_.erase(key("UnderPeakTripped", {channel, side}, 2));
            if (channel >= 1 && channel <= TestStand::kChannels)
                peaks_[static_cast<std::size_t>(channel)] = {};
        }
        return reply;
    };
}

void SimulatedController::removeHandleLocked(int16_t id)
{
    handles_.erase(id);
    reductions_.erase(id);
}

// A rolling buffer keeps its newest samples; a buffer that is not a block raises its
// event when a tick fills it.
void SimulatedController::appendSampleLocked(Buffer& b, bool fromTick, bool replace)
{
    if (b.points <= 0)
        return;
    if (replace && b.count > 0)
        ; // the newest sample's place
    else if (b.count == b.points)
        for (auto& samples : b.data)
            std::rotate(samples.begin(), samples.begin() + 1, samples.end());
    else
        ++b.count;
    for (std::size_t c = 0; c < b.channels.size(); ++c)
        b.data[c][static_cast<std::size_t>(b.count - 1)] = readingLocked(b.channels[c]);
    if (fromTick && b.count == b.points && b.eventId > 0 && !b.block)
        queueLocked(b.eventId);
}

void SimulatedController::foldPeakValley(Reduction& r, float now)
{
    if (!r.hasExtremes) {
        r.peak = r.valley = now;
        r.hasExtremes = true;
    } else if (now > r.peak) {
        r.peak = now;
        r.lastWasPeak = true;
    } else if (now < r.valley) {
        r.valley = now;
        r.lastWasPeak = false;
    }
}

void SimulatedController::sampleReductionsLocked()
{
    const double now = stand_.time();
    for (auto& [id, r] : reductions_) {
        if (!r.running)
            continue;
        if (r.kind == kDrpRunningMax || r.kind == kDrpRunningMin) {
            const float value = readingLocked(r.channel);
            if (!r.hasValue || (r.kind == kDrpRunningMax ? value > r.value : value < r.value))
                r.value = value;
            r.hasValue = true;
        } else if (r.kind == kDrpPeakValley) {
            foldPeakValley(r, readingLocked(r.channel));
        } else if (r.kind == kDrpTimed && r.count < 0 && now + 1e-6 / stand_.rate() >= r.due) {
            r.due += r.period;
            if (r.due <= now) // far behind (the clock skipped): from now on
                r.due = now + r.period;
            const auto b = buffers_.find(r.buffer);
            if (b != buffers_.end()) {
                appendSampleLocked(b->second, true);
                r.sampledAt = now;
            }
        }
    }
}

// The running reductions of a buffer as it is read: a timed reduction without end
// takes the present values as its newest sample (in the newest sample's place when
// that was taken at the present time); a peak/valley reduction holds its latest peak and valley (the newer of the
// two last).
void SimulatedController::advanceReductionsLocked(int16_t buffer)
{
    const auto it = buffers_.find(buffer);
    if (it == buffers_.end())
        return;
    Buffer& b = it->second;
    for (auto& [id, r] : reductions_) {
        if (r.buffer != buffer || !r.running)
            continue;
        if (r.kind == kDrpTimed && r.count < 0 && b.points > 0) {
            const double now = stand_.time();
            appendSampleLocked(b, false, std::abs(r.sampledAt - now) < 1e-9);
            r.sampledAt = now;
        } else if (r.kind == kDrpPeakValley && b.points >= 2 && !b.data.empty()) {
            foldPeakValley(r, readingLocked(r.channel));
            auto& samples = b.data[0];
            samples[0] = r.lastWasPeak ? r.valley : r.peak;
            samples[1] = r.lastWasPeak ? r.peak : r.valley;
            // A pair once the signal has moved; the lone first sample before that.
            b.count = r.peak > r.valley ? 2 : 1;
        }
    }
}

void SimulatedController::defineLocalData()
{
    handlers_["CalCreate"] = [this](const CallArgs&) {
        const int16_t h = allocateHandle({"Cal", 0, 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        return okReply({int32_t(h)});
    };
    handlers_["CalRetrieveData"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!handle(h, "Cal"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const auto text = ProfileStore::readFile((dataFolder_ ? dataFolder_() : std::filesystem::path()) /
                                                 "calibration.ini");
        if (!text)
            return ControllerReply::failed(KRM_FILE_NOT_FOUND);
        // File: [Calibration] OptionalDA=0|1; [AD] and [DA] ChannelN = code | a | b.
        const IniDocument doc = IniDocument::parse(*text);
        const std::string prefix = "Cal/" + std::to_string(h) + "/";
        props_[prefix + "OptionalDA"] = {int32_t(std::atoi(doc.value("Calibration", "OptionalDA").value_or("0").c_str()))};
        for (const char* section : {"AD", "DA"}) {
            for (const std::string& k : doc.keys(section)) {
                if (!k.starts_with("Channel"))
                    continue;
                const std::string line = *doc.value(section, k);
                int32_t code = 0;
                float a = 0, b = 0;
                if (std::sscanf(line.c_str(), "%d | %f | %f", &code, &a, &b) == 3)
                    props_[prefix + section + "/" + std::to_string(std::atoi(k.c_str() + 7))] = {code, a, b};
            }
        }
        return okReply();
    };
    for (const char* section : {"AD", "DA"}) {
        handlers_[std::string("CalGet") + section + "Cal"] = [this, s = std::string(section)](const CallArgs& args) {
            if (!handle(intArg(args, 0), "Cal"))
                return ControllerReply::failed(KRM_BAD_HANDLE);
            const auto it = props_.find("Cal/" + std::to_string(intArg(args, 0)) + "/" + s + "/" +
                                        std::to_string(intArg(args, 1)));
            if (it == props_.end())
                return ControllerReply::failed(KRM_NOT_FOUND);
            return okReply(it->second);
        };
    }
    handlers_["CalGetOptDacStatus"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Cal"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const auto it = props_.find("Cal/" + std::to_string(intArg(args, 0)) + "/OptionalDA");
        if (it == props_.end())
            return ControllerReply::failed(KRM_NOT_FOUND); // data not retrieved
        return okReply(it->second);
    };
    handlers_["CalFree"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!handle(h, "Cal"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        removeHandleLocked(static_cast<int16_t>(h));
        const std::string prefix = "Cal/" + std::to_string(h) + "/";
        for (auto it = props_.lower_bound(prefix); it != props_.end() && it->first.starts_with(prefix);)
            it = props_.erase(it);
        return okReply();
    };

    // Load-path-stiffness data sets: lpk.ini, one section per set with its Description.
    auto loadSets = [this] {
        const auto text = ProfileStore::readFile((dataFolder_ ? dataFolder_() : std::filesystem::path()) / "lpk.ini");
        return IniDocument::parse(text.value_or(""));
    };
    handlers_["LPKDataSetNameArray"] = [loadSets](const CallArgs&) {
        CallArgs names;
        for (const std::string& s : loadSets().sections())
            names.emplace_back(utf16::fromUtf8(s));
        return okReply(std::move(names));
    };
    handlers_["LpkStiffSetDataSetName"] = [this, loadSets](const CallArgs& args) {
        const std::u16string name = textArg(args, 0);
        if (!name.empty()) {
            const auto sets = loadSets().sections();
            if (std::find(sets.begin(), sets.end(), utf16::toUtf8(name)) == sets.end())
                return ControllerReply::failed(KRM_NOT_FOUND);
        }
        props_["LpkDataSet"] = {name};
        return okReply();
    };
    handlers_["LpkStiffGetDataSetDesc"] = [loadSets](const CallArgs& args) {
        const std::string name = utf16::toUtf8(textArg(args, 0));
        const IniDocument sets = loadSets();
        const auto all = sets.sections();
        if (std::find(all.begin(), all.end(), name) == all.end())
            return ControllerReply::failed(KRM_NOT_FOUND);
        return okReply({utf16::fromUtf8(sets.value(name, "Description").value_or(""))});
    };
}

void SimulatedController::sgcSetter(const std::string& name, const std::string& prop, int extraKeys)
{
    handlers_[name] = [=, this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        if (static_cast<int>(args.size()) < 1 + extraKeys)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        CallArgs keys{int32_t(h->a)};
        keys.insert(keys.end(), args.begin() + 1, args.begin() + 1 + extraKeys);
        props_[key(prop, keys, static_cast<int>(keys.size()))] = CallArgs(args.begin() + 1 + extraKeys, args.end());
        return okReply();
    };
}

void SimulatedController::sgcGetter(const std::string& name, const std::string& prop, int extraKeys,
                                    CallArgs defaults)
{
    handlers_[name] = [=, this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        CallArgs keys{int32_t(h->a)};
        for (int i = 1; i <= extraKeys; ++i)
            keys.emplace_back(std::in_place_type<int32_t>, intArg(args, static_cast<std::size_t>(i)));
        return okReply(this->prop(prop, keys, defaults));
    };
}

void SimulatedController::defineControl()
{
    // Controller definition of channels, modes, compensators and outputs.
    setter("CdSetCtrlType", "CtrlType", 1, 1, 8);
    setter("CdSetCtrlNameW", "CtrlName", 1, 1, 8);
    setter("CdSetCtrlLabelW", "CtrlLabel", 1, 1, 8);
    setter("CdSetCtrlStateValid", "CtrlValid", 1, 1, 8);
    for (const char* n : {"Type", "NameW", "LabelW", "StateValid", "CmdSrc", "ExtCmdSrc", "Fdbk"}) {
        std::string property = std::string("CtrlMode") + n;
        if (property.ends_with("W"))
            property.pop_back();
        setter(std::string("CdSetCtrlMode") + n, property, 2, 0, 64);
    }
    setter("CdSetCtrlModeAddlFdbks", "CtrlModeAddlFdbks", 3, 0, 64);
    for (const char* n : {"Type", "NameW", "StateValid"}) {
        std::string property = std::string("CtrlComp") + n;
        if (property.ends_with("W"))
            property.pop_back();
        setter(std::string("CdSetCtrlComp") + n, property, 2, 0, 64);
    }
    setter("CdSetOutputType", "OutputType", 1, 1, kOutputs);
    setter("CdSetOutputNameW", "OutputName", 1, 1, kOutputs);
    setter("CdSetOutputPrgmLabelW", "OutputPrgmLabel", 1, 1, kOutputs);
    setter("CdSetOutputStateValid", "OutputValid", 1, 1, kOutputs);

    setter("AioLimitEnable", "LimitActions", 1, 0, KRM_AD_VALUE_COUNT - 1);
    // An output is mapped to a controller channel (an input, a channel's signal, a
    // programmable source) or to none (0), and scaled; both read back by output.
    handlers_["AioMapOutputs"] = [this](const CallArgs& args) {
        const int32_t output = intArg(args, 0), source = intArg(args, 1);
        if (args.size() < 2 || output < 1 || output > kOutputs || source < 0 || source > kLastSourceChannel)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        props_[key("OutputSource", args, 1)] = {source};
        return okReply();
    };
    setter("AioSetDAScale", "DAScale", 1, 1, kOutputs);
    for (const char* n : {"CompType", "CtrlType", "Enabled", "Options"})
        setter(std::string("AioSetSgc") + n, std::string("Sgc") + n, 1, 1, kSegmentGenerators);

    sgcSetter("SgcDefineMode", "SgcModeDefinition", 1);
    sgcSetter("SgcEnableSgc", "SgcEnabled", 0);
    sgcSetter("SgcErrorEnable", "SgcErrorActions", 0);
    sgcSetter("SgcFeedbackIntlkValues", "SgcFeedbackActions", 0);
    sgcSetter("SgcHold", "SgcHold", 0);
    // A hold stops the segment generator where its command stands.
    handlers_["SgcHold"] = [this, store = handlers_["SgcHold"]](const CallArgs& args) {
        ControllerReply reply = store(args);
        if (reply.ok())
            stand_.hold(handle(intArg(args, 0), "Sgc")->a);
        return reply;
    };
    sgcSetter("SgcModeSwitch", "SgcMode", 0);
    sgcSetter("SgcSetPidfGains", "PidfGains", 1);
    sgcGetter("SgcGetPidfGains", "PidfGains", 1, {1.0f, 0.0f, 0.0f, 0.0f});
    sgcSetter("SgcSetCascGains", "CascGains", 1);
    sgcGetter("SgcGetCascGains", "CascGains", 1, {1.0f, 0.0f, 1.0f, 0.0f});
    sgcSetter("SgcSetClcGains", "ClcGains", 1);
    sgcGetter("SgcGetClcGains", "ClcGains", 1, {1.0f, 1.0f, 0.1f, 0.0f, 0.0f});
    sgcSetter("SgcSetErrLimitValues", "ErrLimitValues", 1);
    sgcSetter("SgcSetCompCRate", "CompCRate", 1);
    sgcSetter("SgcSetCompMax", "CompMax", 1);
    sgcSetter("SgcSetMeanCRate", "MeanCRate", 0);
    // A channel's PAC normalisation table: a reset empties it, each set appends a pair;
    // it reads back as "PacNorm/<channel>" (first, second, first, second, ...).
    handlers_["SgcResetPacNorm"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        props_[key("PacNorm", {int32_t(h->a)}, 1)] = {};
        return okReply();
    };
    handlers_["SgcSetPacNorm"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Sgc");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        if (args.size() < 3)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        CallArgs& table = props_[key("PacNorm", {int32_t(h->a)}, 1)];
        table.push_back(args[1]);
        table.push_back(args[2]);
        return okReply();
    };
    sgcSetter("SgcSetPodRateLimit", "PodRateLimit", 0);
    sgcSetter("SgcSetDepChans", "DepChans", 1);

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
    std::vector<std::string> valveCalls{"AioEnableValve", "ValGetMasterOscFreq", "ValReadout", "ValValvePhase",
                                        "ValValveSelect"};
    for (const auto& v : valveSettings) {
        setter(std::string("Val") + v.name, std::string("Val") + v.name, 1, 1, 14);
        getter(std::string("ValGet") + v.name, std::string("Val") + v.name, 1, {v.fallback}, 1, 14);
        valveCalls.push_back(std::string("Val") + v.name);
        valveCalls.push_back(std::string("ValGet") + v.name);
    }
    setter("AioEnableValve", "ValveEnabled", 1, 1, 14);
    // The valve drivers' master oscillator, the same for every card.
    getter("ValGetMasterOscFreq", "ValMasterOscFreq", 0, {10000.0f});
    // The readout code routed to a bus, by slot: (bus, code).
    setter("ValReadout", "ValReadout", 1, 1, 14);
    setter("ValValvePhase", "ValValvePhase", 1, 1, 14);
    setter("ValValveSelect", "ValValveSelect", 1, 1, 14);
    for (const std::string& name : valveCalls) {
        Handler inner = handlers_[name];
        handlers_[name] = [this, inner](const CallArgs& args) {
            // A card slot (1-14) that holds no valve card.
            const int32_t slot = intArg(args, 0);
            if (slot >= 1 && slot <= 14 &&
                (slot < kFirstValveSlot || C::toInt(prop("ValveType", {slot}, {defaultValveType(slot)})[0]) == 0))
                return ControllerReply::failed(KRM_NO_CARD);
            return inner(args);
        };
    }

    setter("ActSetType", "ActType", 1, 1, 64);
    // Hold and ramp entries by action and channel: (mode) and (mode, end level); mode
    // -1 clears the channel's entry.
    for (const char* n : {"ActSetHoldParms", "ActSetRampParms"}) {
        handlers_[n] = [this, property = std::string(n) == "ActSetHoldParms" ? "ActHold" : "ActRamp"](
                           const CallArgs& args) {
            const int32_t action = intArg(args, 0), channel = intArg(args, 2);
            if (args.size() < 4 || action < 1 || action > 64 || channel < 1 || channel > kSegmentGenerators)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            props_[key(property, {action, channel}, 2)] = CallArgs(args.begin() + 3, args.end());
            return okReply();
        };
    }
    setter("ActSetRampTime", "ActRampTime", 1, 1, 64);
    getter("ActGetFiredState", "ActFired", 0, {0});
    getter("HioInterlockState", "Interlock", 1, {0}, 0, 64);
    setter("PodApc", "PodApc", 1, 1, kSegmentGenerators);
    setter("DrpSetUnderPeakValues", "UnderPeakValues", 1, 1, kSegmentGenerators);
    setter("DrpUnderPeakEnable", "UnderPeakActions", 1, 1, kSegmentGenerators);

    handlers_["PaneCreateW"] = [this](const CallArgs& args) {
        const int16_t h = allocateHandle({"Pane", static_cast<int16_t>(intArg(args, 1)), 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        props_["PaneName/" + std::to_string(h)] = {textArg(args, 0)};
        return okReply({int32_t(h)});
    };
    handlers_["PaneDestroy"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Pane"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        removeHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    setter("PaneSetEnabled", "PaneEnabled", 1, 1, 32767, "Pane");
    setter("PaneSetFocus", "PaneFocus", 1, 1, 32767, "Pane");
    setter("PaneSetKeyLabelW", "PaneKeyLabel", 2, 1, 32767, "Pane");

    // The auto tuner (args: end levels, channel, auto-tuning mode, tuned mode, the three
    // ids) runs on the stand from the next tick.
    handlers_["ATStartAutoTune"] = [this](const CallArgs& args) {
        if (args.size() < 8)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        if (tuner_.stop())
            stand_.releaseValve(tune_.channel);
        props_["AutoTune"] = args;
        tune_ = {};
        tune_.channel = intArg(args, 2);
        for (std::size_t i = 0; i < tune_.ids.size(); ++i)
            tune_.ids[i] = static_cast<int16_t>(intArg(args, 5 + i));
        tune_.started = stand_.time();
        tune_.active = true;
        // The tuned mode's feedback, with the channel's hydraulics on.
        const bool onStand = tune_.channel >= 1 && tune_.channel <= TestStand::kChannels;
        const CallArgs definition = onStand ? prop("SgcModeDefinition", {tune_.channel, intArg(args, 4)}, {}) : CallArgs{};
        if (definition.size() >= 4 && C::toInt(definition[0]) == TestStand::Pidf)
            tune_.feedback = C::toInt(definition[2]);
        const bool canRun = tune_.feedback > 0 && tune_.feedback < TestStand::kAdChannels &&
                            stand_.hydraulics(tune_.channel) != TestStand::Off;
        tuner_.start(stand_.time(), C::toFloat(args[0]), C::toFloat(args[1]),
                     canRun ? stand_.fullScale(tune_.feedback) : 1.0, canRun);
        return okReply();
    };
    handlers_["ATStopAutoTune"] = [this](const CallArgs&) {
        if (tuner_.stop())
            stand_.releaseValve(tune_.channel);
        props_.erase("AutoTune");
        tune_.active = false;
        return okReply();
    };
    // The proposal (P, I, D, F, result code 0); a failed run answers with its code.
    handlers_["ATGetAutoTuneValues"] = [this](const CallArgs&) {
        if (!tuner_.hasProposal())
            return ControllerReply::failed(KRM_NOT_FOUND);
        const AutoTuner::Proposal& p = tuner_.proposal();
        if (p.code != AutoTuner::Done)
            return ControllerReply::failed(static_cast<int16_t>(p.code));
        return okReply({p.gains[0], p.gains[1], p.gains[2], p.gains[3], int32_t(0)});
    };
}

void SimulatedController::tuneTickLocked()
{
    if (!tune_.active)
        return;
    switch (tuner_.tick(stand_.time(), stand_.reading(tune_.feedback))) {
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
            queueLocked(id);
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

void SimulatedController::runTickLocked()
{
    if (!reductions_.empty())
        sampleReductionsLocked();
    if (!watches_.empty())
        checkDetectorsLocked();
    tuneTickLocked();
}

// ---- the backend interface ----

ControllerReply SimulatedController::invoke(const ControllerCall& call)
{
    std::lock_guard lock(mutex_);
    const auto it = handlers_.find(call.name);
    if (it == handlers_.end())
        return ControllerReply::failed(KRM_BAD_ARGUMENT); // a call this controller does not know
    syncStandLocked();
    if (!stepped_)
        followWallClockLocked();
    ControllerReply reply = it->second(call.args);
    // The frequent reads change nothing the stand follows.
    static const std::string_view reads[] = {"AioADReadAllPlusSgc", "BufGetData", "BufCount", "DrpGetValue",
                                             "SgcGetMode", "MciGetChanNum"};
    if (std::find(std::begin(reads), std::end(reads), call.name) == std::end(reads))
        standDirty_ = true;
    return reply;
}

void SimulatedController::postMessage(int16_t id)
{
    std::lock_guard lock(mutex_);
    queueLocked(id);
}

bool SimulatedController::waitMessage(int16_t& id, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!queue_.empty())
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        auto wake = deadline;
        // The stand keeps going with the wall clock while nothing calls.
        if (!stepped_)
            wake = std::min(wake, now + kStandWake);
        messageReady_.wait_until(lock, wake);
        if (!stepped_) {
            syncStandLocked();
            followWallClockLocked();
        }
    }
    id = queue_.front();
    queue_.pop_front();
    return true;
}

bool SimulatedController::takeMessage(int16_t& id)
{
    std::lock_guard lock(mutex_);
    if (queue_.empty())
        return false;
    id = queue_.front();
    queue_.pop_front();
    return true;
}

void SimulatedController::reset()
{
    std::lock_guard lock(mutex_);
    queue_.clear();
    tuner_ = {};
    tune_ = {};
    watches_.clear();
    peaks_ = {};
    props_.clear();
    handles_.clear();
    reductions_.clear();
    nextHandle_ = 1;
    bindings_.clear();
    buffers_.clear();
    mciOpen_ = false;
    boxResponding_ = true;
    otherInstance_ = false;
    // A fresh stand at rest, its settings read again from the profile.
    stand_ = TestStand();
    stand_.setFallback([this](int channel) { return sineLocked(static_cast<int16_t>(channel)); });
    standLoaded_ = false;
    standDirty_ = true;
    standProblems_.clear();
    start_ = std::chrono::steady_clock::now();
}

bool SimulatedController::fire(const std::string& source)
{
    std::lock_guard lock(mutex_);
    return fireLocked(source);
}

int16_t SimulatedController::boundId(const std::string& source) const
{
    std::lock_guard lock(mutex_);
    const auto it = bindings_.find(source);
    return it == bindings_.end() ? 0 : it->second;
}

std::vector<std::string> SimulatedController::boundSources() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [source, id] : bindings_)
        out.push_back(source);
    return out;
}

std::optional<CallArgs> SimulatedController::property(const std::string& name, const CallArgs& keys) const
{
    std::lock_guard lock(mutex_);
    const auto it = props_.find(key(name, keys, static_cast<int>(keys.size())));
    if (it == props_.end())
        return std::nullopt;
    return it->second;
}

void SimulatedController::setProperty(const std::string& name, const CallArgs& keys, CallArgs values)
{
    std::lock_guard lock(mutex_);
    props_[key(name, keys, static_cast<int>(keys.size()))] = std::move(values);
    standDirty_ = true;
}

void SimulatedController::setBoxResponding(bool responding)
{
    std::lock_guard lock(mutex_);
    boxResponding_ = responding;
}

void SimulatedController::setOtherInstanceRunning(bool running)
{
    std::lock_guard lock(mutex_);
    otherInstance_ = running;
}

std::size_t SimulatedController::queuedMessages() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

int SimulatedController::liveHandles() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(handles_.size());
}

// ---- the test stand ----

void SimulatedController::loadStandLocked()
{
    standLoaded_ = true;
    standProblems_.clear();
    for (int channel = 1; channel <= TestStand::kChannels; ++channel) {
        std::vector<std::string> problems;
        plants_[static_cast<std::size_t>(channel)] = PlantSettings::read(channel, profile_, problems);
        stand_.configure(channel, plants_[static_cast<std::size_t>(channel)]);
        // The card slot of the channel's valve driver, as the station is wired.
        const auto slot = profile_ ? profile_("Control_Channel_Section", "Valve_Slot_" + std::to_string(channel))
                                   : std::nullopt;
        valveSlots_[static_cast<std::size_t>(channel)] = slot ? std::atoi(slot->c_str()) : kFirstValveSlot + channel - 1;
        for (const std::string& problem : problems) {
            standProblems_.push_back(problem);
            if (report_)
                report_(problem);
        }
    }
    standDirty_ = true;
}

void SimulatedController::syncStandLocked()
{
    if (!standLoaded_)
        loadStandLocked();
    if (!standDirty_)
        return;
    standDirty_ = false;
    stand_.setRate(C::toInt(prop("Rate", {}, {int32_t(1000)})[0]));
    const CallArgs propValve = prop("PropValve", {}, {20.0f});
    stand_.setLowPressure(C::toFloat(propValve[0]));

    // Which slots have a conditioner in use: their transducers reach the A/D channels.
    std::vector<bool> conditioned(KRM_AD_VALUE_COUNT, false);
    for (const auto& [id, h] : handles_)
        if (h.kind == "Cond" && h.a > 0 && h.a < KRM_AD_VALUE_COUNT)
            conditioned[static_cast<std::size_t>(h.a)] = true;
    for (int32_t c = 1; c < KRM_AD_VALUE_COUNT; ++c) {
        TestStand::AdChannel a;
        const CallArgs scale = prop("ADScale", {c}, {1.0f, 0.0f});
        a.fullScale = C::toFloat(scale[0]) * 10.0;
        if (const auto fixed = props_.find("Reading/" + std::to_string(c)); fixed != props_.end()) {
            a.source = TestStand::AdChannel::Fixed;
            a.value = fixed->second.empty() ? 0.0 : C::toFloat(fixed->second[0]);
        } else if (c > 40 && c <= 56) {
            // The control channels' own signals: command, valve drive (percent), command, error.
            static constexpr TestStand::AdChannel::Source internal[] = {
                TestStand::AdChannel::Command, TestStand::AdChannel::Valve, TestStand::AdChannel::Command,
                TestStand::AdChannel::Error};
            a.source = internal[(c - 41) / 4];
            a.channel = (c - 41) % 4 + 1;
        } else if (conditioned[static_cast<std::size_t>(c)]) {
            for (int channel = 1; channel <= TestStand::kChannels; ++channel) {
                const PlantSettings& plant = plants_[static_cast<std::size_t>(channel)];
                if (plant.displacementInput != c && plant.forceInput != c)
                    continue;
                a.source = plant.displacementInput == c ? TestStand::AdChannel::Displacement
                                                        : TestStand::AdChannel::Force;
                a.channel = channel;
                a.sign = C::toInt(prop("ADPolarity", {c}, {0})[0]) ? -1.0 : 1.0;
                const double zero = C::toFloat(prop("InputOffsetZero", {c}, {0.0f})[0]);
                a.offset = (scale.size() > 1 ? C::toFloat(scale[1]) : 0.0) + zero / 100.0 * a.fullScale;
                break;
            }
        }
        stand_.setAdChannel(c, a);
    }

    for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel) {
        TestStand::Loop loop;
        loop.enabled = C::toInt(prop("SgcEnabled", {channel}, {0})[0]) != 0;
        loop.mode = C::toInt(prop("SgcMode", {channel}, {1})[0]);
        const CallArgs definition = prop("SgcModeDefinition", {channel, loop.mode}, {});
        if (definition.size() >= 4) {
            loop.type = C::toInt(definition[0]);
            const int32_t command = C::toInt(definition[1]);
            // The pod and the channel's own command are the segment generator's.
            if (loop.type == TestStand::Pidf && command > 0 && command != kFirstChannelSignal + channel)
                loop.external = command;
            loop.first = C::toInt(definition[2]);
            loop.second = C::toInt(definition[3]);
        }
        if (loop.type != TestStand::Pidf && loop.type != TestStand::Clc && loop.type != TestStand::Casc)
            loop.type = TestStand::NoLoop;
        const CallArgs gains = loop.type == TestStand::Casc  ? prop("CascGains", {channel, loop.mode}, {1.0f, 0.0f, 1.0f, 0.0f})
                               : loop.type == TestStand::Clc ? prop("ClcGains", {channel, loop.mode}, {1.0f, 1.0f, 0.1f, 0.0f, 0.0f})
                                                             : prop("PidfGains", {channel, loop.mode}, {1.0f, 0.0f, 0.0f, 0.0f});
        for (std::size_t i = 0; i < loop.gains.size() && i < gains.size(); ++i)
            loop.gains[i] = C::toFloat(gains[i]);
        const int32_t slot = valveSlots_[static_cast<std::size_t>(channel)];
        // Polarity code 1 is normal, any other inverted; the balance is in percent.
        loop.valveSign = C::toInt(prop("ValValvePhase", {slot}, {1})[0]) == 1 ? 1.0 : -1.0;
        loop.balance = C::toFloat(prop("ValBalA", {slot}, {0.0f})[0]);
        stand_.setLoop(channel, loop);
    }
    buildWatchesLocked();
}

void SimulatedController::advanceStandLocked(double to, long maxTicks)
{
    if (reductions_.empty() && watches_.empty() && !tune_.active)
        stand_.advanceTo(to, maxTicks);
    else
        stand_.advanceTo(to, maxTicks, [this] { runTickLocked(); });
}

void SimulatedController::followWallClockLocked()
{
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    advanceStandLocked(now, std::max(1L, static_cast<long>(stand_.rate() * kMaxCatchUp)));
}

void SimulatedController::useSteppedTime(bool stepped)
{
    std::lock_guard lock(mutex_);
    if (stepped_ && !stepped) // the wall clock takes over from the stand's time
        start_ = std::chrono::steady_clock::now() -
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(stand_.time()));
    stepped_ = stepped;
}

void SimulatedController::stepTime(double seconds)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    if (seconds > 0.0)
        advanceStandLocked(stand_.time() + seconds, std::numeric_limits<long>::max());
}

double SimulatedController::standTime() const
{
    std::lock_guard lock(mutex_);
    return stand_.time();
}

bool SimulatedController::setHydraulics(int channel, int state)
{
    std::lock_guard lock(mutex_);
    if (channel < 1 || channel > TestStand::kChannels || state < TestStand::Off || state > TestStand::High)
        return false;
    syncStandLocked();
    const bool wasOn = C::toInt(prop("Hydraulics", {}, {0})[0]) != 0;
    if (stand_.hydraulics(channel) != state) {
        stand_.setHydraulics(channel, state);
        fireLocked("Hio:" + std::to_string(3 * channel + state));
    }
    bool on = false;
    for (int n = 1; n <= TestStand::kChannels; ++n)
        on = on || stand_.hydraulics(n) != TestStand::Off;
    if (on != wasOn) {
        props_["Hydraulics"] = {int32_t(on ? 1 : 0)};
        fireLocked(on ? "Hio:35" : "Hio:36");
    }
    return true;
}

int SimulatedController::hydraulics(int channel) const
{
    std::lock_guard lock(mutex_);
    return stand_.hydraulics(channel);
}

void SimulatedController::setCommand(int channel, double level)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    stand_.setCommand(channel, level);
}

void SimulatedController::cycleCommand(int channel, double amplitude, double frequency)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    stand_.cycle(channel, amplitude, frequency);
}

void SimulatedController::holdCommand(int channel)
{
    std::lock_guard lock(mutex_);
    stand_.hold(channel);
}

std::vector<std::string> SimulatedController::standProblems() const
{
    std::lock_guard lock(mutex_);
    return standProblems_;
}
