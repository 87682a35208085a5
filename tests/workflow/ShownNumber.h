#pragma once
// ShownNumber: a number as the operator reads it in a value box or on a pane row, with
// the step of its last printed digit, so that it can be compared with a reference
// within what the display can print.

#include <cmath>
#include <string>

class TextBxView;

struct ShownNumber
{
    double value = NAN; // NAN when the text is no number
    double resolution = 0.0;
    std::string text;

    static ShownNumber read(const std::string& raw);
    static ShownNumber in(TextBxView* box);

    // Expects the number within its printed resolution and `noise` of `expected`.
    void expectNear(double expected, double noise, const std::string& what) const;
};
