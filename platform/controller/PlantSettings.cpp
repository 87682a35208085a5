#include "platform/controller/PlantSettings.h"

#include "platform/controller/krm.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace {
// Each channel's conditioner slots: displacement on an AC card, force on a DC card.
constexpr int kWiring[][2] = {{1, 3}, {2, 4}, {5, 7}, {6, 8}};

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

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

PlantSettings PlantSettings::read(int channel, const Reader& reader, std::vector<std::string>& problems)
{
    PlantSettings s = defaults(channel);
    const std::string name = section(channel);
    enum Rule { Positive, NotNegative, Input };
    const struct
    {
        const char* key;
        double* real;
        int* whole;
        Rule rule;
    } keys[] = {
        {"Moving_Mass", &s.movingMass, nullptr, Positive},
        {"Damping", &s.damping, nullptr, NotNegative},
        {"Oil_Stiffness", &s.oilStiffness, nullptr, Positive},
        {"Specimen_Stiffness", &s.specimenStiffness, nullptr, NotNegative},
        {"Stroke", &s.stroke, nullptr, Positive},
        {"Max_Velocity", &s.maxVelocity, nullptr, Positive},
        {"Valve_Time_Constant", &s.valveTimeConstant, nullptr, Positive},
        {"Force_Capacity", &s.forceCapacity, nullptr, Positive},
        {"Displacement_Noise", &s.displacementNoise, nullptr, NotNegative},
        {"Force_Noise", &s.forceNoise, nullptr, NotNegative},
        {"Displacement_Input", nullptr, &s.displacementInput, Input},
        {"Force_Input", nullptr, &s.forceInput, Input},
    };
    for (const auto& k : keys) {
        const std::optional<std::string> text = reader ? reader(name, k.key) : std::nullopt;
        if (!text)
            continue;
        const std::optional<double> value = number(*text);
        bool good = value.has_value();
        if (good && k.rule == Positive)
            good = *value > 0.0;
        if (good && k.rule == NotNegative)
            good = *value >= 0.0;
        if (good && k.rule == Input)
            good = *value >= 0.0 && *value < double(KRM_AD_VALUE_COUNT) && *value == std::floor(*value);
        std::ostringstream out;
        if (!good) {
            out << "Test stand profile [" << name << "] " << k.key << "=" << trimmed(*text) << " refused: ";
            if (k.rule == Input)
                out << "an A/D channel from 0 to " << KRM_AD_VALUE_COUNT - 1 << " is expected";
            else
                out << (k.rule == Positive ? "a number above 0" : "a number of 0 or more") << " is expected";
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
