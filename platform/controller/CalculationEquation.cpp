/*
 * Turns an equation's text into a tree of nodes and works that tree out once per call over values
 * the caller supplies. The lexer cuts the text into tokens one at a time, and the
 * recursive-descent parser builds nodes from them, noting each distinct reference once with the
 * number of values its deepest use needs. parse() turns these notes into histories_, which the
 * nodes address by index, so the order of the entries must not change afterwards. evaluate() adds
 * a present value to every history before it walks the tree, because past values are found by
 * their position there.
 */
#include "platform/controller/CalculationEquation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// The most ticks an equation looks back (a lag or an average).
constexpr double kMaxLookBack = 10000.0;

enum class Token { End, Number, Reference, Word, LeftParen, RightParen, LeftBracket, RightBracket, Comma, Plus, Minus, Times, Divide, Bad };

// Holds one token at a time: token, word, number and reference describe the token just read, while
// at already stands behind it. number and reference keep older values through other tokens, so
// they count only when token is Number or Reference.
struct Lexer
{
    std::string_view text;
    std::size_t at = 0;
    Token token = Token::End;
    std::string word;   // a word in lower case; a reference's letter
    double number = 0.0;
    int reference = 0;

    void skipBlanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }

    void next()
    {
        skipBlanks();
        word.clear();
        if (at >= text.size()) {
            token = Token::End;
            return;
        }
        const char c = text[at];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            lexNumber();
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            lexWord();
            return;
        }
        ++at;
        switch (c) {
        case '(': token = Token::LeftParen; break;
        case ')': token = Token::RightParen; break;
        case '[': token = Token::LeftBracket; break;
        case ']': token = Token::RightBracket; break;
        case ',': token = Token::Comma; break;
        case '+': token = Token::Plus; break;
        case '-': token = Token::Minus; break;
        case '*': token = Token::Times; break;
        case '/': token = Token::Divide; break;
        default: token = Token::Bad; break;
        }
    }

    void lexNumber()
    {
        // digits [. digits] [e [sign] digits], at least one digit before the exponent
        const std::size_t from = at;
        std::size_t digits = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at, ++digits;
        if (at < text.size() && text[at] == '.') {
            ++at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
                ++at, ++digits;
        }
        if (digits == 0) {
            token = Token::Bad;
            return;
        }
        // The exponent is read ahead with p, and at moves only once digits were found. An e
        // without digits is refused rather than left for the next token: "2e" is Bad, not 2
        // followed by a word.
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            std::size_t p = at + 1;
            if (p < text.size() && (text[p] == '+' || text[p] == '-'))
                ++p;
            std::size_t exponentDigits = 0;
            while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
                ++p, ++exponentDigits;
            if (exponentDigits == 0) {
                token = Token::Bad;
                return;
            }
            at = p;
        }
        const std::string literal(text.substr(from, at - from));
        number = std::strtod(literal.c_str(), nullptr);
        // A literal too large for a double, such as 1e999, comes back from strtod as infinity and
        // is refused here, so a Number token holds a finite value.
        token = std::isfinite(number) ? Token::Number : Token::Bad;
    }

    void lexWord()
    {
        const std::size_t from = at;
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
            ++at;
        // Letters are taken without digits, so the 05 of I05 is still unread when the single
        // capital is recognised. Case matters here but not for words: i05 becomes the word i and a
        // number, which the parser refuses, while SIN is read as sin.
        const std::string_view letters = text.substr(from, at - from);
        // A reference: one of the capitals I, C, V and its number of two or three digits.
        if (letters.size() == 1 && (letters[0] == 'I' || letters[0] == 'C' || letters[0] == 'V')) {
            std::size_t digits = 0;
            int value = 0;
            // Four digits are enough to see that a number is too long: I1234 is Bad, as is I1 with
            // a single digit. The stop also keeps value far from overflow. C01 and C001 both give
            // 1.
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 4) {
                value = value * 10 + (text[at] - '0');
                ++at, ++digits;
            }
            if (digits >= 2 && digits <= 3) {
                token = Token::Reference;
                word.assign(1, letters[0]);
                reference = value;
                return;
            }
            token = Token::Bad;
            return;
        }
        token = Token::Word;
        for (char c : letters)
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
};

using Function = double (*)(double);

// Gives null for a name not in the table; power, prev and avg are absent because the parser
// handles them itself. The lambdas capture nothing and so convert to plain function pointers. A
// logarithm of zero gives NAN rather than minus infinity, which an arctan around it would make
// finite again.
Function functionNamed(const std::string& name)
{
    static const struct
    {
        const char* name;
        Function f;
    } table[] = {
        {"sin", [](double x) { return std::sin(x); }},
        {"cos", [](double x) { return std::cos(x); }},
        {"tan", [](double x) { return std::tan(x); }},
        {"exp", [](double x) { return std::exp(x); }},
        {"ln", [](double x) { return x > 0.0 ? std::log(x) : NAN; }},
        {"log", [](double x) { return x > 0.0 ? std::log10(x) : NAN; }},
        {"arcsin", [](double x) { return std::asin(x); }},
        {"arccos", [](double x) { return std::acos(x); }},
        {"arctan", [](double x) { return std::atan(x); }},
        {"trunc", [](double x) { return std::trunc(x); }},
        {"round", [](double x) { return std::round(x); }},
    };
    for (const auto& entry : table)
        if (name == entry.name)
            return entry.f;
    return nullptr;
}

} // namespace

// A node owns its operands, and kind decides which fields count: Negate, Call and Power use left
// alone, the four binary operators use both sides, and the other kinds are leaves. value also
// holds the number of values an Average takes, since its ticks field holds the lag.
struct CalculationEquation::Node
{
    enum Kind { Number, Reference, Negate, Add, Subtract, Multiply, Divide, Call, Power, Previous, Average } kind = Number;
    double value = 0.0;       // a number; the exponent of power
    std::size_t history = 0;  // a reference's history
    std::size_t ticks = 0;    // a reference's lag; the values of an average
    Function function = nullptr;
    std::unique_ptr<Node> left, right;
};

namespace {

// A recursive-descent parser over the lexer; fails with the first problem.
class Parser
{
public:
    using Node = CalculationEquation::Node;
    using Reference = CalculationEquation::Reference;

    // The two vectors belong to the caller and stay parallel, depths[i] going with references[i].
    // They and the characters behind text must outlive the parsing.
    Parser(std::string_view text, std::vector<Reference>& references, std::vector<std::size_t>& depths)
        : references_(references), depths_(depths)
    {
        lexer_.text = text;
    }

    // Null comes back both for a text without tokens and for a failure. Only error tells them
    // apart, so the caller must look at it first.
    std::unique_ptr<Node> equation()
    {
        lexer_.next();
        if (lexer_.token == Token::End)
            return nullptr;
        std::unique_ptr<Node> root;
        // prev and avg are accepted only as the first token. Deeper in an expression, as in
        // 2*prev(I01), they reach call(), which refuses them.
        if (lexer_.token == Token::Word && (lexer_.word == "prev" || lexer_.word == "avg"))
            root = whole();
        else
            root = expression();
        // Without this check the rest after a complete expression would be dropped in silence, as
        // in "1 2" or "1)".
        if (root && lexer_.token != Token::End)
            return fail("more after the end of the expression");
        return root;
    }

    std::string error;

private:
    // Only the first message is kept. The position is where the lexer stands, behind the token in
    // question and counted without the leading "=": "=foo(1)" gives 3 for the unknown function
    // foo. The null result lets a caller fail and return in one statement.
    std::unique_ptr<Node> fail(const std::string& why)
    {
        if (error.empty())
            error = why + " at character " + std::to_string(lexer_.at);
        return nullptr;
    }

    bool expect(Token token, const char* what)
    {
        if (lexer_.token != token) {
            fail(std::string("expected ") + what);
            return false;
        }
        lexer_.next();
        return true;
    }

    std::unique_ptr<Node> make(Node::Kind kind, std::unique_ptr<Node> left = {}, std::unique_ptr<Node> right = {})
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // A literal number, with an optional sign.
    bool literal(double& value)
    {
        double sign = 1.0;
        if (lexer_.token == Token::Plus || lexer_.token == Token::Minus) {
            sign = lexer_.token == Token::Minus ? -1.0 : 1.0;
            lexer_.next();
        }
        if (lexer_.token != Token::Number) {
            fail("expected a number");
            return false;
        }
        value = sign * lexer_.number;
        lexer_.next();
        return true;
    }

    // A whole number of ticks in [least, kMaxLookBack].
    bool ticks(double least, std::size_t& out)
    {
        double value = 0.0;
        if (!literal(value))
            return false;
        // literal() lets fractions, signs and exponents through, so the value is tested before the
        // cast: 2.5 differs from its floor, -1 is below least, and 1e2 passes as 100. The upper
        // bound also limits how much history an equation can ask for.
        if (value != std::floor(value) || value < least || value > kMaxLookBack) {
            fail("a count of ticks out of range");
            return false;
        }
        out = static_cast<std::size_t>(value);
        return true;
    }

    // Finds or adds the entry of a reference and returns its index. Entries are only appended, so
    // the indices kept in nodes stay right. depth counts the values needed, the present one
    // included, and the largest demand wins: in C01 + C01[3] the uses ask for 1 and 4, and one
    // history of 4 serves both.
    std::size_t historyOf(char letter, int number, std::size_t depth)
    {
        const Reference r{static_cast<CalculationEquation::Source>(letter), number};
        for (std::size_t i = 0; i < references_.size(); ++i)
            if (references_[i].source == r.source && references_[i].number == r.number) {
                depths_[i] = std::max(depths_[i], depth);
                return i;
            }
        references_.push_back(r);
        depths_.push_back(depth);
        return references_.size() - 1;
    }

    // prev(ref) or avg(ref, n), the whole equation.
    std::unique_ptr<Node> whole()
    {
        const bool average = lexer_.word == "avg";
        lexer_.next();
        if (!expect(Token::LeftParen, "("))
            return nullptr;
        if (lexer_.token != Token::Reference)
            return fail("expected a reference");
        char letter = 0;
        int number = 0;
        std::size_t lag = 0;
        if (!reference(letter, number, lag))
            return nullptr;
        auto node = make(average ? Node::Average : Node::Previous);
        node->ticks = lag;
        if (average) {
            if (!expect(Token::Comma, ","))
                return nullptr;
            std::size_t count = 0;
            if (!ticks(1.0, count))
                return nullptr;
            node->value = static_cast<double>(count);
        }
        if (!expect(Token::RightParen, ")"))
            return nullptr;
        // prev reads one value beyond the lagged one, hence a span of 2: prev(C01[2]) keeps 2 + 2
        // = 4 values and reads the one 3 ticks ago. avg(C01[1], 3) keeps 1 + 3 = 4 and takes those
        // 1, 2 and 3 ticks ago.
        const std::size_t span = average ? static_cast<std::size_t>(node->value) : 2;
        node->history = historyOf(letter, number, lag + span);
        return node;
    }

    // The reference token and its optional index.
    bool reference(char& letter, int& number, std::size_t& lag)
    {
        letter = lexer_.word[0];
        number = lexer_.reference;
        lexer_.next();
        return index(letter, lag);
    }

    // An optional "[k]" after a reference: only a calculated input takes one.
    bool index(char letter, std::size_t& lag)
    {
        if (lexer_.token != Token::LeftBracket)
            return true;
        if (letter != 'C') {
            fail("only a calculated input takes an index");
            return false;
        }
        lexer_.next();
        return ticks(0.0, lag) && expect(Token::RightBracket, "]");
    }

    // Operands of `operand` joined, left to right, by two operators of one precedence.
    std::unique_ptr<Node> chain(std::unique_ptr<Node> (Parser::*operand)(), Token first, Node::Kind firstKind,
                                Token second, Node::Kind secondKind)
    {
        // Folding every new operand into left groups the operators from the left: 8-3-2 becomes
        // (8-3)-2 = 3, not 8-(3-2) = 7. When an operand fails, what was built so far is destroyed
        // with left.
        std::unique_ptr<Node> left = (this->*operand)();
        while (left && (lexer_.token == first || lexer_.token == second)) {
            const auto kind = lexer_.token == first ? firstKind : secondKind;
            lexer_.next();
            std::unique_ptr<Node> right = (this->*operand)();
            if (!right)
                return nullptr;
            left = make(kind, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> expression()
    {
        return chain(&Parser::term, Token::Plus, Node::Add, Token::Minus, Node::Subtract);
    }

    std::unique_ptr<Node> term()
    {
        return chain(&Parser::factor, Token::Times, Node::Multiply, Token::Divide, Node::Divide);
    }

    // The recursion allows several signs in a row, and a sign binds tighter than the binary
    // operators: -2*3 is (-2)*3, and 2*-3 is accepted. A plus leaves no node.
    std::unique_ptr<Node> factor()
    {
        if (lexer_.token == Token::Plus || lexer_.token == Token::Minus) {
            const bool negate = lexer_.token == Token::Minus;
            lexer_.next();
            std::unique_ptr<Node> operand = factor();
            if (!operand)
                return nullptr;
            return negate ? make(Node::Negate, std::move(operand)) : std::move(operand);
        }
        return primary();
    }

    std::unique_ptr<Node> primary()
    {
        switch (lexer_.token) {
        case Token::Number: {
            auto node = make(Node::Number);
            node->value = lexer_.number;
            lexer_.next();
            return node;
        }
        case Token::Reference: {
            char letter = 0;
            int number = 0;
            std::size_t lag = 0;
            if (!reference(letter, number, lag))
                return nullptr;
            auto node = make(Node::Reference);
            node->ticks = lag;
            node->history = historyOf(letter, number, lag + 1);
            return node;
        }
        case Token::LeftParen: {
            lexer_.next();
            std::unique_ptr<Node> inner = expression();
            if (!inner || !expect(Token::RightParen, ")"))
                return nullptr;
            return inner;
        }
        case Token::Word:
            return call();
        case Token::End:
            return fail("the expression ends too early");
        default:
            return fail("an operand expected");
        }
    }

    std::unique_ptr<Node> call()
    {
        // The name is copied because next() clears word. The name is checked before next(), so an
        // error's position lies just behind it.
        const std::string name = lexer_.word;
        if (name == "prev" || name == "avg")
            return fail(name + " only stands alone");
        const bool power = name == "power";
        const Function f = power ? nullptr : functionNamed(name);
        if (!power && !f)
            return fail("no function " + name);
        lexer_.next();
        if (!expect(Token::LeftParen, "("))
            return nullptr;
        std::unique_ptr<Node> argument = expression();
        if (!argument)
            return nullptr;
        auto node = make(power ? Node::Power : Node::Call, std::move(argument));
        node->function = f;
        if (power && !(expect(Token::Comma, ",") && literal(node->value)))
            return nullptr;
        if (!expect(Token::RightParen, ")"))
            return nullptr;
        return node;
    }

    Lexer lexer_;
    std::vector<Reference>& references_;
    std::vector<std::size_t>& depths_;
};

} // namespace

// These are defined here and not in the header because unique_ptr needs the complete Node to
// destroy what it owns, and the header only declares that type.
CalculationEquation::CalculationEquation() = default;
CalculationEquation::~CalculationEquation() = default;
CalculationEquation::CalculationEquation(CalculationEquation&&) noexcept = default;
CalculationEquation& CalculationEquation::operator=(CalculationEquation&&) noexcept = default;

// An empty text and a lone "=" both succeed without a root, but a blank before "=" is refused.
// Success is judged by the parser's error and not by the root, which is null for an equation
// without content too.
std::optional<CalculationEquation> CalculationEquation::parse(std::string_view code, std::string* error)
{
    CalculationEquation equation;
    if (code.empty())
        return equation;
    if (code.front() != '=') {
        if (error)
            *error = "a code text begins with =";
        return std::nullopt;
    }
    std::vector<Reference> references;
    std::vector<std::size_t> depths;
    Parser parser(code.substr(1), references, depths);
    equation.root_ = parser.equation();
    if (!parser.error.empty()) {
        if (error)
            *error = parser.error;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < references.size(); ++i)
        equation.histories_.push_back({references[i], {}, depths[i]});
    return equation;
}

bool CalculationEquation::empty() const
{
    return !root_;
}

std::vector<CalculationEquation::Reference> CalculationEquation::references() const
{
    std::vector<Reference> out;
    for (const History& h : histories_)
        out.push_back(h.reference);
    return out;
}

double CalculationEquation::evaluate(const Values& values)
{
    if (!root_)
        return 0.0;
    std::vector<double> now;
    // All histories move on before the tree is walked, so each holds at least one value, the
    // newest at index 0, and now[i] belongs to histories_[i]. Each call therefore counts as a
    // tick, whatever the time since the last one.
    for (History& h : histories_) {
        h.values.push_front(values(h.reference));
        while (h.values.size() > h.depth)
            h.values.pop_back();
        now.push_back(h.values.front());
    }
    return evaluateNode(*root_, now);
}

// The history must hold at least one value, as size() - 1 would wrap round on an empty one;
// evaluate() sees to that. On the first tick prev(I01) asks for 1 tick ago, min(1, 0) gives 0, and
// the present value is returned.
double CalculationEquation::past(std::size_t history, std::size_t ticksAgo) const
{
    // Before the equation has run that long, its oldest value stands for the older ones.
    const std::deque<double>& values = histories_[history].values;
    return values[std::min(ticksAgo, values.size() - 1)];
}

double CalculationEquation::evaluateNode(const Node& node, const std::vector<double>& now) const
{
    switch (node.kind) {
    case Node::Number:
        return node.value;
    case Node::Reference:
        return node.ticks == 0 ? now[node.history] : past(node.history, node.ticks);
    case Node::Negate:
        return -evaluateNode(*node.left, now);
    case Node::Add:
        return evaluateNode(*node.left, now) + evaluateNode(*node.right, now);
    case Node::Subtract:
        return evaluateNode(*node.left, now) - evaluateNode(*node.right, now);
    case Node::Multiply:
        return evaluateNode(*node.left, now) * evaluateNode(*node.right, now);
    case Node::Divide: {
        // A zero divisor gives NAN instead of an infinity, which later steps could hide: 1/(1/0)
        // would come out as 0.
        const double divisor = evaluateNode(*node.right, now);
        return divisor == 0.0 ? NAN : evaluateNode(*node.left, now) / divisor;
    }
    case Node::Call:
        return node.function(evaluateNode(*node.left, now));
    case Node::Power:
        return std::pow(evaluateNode(*node.left, now), node.value);
    case Node::Previous:
        return past(node.history, node.ticks + 1);
    case Node::Average: {
        // The mean of the values there are, until the equation has run that long.
        const std::deque<double>& values = histories_[node.history].values;
        // The start is held to the last index, so at least one value is summed and to - from is
        // not 0. For avg(C01[2], 3) with 4 values so far, from is 2 and to is min(5, 4) = 4, the
        // mean of two values; with only 2 values, from is 1 and to is 2, which leaves the oldest
        // alone.
        const std::size_t from = std::min(node.ticks, values.size() - 1);
        const std::size_t to = std::min(node.ticks + static_cast<std::size_t>(node.value), values.size());
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i)
            sum += values[i];
        return sum / static_cast<double>(to - from);
    }
    }
    return NAN;
}
