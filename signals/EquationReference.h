#pragma once
// EquationReference: one object that an equation names, as the controller's code
// text names it: a letter and a number printed with at least two digits.
//   "I" and the controller channel of an input signal (the Time signal included),
//   "C" and the number of a calculated input (1 for the first, that is its input
//       number minus the hardware input count),
//   "V" and the number of a calculation constant.

struct EquationReference
{
    enum class Kind : char { Input = 'I', Calculated = 'C', Constant = 'V' };

    // Reference numbers stay below 100 (at most 64 controller input channels, 8
    // calculated inputs and 16 constants), so two digits always name them: a
    // number outside this range cannot be written into a code text.
    static constexpr int kLimit = 100;

    Kind kind = Kind::Input;
    int number = 0;

    char letter() const { return static_cast<char>(kind); }
    bool isWritable() const { return number >= 0 && number < kLimit; }

    friend bool operator==(const EquationReference&, const EquationReference&) = default;
};
