#pragma once
// The station the simulated controller stands for, and how its stand follows the
// controller's state: the cards in the box's slots, each control channel's plant from
// the profile section `Test_Stand_Channel_<n>` (bad values refused by name and
// reported), the card slot of its valve driver (`Valve_Slot_<n>`), and, once settings
// changed, before the stand next runs or is read: the stand's low pressure, the A/D
// channels' sources (a plant's transducer reaches the A/D channel of its conditioner
// slot while a conditioner is allocated there) and the loops of the channels' present
// modes.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/PlantSettings.h"
#include "platform/controller/TestStand.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class SimulatedStation
{
public:
    // profile reads the station profile; report writes a line to the controller's
    // message log (a refused plant setting).
    SimulatedStation(ControllerStore& store, TestStand& stand, PlantSettings::Reader profile,
                     std::function<void(const std::string&)> report, PlantSettings::Placer placer = {})
        : store_(store), stand_(stand), profile_(std::move(profile)), report_(std::move(report)),
          placer_(std::move(placer))
    {
    }

    // The control channels the profile names (Number_of_Channels), at most the stand's.
    int channels() const { return channels_; }
    // The card type in a conditioner slot and in a valve slot; 0: no card. The box is
    // fitted as the profile's station (fitCardsLocked).
    int cardType(int slot) const;
    int valveType(int slot) const;
    // The plants and cards as the profile gives them, read once after a reset.
    void loadLocked()
    {
        if (!standLoaded_)
            loadStandLocked();
    }
    // The stand follows the stored settings when they changed (and reads the plants
    // once after a reset); true when it did.
    bool syncStandLocked();
    // The loop of the channel's present mode as the stored settings define it.
    TestStand::Loop loopLocked(int32_t channel) const;
    // A channel's loop as stored is another than the one the stand closes (its type,
    // mode, signals or enabling changed since the stand last followed the settings).
    bool loopChangedLocked() const;
    // What of the channel's drive the valve card in the slot passes to its valve.
    void cardOutputLocked(int32_t channel, int32_t slot, TestStand::Loop& loop) const;
    // The refused plant settings of the profile, as reported.
    const std::vector<std::string>& standProblems() const { return standProblems_; }
    // A fresh controller: the plants are read again at the next sync.
    void clear();

private:
    void loadStandLocked();
    void fitCardsLocked();
    // The zero offset of an input's A/D channel, in percent of its full scale.
    double zeroLocked(int32_t channel) const;
    // What the conditioner card of an A/D channel does to its reading: the channel's
    // units against the transducer's, and the shunt calibration while it is on.
    void readThroughCardLocked(int32_t channel, int32_t condHandle, TestStand::AdChannel& a) const;
    static constexpr double kShuntShare = 0.8;
    // A profile value the box cannot take, named by its key in the problems and the log.
    void refuse(const std::string& section, const std::string& key, const std::string& value,
                const std::string& why);

    ControllerStore& store_;
    TestStand& stand_;
    PlantSettings::Reader profile_;
    std::function<void(const std::string&)> report_;
    PlantSettings::Placer placer_;
    bool standLoaded_ = false;
    std::array<int32_t, TestStand::kChannels + 1> valveSlots_{};
    std::array<PlantSettings, TestStand::kChannels + 1> plants_{};
    std::vector<std::string> standProblems_;
    int channels_ = 0;
    std::array<int, 15> cards_{}; // by card slot 1 to 14: 0 none, 1 AC, 2 DC, 7 valve
};
