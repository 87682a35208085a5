#include "signals/EquationTranslator.h"

#include "signals/EquationResolver.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// The keyword table, in its order of entry.
struct Keyword
{
    int tokenClass;
    const char16_t* text;
};
constexpr Keyword kKeywords[] = {
    {EquationTranslator::kFunction, u"sin"},     {EquationTranslator::kFunction, u"cos"},
    {EquationTranslator::kFunction, u"tan"},     {EquationTranslator::kFunction, u"exp"},
    {EquationTranslator::kFunction, u"ln"},      {EquationTranslator::kFunction, u"log"},
    {EquationTranslator::kFunction, u"arcsin"},  {EquationTranslator::kFunction, u"arccos"},
    {EquationTranslator::kFunction, u"arctan"},  {EquationTranslator::kFunction, u"trunc"},
    {EquationTranslator::kFunction, u"round"},   {EquationTranslator::kPower, u"power"},
    {EquationTranslator::kPrevious, u"prev"},    {EquationTranslator::kAverage, u"avg"},
    {EquationTranslator::kOpen, u"("},           {EquationTranslator::kClose, u")"},
    {EquationTranslator::kIndexOpen, u"["},      {EquationTranslator::kIndexClose, u"]"},
    {EquationTranslator::kNameOpen, u"{"},       {EquationTranslator::kNameClose, u"}"},
    {EquationTranslator::kOperator, u"*"},       {EquationTranslator::kOperator, u"-"},
    {EquationTranslator::kOperator, u"+"},       {EquationTranslator::kOperator, u"/"},
    {EquationTranslator::kComma, u","},          {EquationTranslator::kEquals, u"="},
};

bool isNumberClass(int tokenClass)
{
    return tokenClass == VTokenTable::integerClass || tokenClass == VTokenTable::realClass;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Keyword and number texts are plain ASCII; the code text is 8-bit.
void appendAscii(std::string& out, std::u16string_view text)
{
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
}

// Half a unit in the last place above the largest single-precision value: a value
// from here up rounds to infinity, which the controller cannot be given.
constexpr double kSinglePrecisionOverflow = 0x1.ffffffp127;

// The decimal order of magnitude of a number token ("123.4e5" -> 8, "0.001" -> -2):
// only its sign is used, to tell a number too large for a double from one too small.
long decimalOrder(std::string_view number)
{
    long order = 0;
    bool nonZero = false;
    bool fraction = false;
    std::size_t i = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            fraction = true;
        } else if (!fraction) {
            if (nonZero || c != '0') {
                nonZero = true;
                ++order;
            }
        } else if (!nonZero) {
            if (c == '0')
                --order;
            else
                nonZero = true;
        }
    }
    if (!nonZero)
        return -1;
    long exponent = 0;
    std::string_view rest = i < number.size() ? number.substr(i + 1) : std::string_view();
    const bool negative = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+'))
        rest.remove_prefix(1);
    for (char c : rest) {
        if (!isDigit(c))
            break;
        if (exponent < 1000000)
            exponent = exponent * 10 + (c - '0');
    }
    return order + (negative ? -exponent : exponent);
}

} // namespace

// Blanks are never copied, so a word or number written straight after a function
// name, a number or a reference would run into it: "{Load} 2" would reach the
// controller as "I012", another channel, and "round .5" as "round0.5". Such a
// token is refused; a reference may follow anything ("sin {Load}"), as its letter
// ends what stands before it.
bool runsIntoPrevious(const std::string& code, bool number)
{
    if (code.empty())
        return false;
    const char last = code.back();
    return isLetter(last) || (number && isDigit(last));
}

// The state of one translation.
struct EquationTranslator::Pass
{
    std::string& code;
    const EquationResolver& resolver;
    MStatus* status;
    std::u16string text; // the text of the token read last
};

EquationTranslator::EquationTranslator()
{
    for (const Keyword& k : kKeywords)
        tokenTable_.add(k.tokenClass, k.text);
    tokenStream_.bind(&tokenTable_);
}

int EquationTranslator::nextToken(Pass& pass)
{
    return tokenStream_.next(&pass.text);
}

bool EquationTranslator::refuse(Pass& pass, long number)
{
    errorPosition_ = tokenStream_.tell();
    return refuseKeepingPosition(pass, number);
}

bool EquationTranslator::refuseKeepingPosition(Pass& pass, long number)
{
    MStatus refusal(number);
    refusal.setPosition(static_cast<int>(errorPosition_));
    refusal.handleIt(pass.status);
    return false;
}

bool EquationTranslator::refuseName(Pass& pass, int at, const Text& name)
{
    errorPosition_ = tokenStream_.tell();
    // The operator reads which name is unknown; the entry's cursor goes to its "{".
    MStatus refusal(kNameNotFound);
    if (!name.isEmpty())
        refusal << u": {" << name << u"}";
    refusal.setPosition(at);
    refusal.handleIt(pass.status);
    return false;
}

bool EquationTranslator::translateEquation(const Text& equation, std::string& code, const EquationResolver& resolver,
                                           MStatus* status)
{
    tokenStream_.setInput(equation.str());
    tokenStream_.rewind();
    code.assign("=");
    Pass pass{code, resolver, status, {}};
    bool first = true;
    for (;;) {
        int tokenClass = nextToken(pass);
        if (tokenClass == VTokenTable::endClass)
            break;
        if (tokenClass == kEquals) {
            if (!first)
                return refuse(pass, kSymbolNotExpected);
            continue; // any number of leading equals signs
        }
        if (isNumberClass(tokenClass)) {
            if (!appendNumber(pass, pass.text))
                return false;
        } else {
            switch (tokenClass) {
            case kFunction:
                if (!appendFunction(pass))
                    return false;
                break;
            case kPower:
                if (!translatePower(pass) || !translateNested(pass, Frame::PowerBase))
                    return false;
                break;
            case kPrevious:
            case kAverage:
                if (!first)
                    return refuse(pass, kPrevAvgNotAllowed);
                // The function is the whole equation: it reads to the end of the text.
                if (!translatePrevious(pass, pass.text, tokenClass == kAverage))
                    return false;
                errorPosition_ = 0;
                return true;
            case kOpen:
                code.push_back('(');
                if (!translateNested(pass, Frame::Parentheses))
                    return false;
                break;
            case kClose:
                // At the outermost level a ")" is copied whether or not it closes
                // anything; the controller judges the text.
                code.push_back(')');
                break;
            case kNameOpen:
                if (!translateReference(pass))
                    return false;
                break;
            case kOperator:
                code.push_back(' ');
                appendAscii(code, pass.text);
                code.push_back(' ');
                break;
            default:
                return refuse(pass, kSymbolNotExpected);
            }
        }
        first = false;
    }
    errorPosition_ = 0;
    return true;
}

// The inside of parentheses (up to ")") and the first argument of power (up to ",").
// Nesting has no limit of its own; it is followed on a stack of open frames rather
// than by recursion, so a long run of "(" cannot exhaust the program's stack.
bool EquationTranslator::translateNested(Pass& pass, Frame outer)
{
    std::vector<Frame> frames{outer};
    while (!frames.empty()) {
        int tokenClass = nextToken(pass);
        const Frame frame = frames.back();
        if (tokenClass == VTokenTable::endClass) {
            // The text ended inside: the position is left as it was.
            return refuseKeepingPosition(pass, frame == Frame::Parentheses ? kRightParenthesisExpected
                                                                          : kCommaExpected);
        }
        if (frame == Frame::Parentheses && tokenClass == kClose) {
            pass.code.push_back(')');
            frames.pop_back();
            continue;
        }
        if (frame == Frame::PowerBase && tokenClass == kComma) {
            pass.code.push_back(',');
            frames.pop_back();
            if (!finishPower(pass))
                return false;
            continue;
        }
        if (isNumberClass(tokenClass)) {
            if (!appendNumber(pass, pass.text))
                return false;
            continue;
        }
        switch (tokenClass) {
        case kFunction:
            if (!appendFunction(pass))
                return false;
            break;
        case kPower:
            if (!translatePower(pass))
                return false;
            frames.push_back(Frame::PowerBase);
            break;
        case kOpen:
            pass.code.push_back('(');
            frames.push_back(Frame::Parentheses);
            break;
        case kNameOpen:
            if (!translateReference(pass))
                return false;
            break;
        case kOperator:
            pass.code.push_back(' ');
            appendAscii(pass.code, pass.text);
            pass.code.push_back(' ');
            break;
        case kPrevious:
        case kAverage:
            return refuse(pass, kPrevAvgNotAllowed);
        default:
            // ")" inside a power argument, "," inside parentheses, "[", "]", "}", "=",
            // and words or characters of no known class.
            return refuse(pass, kSymbolNotExpected);
        }
    }
    return true;
}

// A function name of the table, as written.
bool EquationTranslator::appendFunction(Pass& pass)
{
    if (runsIntoPrevious(pass.code, false))
        return refuse(pass, kSymbolNotExpected);
    appendAscii(pass.code, pass.text);
    return true;
}

// After "power": "power(". The caller then reads the first argument up to its ","
// and finishPower completes the call.
bool EquationTranslator::translatePower(Pass& pass)
{
    if (runsIntoPrevious(pass.code, false))
        return refuse(pass, kSymbolNotExpected);
    pass.code.append("power");
    if (nextToken(pass) != kOpen)
        return refuse(pass, kLeftParenthesisExpected);
    pass.code.push_back('(');
    return true;
}

// The second argument of power is always a literal number, then ")".
bool EquationTranslator::finishPower(Pass& pass)
{
    if (!isNumberClass(nextToken(pass)))
        return refuse(pass, kNumberExpected);
    if (!appendNumber(pass, pass.text))
        return false;
    if (nextToken(pass) != kClose)
        return refuse(pass, kRightParenthesisExpected);
    pass.code.push_back(')');
    return true;
}

// prev({name}) and avg({name}, number): the whole equation. The closing ")" is
// required and nothing may follow it: the controller evaluates these functions
// alone, and text after them would otherwise vanish unseen.
bool EquationTranslator::translatePrevious(Pass& pass, std::u16string_view name, bool average)
{
    appendAscii(pass.code, name);
    if (nextToken(pass) != kOpen)
        return refuse(pass, kLeftParenthesisExpected);
    pass.code.push_back('(');
    if (nextToken(pass) != kNameOpen)
        return refuse(pass, kRightBraceExpected);
    if (!translateReference(pass))
        return false;
    if (average) {
        if (nextToken(pass) != kComma)
            return refuse(pass, kCommaExpected);
        pass.code.push_back(',');
        if (!isNumberClass(nextToken(pass)))
            return refuse(pass, kNumberExpected);
        if (!appendNumber(pass, pass.text))
            return false;
    }
    if (nextToken(pass) != kClose)
        return refuse(pass, kRightParenthesisExpected);
    pass.code.push_back(')');
    if (nextToken(pass) != VTokenTable::endClass)
        return refuse(pass, kSymbolNotExpected);
    return true;
}

// After "{": the name up to "}", exactly as written (blanks belong to it), and an
// optional index "[number]" after a calculated input.
bool EquationTranslator::translateReference(Pass& pass)
{
    const int nameStart = tokenStream_.tell();
    for (;;) {
        int tokenClass = nextToken(pass);
        if (tokenClass == VTokenTable::endClass)
            return refuse(pass, kRightBraceExpected);
        if (tokenClass == kNameClose)
            break;
    }
    const int afterBrace = tokenStream_.tell();
    const int nameLength = afterBrace - 1 - nameStart;
    // No name is this long: refused before anything is copied.
    if (nameLength > kMaxNameLength)
        return refuseName(pass, nameStart - 1, Text());
    tokenStream_.seek(nameStart);
    const Text name(tokenStream_.read(nameLength));
    tokenStream_.seek(afterBrace);

    // A signal wins over a constant of the same name.
    std::optional<EquationReference> reference = pass.resolver.findSignalNamed(name);
    if (!reference)
        reference = pass.resolver.findConstantNamed(name);
    if (!reference || !reference->isWritable())
        return refuseName(pass, nameStart - 1, name);

    if (reference->kind == EquationReference::Kind::Calculated) {
        // An equation that names itself refers to its own calculated input like any
        // other; a chain through other calculated inputs back to it is refused.
        const int own = pass.resolver.ownCalculatedNumber();
        if (own != 0 && reference->number != own && dependsOn(reference->number, own, pass.resolver)) {
            errorPosition_ = tokenStream_.tell();
            MStatus cycle(1);
            cycle << kCycleText;
            cycle.setPosition(nameStart - 1);
            cycle.handleIt(pass.status);
            return false;
        }
    }

    std::array<char, 8> digits{};
    auto written = std::to_chars(digits.data(), digits.data() + digits.size(), reference->number);
    pass.code.push_back(reference->letter());
    if (written.ptr - digits.data() < 2)
        pass.code.push_back('0');
    pass.code.append(digits.data(), written.ptr);

    const int afterReference = tokenStream_.tell();
    if (nextToken(pass) != kIndexOpen) {
        tokenStream_.seek(afterReference); // the caller reads that token again
        return true;
    }
    if (reference->kind != EquationReference::Kind::Calculated)
        return refuse(pass, kCalculatedInputExpected);
    pass.code.push_back('[');
    if (!isNumberClass(nextToken(pass)))
        return refuse(pass, kNumberExpected);
    if (!appendNumber(pass, pass.text))
        return false;
    if (nextToken(pass) != kIndexClose)
        return refuse(pass, kRightBracketExpected);
    pass.code.push_back(']');
    return true;
}

// A number as the single-precision value the controller keeps, in the "%g" form
// with as many significant digits as give back exactly that value (six at least,
// nine at most): trailing zeros dropped, exponent form below 1e-4 and from 1e6 (or
// from the power of ten the digits reach).
bool EquationTranslator::appendNumber(Pass& pass, std::u16string_view token)
{
    if (runsIntoPrevious(pass.code, true))
        return refuse(pass, kSymbolNotExpected);
    if (!token.empty() && token.front() == u'+') {
        pass.code.push_back('+');
        token.remove_prefix(1);
    }
    std::string number;
    appendAscii(number, token);
    double value = 0.0;
    auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
    if (parsed.ec == std::errc::result_out_of_range)
        value = decimalOrder(number) > 0 ? HUGE_VAL : 0.0;
    else if (parsed.ec != std::errc())
        return refuse(pass, kNumberExpected);
    // A number beyond single precision would reach the controller as "inf".
    if (!(std::fabs(value) < kSinglePrecisionOverflow))
        return refuse(pass, kNumberExpected);
    // The controller keeps the number as a float: it gets the digits that give back
    // exactly that float, never a rounded one.
    pass.code += Text::floatDigits(static_cast<float>(value));
    return true;
}

template <class Visit> bool EquationTranslator::walkCode(std::string_view code, Visit&& visit)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == 'I' || c == 'C' || c == 'V') {
            if (i + 2 >= code.size() || !isDigit(code[i + 1]) || !isDigit(code[i + 2]))
                return false;
            EquationReference reference{static_cast<EquationReference::Kind>(c),
                                        (code[i + 1] - '0') * 10 + (code[i + 2] - '0')};
            i += 2;
            if (!visit(&reference, '\0'))
                return true;
        } else if (!visit(nullptr, c)) {
            return true;
        }
    }
    return true;
}

bool EquationTranslator::buildDisplayText(std::string_view code, const EquationResolver& resolver, Text& display)
{
    if (code.size() < 2) {
        display = Text(u" ");
        return true;
    }
    std::u16string shown;
    bool resolved = true;
    bool wellFormed = walkCode(code, [&](const EquationReference* reference, char c) {
        if (!reference) {
            shown.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
            return true;
        }
        std::optional<Text> name = resolver.nameOf(*reference);
        if (!name) {
            resolved = false;
            return false;
        }
        shown.push_back(u'{');
        shown.append(name->str());
        shown.push_back(u'}');
        return true;
    });
    if (!wellFormed || !resolved)
        return false;
    display = Text(std::move(shown));
    return true;
}

bool EquationTranslator::readReferences(std::string_view code, std::vector<EquationReference>& references)
{
    references.clear();
    return walkCode(code, [&](const EquationReference* reference, char) {
        if (reference)
            references.push_back(*reference);
        return true;
    });
}

bool EquationTranslator::dependsOn(int from, int target, const EquationResolver& resolver)
{
    if (from < 0 || from >= EquationReference::kLimit)
        return false;
    std::array<bool, EquationReference::kLimit> seen{};
    std::vector<int> pending{from};
    seen[static_cast<std::size_t>(from)] = true;
    std::vector<EquationReference> references;
    while (!pending.empty()) {
        const int current = pending.back();
        pending.pop_back();
        // A damaged code text still tells what it names up to the damage.
        readReferences(resolver.codeTextOf(current), references);
        for (const EquationReference& r : references) {
            if (r.kind != EquationReference::Kind::Calculated)
                continue;
            if (r.number == target)
                return true;
            if (!seen[static_cast<std::size_t>(r.number)]) {
                seen[static_cast<std::size_t>(r.number)] = true;
                pending.push_back(r.number);
            }
        }
    }
    return false;
}
