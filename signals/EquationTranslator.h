#pragma once
// EquationTranslator: the calculated input's equation language.
//
// The operator writes an equation over input signals, calculated inputs and
// calculation constants, each named in braces ("{Load} / {Area}"). The translator
// checks its form, resolves the names and writes the code text that the controller
// evaluates: 8-bit characters, always beginning with "=", numbers re-printed in the
// short single-precision form, each operator between two blanks, and every named
// object as a reference ("I01", "C02", "V03"; see EquationReference). The code text
// is what is kept; the equation the operator sees is rebuilt from it with the
// present names, so a renamed signal shows its new name without a new translation.
//
// Reading a code text back (the shown equation, the reference lists of a
// calculated input, the dependency check) goes through one walk that accepts a
// reference letter only with two digits after it. The code text never carries
// those capital letters otherwise: keywords match whole and case-sensitive, so
// only the lower-case function names of the table reach it.
//
// A calculated input owns one translator (its keyword table and token stream) and
// answers its questions through an EquationResolver over the System:
//   - a new equation: translateEquation; a code text of fewer than two characters
//     (an empty equation) removes the calculation; otherwise, once the controller
//     took it, the code text is kept and its display text built;
//   - its reference lists: readReferences over the kept code text; a reference that
//     no longer resolves removes the calculation and the walk goes on past it;
//   - a rename of a referenced object: buildDisplayText again (false: remove the
//     calculation, as a reference no longer resolves).

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Text.h"
#include "platform/winkit/VTokenStream.h"
#include "platform/winkit/VTokenTable.h"
#include "signals/EquationReference.h"

#include <string>
#include <string_view>
#include <vector>

class EquationResolver;

class EquationTranslator
{
public:
    // Token classes of the keyword table (the stream's own classes are 0 for the
    // end of the text, 1 and 2 for numbers, 3 and 4 for anything else).
    enum TokenClass {
        kFunction = 200,  // sin cos tan exp ln log arcsin arccos arctan trunc round
        kPower = 201,     // power(expression, number)
        kPrevious = 202,  // prev({name}), the whole equation
        kAverage = 203,   // avg({name}, number), the whole equation
        kOpen = 204,      // (
        kClose = 205,     // )
        kIndexOpen = 206, // [ after a calculated input
        kIndexClose = 207,
        kNameOpen = 208,  // {
        kNameClose = 209, // }
        kOperator = 210,  // * - + /
        kComma = 211,
        kEquals = 212,    // leading equals signs
    };

    // Messages of a refused equation.
    enum Message {
        kLeftParenthesisExpected = 1060,
        kRightParenthesisExpected = 1061,
        kPrevAvgNotAllowed = 1062,
        kNameNotFound = 1064,
        kNumberExpected = 1065,
        kRightBraceExpected = 1066,
        kRightBracketExpected = 1067,
        kCommaExpected = 1068,
        kSymbolNotExpected = 1076,
        kCalculatedInputExpected = 1077,
    };
    // The text of the refusal of an equation that would close a chain of calculated
    // inputs naming each other (a status of number 1, which carries its own text).
    static constexpr const char16_t* kCycleText =
        u"Error calculated input signals would depend on each other in a cycle";

    // The longest text between braces that can be a name; no signal or constant name
    // is that long, so anything longer is refused as a name not found.
    static constexpr int kMaxNameLength = 97;

    EquationTranslator();
    EquationTranslator(const EquationTranslator&) = delete;
    EquationTranslator& operator=(const EquationTranslator&) = delete;

    // Translates `equation` into `code`. True: `code` holds the code text ("=" alone
    // for an equation without tokens) and the error position is 0. False: the message
    // is raised into `status` (shown to the operator when there is none), the error
    // position tells where the reading stopped, and `code` must not be used.
    bool translateEquation(const Text& equation, std::string& code, const EquationResolver& resolver,
                           MStatus* status);

    // Where the last refused translation stopped (characters from the start of the
    // equation), 0 after an accepted one. Kept with the calculated input.
    long errorPosition() const { return errorPosition_; }
    void setErrorPosition(long position) { errorPosition_ = position; }

    // The equation as the operator sees it: `code` with each reference replaced by
    // "{", the present name and "}" (one blank for a code text shorter than two
    // characters). False when a reference names nothing now or the code text is
    // damaged; `display` is then unchanged and the calculation has to be removed.
    static bool buildDisplayText(std::string_view code, const EquationResolver& resolver, Text& display);

    // The references of `code` in order, repeats included. False when the code text
    // is damaged (a reference letter without two digits after it); `references` then
    // holds those read before that place.
    static bool readReferences(std::string_view code, std::vector<EquationReference>& references);

    // True when the equation of calculated input `from`, or of any calculated input
    // it names, directly or along a chain, names calculated input `target`.
    static bool dependsOn(int from, int target, const EquationResolver& resolver);

private:
    struct Pass;
    enum class Frame { Parentheses, PowerBase };

    bool translateNested(Pass& pass, Frame outer);
    bool appendFunction(Pass& pass);
    bool translatePower(Pass& pass);
    bool finishPower(Pass& pass);
    bool translatePrevious(Pass& pass, std::u16string_view name, bool average);
    bool translateReference(Pass& pass);
    bool appendNumber(Pass& pass, std::u16string_view token);
    // Reads the next token into the pass; gives its class.
    int nextToken(Pass& pass);
    // Records the position and raises message `number`; false.
    bool refuse(Pass& pass, long number);
    // Raises message `number` and keeps the recorded position; false.
    bool refuseKeepingPosition(Pass& pass, long number);
    // Refuses the reference to `name` that starts at `at` (its "{"), naming it.
    bool refuseName(Pass& pass, int at, const Text& name);

    // One walk over a code text for every reader: calls `visit` with each plain
    // character (reference none) or each reference (character 0); `visit` answers
    // false to stop. False when the walk met a damaged reference.
    template <class Visit> static bool walkCode(std::string_view code, Visit&& visit);

    VTokenTable tokenTable_;
    VTokenStream tokenStream_;
    long errorPosition_ = 0;
};
