#pragma once
// A calculated input's equation as the controller runs it: the code text the program
// sends with AioDefineEquation, parsed once, then evaluated at every controller tick
// over the present values of what it names.
//
// The code text: "=" and an expression of numbers, the references "I<nn>" (the A/D
// channel nn; I00 is the controller's time), "C<nn>" (calculated input nn, with an
// optional lag "[k]": its value k ticks ago) and "V<nn>" (calculation constant nn),
// the operators + - * / (a sign may stand before an operand), parentheses, the
// functions sin cos tan exp ln log arcsin arccos arctan trunc round (each followed by
// its parenthesised argument) and power(expression, number). prev(ref) (the
// reference's value at the tick before) and avg(ref, n) (the mean of its last n
// values) stand alone as the whole equation. Blanks between tokens do not count.
// Anything else is not an expression of the language and is refused. "=" alone and
// an empty text are no equation at all.
//
// Evaluation is in double precision. A division by zero or a function outside its
// domain gives a value that is not finite; the caller decides what the input shows
// then (the simulated controller holds the last finite value).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CalculationEquation
{
public:
    enum class Source : char { Input = 'I', Calculation = 'C', Constant = 'V' };
    struct Reference
    {
        Source source = Source::Input;
        int number = 0;
    };
    // The present value of a reference.
    using Values = std::function<double(const Reference&)>;

    // The equation of the code text, or none with the reason in `error` when the text
    // is not an expression of the language. An empty text or "=" alone gives an
    // equation that is empty().
    static std::optional<CalculationEquation> parse(std::string_view code, std::string* error = nullptr);

    CalculationEquation();
    ~CalculationEquation();
    CalculationEquation(CalculationEquation&&) noexcept;
    CalculationEquation& operator=(CalculationEquation&&) noexcept;

    bool empty() const;
    // Everything the equation names, in the order of the text.
    std::vector<Reference> references() const;
    // One tick: the value over the present values (every reference is read once and
    // kept for prev, avg and the lags of later ticks).
    double evaluate(const Values& values);

    // A node of the parsed expression (its parser builds them).
    struct Node;

private:
    struct History
    {
        Reference reference;
        std::deque<double> values; // newest first
        std::size_t depth = 1;     // how many values are kept
    };
    double evaluateNode(const Node& node, const std::vector<double>& now) const;
    double past(std::size_t history, std::size_t ticksAgo) const;

    std::unique_ptr<Node> root_;
    std::vector<History> histories_; // one per distinct reference
};
