#pragma once
// LargestConfiguration: the largest configuration the hardware allows, which the
// benchmarks measure: the extended aio board with four control channels (the most
// the box holds, each with its valve card), in total simulation, and a sensor
// database of a real station's size (kSensors sensors, each input its own).
//
// Filled, every list is in use: 16 calculation constants with values, 30 hardware
// inputs (DC load cells on the card slots, external load washers on the extended
// inputs, each with its own sensor), 8 calculated inputs over them and the
// constants, every mode of every channel (PIDF, CASC and CLC loops on the inputs),
// 10 actions, 6 outputs (analog buses, readouts, programmables), a meter of every
// kind, both panes with lines, the scope on two inputs against time.
//
//   LargestConfiguration::station();                  // once, before any System
//   std::string why;
//   auto system = LargestConfiguration::buildFullest(&why);

#include "core/system/System.h"

#include <filesystem>
#include <memory>
#include <string>

class LargestConfiguration
{
public:
    static constexpr int kChannels = 4;
    static constexpr int kSensors = 150;
    // Hardware inputs of the extended board: the card slots take DC inputs, the rest
    // external ones.
    static constexpr int kCardInputs = 14;

    // The station (made on first use, kept for the whole run): its folder holds the
    // profile and the data folder with the sensor database.
    static const std::filesystem::path& station();
    // Writes a sensor database of `count` sensors (at least one per hardware input)
    // into the station's data folder, in place of the one there.
    static void useSensorDatabase(int count);
    // The text of such a database: "Load Cell <n>" (DC) for input n on the card
    // slots, "Load Washer <n>" (external) for the others, then further AC, DC and
    // external sensors up to `count`.
    static std::string sensorDatabaseText(int count);

    // A new configuration on the station, as File > New builds it; none when it
    // could not be built.
    static std::unique_ptr<System> buildNew();
    // The new configuration with every list filled; none, with the reason in `why`,
    // when a step was refused.
    static std::unique_ptr<System> buildFullest(std::string* why = nullptr);
};
