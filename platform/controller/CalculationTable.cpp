/*
 * Keeps a fixed row of equations with the last finite result of each, and feeds those results back
 * into the equations that name them. define() checks a text completely before it touches a slot,
 * and both forms of evaluate() go through run(), which supplies the values and decides whether a
 * result is taken. Calculations are numbered from 1 and slots from 0, so every access by number
 * checks the range and subtracts 1.
 */
#include "platform/controller/CalculationTable.h"

#include <cmath>

bool CalculationTable::define(int n, std::string_view code, std::string* error)
{
    if (n < 1 || n > kCalculations) {
        if (error)
            *error = "no calculation " + std::to_string(n);
        return false;
    }
    std::optional<CalculationEquation> equation = CalculationEquation::parse(code, error);
    if (!equation)
        return false;
    for (const CalculationEquation::Reference& r : equation->references()) {
        const int last = r.source == CalculationEquation::Source::Input         ? kInputChannels - 1
                         : r.source == CalculationEquation::Source::Calculation ? kCalculations
                                                                                : kConstants;
        const int first = r.source == CalculationEquation::Source::Input ? 0 : 1;
        if (r.number < first || r.number > last) {
            if (error)
                *error = std::string(1, static_cast<char>(r.source)) + std::to_string(r.number) + " does not exist";
            return false;
        }
    }
    // The new equation comes with empty histories, so even defining the same text again starts
    // lags and averages afresh.
    Slot& slot = slots_[static_cast<std::size_t>(n - 1)];
    slot.equation = std::move(*equation);
    slot.value = 0.0f;
    slot.hasValue = false;
    return true;
}

bool CalculationTable::defined(int n) const
{
    return n >= 1 && n <= kCalculations && !slots_[static_cast<std::size_t>(n - 1)].equation.empty();
}

float CalculationTable::value(int n) const
{
    return n >= 1 && n <= kCalculations ? slots_[static_cast<std::size_t>(n - 1)].value : 0.0f;
}

bool CalculationTable::hasValue(int n) const
{
    return n >= 1 && n <= kCalculations && slots_[static_cast<std::size_t>(n - 1)].hasValue;
}

bool CalculationTable::anyDefined() const
{
    for (const Slot& slot : slots_)
        if (!slot.equation.empty())
            return true;
    return false;
}

void CalculationTable::run(Slot& slot, const Sources& sources)
{
    if (slot.equation.empty())
        return;
    const double result = slot.equation.evaluate([&](const CalculationEquation::Reference& r) -> double {
        switch (r.source) {
        case CalculationEquation::Source::Input:
            return sources.input ? sources.input(r.number) : 0.0;
        case CalculationEquation::Source::Calculation:
            // An equation may name itself and then reads its own last result: "=C01+1" in
            // calculation 1 gives 1, 2, 3 on successive ticks.
            return value(r.number);
        case CalculationEquation::Source::Constant:
            return sources.constant ? sources.constant(r.number) : 0.0;
        }
        return 0.0;
    });
    const auto single = static_cast<float>(result);
    // The test comes after the narrowing to float, because a result such as 1e39 is finite as a
    // double but beyond a float's range.
    slot.hasValue = std::isfinite(single);
    if (slot.hasValue)
        slot.value = single;
}

void CalculationTable::evaluate(const Sources& sources)
{
    for (Slot& slot : slots_)
        run(slot, sources);
}

void CalculationTable::evaluate(int n, const Sources& sources)
{
    if (n >= 1 && n <= kCalculations)
        run(slots_[static_cast<std::size_t>(n - 1)], sources);
}
