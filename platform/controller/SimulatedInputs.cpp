#include "platform/controller/SimulatedInputs.h"

#include "platform/controller/SimulatedCalls.h"
#include "platform/controller/SimulatedClock.h"
#include "platform/controller/SimulatedDetectors.h"
#include "platform/controller/SimulatedStation.h"
#include "platform/controller/Utf16.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace simulated;

void SimulatedInputs::define()
{
    store_.binder("CdInputEventConnect", "CdInput", 2, 2);
    store_.setter("CdSetInputType", "InputType", 1);
    store_.setter("CdSetInputNameW", "InputName", 1);
    store_.setter("CdSetInputDimW", "InputDim", 1);
    store_.setter("CdSetInputLabelW", "InputLabel", 1);
    store_.setter("CdSetInputStateValid", "InputValid", 1);
    store_.setter("CdSetInputEquation", "InputEquation", 1);
    store_.handlers["CdUnassignSensor"] = [this](const CallArgs& args) {
        ControllerReply check = store_.checkKeys(args, 1, 1, 64, {});
        if (check.ok()) {
            store_.props[store_.key("InputSensorUnassigned", args, 1)] = {1};
            // Without its sensor the input's A/D channel reads the plain card scale.
            store_.props.erase(store_.key("ADScale", args, 1));
            store_.props.erase(store_.key("TransducerScale", args, 1));
            store_.props.erase(store_.key("ADPolarity", args, 1));
        }
        return check;
    };
    store_.getter("CdGetInputOffsetZero", "InputOffsetZero", 1, {0.0f});
    store_.handlers["CdSetInputOffsetZero"] = [this](const CallArgs& args) {
        ControllerReply check = store_.checkKeys(args, 1, 1, 64, {});
        if (!check.ok())
            return check;
        if (feedbackInUseLocked(intArg(args, 0)))
            return ControllerReply::failed(KRM_ZERO_REFUSED);
        const float percent = floatArg(args, 1);
        if (!(percent >= -100.0f && percent <= 100.0f))
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        store_.props[store_.key("InputOffsetZero", args, 1)] = {percent};
        return okReply();
    };
    store_.handlers["CdInputAutoZero"] = [this](const CallArgs& args) {
        ControllerReply check = store_.checkKeys(args, 1, 1, 64, {});
        if (!check.ok())
            return check;
        const int32_t input = intArg(args, 0);
        if (feedbackInUseLocked(input))
            return ControllerReply::failed(KRM_ZERO_REFUSED);
        // The offset that brings the present reading to zero, in percent of full scale:
        // the reading already holds the offset in force, so the new one moves it by
        // the reading, and zeroing a zeroed input changes nothing.
        const float fullScale = C::toFloat(store_.prop("ADScale", {input}, {1.0f, 0.0f})[0]) * 10.0f;
        const float present = C::toFloat(store_.prop("InputOffsetZero", {input}, {0.0f})[0]);
        float percent =
            fullScale != 0.0f ? present - 100.0f * readingLocked(static_cast<int16_t>(input)) / fullScale : present;
        percent = std::clamp(percent, -100.0f, 100.0f);
        store_.props[store_.key("InputOffsetZero", args, 1)] = {percent};
        store_.fireLocked("CdInput:" + std::to_string(input) + ":1");
        return okReply();
    };
    store_.getter("CdGetInputCurrentRange", "InputCurrentRange", 1, {1});
    store_.handlers["CdSetInputCurrentRange"] = [this](const CallArgs& args) {
        ControllerReply check = store_.checkKeys(args, 1, 1, 64, {});
        if (!check.ok())
            return check;
        store_.props[store_.key("InputCurrentRange", args, 1)] = CallArgs(args.begin() + 1, args.end());
        const int32_t input = intArg(args, 0);
        for (const auto& [id, h] : store_.handles)
            if (h.kind == "Cond" && h.a == input)
                applyCardRangeLocked(id, intArg(args, 1));
        return okReply();
    };
    store_.handlers["AioADReadAllPlusSgc"] = [this](const CallArgs&) {
        CallArgs values;
        values.reserve(KRM_AD_VALUE_COUNT);
        values.emplace_back(static_cast<float>(stand_.time()));
        for (int c = 1; c < KRM_AD_VALUE_COUNT; ++c) {
            values.emplace_back(readingLocked(static_cast<int16_t>(c)));
            detectors_.checkLimitsLocked(static_cast<int16_t>(c), C::toFloat(values.back()));
        }
        return okReply(std::move(values));
    };
    for (const char* n : {"AioConnectADChannel", "AioDisConnectADChannel", "AioEnableADChannel"}) {
        store_.handlers[n] = [this, name = std::string(n)](const CallArgs& args) {
            ControllerReply check = store_.checkKeys(args, 1, 1, KRM_AD_VALUE_COUNT - 1, {});
            if (check.ok()) {
                if (name == "AioEnableADChannel")
                    store_.props[store_.key("ADEnabled", args, 1)] = {1};
                else
                    store_.props[store_.key("ADConnected", args, 1)] = {name == "AioConnectADChannel" ? 1 : 0};
            }
            return check;
        };
    }
    store_.setter("AioEnableADScan", "ADScan", 0);
    store_.binder("AioEventConnect", "Aio", 2, 2);
    store_.setter("AioSetADPolarity", "ADPolarity", 1, 1, KRM_AD_VALUE_COUNT - 1);
    store_.getter("AioGetADPolarity", "ADPolarity", 1, {0}, 1, KRM_AD_VALUE_COUNT - 1);
    store_.setter("AioSetADScale", "ADScale", 1, 1, KRM_AD_VALUE_COUNT - 1);
    store_.getter("AioGetADScale", "ADScale", 1, {1.0f, 0.0f}, 1, KRM_AD_VALUE_COUNT - 1);
    store_.setter("AioSetADLimit", "ADLimit", 2, 0, KRM_AD_VALUE_COUNT - 1);
    store_.setter("AioSetADCal", "ADCal", 1);
    store_.setter("AioSetDACal", "DACal", 1);
    store_.handlers["AioDefineEquation"] = [this](const CallArgs& args) {
        // The controller takes a code text that is an expression of its language over
        // what it has; an empty one (or "=" alone) removes the calculation.
        const int32_t n = intArg(args, 0);
        std::string code;
        if (args.size() > 1) {
            if (const auto* bytes = std::get_if<std::string>(&args[1]); bytes)
                code = *bytes;
            else
                code = utf16::toUtf8(textArg(args, 1));
        }
        if (!calculations_.define(n, code))
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        if (calculations_.defined(n))
            store_.props[store_.key("Equation", args, 1)] = {code};
        else
            store_.props.erase(store_.key("Equation", args, 1));
        runCalculationsLocked(n);
        return okReply();
    };
    // The zero, the readings and a new equation's first value read the stand.
    store_.useStand({"CdInputAutoZero", "AioADReadAllPlusSgc", "AioDefineEquation"}, ControllerStore::StandUse::Reads);
    store_.setter("AioSetCalculationMax", "CalculationMax", 1);
    store_.setter("AioSetCalculationMin", "CalculationMin", 1);
    store_.setter("AioSetConstant", "Constant", 1);
    store_.getter("AioGetConstant", "Constant", 1, {0.0f});
    // A test may fix either rate with the properties "MaxProcessRate" and "ProcessRate".
    store_.handlers["AioGetMaxProcessRate"] = [this](const CallArgs&) {
        return okReply(store_.prop("MaxProcessRate", {}, {int32_t(5000)}));
    };
    store_.handlers["AioGetProcessRate"] = [this](const CallArgs&) {
        if (auto fixed = store_.props.find("ProcessRate"); fixed != store_.props.end())
            return okReply(fixed->second);
        // Every defined equation costs the processor time.
        int32_t equations = 0;
        for (const auto& [name, value] : store_.props)
            equations += name.starts_with("Equation/");
        return okReply({std::max<int32_t>(500, 5000 - 200 * equations)});
    };
    store_.setter("AioSetBusOut", "BusOut", 1);
    store_.setter("AioSetCtrlReg", "CtrlReg", 1, 0, 1);
    store_.setter("AioSetExternalInputState", "ExternalInputState", 1, 1, KRM_AD_VALUE_COUNT - 1);
    store_.handlers["CondAllocate"] = [this](const CallArgs& args) {
        const int32_t slot = intArg(args, 0);
        if (slot < 1 || slot > 64)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        const int16_t h = store_.allocateHandle({"Cond", static_cast<int16_t>(slot), 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        return okReply({int32_t(h)});
    };
    store_.handlers["CondClose"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.removeHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    store_.handlers["CondGetType"] = [this](const CallArgs& args) {
        const ControllerStore::Handle* h = store_.handle(intArg(args, 0), "Cond");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int32_t type = C::toInt(store_.prop("SlotCard", {int32_t(h->a)}, {station_.cardType(h->a)})[0]);
        if (type == 0)
            return ControllerReply::failed(KRM_NO_CARD);
        return okReply({type});
    };
    store_.handlers["CondResetConditioner"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.props[store_.key("CondRanges", args, 1)] = {0};
        store_.props[store_.key("CondRange", args, 1)] = {0};
        // The ranges of the sensor set up before are gone with it.
        for (const char* property : {"CondRangeADRangeScale/", "CondRangeADPolarity/"}) {
            const std::string prefix = property + std::to_string(intArg(args, 0)) + "/";
            for (auto it = store_.props.lower_bound(prefix); it != store_.props.end() && it->first.starts_with(prefix);)
                it = store_.props.erase(it);
        }
        return okReply();
    };
    store_.handlers["CondAddRange"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int32_t ranges = C::toInt(store_.prop("CondRanges", {intArg(args, 0)}, {0})[0]);
        if (ranges >= 16)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        store_.props[store_.key("CondRanges", args, 1)] = {ranges + 1};
        return okReply();
    };
    store_.handlers["CondSetRange"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Cond"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int32_t ranges = C::toInt(store_.prop("CondRanges", {intArg(args, 0)}, {0})[0]);
        if (intArg(args, 1) < 1 || intArg(args, 1) > ranges)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        store_.props[store_.key("CondRange", args, 1)] = {intArg(args, 1)};
        return okReply();
    };
    // The card keeps an A/D scale and polarity for each of its ranges (the range being
    // set up is the last one CondSetRange chose; a card without added ranges has one).
    // The input's A/D channel follows the range the input reads through: at once when
    // that range is the one set up, else when the controller switches the input's range.
    for (const char* n : {"CondSetADRangeScale", "CondSetADPolarity"}) {
        store_.handlers[n] = [this, name = std::string(n)](const CallArgs& args) {
            ControllerReply check = store_.checkKeys(args, 1, 1, 64, "Cond");
            if (!check.ok())
                return check;
            const std::string property = name == "CondSetADRangeScale" ? "ADRangeScale" : "ADPolarity";
            const CallArgs value(args.begin() + 1, args.end());
            store_.props[store_.key("Cond" + property, args, 1)] = value;
            const int32_t h = intArg(args, 0);
            const int32_t range = C::toInt(store_.prop("CondRange", {h}, {0})[0]);
            store_.props[store_.key("CondRange" + property, {h, range}, 2)] = value;
            const ControllerStore::Handle* card = store_.handle(h, "Cond");
            const int32_t current = C::toInt(store_.prop("InputCurrentRange", {int32_t(card->a)}, {0})[0]);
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
        store_.setter(name, "Cond" + property, 1, 1, 64, "Cond");
    }
}

float SimulatedInputs::readingLocked(int16_t channel) const
{
    // A reading a test holds fixed ("Reading/<channel>") stands for the signal; else
    // the stand gives it. The stand holds the fixed readings too once it followed the
    // settings, as it always has at the ticks.
    if (store_.standDirty)
        if (const auto fixed = store_.props.find("Reading/" + std::to_string(channel)); fixed != store_.props.end())
            return fixed->second.empty() ? 0.0f : C::toFloat(fixed->second[0]);
    return stand_.reading(channel);
}

float SimulatedInputs::sineLocked(int16_t channel, const TestStand::AdChannel& map) const
{
    // A slow sine on every channel, a quarter of its full scale, phase-shifted by the
    // channel number, around the channel's offset; the polarity turns it over and the
    // input's zero moves it. It runs
    // on the stand's time, so a stepped stand reads it as the ticks sampled it.
    const double t = stand_.time();
    Sine* last = channel >= 0 && channel < KRM_AD_VALUE_COUNT ? &sines_[static_cast<std::size_t>(channel)] : nullptr;
    if (last && last->time == t)
        return last->value;
    if (phase_.time != t) {
        const double angle = 2.0 * M_PI * 0.2 * t;
        phase_ = {t, std::sin(angle), std::cos(angle)};
    }
    // sin(angle + channel), from the common phase and the channel's own shift.
    static const auto shifts = [] {
        std::array<std::pair<double, double>, KRM_AD_VALUE_COUNT> table{};
        for (std::size_t n = 0; n < table.size(); ++n)
            table[n] = {std::sin(double(n)), std::cos(double(n))};
        return table;
    }();
    const auto [shiftSin, shiftCos] = last ? shifts[static_cast<std::size_t>(channel)]
                                           : std::pair{std::sin(double(channel)), std::cos(double(channel))};
    const double shifted = phase_.sin * shiftCos + phase_.cos * shiftSin;
    const float fullScale = static_cast<float>(map.fullScale);
    double value = 0.25 * fullScale * shifted + static_cast<float>(map.offset);
    if (map.sign < 0.0)
        value = -value;
    value += static_cast<float>(map.zero);
    if (last)
        *last = {t, static_cast<float>(value)};
    return static_cast<float>(value);
}

void SimulatedInputs::syncLocked()
{
    calculationBase_ = calculationChannelLocked(0);
    sines_ = {};
    constants_.fill(0.0f);
    const std::string prefix = "Constant/";
    for (auto it = store_.props.lower_bound(prefix); it != store_.props.end() && it->first.starts_with(prefix); ++it) {
        const int n = std::atoi(it->first.c_str() + prefix.size());
        if (n >= 0 && n < static_cast<int>(constants_.size()) && !it->second.empty())
            constants_[static_cast<std::size_t>(n)] = C::toFloat(it->second[0]);
    }
}

void SimulatedInputs::clear()
{
    calculations_.clear();
    sines_ = {};
}

int32_t SimulatedInputs::calculationChannelLocked(int n) const
{
    const int32_t inputs =
        C::toInt(store_.prop("NumInputChans", {}, {int32_t(14 + CalculationTable::kCalculations)})[0]);
    return std::max<int32_t>(14, inputs - CalculationTable::kCalculations) + n;
}

float SimulatedInputs::fallbackLocked(int16_t channel, const TestStand::AdChannel& map) const
{
    const int n = channel - calculationBase_;
    // A calculation without a value reads as not a number.
    if (calculations_.defined(n))
        return calculations_.hasValue(n) ? calculations_.value(n) : std::numeric_limits<float>::quiet_NaN();
    return sineLocked(channel, map);
}

bool SimulatedInputs::sineBoundsLocked(int16_t channel, float& low, float& high) const
{
    const TestStand::AdChannel& map = stand_.adChannel(channel);
    if (channel < 1 || channel >= KRM_AD_VALUE_COUNT || map.source != TestStand::AdChannel::Fallback ||
        calculations_.defined(channel - calculationBase_))
        return false;
    // The sine swings a quarter of the full scale around the offset (turned over by the
    // polarity); a margin covers its rounding.
    const double amplitude = 0.25 * std::abs(static_cast<double>(static_cast<float>(map.fullScale)));
    const double centre = (map.sign < 0.0 ? -1.0 : 1.0) * static_cast<double>(static_cast<float>(map.offset)) +
                          static_cast<double>(static_cast<float>(map.zero));
    const double margin = (std::abs(centre) + amplitude) * 1e-5 + 1e-30;
    if (!std::isfinite(amplitude + centre))
        return false;
    low = static_cast<float>(centre - amplitude - margin);
    high = static_cast<float>(centre + amplitude + margin);
    return true;
}

void SimulatedInputs::runCalculationsLocked(int only)
{
    const CalculationTable::Sources sources{
        [this](int channel) {
            return channel == 0 ? stand_.time() : static_cast<double>(readingLocked(static_cast<int16_t>(channel)));
        },
        [this](int number) {
            if (!store_.standDirty && number >= 0 && number < static_cast<int>(constants_.size()))
                return static_cast<double>(constants_[static_cast<std::size_t>(number)]);
            return static_cast<double>(C::toFloat(store_.prop("Constant", {int32_t(number)}, {0.0f})[0]));
        }};
    if (only)
        calculations_.evaluate(only, sources);
    else
        calculations_.evaluate(sources);
}

void SimulatedInputs::applyCardRangeLocked(int16_t condHandle, int32_t range)
{
    const ControllerStore::Handle* card = store_.handle(condHandle, "Cond");
    if (!card)
        return;
    const int32_t channel = card->a; // the slot's input reads through its own A/D channel
    if (channel < 1 || channel >= static_cast<int32_t>(KRM_AD_VALUE_COUNT))
        return;
    const auto scale = store_.props.find(store_.key("CondRangeADRangeScale", {int32_t(condHandle), range}, 2));
    if (scale != store_.props.end() && !scale->second.empty()) {
        // The A/D channel holds a tenth of the full scale, as AioSetADScale gives it.
        const float offset = scale->second.size() > 1 ? C::toFloat(scale->second[1]) : 0.0f;
        store_.props[store_.key("ADScale", {channel}, 1)] = {C::toFloat(scale->second[0]) / 10.0f, offset};
        // What the transducer gives on this range (its scale and its offset in volts):
        // the stand's readings are in its units.
        store_.props[store_.key("TransducerScale", {channel}, 1)] = {C::toFloat(scale->second[0]) / 10.0f, offset};
    }
    const auto polarity = store_.props.find(store_.key("CondRangeADPolarity", {int32_t(condHandle), range}, 2));
    if (polarity != store_.props.end())
        store_.props[store_.key("ADPolarity", {channel}, 1)] = polarity->second;
}

bool SimulatedInputs::feedbackInUseLocked(int32_t input) const
{
    if (C::toInt(store_.prop("InputFeedback", {input}, {0})[0]))
        return true;
    // An enabled segment generator whose present mode is fed by the input.
    for (int32_t channel = 1; channel <= kSegmentGenerators; ++channel) {
        if (!C::toInt(store_.prop("SgcEnabled", {channel}, {0})[0]))
            continue;
        for (int32_t fed : store_.feedbackChannelsLocked(channel))
            if (fed == input)
                return true;
    }
    return false;
}
