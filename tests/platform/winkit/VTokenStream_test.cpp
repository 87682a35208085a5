/*
 * Checks how equation text is cut into tokens. The fixture fills a VTokenTable with words and
 * symbols, each under a class number, and a VTokenStream bound to it scans the input. The calls
 * next, tell, seek and read share one position, so tokens and raw characters can be read in turn.
 * Classes below 200 come from the stream itself: 0 is the end, 1 a whole number, 2 a number with a
 * point or exponent, 3 a name and 4 a character that fits nothing else.
 */
#include "platform/winkit/VTokenStream.h"
#include "platform/winkit/VTokenTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The equation language's keyword table.
class EquationTokens : public ::testing::Test
{
protected:
    VTokenTable table;
    // Holds the address of table, which must therefore be declared first and outlive it. Entries
    // added after this binding still count.
    VTokenStream stream{&table};

    void SetUp() override
    {
        // All function names share one class, so sin and cos differ only by the token text.
        for (const char16_t* f : {u"sin", u"cos", u"tan", u"exp", u"ln", u"log", u"arcsin", u"arccos", u"arctan",
                                  u"trunc", u"round"})
            table.add(200, f);
        table.add(201, u"power");
        table.add(202, u"prev");
        table.add(203, u"avg");
        table.add(204, u"(");
        table.add(205, u")");
        table.add(206, u"[");
        table.add(207, u"]");
        table.add(208, u"{");
        table.add(209, u"}");
        for (const char16_t* op : {u"*", u"-", u"+", u"/"})
            table.add(210, op);
        table.add(211, u",");
        table.add(212, u"=");
    }

    struct Token
    {
        int cls;
        std::u16string text;
        // Taken after the token was read, so it is the offset just past it: in "= {Load}" the name
        // starts at 3 and has position 7.
        int position;
        bool operator==(const Token&) const = default;
    };

    std::vector<Token> tokens(std::u16string_view text)
    {
        stream.setInput(text);
        std::vector<Token> out;
        // The bound makes a stream that never reports its end fail the comparison instead of
        // hanging.
        for (int guard = 0; guard < 1000; ++guard) {
            std::u16string t;
            int cls = stream.next(&t);
            out.push_back({cls, t, stream.tell()});
            if (cls == 0)
                break;
        }
        return out;
    }
};

std::string narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}
} // namespace

TEST_F(EquationTokens, ClassesTextsAndPositions)
{
    struct Case
    {
        std::u16string input;
        std::vector<Token> expected;
    };
    // Blanks give no token but move the final position, so three blanks end at 3. An exponent
    // needs digits: "2e x" is the number 2 and the names e and x. A sign joins a number only
    // inside an exponent, so "2-3" is three tokens. Keywords match whole and in exact case, which
    // leaves SIN, sine and power_2 as names.
    const std::vector<Case> cases = {
        {u"", {{0, u"", 0}}},
        {u"   ", {{0, u"", 3}}},
        {u"= {Load} / {Area}",
         {{212, u"=", 1}, {208, u"{", 3}, {3, u"Load", 7}, {209, u"}", 8}, {210, u"/", 10}, {208, u"{", 12},
          {3, u"Area", 16}, {209, u"}", 17}, {0, u"", 17}}},
        {u"sin(x)*2.50", {{200, u"sin", 3}, {204, u"(", 4}, {3, u"x", 5}, {205, u")", 6}, {210, u"*", 7}, {2, u"2.50", 11}, {0, u"", 11}}},
        {u"1e3 10 .5 4.5E-2 7.", {{2, u"1e3", 3}, {1, u"10", 6}, {2, u".5", 9}, {2, u"4.5E-2", 16}, {2, u"7.", 19}, {0, u"", 19}}},
        {u"2e x", {{1, u"2", 1}, {3, u"e", 2}, {3, u"x", 4}, {0, u"", 4}}},
        {u"2-3", {{1, u"2", 1}, {210, u"-", 2}, {1, u"3", 3}, {0, u"", 3}}},
        {u"SIN sine power_2 avg", {{3, u"SIN", 3}, {3, u"sine", 8}, {3, u"power_2", 16}, {203, u"avg", 20}, {0, u"", 20}}},
        {u"a#\u00e9\t[]", {{3, u"a", 1}, {4, u"#", 2}, {3, u"\u00e9", 3}, {206, u"[", 5}, {207, u"]", 6}, {0, u"", 6}}},
    };
    for (const Case& c : cases) {
        auto got = tokens(c.input);
        EXPECT_EQ(got, c.expected) << narrow(c.input);
    }
}

TEST_F(EquationTokens, SymbolsMatchLongestFirst)
{
    // "*" is already in the table as 210; the longer symbol must win, giving one 300 and not two
    // 210.
    table.add(300, u"**");
    auto got = tokens(u"a**b*c");
    std::vector<int> classes;
    for (const Token& t : got)
        classes.push_back(t.cls);
    EXPECT_EQ(classes, (std::vector<int>{3, 300, 3, 210, 3, 0}));
}

TEST_F(EquationTokens, SeekAndRawReadRecoverANameWithBlanks)
{
    // As the translator reads a name between braces: tokens up to "}", then the raw characters.
    stream.setInput(u"{ Load Cell #1 }[2]");
    ASSERT_EQ(stream.next(), 208);
    int p0 = stream.tell();
    // Up to the closing brace; the end of the text (class 0) ends the walk too, so a
    // stream that never gives the brace fails here instead of spinning.
    int cls = 0;
    while ((cls = stream.next()) != 209 && cls != 0) {
    }
    ASSERT_EQ(cls, 209);
    int p1 = stream.tell();
    // Tokens lose the blanks, so the name is read again as raw text: from p0 = 1 to p1 = 16 is 15
    // characters, closing brace included.
    stream.seek(p0);
    EXPECT_EQ(stream.read(p1 - p0), u" Load Cell #1 }");
    EXPECT_EQ(stream.tell(), p1);
    int p2 = stream.tell();
    std::u16string text;
    EXPECT_EQ(stream.next(&text), 206);
    stream.seek(p2); // put the token back
    EXPECT_EQ(stream.next(&text), 206);
    EXPECT_EQ(stream.next(&text), 1);
    EXPECT_EQ(text, u"2");

    // Out-of-range positions and counts are clamped.
    stream.seek(-5);
    EXPECT_EQ(stream.tell(), 0);
    stream.seek(1000);
    EXPECT_EQ(stream.tell(), static_cast<int>(stream.input().size()));
    // At the end, read gives empty text and next gives 0, however often they are asked.
    EXPECT_EQ(stream.read(10), u"");
    EXPECT_EQ(stream.next(), 0);
    stream.rewind();
    EXPECT_EQ(stream.read(3), u"{ L");
    EXPECT_EQ(stream.read(-1), u"");
}

TEST_F(EquationTokens, RebindingTheInputRewinds)
{
    stream.setInput(u"sin");
    // Leaves the position at 3; if setInput kept it, "cos" would already be at its end.
    stream.next();
    stream.setInput(u"cos");
    EXPECT_EQ(stream.tell(), 0);
    std::u16string text;
    EXPECT_EQ(stream.next(&text), 200);
    EXPECT_EQ(text, u"cos");
}
