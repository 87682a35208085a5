#pragma once
// A configuration for equation tests: named signals and constants with their
// reference numbers, the code texts of calculated inputs, and the calculated input
// whose equation is being translated. The default holds the objects of the usual
// examples: Load on channel 1, Stroke on channel 2, Stress as calculated input 1 and
// the constant Area with number 3.

#include "signals/EquationResolver.h"

#include <map>
#include <string>

class EquationTestConfiguration : public EquationResolver
{
public:
    using Kind = EquationReference::Kind;

    EquationTestConfiguration()
    {
        addSignal(u"Load", Kind::Input, 1);
        addSignal(u"Stroke", Kind::Input, 2);
        addSignal(u"Stress", Kind::Calculated, 1);
        addConstant(u"Area", 3);
    }

    void addSignal(const std::u16string& name, Kind kind, int number) { signals[name] = {kind, number}; }
    void addConstant(const std::u16string& name, int number) { constants[name] = {Kind::Constant, number}; }
    void remove(const std::u16string& name)
    {
        signals.erase(name);
        constants.erase(name);
    }
    void rename(const std::u16string& from, const std::u16string& to)
    {
        for (auto* map : {&signals, &constants}) {
            auto it = map->find(from);
            if (it != map->end()) {
                EquationReference r = it->second;
                map->erase(it);
                (*map)[to] = r;
            }
        }
    }

    std::optional<EquationReference> findSignalNamed(const Text& name) const override
    {
        noteLookup(name);
        auto it = signals.find(name.str());
        return it == signals.end() ? std::nullopt : std::optional<EquationReference>(it->second);
    }
    std::optional<EquationReference> findConstantNamed(const Text& name) const override
    {
        noteLookup(name);
        auto it = constants.find(name.str());
        return it == constants.end() ? std::nullopt : std::optional<EquationReference>(it->second);
    }
    std::optional<Text> nameOf(const EquationReference& reference) const override
    {
        for (const auto* map : {&signals, &constants})
            for (const auto& [name, r] : *map)
                if (r == reference)
                    return Text(name);
        return std::nullopt;
    }
    std::string codeTextOf(int calculatedNumber) const override
    {
        auto it = codeTexts.find(calculatedNumber);
        return it == codeTexts.end() ? std::string() : it->second;
    }
    int ownCalculatedNumber() const override { return own; }

    std::map<std::u16string, EquationReference> signals;
    std::map<std::u16string, EquationReference> constants;
    std::map<int, std::string> codeTexts;
    int own = 0;
    // The longest name the translator asked for.
    mutable int longestLookup = 0;

private:
    void noteLookup(const Text& name) const
    {
        if (name.length() > longestLookup)
            longestLookup = name.length();
    }
};
