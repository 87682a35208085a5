#pragma once
// The controller's calculated inputs: the equation of each (AioDefineEquation), run at
// every controller tick over the present values of what it names, in slot order, after
// the inputs were read: a calculation that names a later one reads that one's value of
// the tick before. A result that is not finite (a division by zero, a function
// outside its domain) is not taken: the calculation holds its last finite value (0
// before it had one) for the calculations that name it, and has no value (hasValue)
// until a tick gives it a finite one again.

#include "platform/controller/CalculationEquation.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

class CalculationTable
{
public:
    static constexpr int kCalculations = 8;
    static constexpr int kConstants = 16;
    static constexpr int kInputChannels = 64; // I00 (the controller's time) to I63

    // What the equations read: an input channel's present value (channel 0 is the
    // controller's time) and a constant's.
    struct Sources
    {
        std::function<double(int channel)> input;
        std::function<double(int number)> constant;
    };

    // Calculation n (1-based) takes the code text. Refused (false, nothing changes,
    // the reason in `error`): a number out of range, a text that is not an expression
    // of the language, or one naming a channel, calculation or constant the
    // controller does not have. An empty text or "=" removes the equation.
    bool define(int n, std::string_view code, std::string* error = nullptr);
    bool defined(int n) const;
    // The calculation's present value.
    float value(int n) const;
    // The last tick gave the calculation a finite result.
    bool hasValue(int n) const;
    bool anyDefined() const;

    // One tick: every defined calculation in slot order.
    void evaluate(const Sources& sources);
    // One calculation alone (its first value, as it is defined).
    void evaluate(int n, const Sources& sources);

    void clear() { *this = CalculationTable(); }

private:
    struct Slot
    {
        CalculationEquation equation;
        float value = 0.0f;
        bool hasValue = false;
    };
    void run(Slot& slot, const Sources& sources);

    std::array<Slot, kCalculations> slots_{};
};
