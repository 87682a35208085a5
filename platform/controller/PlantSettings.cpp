/*
 * Builds the settings of one simulated test stand channel from profile text. It starts from the
 * channel's defaults and overwrites a value only when its key is present and passes the checks. A
 * refused entry keeps its default and adds a readable sentence to the caller's problem list, so
 * reading carries on to the end. The profile is reached only through the reader and placer passed
 * in.
 */
#include "platform/controller/PlantSettings.h"

#include "platform/controller/krm.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace {
// Each channel's conditioner slots: displacement on an AC card, force on a DC card.
constexpr int kWiring[][2] = {{1, 3}, {2, 4}, {5, 7}, {6, 8}};

// Text of blanks alone gives an empty string; the early return also keeps npos out of substr.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The number must fill the whole trimmed text, so "12 mm" and "1,5" give nothing. from_chars
// ignores the locale and takes no leading plus sign, so "+5" gives nothing too. It does accept
// "inf" and "nan", hence the isfinite test.
std::optional<double> number(const std::string& text)
{
    const std::string t = trimmed(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

// Channel 2, for example, gets displacement input 2 and force input 4. A channel outside 1 to 4
// keeps the inputs the struct starts with.
PlantSettings PlantSettings::defaults(int channel)
{
    PlantSettings s;
    if (channel >= 1 && channel <= 4) {
        s.displacementInput = kWiring[channel - 1][0];
        s.forceInput = kWiring[channel - 1][1];
    }
    return s;
}

std::string PlantSettings::section(int channel)
{
    return "Test_Stand_Channel_" + std::to_string(channel);
}

// Without a placer the position reads like "[Test_Stand_Channel_2] Stroke".
std::string PlantSettings::place(const Placer& placer, const std::string& section, const std::string& key)
{
    return placer ? placer(section, key) : "[" + section + "] " + key;
}

// New problems are appended and earlier ones kept, so one list can gather several channels.
PlantSettings PlantSettings::read(int channel, const Reader& reader, std::vector<std::string>& problems,
                                  const Placer& placer)
{
    PlantSettings s = defaults(channel);
    const std::string name = section(channel);
    enum Rule { Positive, NotNegative, Input };
    // The largest value each key takes: far beyond any stand, within what the
    // simulation computes with (its products of these stay finite in a float).
    const struct
    {
        const char* key;
        double* real;
        int* whole;
        Rule rule;
        double most;
    } keys[] = {
        {"Moving_Mass", &s.movingMass, nullptr, Positive, 1.0e6},
        {"Damping", &s.damping, nullptr, NotNegative, 1.0e10},
        {"Oil_Stiffness", &s.oilStiffness, nullptr, Positive, 1.0e12},
        {"Specimen_Stiffness", &s.specimenStiffness, nullptr, NotNegative, 1.0e12},
        {"Stroke", &s.stroke, nullptr, Positive, 1.0e4},
        {"Max_Velocity", &s.maxVelocity, nullptr, Positive, 1.0e5},
        {"Valve_Time_Constant", &s.valveTimeConstant, nullptr, Positive, 10.0},
        {"Force_Capacity", &s.forceCapacity, nullptr, Positive, 1.0e6},
        {"Displacement_Noise", &s.displacementNoise, nullptr, NotNegative, 1.0e3},
        {"Force_Noise", &s.forceNoise, nullptr, NotNegative, 1.0e4},
        {"Second_Mass", &s.secondMass, nullptr, NotNegative, 1.0e6},
        {"Link_Stiffness", &s.linkStiffness, nullptr, Positive, 1.0e12},
        {"Link_Damping", &s.linkDamping, nullptr, NotNegative, 1.0e10},
        {"Displacement_Input", nullptr, &s.displacementInput, Input, double(KRM_AD_VALUE_COUNT - 1)},
        {"Force_Input", nullptr, &s.forceInput, Input, double(KRM_AD_VALUE_COUNT - 1)},
    };
    // Each row has exactly one of real and whole set, and the code below relies on that to choose
    // the target.
    for (const auto& k : keys) {
        // An empty reader is allowed and leaves the defaults in place; an absent key is not a
        // problem either.
        const std::optional<std::string> text = reader ? reader(name, k.key) : std::nullopt;
        if (!text)
            continue;
        const std::optional<double> value = number(*text);
        bool good = value.has_value();
        if (good && k.rule == Positive)
            good = *value > 0.0;
        if (good && k.rule == NotNegative)
            good = *value >= 0.0;
        // The limit itself is accepted: a Valve_Time_Constant of 10 passes and 10.5 is refused.
        if (good)
            good = *value <= k.most;
        if (good && k.rule == Input)
            good = *value == std::floor(*value);
        std::ostringstream out;
        if (!good) {
            out << "Test stand profile " << place(placer, name, k.key) << "=" << trimmed(*text) << " refused: ";
            if (k.rule == Input)
                out << "an A/D channel from 0 to " << KRM_AD_VALUE_COUNT - 1 << " is expected";
            else
                out << (k.rule == Positive ? "a number above 0" : "a number of 0 or more") << " up to " << k.most
                    << " is expected";
            // The target has not been written yet, so it still holds the default being reported.
            // Moving_Mass=0, for example, is refused with "a number above 0 up to 1e+06 is
            // expected".
            out << "; the default " << (k.real ? *k.real : double(*k.whole)) << " is used.";
            problems.push_back(out.str());
            continue;
        }
        if (k.real)
            *k.real = *value;
        else
            *k.whole = static_cast<int>(*value);
    }
    return s;
}
