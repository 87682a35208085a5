// Calculated-input equations: translating an operator's equation of 200 characters
// into the controller's code text, and rebuilding the shown equation from it (what
// every rename of a referenced signal or constant costs).
#include "signals/EquationTranslator.h"
#include "tests/signals/EquationTestConfiguration.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The three pieces of the literal are 84, 100 and 16 characters, exactly 200, so neither the
// padding nor the cut below changes the text as it stands.
std::u16string equationOf200Characters()
{
    std::u16string equation =
        u"power({Load} - {Stroke}, 2) / {Area} + sin({Load}) * 1e3 - {Stress}[2] * 0.333333333"
        u" + arctan(({Stroke} + {Load}) / 2.50) - round({Area} * 12.5) + ln({Load} + 1) * exp(-{Stroke} / 100)"
        u" + cos({Load})*4";
    while (equation.size() < 200)
        equation += u" ";
    // Matters only once the literal is edited past 200: the tail is cut wherever it falls, even
    // inside a name or a bracket.
    equation.resize(200);
    return equation;
}

void BM_TranslateEquation200(benchmark::State& state)
{
    EquationTestConfiguration config;
    EquationTranslator translator;
    const Text equation(equationOf200Characters());
    std::string code;
    MStatus status;
    // Translated once outside the clock, so that a refused equation ends the run with an error;
    // the timed loop can then ignore the result.
    if (!translator.translateEquation(equation, code, config, &status)) {
        state.SkipWithError("the benchmark equation was refused");
        return;
    }
    for (auto _ : state) {
        translator.translateEquation(equation, code, config, &status);
        benchmark::DoNotOptimize(code.data());
    }
    // Counts the equation's length per iteration, so the reported bytes per second read as
    // characters translated per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * equation.length());
    state.counters["code_chars"] = static_cast<double>(code.size());
}
BENCHMARK(BM_TranslateEquation200);

void BM_BuildDisplayText(benchmark::State& state)
{
    EquationTestConfiguration config;
    EquationTranslator translator;
    std::string code;
    MStatus status;
    // The code text is made once before the loop, which leaves only the way back to the shown
    // equation on the clock.
    translator.translateEquation(Text(equationOf200Characters()), code, config, &status);
    Text shown;
    for (auto _ : state) {
        EquationTranslator::buildDisplayText(code, config, shown);
        benchmark::DoNotOptimize(shown.str().data());
    }
}
BENCHMARK(BM_BuildDisplayText);

} // namespace
