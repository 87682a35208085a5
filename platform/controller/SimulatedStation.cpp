#include "platform/controller/SimulatedStation.h"

#include "platform/controller/SimulatedCalls.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace simulated;

namespace {
// The box: conditioner cards in slots 1 to 10, valve cards in 11 to 14.
constexpr int kLastConditionerSlot = 10;
constexpr int kAcCard = 1, kDcCard = 2, kValveCard = 7;
const char* const kChannelSection = "Control_Channel_Section";

// The whole number the text begins with, as the station's tools read profile numbers.
std::optional<int> wholeNumber(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value < -100000 || value > 100000)
        return std::nullopt;
    return static_cast<int>(value);
}
} // namespace

int SimulatedStation::cardType(int slot) const
{
    return slot >= 1 && slot < static_cast<int>(cards_.size()) && slot <= kLastConditionerSlot
               ? cards_[static_cast<std::size_t>(slot)]
               : 0;
}

int SimulatedStation::valveType(int slot) const
{
    return slot >= kFirstValveSlot && slot <= kLastValveSlot ? cards_[static_cast<std::size_t>(slot)] : 0;
}

void SimulatedStation::refuse(const std::string& section, const std::string& key, const std::string& value,
                              const std::string& why)
{
    const std::string problem = PlantSettings::place(placer_, section, key) + "=" + value + ": " + why;
    standProblems_.push_back(problem);
    if (report_)
        report_(problem);
}

// The box is fitted as the station the profile describes: conditioner cards for the
// station's inputs (AC cards in slots 1 and 2, DC cards in 3 to 6), and for each channel
// it names an AC card in its displacement transducer's slot, a DC card in its force
// transducer's slot and a valve card in its Valve_Slot (11 to 14; slot 10 + n when not
// given). Without a channel count it is the station of two channels. What the box
// cannot hold is refused, named by its key, and left out.
void SimulatedStation::fitCardsLocked()
{
    cards_ = {};
    for (int slot : {1, 2})
        cards_[static_cast<std::size_t>(slot)] = kAcCard;
    for (int slot = 3; slot <= 6; ++slot)
        cards_[static_cast<std::size_t>(slot)] = kDcCard;
    channels_ = 2;
    if (const auto text = profile_ ? profile_(kChannelSection, "Number_of_Channels") : std::nullopt) {
        const auto count = wholeNumber(*text);
        if (!count || *count < 0)
            refuse(kChannelSection, "Number_of_Channels", *text, "a number of channels is expected");
        else if (*count > TestStand::kChannels)
            refuse(kChannelSection, "Number_of_Channels", *text,
                   "the box holds at most " + std::to_string(TestStand::kChannels) + " channels; " +
                       std::to_string(TestStand::kChannels) + " are fitted");
        if (count)
            channels_ = std::clamp(*count, 0, TestStand::kChannels);
    }
    std::array<int, kLastValveSlot + 1> owner{}; // the channel a card was fitted for
    auto fit = [&](int channel, const std::string& section, const std::string& key, int slot, int card) {
        const std::string value = std::to_string(slot);
        const bool valve = card == kValveCard;
        if (valve ? slot < kFirstValveSlot || slot > kLastValveSlot : slot < 1 || slot > kLastConditionerSlot) {
            refuse(section, key, value,
                   valve ? "the box's valve cards sit in slots " + std::to_string(kFirstValveSlot) + " to " +
                               std::to_string(kLastValveSlot)
                         : "the box's conditioner cards sit in slots 1 to " + std::to_string(kLastConditionerSlot));
            return;
        }
        int& fitted = cards_[static_cast<std::size_t>(slot)];
        int& by = owner[static_cast<std::size_t>(slot)];
        if (by != 0 && (fitted != card || valve)) {
            refuse(section, key, value, "slot " + value + " already holds a card for channel " + std::to_string(by));
            return;
        }
        fitted = card;
        by = channel;
    };
    for (int channel = 1; channel <= channels_; ++channel) {
        const PlantSettings& plant = plants_[static_cast<std::size_t>(channel)];
        const std::string section = PlantSettings::section(channel);
        fit(channel, section, "Displacement_Input", plant.displacementInput, kAcCard);
        fit(channel, section, "Force_Input", plant.forceInput, kDcCard);
        const std::string key = "Valve_Slot_" + std::to_string(channel);
        const auto text = profile_ ? profile_(kChannelSection, key) : std::nullopt;
        const auto slot = text ? wholeNumber(*text) : std::optional<int>(kFirstValveSlot + channel - 1);
        if (!slot)
            refuse(kChannelSection, key, *text, "a card slot is expected");
        else
            fit(channel, kChannelSection, key, *slot, kValveCard);
    }
}

void SimulatedStation::loadStandLocked()
{
    standLoaded_ = true;
    standProblems_.clear();
    for (int channel = 1; channel <= TestStand::kChannels; ++channel) {
        std::vector<std::string> problems;
        plants_[static_cast<std::size_t>(channel)] = PlantSettings::read(channel, profile_, problems, placer_);
        stand_.configure(channel, plants_[static_cast<std::size_t>(channel)]);
        // The card slot of the channel's valve driver, as the station is wired.
        const auto slot = profile_ ? profile_(kChannelSection, "Valve_Slot_" + std::to_string(channel)) : std::nullopt;
        valveSlots_[static_cast<std::size_t>(channel)] = slot ? std::atoi(slot->c_str()) : kFirstValveSlot + channel - 1;
        for (const std::string& problem : problems) {
            standProblems_.push_back(problem);
            if (report_)
                report_(problem);
        }
    }
    fitCardsLocked();
    store_.standDirty = true;
}

bool SimulatedStation::syncStandLocked()
{
    if (!standLoaded_)
        loadStandLocked();
    if (!store_.standDirty)
        return false;
    store_.standDirty = false;
    const CallArgs propValve = store_.prop("PropValve", {}, {20.0f});
    stand_.setLowPressure(C::toFloat(propValve[0]));

    // Which slots have a conditioner in use: their transducers reach the A/D channels.
    std::vector<bool> conditioned(KRM_AD_VALUE_COUNT, false);
    std::vector<int32_t> card(KRM_AD_VALUE_COUNT, 0);
    for (const auto& [id, h] : store_.handles)
        if (h.kind == "Cond" && h.a > 0 && h.a < KRM_AD_VALUE_COUNT) {
            conditioned[static_cast<std::size_t>(h.a)] = true;
            card[static_cast<std::size_t>(h.a)] = id;
        }
    // Each setting of every channel is gathered in one pass over its keys.
    const auto scales = store_.byKey("ADScale", KRM_AD_VALUE_COUNT);
    const auto readings = store_.byKey("Reading", KRM_AD_VALUE_COUNT);
    const auto polarities = store_.byKey("ADPolarity", KRM_AD_VALUE_COUNT);
    const auto transducers = store_.byKey("TransducerScale", KRM_AD_VALUE_COUNT);
    const auto zeros = store_.byKey("InputOffsetZero", KRM_AD_VALUE_COUNT);
    const auto at = [](const std::vector<const CallArgs*>& values, int32_t c, const CallArgs& fallback) -> const CallArgs& {
        const CallArgs* value = values[static_cast<std::size_t>(c)];
        return value ? *value : fallback;
    };
    static const CallArgs unitScale{1.0f, 0.0f}, noPolarity{0}, noTransducer{}, noZero{0.0f};
    for (int32_t c = 1; c < KRM_AD_VALUE_COUNT; ++c) {
        TestStand::AdChannel a;
        const CallArgs& scale = at(scales, c, unitScale);
        const double zero = C::toFloat(at(zeros, c, noZero)[0]);
        a.fullScale = C::toFloat(scale[0]) * 10.0;
        // The card reads (V - offset) x fullScale / 10: its offset is in volts.
        const double cardOffset = scale.size() > 1 ? C::toFloat(scale[1]) : 0.0;
        if (const CallArgs* fixed = readings[static_cast<std::size_t>(c)]) {
            a.source = TestStand::AdChannel::Fixed;
            a.value = fixed->empty() ? 0.0 : C::toFloat((*fixed)[0]);
        } else if (c > 40 && c <= 56) {
            // The control channels' own signals: command, valve drive (volts), command, error.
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
                a.sign = C::toInt(at(polarities, c, noPolarity)[0]) ? -1.0 : 1.0;
                // The transducer gives the volts its range's record describes (its own
                // offset included), so a card set to that range reads the plant's value;
                // a card offset that differs from the transducer's moves the reading.
                const CallArgs& transducer = at(transducers, c, noTransducer);
                const double transducerOffset = transducer.size() > 1 ? C::toFloat(transducer[1]) : cardOffset;
                a.offset = a.sign * (transducerOffset - cardOffset) * C::toFloat(scale[0]) +
                           zero / 100.0 * a.fullScale;
                break;
            }
        }
        if (conditioned[static_cast<std::size_t>(c)])
            readThroughCardLocked(c, card[static_cast<std::size_t>(c)], a);
        if (a.source == TestStand::AdChannel::Fallback) {
            // What a channel nothing drives reads turns over with its polarity, around
            // what the card reads at 0 V; the input's zero moves the reading as it comes.
            a.sign = C::toInt(at(polarities, c, noPolarity)[0]) ? -1.0 : 1.0;
            a.offset = -cardOffset * C::toFloat(scale[0]);
            a.zero = zero / 100.0 * a.fullScale;
        }
        stand_.setAdChannel(c, a);
    }

    for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel)
        stand_.setLoop(channel, loopLocked(channel));
    return true;
}

void SimulatedStation::readThroughCardLocked(int32_t channel, int32_t condHandle, TestStand::AdChannel& a) const
{
    // The A/D channel scaled otherwise than the transducer's range (in volts for a
    // shunt calibration) reads the transducer in those units.
    const float transducer = C::toFloat(store_.prop("TransducerScale", {channel}, {0.0f})[0]);
    const float scale = C::toFloat(store_.prop("ADScale", {channel}, {1.0f, 0.0f})[0]);
    if (transducer != 0.0f)
        a.gain = static_cast<double>(scale) / static_cast<double>(transducer);
    // The shunt resistor across the bridge reads as eight tenths of the range, positive
    // or negative as the shunt chosen.
    const int32_t shunt = C::toInt(store_.prop("CondDCShuntCal", {condHandle}, {0})[0]);
    if (shunt == 1 || shunt == 2)
        a.shunt = (shunt == 1 ? kShuntShare : -kShuntShare) * a.fullScale;
}

double SimulatedStation::zeroLocked(int32_t channel) const
{
    return C::toFloat(store_.prop("InputOffsetZero", {channel}, {0.0f})[0]);
}

TestStand::Loop SimulatedStation::loopLocked(int32_t channel) const
{
    TestStand::Loop loop;
    loop.enabled = C::toInt(store_.prop("SgcEnabled", {channel}, {0})[0]) != 0;
    loop.mode = C::toInt(store_.prop("SgcMode", {channel}, {1})[0]);
    const CallArgs definition = store_.prop("SgcModeDefinition", {channel, loop.mode}, {});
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
    const CallArgs gains = loop.type == TestStand::Casc  ? store_.prop("CascGains", {channel, loop.mode}, {1.0f, 0.0f, 1.0f, 0.0f})
                           : loop.type == TestStand::Clc ? store_.prop("ClcGains", {channel, loop.mode}, {1.0f, 1.0f, 0.1f, 0.0f, 0.0f})
                                                         : store_.prop("PidfGains", {channel, loop.mode}, {1.0f, 0.0f, 0.0f, 0.0f});
    for (std::size_t i = 0; i < loop.gains.size() && i < gains.size(); ++i)
        loop.gains[i] = C::toFloat(gains[i]);
    const int32_t slot = valveSlots_[static_cast<std::size_t>(channel)];
    // Polarity code 1 is normal, any other inverted; the balance is in volts. The two
    // servo-valves of a dual valve (selection 2) balanced separately (balance selection
    // 0) open the pair by the mean of their balances; otherwise balance A holds.
    loop.valveSign = C::toInt(store_.prop("ValValvePhase", {slot}, {1})[0]) == 1 ? 1.0 : -1.0;
    const double balanceA = C::toFloat(store_.prop("ValBalA", {slot}, {0.0f})[0]);
    const bool separate = C::toInt(store_.prop("ValValveSelect", {slot}, {1})[0]) == 2 &&
                          C::toInt(store_.prop("ValBalSel", {slot}, {0})[0]) == 0;
    loop.balance = separate ? (balanceA + C::toFloat(store_.prop("ValBalB", {slot}, {0.0f})[0])) / 2.0 : balanceA;
    cardOutputLocked(channel, slot, loop);
    return loop;
}

// The valve card's D/A output (21 - slot) carries the channel's drive only where it is
// mapped to the channel's valve signal, at the scale and offset the output was given.
// A card nothing was told (a stand worked by the library's calls alone) carries the
// drive at scale 1 as it powers up; the program's valve driver maps the output and
// gives it scale 0 until a valve kind is selected, which sets scale 1.
void SimulatedStation::cardOutputLocked(int32_t channel, int32_t slot, TestStand::Loop& loop) const
{
    loop.cardScale = loop.cardOffset = 0.0;
    if (slot < kFirstValveSlot || slot > kLastValveSlot || valveType(slot) == 0)
        return;
    const int32_t output = 21 - slot;
    const int32_t valveSignal = kFirstChannelSignal + TestStand::kChannels + channel; // MciGetChanNum(2, channel)
    if (C::toInt(store_.prop("OutputSource", {output}, {valveSignal})[0]) != valveSignal)
        return;
    const CallArgs scale = store_.prop("DAScale", {output}, {1.0f, 0.0f});
    loop.cardScale = C::toFloat(scale[0]);
    loop.cardOffset = scale.size() > 1 ? C::toFloat(scale[1]) : 0.0;
}

bool SimulatedStation::loopChangedLocked() const
{
    for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel)
        if (!stand_.loop(channel).sameLoop(loopLocked(channel)))
            return true;
    return false;
}

void SimulatedStation::clear()
{
    standLoaded_ = false;
    standProblems_.clear();
}
