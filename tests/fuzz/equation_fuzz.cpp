// libFuzzer target over the equation translator: any text the operator can type
// must translate or be refused with a message and a position inside the text,
// never crash, hang or read out of bounds. Whatever is accepted must read back
// cleanly (every capital letter of the code text a reference with two digits) and
// its shown equation, typed again, must give the same code text.
//
// The input bytes are the equation's characters (Latin-1), so braces, names,
// numbers and keywords are all one byte away; a leading 0x01 byte makes the rest
// UTF-16 (two bytes a character) to reach characters beyond Latin-1.
#include "signals/EquationTranslator.h"
#include "tests/signals/EquationTestConfiguration.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

EquationTestConfiguration& configuration()
{
    static EquationTestConfiguration config = [] {
        EquationTestConfiguration c;
        using Kind = EquationReference::Kind;
        // Stress (1) names Strain (2), Strain names Rate (3): Rate naming Stress or
        // Strain closes a cycle. The equation being translated is Rate's.
        c.addSignal(u"Strain", Kind::Calculated, 2);
        c.addSignal(u"Rate", Kind::Calculated, 3);
        c.addSignal(u"Time", Kind::Input, 0);
        c.addSignal(u"a b", Kind::Input, 63);
        c.addConstant(u"K", 16);
        c.addConstant(u"Load", 1); // the signal of that name wins
        c.codeTexts[1] = "=C02 * 2";
        c.codeTexts[2] = "=avg(C03[1],4)";
        c.codeTexts[3] = "=I01";
        c.own = 3;
        return c;
    }();
    return config;
}

[[noreturn]] void fail(const char* what)
{
    __builtin_printf("equation_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string equation;
    if (size > 0 && data[0] == 0x01) {
        for (std::size_t i = 1; i + 1 < size; i += 2)
            equation.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        equation.assign(data, data + size);
    }

    static EquationTranslator translator;
    EquationTestConfiguration& config = configuration();
    MStatus status;
    std::string code;
    translator.setErrorPosition(0);
    if (!translator.translateEquation(Text(equation), code, config, &status)) {
        if (status.isOk())
            fail("refused without a message");
        if (translator.errorPosition() < 0 || translator.errorPosition() > static_cast<long>(equation.size()))
            fail("error position outside the equation");
        return 0;
    }
    if (!status.isOk() || translator.errorPosition() != 0)
        fail("accepted with a message or a position");
    if (code.empty() || code.front() != '=')
        fail("code text without its equals sign");
    std::vector<EquationReference> references;
    if (!EquationTranslator::readReferences(code, references))
        fail("code text does not read back");
    Text shown;
    if (!EquationTranslator::buildDisplayText(code, config, shown))
        fail("code text does not show");
    std::string again;
    if (!translator.translateEquation(shown, again, config, &status) || again != code)
        fail("shown equation does not translate to the same code text");
    return 0;
}
