#include "platform/controller/SimulatedStation.h"

#include "platform/controller/SimulatedCalls.h"

#include <algorithm>
#include <cstdlib>

using namespace simulated;

// The station the simulation stands for: AC cards in slots 1 and 2, DC cards in 3 to
// 6, valve drivers of type 7 in slots 11 and 12, four pods, 16 control modes.
int SimulatedStation::cardType(int slot) const
{
    if (slot == 1 || slot == 2)
        return 1;
    if (slot >= 3 && slot <= 6)
        return 2;
    return 0;
}

int SimulatedStation::channels() const
{
    const auto value = profile_ ? profile_("Control_Channel_Section", "Number_of_Channels") : std::nullopt;
    return value ? std::clamp(std::atoi(value->c_str()), 0, TestStand::kChannels) : TestStand::kChannels;
}

// The station has type-7 valve cards in slots 11 and 12.
int SimulatedStation::valveType(int slot) const
{
    return slot == 11 || slot == 12 ? 7 : 0;
}

void SimulatedStation::loadStandLocked()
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
    store_.standDirty = true;
}

bool SimulatedStation::syncStandLocked()
{
    if (!standLoaded_)
        loadStandLocked();
    if (!store_.standDirty)
        return false;
    store_.standDirty = false;
    stand_.setRate(C::toInt(store_.prop("Rate", {}, {int32_t(1000)})[0]));
    const CallArgs propValve = store_.prop("PropValve", {}, {20.0f});
    stand_.setLowPressure(C::toFloat(propValve[0]));

    // Which slots have a conditioner in use: their transducers reach the A/D channels.
    std::vector<bool> conditioned(KRM_AD_VALUE_COUNT, false);
    for (const auto& [id, h] : store_.handles)
        if (h.kind == "Cond" && h.a > 0 && h.a < KRM_AD_VALUE_COUNT)
            conditioned[static_cast<std::size_t>(h.a)] = true;
    for (int32_t c = 1; c < KRM_AD_VALUE_COUNT; ++c) {
        TestStand::AdChannel a;
        const CallArgs scale = store_.prop("ADScale", {c}, {1.0f, 0.0f});
        a.fullScale = C::toFloat(scale[0]) * 10.0;
        if (const auto fixed = store_.props.find("Reading/" + std::to_string(c)); fixed != store_.props.end()) {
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
                a.sign = C::toInt(store_.prop("ADPolarity", {c}, {0})[0]) ? -1.0 : 1.0;
                const double zero = C::toFloat(store_.prop("InputOffsetZero", {c}, {0.0f})[0]);
                a.offset = (scale.size() > 1 ? C::toFloat(scale[1]) : 0.0) + zero / 100.0 * a.fullScale;
                break;
            }
        }
        stand_.setAdChannel(c, a);
    }

    for (int32_t channel = 1; channel <= TestStand::kChannels; ++channel) {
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
        // Polarity code 1 is normal, any other inverted; the balance is in percent.
        loop.valveSign = C::toInt(store_.prop("ValValvePhase", {slot}, {1})[0]) == 1 ? 1.0 : -1.0;
        loop.balance = C::toFloat(store_.prop("ValBalA", {slot}, {0.0f})[0]);
        stand_.setLoop(channel, loop);
    }
    return true;
}

void SimulatedStation::clear()
{
    standLoaded_ = false;
    standProblems_.clear();
}
