#include "platform/controller/SimulatedController.h"

#include "platform/controller/IniDocument.h"
#include "platform/controller/ProfileStore.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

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
} // namespace

SimulatedController::SimulatedController(std::function<std::filesystem::path()> dataFolder)
    : dataFolder_(std::move(dataFolder))
{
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
    // A slow sine on every channel, a quarter of its full scale, phase-shifted by the
    // channel number, around the channel's offset; the polarity turns it over.
    // A reading a test holds fixed ("Reading/<channel>") stands for the signal.
    if (const auto fixed = props_.find("Reading/" + std::to_string(channel)); fixed != props_.end())
        return fixed->second.empty() ? 0.0f : C::toFloat(fixed->second[0]);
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
        const std::string tripped = key("ADTripped", {int32_t(channel), side}, 2);
        if ((side ? value > bound : value < bound) && !props_.count(tripped)) {
            props_[tripped] = {int32_t(1)};
            fireLocked("Aio:" + std::to_string(channel) + ":" + std::to_string(side));
        }
    }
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
            channel = 40 + n;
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
        values.emplace_back(std::chrono::duration<float>(std::chrono::steady_clock::now() - start_).count());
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
        handles_.erase(static_cast<int16_t>(intArg(args, 0)));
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
        handles_.erase(static_cast<int16_t>(intArg(args, 0)));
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
}

void SimulatedController::defineHardware()
{
    binder("HioConnectEvent", "Hio", 1, 1);
    handlers_["HioHydOff"] = [this](const CallArgs&) {
        if (C::toInt(prop("Hydraulics", {}, {0})[0])) {
            props_["Hydraulics"] = {0};
            fireLocked("Hio:36");
        }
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
        handles_.erase(static_cast<int16_t>(h));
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
        props_["DrpCount/" + std::to_string(h)] = {intArg(args, 2)};
        props_["DrpKind/" + std::to_string(h)] = {int32_t(kDrpTimed)};
        return okReply({int32_t(h)});
    };
    handlers_["DrpPeakValley"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int16_t h = allocateHandle({"Drp", static_cast<int16_t>(intArg(args, 0)), 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        props_["DrpChannel/" + std::to_string(h)] = {intArg(args, 1)};
        props_["DrpKind/" + std::to_string(h)] = {int32_t(kDrpPeakValley)};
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
            props_["DrpChannel/" + std::to_string(h)] = {intArg(args, 0)};
            props_["DrpKind/" + std::to_string(h)] = {kind};
            return okReply({int32_t(h)});
        };
    }
    handlers_["DrpGetValue"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const std::string id = std::to_string(intArg(args, 0));
        const int32_t kind = C::toInt(prop("DrpKind/" + id, {}, {0})[0]);
        if (kind != kDrpRunningMax && kind != kDrpRunningMin)
            return okReply({readingLocked(static_cast<int16_t>(intArg(args, 1)))});
        // A running extreme follows the channel while the reduction runs.
        const float now = readingLocked(static_cast<int16_t>(intArg(args, 1)));
        const CallArgs held = prop("DrpValue/" + id, {}, {});
        float value = held.empty() ? now : C::toFloat(held[0]);
        if (C::toInt(prop("DrpRunning/" + id, {}, {0})[0]))
            value = held.empty() ? now : (kind == kDrpRunningMax ? std::max(value, now) : std::min(value, now));
        props_["DrpValue/" + id] = {value};
        return okReply({value});
    };
    handlers_["DrpStart"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Drp");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const std::string id = std::to_string(intArg(args, 0));
        props_["DrpRunning/" + id] = {int32_t(1)};
        const int32_t kind = C::toInt(prop("DrpKind/" + id, {}, {0})[0]);
        const int32_t wanted = C::toInt(prop("DrpCount/" + id, {}, {-1})[0]);
        // Reductions without end (meters) sample as their buffer is read.
        if (kind != kDrpTimed || wanted < 0)
            return okReply();
        const auto it = buffers_.find(h->a);
        if (it != buffers_.end() && handle(h->a, "Buf")) {
            // The acquisition completes at once: the buffer holds its points.
            Buffer& buffer = it->second;
            buffer.count = wanted > 0 ? std::min(wanted, buffer.points) : buffer.points;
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
        props_["DrpRunning/" + std::to_string(intArg(args, 0))] = {int32_t(0)};
        return okReply();
    };
    handlers_["DrpReset"] = [this](const CallArgs& args) {
        const Handle* h = handle(intArg(args, 0), "Drp");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // The reduction starts over: no extremes, an empty buffer.
        const std::string id = std::to_string(intArg(args, 0));
        for (const char* p : {"DrpValue/", "DrpPeak/", "DrpValley/", "DrpLastWasPeak/"})
            props_.erase(p + id);
        if (auto it = buffers_.find(h->a); it != buffers_.end() && handle(h->a, "Buf"))
            it->second.count = 0;
        return okReply();
    };
    handlers_["DrpClose"] = [this](const CallArgs& args) {
        if (!handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        handles_.erase(static_cast<int16_t>(intArg(args, 0)));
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
}

// The running reductions of a buffer take their samples as the buffer is read: a
// timed reduction without end keeps the newest samples (rolling), a peak/valley
// reduction holds its latest peak and valley (the newer of the two last).
void SimulatedController::advanceReductionsLocked(int16_t buffer)
{
    const auto it = buffers_.find(buffer);
    if (it == buffers_.end())
        return;
    Buffer& b = it->second;
    for (const auto& [id, h] : handles_) {
        if (h.kind != "Drp" || h.a != buffer)
            continue;
        const std::string key = std::to_string(id);
        if (!C::toInt(prop("DrpRunning/" + key, {}, {0})[0]))
            continue;
        const int32_t kind = C::toInt(prop("DrpKind/" + key, {}, {0})[0]);
        if (kind == kDrpTimed && C::toInt(prop("DrpCount/" + key, {}, {-1})[0]) < 0 && b.points > 0) {
            if (b.count == b.points)
                for (auto& samples : b.data)
                    std::rotate(samples.begin(), samples.begin() + 1, samples.end());
            else
                ++b.count;
            for (std::size_t c = 0; c < b.channels.size(); ++c)
                b.data[c][static_cast<std::size_t>(b.count - 1)] = readingLocked(b.channels[c]);
        } else if (kind == kDrpPeakValley && b.points >= 2 && !b.data.empty()) {
            const float now = readingLocked(static_cast<int16_t>(C::toInt(prop("DrpChannel/" + key, {}, {0})[0])));
            const CallArgs peak = prop("DrpPeak/" + key, {}, {});
            const CallArgs valley = prop("DrpValley/" + key, {}, {});
            float p = peak.empty() ? now : C::toFloat(peak[0]);
            float v = valley.empty() ? now : C::toFloat(valley[0]);
            bool lastWasPeak = C::toInt(prop("DrpLastWasPeak/" + key, {}, {1})[0]) != 0;
            if (!peak.empty() && now > p) {
                p = now;
                lastWasPeak = true;
            } else if (!valley.empty() && now < v) {
                v = now;
                lastWasPeak = false;
            }
            props_["DrpPeak/" + key] = {p};
            props_["DrpValley/" + key] = {v};
            props_["DrpLastWasPeak/" + key] = {int32_t(lastWasPeak ? 1 : 0)};
            auto& samples = b.data[0];
            samples[0] = lastWasPeak ? v : p;
            samples[1] = lastWasPeak ? p : v;
            // A pair once the signal has moved; the lone first sample before that.
            b.count = p > v ? 2 : 1;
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
        handles_.erase(static_cast<int16_t>(h));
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
    setter("ActSetHoldParms", "ActHold", 1, 1, 64);
    setter("ActSetRampParms", "ActRamp", 1, 1, 64);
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
        handles_.erase(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    setter("PaneSetEnabled", "PaneEnabled", 1, 1, 32767, "Pane");
    setter("PaneSetFocus", "PaneFocus", 1, 1, 32767, "Pane");
    setter("PaneSetKeyLabelW", "PaneKeyLabel", 2, 1, 32767, "Pane");

    // The auto tuner runs a little while, raises its two progress events and its
    // completion event, and proposes gains derived from the tuned mode's PIDF gains
    // (args: end levels, channel, auto-tuning mode, tuned mode, the three ids).
    handlers_["ATStartAutoTune"] = [this](const CallArgs& args) {
        if (args.size() < 8)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        props_["AutoTune"] = args;
        const CallArgs gains = prop("PidfGains", {intArg(args, 2), intArg(args, 4)}, {1.0f, 0.0f, 0.0f, 0.0f});
        auto gain = [&](std::size_t i) {
            const float* value = i < gains.size() ? std::get_if<float>(&gains[i]) : nullptr;
            return value ? *value : 0.0f;
        };
        props_["AutoTuneResult"] = {gain(0) * 1.25f + 0.1f, gain(1) * 1.1f + 0.05f, gain(2), gain(3), 0};
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 5; i < 8; ++i)
            if (const int32_t id = intArg(args, i); id > 0)
                queueLaterLocked(static_cast<int16_t>(id), start + kAutoTuneDelay * static_cast<int>(i - 4) / 3);
        return okReply();
    };
    handlers_["ATStopAutoTune"] = [this](const CallArgs&) {
        props_.erase("AutoTune");
        later_.clear();
        return okReply();
    };
    handlers_["ATGetAutoTuneValues"] = [this](const CallArgs&) {
        const auto it = props_.find("AutoTuneResult");
        if (it == props_.end())
            return ControllerReply::failed(KRM_NOT_FOUND);
        return okReply(it->second);
    };
}

// ---- the backend interface ----

ControllerReply SimulatedController::invoke(const ControllerCall& call)
{
    std::lock_guard lock(mutex_);
    const auto it = handlers_.find(call.name);
    if (it == handlers_.end())
        return ControllerReply::failed(KRM_BAD_ARGUMENT); // a call this controller does not know
    return it->second(call.args);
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
        releaseDueLocked();
        if (!queue_.empty())
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        auto wake = deadline;
        for (const auto& [due, ignored] : later_)
            wake = std::min(wake, due);
        messageReady_.wait_until(lock, wake);
    }
    id = queue_.front();
    queue_.pop_front();
    return true;
}

bool SimulatedController::takeMessage(int16_t& id)
{
    std::lock_guard lock(mutex_);
    releaseDueLocked();
    if (queue_.empty())
        return false;
    id = queue_.front();
    queue_.pop_front();
    return true;
}

void SimulatedController::queueLaterLocked(int16_t id, std::chrono::steady_clock::time_point due)
{
    later_.emplace_back(due, id);
    messageReady_.notify_all();
}

void SimulatedController::releaseDueLocked()
{
    const auto now = std::chrono::steady_clock::now();
    while (!later_.empty() && later_.front().first <= now) {
        queue_.push_back(later_.front().second);
        later_.pop_front();
    }
}

void SimulatedController::reset()
{
    std::lock_guard lock(mutex_);
    queue_.clear();
    later_.clear();
    props_.clear();
    handles_.clear();
    nextHandle_ = 1;
    bindings_.clear();
    buffers_.clear();
    mciOpen_ = false;
    boxResponding_ = true;
    otherInstance_ = false;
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
