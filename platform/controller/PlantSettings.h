#pragma once
// The settings of one channel's simulated servo-hydraulic plant, as the station profile
// gives them in the section "Test_Stand_Channel_<n>". A missing section or key keeps
// the default, which describes a 100 kN frame with a displacement transducer (mm) on
// the channel's AC conditioner and a load cell (kN) on a DC conditioner.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class PlantSettings
{
public:
    // Reads a profile value as text: none when the key is missing.
    using Reader = std::function<std::optional<std::string>(const std::string& section, const std::string& key)>;
    // Where the profile holds a key, for a message: its file and line, the section and
    // the key. Without one, "[section] key".
    using Placer = std::function<std::string(const std::string& section, const std::string& key)>;
    static std::string place(const Placer& placer, const std::string& section, const std::string& key);

    double movingMass = 20.0;           // kg: piston, rod and grip
    double damping = 2.0e4;             // N s/m
    double oilStiffness = 2.0e8;        // N/m: the oil column of the actuator
    double specimenStiffness = 1.0e7;   // N/m: 10 kN per mm
    double stroke = 100.0;              // mm, end stop to end stop, centred on 0
    double maxVelocity = 200.0;         // mm/s with the valve fully open at high pressure
    double valveTimeConstant = 0.005;   // s: the servo-valve's first-order lag
    double forceCapacity = 100.0;       // kN: what the supply pressure can push
    double displacementNoise = 0.0005;  // mm, peak, while the hydraulics are on
    double forceNoise = 0.002;          // kN, peak
    // A second moving mass (a heavy grip, a fixture) on a link (spring and damper) to
    // the piston; none at 0.
    double secondMass = 0.0;            // kg
    double linkStiffness = 1.0e8;       // N/m
    double linkDamping = 0.0;           // N s/m
    int displacementInput = 0;          // A/D channel of the displacement transducer (0: none)
    int forceInput = 0;                 // A/D channel of the load cell (0: none)

    // The defaults of channel n (1-based): its transducer wiring.
    static PlantSettings defaults(int channel);
    static std::string section(int channel);
    // The channel's settings; each refused value (not a number, out of its key's
    // range: a value a simulation of a real stand cannot take) keeps its default and
    // adds a text naming the file, line, section and key to problems.
    static PlantSettings read(int channel, const Reader& reader, std::vector<std::string>& problems,
                              const Placer& placer = {});
};
