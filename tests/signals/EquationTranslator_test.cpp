#include "signals/EquationTranslator.h"
#include "tests/support/ParamNames.h"

#include "tests/signals/EquationTestConfiguration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Kind = EquationReference::Kind;

std::string utf8(const std::u16string& s)
{
    return Text(s).toUtf8();
}

class EquationTranslatorTest : public ::testing::Test
{
protected:
    EquationTestConfiguration config;
    EquationTranslator translator;
    MStatus status;
    std::string code;

    bool translate(const std::u16string& equation)
    {
        status.clear();
        code.clear();
        return translator.translateEquation(Text(equation), code, config, &status);
    }
    std::u16string display(const std::string& codeText)
    {
        Text shown(u"unchanged");
        EXPECT_TRUE(EquationTranslator::buildDisplayText(codeText, config, shown)) << codeText;
        return shown.str();
    }
};

// An accepted equation: its code text and the equation shown from it.
struct Accepted
{
    std::u16string equation;
    std::string code;
    std::u16string shown;
};

void PrintTo(const Accepted& c, std::ostream* os)
{
    *os << utf8(c.equation);
}

class AcceptedEquations : public EquationTranslatorTest, public ::testing::WithParamInterface<Accepted>
{
};

TEST_P(AcceptedEquations, TranslateAndShowWithPresentNames)
{
    const Accepted& c = GetParam();
    translator.setErrorPosition(17);
    ASSERT_TRUE(translate(c.equation)) << status.displayText();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(translator.errorPosition(), 0);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(utf8(display(code)), utf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, AcceptedEquations,
    ::testing::Values(Accepted{u"{Load} / {Area}", "=I01 / V03", u"={Load} / {Area}"},
                      Accepted{u"= {Stroke} * 2.50", "=I02 * 2.5", u"={Stroke} * 2.5"},
                      Accepted{u"sin({Load}) * 1e3", "=sin(I01) * 1000", u"=sin({Load}) * 1000"},
                      Accepted{u"power({Load} - {Stroke}, 2)", "=power(I01 - I02,2)", u"=power({Load} - {Stroke},2)"},
                      // Nothing may follow avg(...): "avg({Stress}[2], 10) + 5" is refused below.
                      Accepted{u"avg({Stress}[2], 10)", "=avg(C01[2],10)", u"=avg({Stress}[2],10)"},
                      Accepted{u"prev({Load})", "=prev(I01)", u"=prev({Load})"},
                      // A number keeps every digit the controller's float holds of it.
                      Accepted{u"{Load} * 0.333333333", "=I01 * 0.33333334", u"={Load} * 0.33333334"},
                      Accepted{u"0.1234567 + {Area}", "=0.1234567 + V03", u"=0.1234567 + {Area}"}),
    [](const auto& info) { return paramnames::fromText(info.param.equation, info.index); });

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, AcceptedEquations,
    ::testing::Values(Accepted{u"", "=", u" "}, Accepted{u"    ", "=", u" "}, Accepted{u"=", "=", u" "},
                      Accepted{u"= = {Load}", "=I01", u"={Load}"},
                      Accepted{u"{Load})", "=I01)", u"={Load})"},
                      Accepted{u"sin {Load}", "=sinI01", u"=sin{Load}"},
                      Accepted{u"{Load} {Stroke}", "=I01I02", u"={Load}{Stroke}"},
                      Accepted{u"= prev({Load})", "=prev(I01)", u"=prev({Load})"},
                      Accepted{u"0.1 * {Load}", "=0.1 * I01", u"=0.1 * {Load}"},
                      Accepted{u"1e3 * {Load}", "=1000 * I01", u"=1000 * {Load}"},
                      Accepted{u"prev({Stress}[1])", "=prev(C01[1])", u"=prev({Stress}[1])"},
                      Accepted{u"avg({Load}, 10)", "=avg(I01,10)", u"=avg({Load},10)"},
                      Accepted{u"((({Load})))", "=(((I01)))", u"=((({Load})))"},
                      Accepted{u"power(power({Load}, 2) + (1), 0.5)", "=power(power(I01,2) + (1),0.5)",
                               u"=power(power({Load},2) + (1),0.5)"},
                      Accepted{u"-{Load}*-2", "= - I01 *  - 2", u"= - {Load} *  - 2"},
                      Accepted{u"1e6 + 1e-5 + 0.0001 + 1234567 + 7.", "=1e+06 + 1e-05 + 0.0001 + 1234567 + 7",
                               u"=1e+06 + 1e-05 + 0.0001 + 1234567 + 7"},
                      // Smaller than single precision holds: zero, as the controller would take it.
                      Accepted{u"1e-60 + 1e-400", "=0 + 0", u"=0 + 0"},
                      Accepted{u"{Stress}[2] 3", "=C01[2]3", u"={Stress}[2]3"},
                      Accepted{u"2{Load}", "=2I01", u"=2{Load}"},
                      Accepted{u"{Load} sin(2) 2 exp(1)", "=I01sin(2)2exp(1)", u"={Load}sin(2)2exp(1)"},
                      Accepted{u"round(trunc(arctan(ln(2))))", "=round(trunc(arctan(ln(2))))",
                               u"=round(trunc(arctan(ln(2))))"}),
    [](const auto& info) { return paramnames::fromText(info.param.equation, info.index); });

// A refused equation: the message and where the reading stopped.
struct Refused
{
    std::u16string equation;
    long message;
    long position; // -1: the position is left as it was
};

void PrintTo(const Refused& c, std::ostream* os)
{
    *os << utf8(c.equation);
}

class RefusedEquations : public EquationTranslatorTest, public ::testing::WithParamInterface<Refused>
{
};

TEST_P(RefusedEquations, RaiseTheMessageAtThePosition)
{
    const Refused& c = GetParam();
    translator.setErrorPosition(42);
    ASSERT_FALSE(translate(c.equation)) << code;
    EXPECT_EQ(status.getNumber(), c.message);
    // The message's text (an unknown name's message goes on to name it).
    const std::u16string text = status.getText().str();
    EXPECT_EQ(text.rfind(Text::resource(static_cast<int>(c.message)).str(), 0), 0u) << utf8(text);
    EXPECT_EQ(status.getSeverity(), MStatus::kSeverity);
    EXPECT_EQ(translator.errorPosition(), c.position < 0 ? 42 : c.position);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, RefusedEquations,
    ::testing::Values(Refused{u"{Load} = 2", 1076, 8}, Refused{u"{ Load }", 1064, 8},
                      Refused{u"({Load}", 1061, -1}, Refused{u"power({Load}", 1068, -1},
                      Refused{u"1 + prev({Load})", 1062, 8}, Refused{u"(prev({Load}))", 1062, 5},
                      Refused{u"power(avg({Load}, 2), 2)", 1062, 9},
                      Refused{u"avg(Load, 10)", 1066, 8}, Refused{u"avg({Load} 10)", 1068, 13},
                      Refused{u"avg({Load}, Area)", 1065, 16}, Refused{u"power({Load}, {Area})", 1065, 15},
                      Refused{u"power({Load})", 1076, 13}, Refused{u"power {Load}", 1060, 7},
                      Refused{u"prev {Load}", 1060, 6}, Refused{u"power({Load}, 2 3)", 1061, 17},
                      Refused{u"{Load}[1]", 1077, 7}, Refused{u"{Area}[1]", 1077, 7},
                      Refused{u"{Stress}[Area]", 1065, 13}, Refused{u"{Stress}[1", 1067, 10},
                      Refused{u"sin(1, 2)", 1076, 6}, Refused{u"{Load", 1066, 5}, Refused{u"{}", 1064, 2},
                      Refused{u"[1]", 1076, 1}, Refused{u"}", 1076, 1}, Refused{u"1 , 2", 1076, 3},
                      Refused{u"{Load} % 2", 1076, 8}, Refused{u"({Load} = 1)", 1076, 9}),
    [](const auto& info) { return paramnames::fromText(info.param.equation, info.index); });

// Where the equation language itself was at fault, the translator is strict.
INSTANTIATE_TEST_SUITE_P(
    SoundEnds, RefusedEquations,
    ::testing::Values(
        // Text after prev(...) or avg(...) is never dropped unseen.
        Refused{u"avg({Stress}[2], 10) + 5", 1076, 22}, Refused{u"avg({Load}, 10) * 2", 1076, 17},
        Refused{u"prev({Load}) + 1", 1076, 14}, Refused{u"prev({Load}))", 1076, 13},
        // Their closing parenthesis is required.
        Refused{u"avg({Load}, 10", 1061, 14}, Refused{u"prev({Load}", 1061, 11},
        Refused{u"avg({Load}, 10 * 2)", 1061, 16},
        // Keywords match whole and in their own case; references cannot be typed.
        Refused{u"SIN({Load})", 1076, 3}, Refused{u"Sin({Load})", 1076, 3}, Refused{u"I01 + 1", 1076, 3},
        Refused{u"sinus({Load})", 1076, 5}, Refused{u"{Load} * Area", 1076, 13},
        // Numbers and names never run into a reference, number or name before them.
        Refused{u"{Load} 2", 1076, 8}, Refused{u"{Load}2", 1076, 7}, Refused{u"2 3", 1076, 3},
        Refused{u"(1 2)", 1076, 4}, Refused{u"round .5", 1076, 8}, Refused{u"sin cos(1)", 1076, 7},
        Refused{u"sin power(1, 2)", 1076, 9}, Refused{u"({Load} * sin 2)", 1076, 15},
        // Numbers beyond single precision would reach the controller as "inf".
        Refused{u"{Load} * 1e39", 1065, 13}, Refused{u"1e400", 1065, 5}, Refused{u"power({Load}, 1e39)", 1065, 18}),
    [](const auto& info) { return paramnames::fromText(info.param.equation, info.index); });

TEST_F(EquationTranslatorTest, SingleFloatRangeLimits)
{
    ASSERT_TRUE(translate(u"3.4028234e38"));
    EXPECT_EQ(code, "=3.4028235e+38");
    EXPECT_FALSE(translate(u"3.4028236e38")); // rounds to infinity in single precision
    EXPECT_EQ(status.getNumber(), 1064 + 1);
}

// The numbers an operator types reach the controller as the float it keeps of
// them: printed with the fewest digits that read back to that float, in the "%g" form.
TEST_F(EquationTranslatorTest, TypedNumbersReadBackToTheSameFloat)
{
    struct Case
    {
        const char16_t* typed;
        const char* printed;
    };
    const Case cases[] = {
        {u"1.0000049", "1.0000049"},        // six digits made it 1
        {u"12345.67", "12345.67"},          // six digits made it 12345.7
        {u"100.0001", "100.0001"},          {u"0.1", "0.1"},
        {u"2.50", "2.5"},                   {u"1e3", "1000"},
        {u"123456789", "1.2345679e+08"},    // the float nearest to it
        {u"1e6", "1e+06"},                  {u"16777217", "16777216"},
        {u"0.000012345678", "1.2345678e-05"}, {u"0.0005007", "0.0005007"},
        {u"9.87654321e-20", "9.876543e-20"}, {u"3.4028234e38", "3.4028235e+38"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(translate(std::u16string(u"{Load} * ") + c.typed)) << utf8(c.typed);
        EXPECT_EQ(code, std::string("=I01 * ") + c.printed) << utf8(c.typed);
    }
    // Offset and gain of a calibration: the controller gets the same numbers back.
    ASSERT_TRUE(translate(u"({Load} - 12345.67) * 100"));
    EXPECT_EQ(code, "=(I01 - 12345.67) * 100");
}

TEST_F(EquationTranslatorTest, RandomTypedNumbersReadBackEqual)
{
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> digitCount(1, 12), digit(0, 9), exponent(-30, 25), point(1, 12);
    for (int round = 0; round < 20000; ++round) {
        // A number as an operator types it: digits, perhaps a point, perhaps an exponent.
        std::string typed;
        const int n = digitCount(random);
        const int at = point(random);
        for (int i = 0; i < n; ++i) {
            if (i == at)
                typed += '.';
            typed += static_cast<char>('0' + digit(random));
        }
        if (round % 3 == 0)
            typed += "e" + std::to_string(exponent(random));
        const float stored = static_cast<float>(std::strtod(typed.c_str(), nullptr));
        ASSERT_TRUE(translate(u"{Load} * " + Text::fromLatin1(typed).str())) << typed;
        ASSERT_EQ(code.rfind("=I01 * ", 0), 0u) << typed << " -> " << code;
        const std::string printed = code.substr(7);
        EXPECT_EQ(std::strtof(printed.c_str(), nullptr), stored) << typed << " -> " << printed;
        EXPECT_LE(printed.size(), 15u) << typed << " -> " << printed;
    }
}

TEST_F(EquationTranslatorTest, NamesBetweenBraces)
{
    // A signal wins over a constant of the same name.
    config.addSignal(u"Shared", Kind::Input, 4);
    config.addConstant(u"Shared", 7);
    ASSERT_TRUE(translate(u"{Shared}"));
    EXPECT_EQ(code, "=I04");

    // Characters of every kind belong to a name; the first "}" ends it.
    config.addSignal(u"Load (kN) [1]", Kind::Input, 12);
    config.addConstant(u"a{b", 16);
    ASSERT_TRUE(translate(u"{Load (kN) [1]} * {a{b}"));
    EXPECT_EQ(code, "=I12 * V16");
    EXPECT_FALSE(translate(u"{a{b}}"));
    EXPECT_EQ(status.getNumber(), 1076);

    // The longest possible name resolves; anything longer is refused before it is
    // copied or looked up.
    const std::u16string longest(EquationTranslator::kMaxNameLength, u'x');
    config.addConstant(longest, 9);
    ASSERT_TRUE(translate(u"{" + longest + u"}"));
    EXPECT_EQ(code, "=V09");
    config.longestLookup = 0;
    const std::u16string tooLong(200000, u'y');
    ASSERT_FALSE(translate(u"{" + tooLong + u"} + 1"));
    EXPECT_EQ(status.getNumber(), 1064);
    EXPECT_EQ(translator.errorPosition(), 200002);
    EXPECT_EQ(config.longestLookup, 0);
    config.addConstant(longest + u"x", 10);
    EXPECT_FALSE(translate(u"{" + longest + u"x}"));
    EXPECT_EQ(status.getNumber(), 1064);

    // A reference number that two digits cannot carry cannot be written.
    config.addSignal(u"Far", Kind::Input, 100);
    EXPECT_FALSE(translate(u"{Far}"));
    EXPECT_EQ(status.getNumber(), 1064);
}

TEST_F(EquationTranslatorTest, StatusIsSetOnlyByARefusal)
{
    status = 1071L;
    std::string out;
    EXPECT_TRUE(translator.translateEquation(Text(u"{Load}"), out, config, &status));
    EXPECT_EQ(status.getNumber(), 1071);
    EXPECT_FALSE(translator.translateEquation(Text(u"{Nothing}"), out, config, &status));
    EXPECT_EQ(status.getNumber(), 1064);
}

TEST_F(EquationTranslatorTest, DeepNestingDoesNotExhaustTheStack)
{
    const std::size_t depth = 200000;
    std::u16string deep(depth, u'(');
    deep += u"{Load}";
    deep += std::u16string(depth, u')');
    ASSERT_TRUE(translate(deep));
    EXPECT_EQ(code.size(), 1 + 2 * depth + 3);

    std::u16string powers;
    for (int i = 0; i < 50000; ++i)
        powers += u"power(";
    powers += u"{Load}";
    for (int i = 0; i < 50000; ++i)
        powers += u",2)";
    ASSERT_TRUE(translate(powers));
    EXPECT_EQ(code.substr(0, 13), "=power(power(");
    EXPECT_EQ(code.substr(code.size() - 6), ",2),2)");
}

TEST_F(EquationTranslatorTest, RenamesShowThroughTheDisplayOnly)
{
    ASSERT_TRUE(translate(u"({Load} + {Stroke}) / {Area} * {Stress}[1]"));
    const std::string accepted = code;
    EXPECT_EQ(utf8(display(accepted)), "=({Load} + {Stroke}) / {Area} * {Stress}[1]");

    config.rename(u"Load", u"Force");
    config.rename(u"Area", u"Section area");
    config.rename(u"Stress", u"Sigma");
    EXPECT_EQ(utf8(display(accepted)), "=({Force} + {Stroke}) / {Section area} * {Sigma}[1]");
    // The old names no longer translate; the new ones give the same code text.
    EXPECT_FALSE(translate(u"{Load}"));
    ASSERT_TRUE(translate(display(accepted)));
    EXPECT_EQ(code, accepted);
}

TEST_F(EquationTranslatorTest, ReferenceThatNoLongerResolvesLeavesTheDisplayForUnassigning)
{
    const std::string accepted = "=I01 + I02 / V03";
    config.remove(u"Stroke");
    Text shown(u"={Load} + {Stroke} / {Area}");
    EXPECT_FALSE(EquationTranslator::buildDisplayText(accepted, config, shown));
    EXPECT_EQ(shown, Text(u"={Load} + {Stroke} / {Area}"));

    // Every reference is still read for the reference lists, the unresolved one too,
    // so that the walk over them goes on past it.
    std::vector<EquationReference> references;
    ASSERT_TRUE(EquationTranslator::readReferences(accepted, references));
    const std::vector<EquationReference> expected = {{Kind::Input, 1}, {Kind::Input, 2}, {Kind::Constant, 3}};
    EXPECT_EQ(references, expected);
}

TEST_F(EquationTranslatorTest, DamagedCodeTextsAreNeverMisread)
{
    struct Case
    {
        std::string code;
        bool wellFormed;
        std::vector<EquationReference> references;
    };
    const std::vector<Case> cases = {
        {"=I01I02 + C01[2] / V03", true, {{Kind::Input, 1}, {Kind::Input, 2}, {Kind::Calculated, 1}, {Kind::Constant, 3}}},
        {"=sin(I01) * 1e+06", true, {{Kind::Input, 1}}},
        {"=I012", true, {{Kind::Input, 1}}},
        {"=I1 + 2", false, {}},
        {"=I01 + C", false, {{Kind::Input, 1}}},
        {"=I01 + V3", false, {{Kind::Input, 1}}},
        {"=Cx1", false, {}},
        {"=", true, {}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<EquationReference> references{{Kind::Input, 99}};
        EXPECT_EQ(EquationTranslator::readReferences(c.code, references), c.wellFormed) << c.code;
        EXPECT_EQ(references, c.references) << c.code;
        Text shown(u"before");
        if (!c.wellFormed) {
            EXPECT_FALSE(EquationTranslator::buildDisplayText(c.code, config, shown)) << c.code;
            EXPECT_EQ(shown, Text(u"before"));
        }
    }
    Text shown;
    ASSERT_TRUE(EquationTranslator::buildDisplayText("=", config, shown));
    EXPECT_EQ(shown, Text(u" "));
    ASSERT_TRUE(EquationTranslator::buildDisplayText("", config, shown));
    EXPECT_EQ(shown, Text(u" "));
}

class DependencyCycles : public EquationTranslatorTest
{
protected:
    void SetUp() override
    {
        // Stress (1) names Strain (2) by now; Strain names Rate (3); Rate names Load.
        config.addSignal(u"Strain", Kind::Calculated, 2);
        config.addSignal(u"Rate", Kind::Calculated, 3);
        config.addSignal(u"Other", Kind::Calculated, 4);
        config.codeTexts[1] = "=C02 * 2";
        config.codeTexts[2] = "=C03 + V03";
        config.codeTexts[3] = "=prev(I01)";
        config.codeTexts[4] = "=I02";
    }
};

TEST_F(DependencyCycles, AnEquationClosingAChainIsRefused)
{
    config.own = 3; // Rate's equation would name Stress, which leads back to Rate.
    ASSERT_FALSE(translate(u"{Load} + {Stress}"));
    EXPECT_EQ(status.getNumber(), 1);
    EXPECT_EQ(status.getText(), Text(EquationTranslator::kCycleText));
    EXPECT_EQ(translator.errorPosition(), 17);

    config.own = 2; // Strain naming Stress directly
    EXPECT_FALSE(translate(u"avg({Stress}, 4)"));
    EXPECT_EQ(status.getNumber(), 1);
    EXPECT_EQ(translator.errorPosition(), 12);
}

TEST_F(DependencyCycles, ChainsWithoutCyclesAndSelfReferenceAreAccepted)
{
    config.own = 1;
    EXPECT_TRUE(translate(u"{Other} + {Strain}")) << status.displayText();
    // A calculated input naming itself is resolved like any other.
    ASSERT_TRUE(translate(u"{Stress}[1] + {Load}")) << status.displayText();
    EXPECT_EQ(code, "=C01[1] + I01");
    config.own = 4;
    EXPECT_TRUE(translate(u"{Stress} + {Rate}"));
    // Without an own calculated input there is nothing to close.
    config.own = 0;
    EXPECT_TRUE(translate(u"{Rate}"));
}

TEST_F(DependencyCycles, SearchEndsOnCyclesAlreadyStoredAndOnDamage)
{
    // A configuration read from a file may already hold a cycle, or a damaged text.
    config.codeTexts[3] = "=C02 + C01 + C9";
    config.codeTexts[4] = "=C04";
    EXPECT_TRUE(EquationTranslator::dependsOn(1, 3, config));
    EXPECT_FALSE(EquationTranslator::dependsOn(1, 4, config));
    EXPECT_FALSE(EquationTranslator::dependsOn(4, 1, config));
    EXPECT_FALSE(EquationTranslator::dependsOn(5, 1, config));
    EXPECT_FALSE(EquationTranslator::dependsOn(-1, 1, config));
    EXPECT_FALSE(EquationTranslator::dependsOn(100, 1, config));
}

// Random equations of the language's pieces: never a crash, and whatever is accepted
// reads back cleanly and translates again to the same code text from its display.
TEST_F(EquationTranslatorTest, RandomEquationsTranslateOrRefuseCleanly)
{
    const std::vector<std::u16string> pieces = {
        u"{Load}", u"{Stroke}", u"{Stress}", u"{Area}", u"{Nothing}", u"{", u"}", u"(", u")", u"[", u"]", u",",
        u"=", u"+", u"-", u"*", u"/", u" ", u"  ", u"1", u"2.5", u"1e3", u"0.000012345", u"7.", u".5", u"1e39",
        u"sin", u"power", u"prev", u"avg", u"round", u"Load", u"I01", u"%", u"\u00e9", u"\u4e2d", u"\t", u"2",
        u"e", u"E5", u"{ Load }", u"{Stress}[2]", u"power({Load},2)", u"avg({Load},3)", u"prev({Stress})", u"{Mine}"};
    config.own = 2;
    config.addSignal(u"Mine", Kind::Calculated, 2);
    config.codeTexts[1] = "=I01";
    std::mt19937 random(20261214);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u16string equation;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            equation += pieces[random() % pieces.size()];
        translator.setErrorPosition(0);
        if (!translate(equation)) {
            EXPECT_NE(status.getNumber(), 0) << utf8(equation);
            EXPECT_GE(translator.errorPosition(), 0);
            EXPECT_LE(translator.errorPosition(), static_cast<long>(equation.size()));
            continue;
        }
        ++accepted;
        ASSERT_FALSE(code.empty());
        ASSERT_EQ(code.front(), '=') << utf8(equation);
        std::vector<EquationReference> references;
        ASSERT_TRUE(EquationTranslator::readReferences(code, references)) << code;
        const std::u16string shown = display(code);
        const std::string first = code;
        ASSERT_TRUE(translate(shown)) << utf8(equation) << " -> " << first << " -> " << utf8(shown);
        EXPECT_EQ(code, first) << utf8(equation);
    }
    EXPECT_GT(accepted, 1000);
}

} // namespace
