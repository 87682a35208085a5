/*
 * Turns displayed text into a number and the step of its last printed digit, so that a comparison
 * allows for that step plus the caller's noise.
 */
#include "tests/workflow/ShownNumber.h"

#include "platform/viewutil/TextBxView.h"

#include <gtest/gtest.h>

#include <cstdlib>

ShownNumber ShownNumber::read(const std::string& raw)
{
    ShownNumber s;
    s.text = raw;
    std::string t = raw;
    t.erase(0, t.find_first_not_of(' '));
    // On blank text npos + 1 wraps to 0, so the string stays empty and the value becomes NaN.
    t.erase(t.find_last_not_of(' ') + 1);
    char* end = nullptr;
    s.value = t.empty() ? NAN : std::strtod(t.c_str(), &end);
    // Anything left after the number, such as a unit, rejects the whole text.
    if (t.empty() || end != t.c_str() + t.size()) {
        s.value = NAN;
        return s;
    }
    // The last digit printed: before an exponent, counted from the decimal point.
    const std::size_t e = t.find_first_of("eE");
    const std::string mantissa = t.substr(0, e);
    const int exponent = e == std::string::npos ? 0 : std::atoi(t.c_str() + e + 1);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    // For "1.25e-3", two decimals and exponent -3 give 1e-5.
    s.resolution = std::pow(10.0, exponent - decimals);
    return s;
}

ShownNumber ShownNumber::in(TextBxView* box)
{
    return read(box ? box->getText().toUtf8() : std::string());
}

void ShownNumber::expectNear(double expected, double noise, const std::string& what) const
{
    ASSERT_FALSE(std::isnan(value)) << what << " shows \"" << text << "\", no number";
    EXPECT_NEAR(value, expected, resolution + noise) << what << " shows \"" << text << "\"";
}
