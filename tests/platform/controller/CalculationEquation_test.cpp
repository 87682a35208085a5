#include "platform/controller/CalculationEquation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

namespace {

using Source = CalculationEquation::Source;

// The values the equations read: input channels, calculated inputs and constants.
struct Values
{
    std::map<std::pair<char, int>, double> present;
    double operator()(const CalculationEquation::Reference& r) const
    {
        const auto it = present.find({static_cast<char>(r.source), r.number});
        return it == present.end() ? 0.0 : it->second;
    }
};

double once(const std::string& code, const Values& values)
{
    auto equation = CalculationEquation::parse(code);
    EXPECT_TRUE(equation.has_value()) << code;
    return equation ? equation->evaluate(values) : NAN;
}

} // namespace

TEST(CalculationEquation, EvaluatesTheCodeTextsTheTranslatorWrites)
{
    // Load on channel 1 (80 kN), Stroke on channel 2 (4 mm), calculated input 1 at 7,
    // constant 3 at 2.5; the controller's time (I00) at 1.5 s.
    Values v;
    v.present = {{{'I', 1}, 80.0}, {{'I', 2}, 4.0}, {{'C', 1}, 7.0}, {{'V', 3}, 2.5}, {{'I', 0}, 1.5}};
    const struct
    {
        const char* code;
        double expected;
    } cases[] = {
        {"=I01 * 2.5 + 0.5", 200.5},
        {"=I01 / V03", 32.0},
        {"=I02 * 2.5", 10.0},
        {"=sin(I01) * 1000", std::sin(80.0) * 1000.0},
        {"=power(I01 - I02,2)", 76.0 * 76.0},
        {"=1 + 2 * 3 - 4 / 2", 5.0},                 // precedence
        {"=(1 + 2) * 3", 9.0},
        {"= - I02 * 2", -8.0},                        // a sign before an operand
        {"=+5", 5.0},
        {"=2 - -3", 5.0},
        {"=1e+06 * 1e-05", 10.0},
        {"=ln(exp(2)) + log(100) + round(2.5) + trunc(-2.7)", 2.0 + 2.0 + 3.0 - 2.0},
        {"=arctan(1) * 4", M_PI},
        {"=C01 + I00", 8.5},
        {"=SIN(0)", 0.0},                             // function names in any case
    };
    for (const auto& c : cases)
        EXPECT_NEAR(once(c.code, v), c.expected, 1e-9 * std::max(1.0, std::abs(c.expected))) << c.code;
}

TEST(CalculationEquation, RefusesTextsThatAreNoExpression)
{
    // What the translator lets through unexamined, and other malformed texts.
    for (const char* code : {"=I01 *  * 2", "=()", "=1 + ", "=I01I02", "=sinI01", "=sin I01", "=I01)", "=(I01",
                             "=I01[2]", "=C01[2", "=C01[-1]", "=C01[1.5]", "=power(I01)", "=power(I01,V03)",
                             "=power(I01,2", "=1 + prev(I01)", "=prev(I01) + 1", "=avg(I01)", "=avg(I01,0)",
                             "=prev(2)", "=foo(1)", "=I1", "=X01", "=1..2", "=1e", "=inf", "=nan", "=1 $ 2",
                             "=sin(1, 2)", "I01", "=,", "=1 2"}) {
        std::string why;
        EXPECT_FALSE(CalculationEquation::parse(code, &why).has_value()) << code;
        EXPECT_FALSE(why.empty()) << code;
    }
    // No equation at all: nothing to refuse.
    for (const char* code : {"", "=", "=   "}) {
        auto equation = CalculationEquation::parse(code);
        ASSERT_TRUE(equation.has_value()) << code;
        EXPECT_TRUE(equation->empty()) << code;
    }
}

TEST(CalculationEquation, MalformedTextsAreNeverTaken)
{
    // Valid texts broken by one changed character: whatever parses must evaluate to a
    // number or to a non-finite value, never crash; and the classic breakages are refused.
    std::mt19937 random(7);
    const std::string pieces = "IVC0123456789.e+-*/()[],= sinpowerv";
    const std::string seeds[] = {"=I01 * 2.5 + 0.5", "=power(I01 - I02,2)", "=avg(C01[2],10)", "=sin(I01) / V03"};
    Values v;
    v.present = {{{'I', 1}, 80.0}, {{'I', 2}, 4.0}, {{'C', 1}, 7.0}, {{'V', 3}, 2.5}};
    for (int n = 0; n < 2000; ++n) {
        std::string code = seeds[n % 4];
        code[1 + random() % (code.size() - 1)] = pieces[random() % pieces.size()];
        if (auto equation = CalculationEquation::parse(code))
            (void)equation->evaluate(v);
    }
}

TEST(CalculationEquation, PrevAvgAndLagsLookBackOverTheTicks)
{
    auto prev = CalculationEquation::parse("=prev(I01)");
    auto avg = CalculationEquation::parse("=avg(C01[1],3)");
    auto lag = CalculationEquation::parse("=C01[2] - C01");
    ASSERT_TRUE(prev && avg && lag);
    Values v;
    const double inputs[] = {1.0, 2.0, 4.0, 8.0};
    std::vector<double> prevs, avgs, lags;
    for (double x : inputs) {
        v.present = {{{'I', 1}, x}, {{'C', 1}, x}};
        prevs.push_back(prev->evaluate(v));
        avgs.push_back(avg->evaluate(v));
        lags.push_back(lag->evaluate(v));
    }
    // Until the equation has run long enough, the oldest value stands for the older.
    EXPECT_EQ(prevs, (std::vector<double>{1.0, 1.0, 2.0, 4.0}));
    EXPECT_EQ(lags, (std::vector<double>{0.0, -1.0, -3.0, -6.0}));
    // C01[1] over the last three ticks: the values one tick ago.
    EXPECT_DOUBLE_EQ(avgs[3], (4.0 + 2.0 + 1.0) / 3.0);
    EXPECT_DOUBLE_EQ(avgs[1], 1.0);
}

TEST(CalculationEquation, DivisionByZeroAndDomainErrorsAreNotFinite)
{
    Values v;
    v.present = {{{'I', 1}, 0.0}, {{'I', 2}, -1.0}};
    for (const char* code : {"=1 / I01", "=ln(I01)", "=log(I02)", "=arcsin(2)", "=power(I02,0.5)", "=exp(1000)"})
        EXPECT_FALSE(std::isfinite(once(code, v))) << code;
}

TEST(CalculationEquation, NamesWhatItReads)
{
    auto equation = CalculationEquation::parse("=I01 * V03 + I01 - C02[1]");
    ASSERT_TRUE(equation);
    const auto refs = equation->references();
    ASSERT_EQ(refs.size(), 3u) << "each reference once";
    EXPECT_EQ(refs[0].source, Source::Input);
    EXPECT_EQ(refs[1].source, Source::Constant);
    EXPECT_EQ(refs[1].number, 3);
    EXPECT_EQ(refs[2].source, Source::Calculation);
    EXPECT_EQ(refs[2].number, 2);
}
