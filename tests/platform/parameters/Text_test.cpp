/*
 * Compares a UTF-16 text class with fixed results and, for case folding and caseless order, with
 * what Qt gives for the same strings. The tests also cover one-argument printf formatting,
 * trimming, UTF-8 and Latin-1 conversion, string table loading and creation by class name. Each
 * test builds its own values, so they can run in any order.
 */
#include "platform/parameters/Text.h"

#include <gtest/gtest.h>

#include <QString>

TEST(Text, FormatsOneArgumentOfEachKind)
{
    struct Case
    {
        // Repeats the format given to Text::format, so that a failure can name the case.
        const char16_t* fmt;
        Text expected;
        Text got;
    } cases[] = {
        {u"Control Channel::%s", u"Control Channel::Axial", Text::format(Text(u"Control Channel::%s"), Text(u"Axial"))},
        {u"Output %d", u"Output 3", Text::format(Text(u"Output %d"), 3L)},
        {u"%g", u"0.5", Text::format(Text(u"%g"), 0.5)},
        {u"%6.2f%%", u"  1.25%", Text::format(Text(u"%6.2f%%"), 1.25)},
        {u"[%-5s]", u"[ab   ]", Text::format(Text(u"[%-5s]"), Text(u"ab"))},
        {u"no conversion", u"no conversion", Text::format(Text(u"no conversion"), 7L)},
        {u"%d then %s", u"4 then %s", Text::format(Text(u"%d then %s"), 4L)},
    };
    // One call fills one conversion: "%d then %s" with 4 gives "4 then %s", the second conversion
    // staying as written.
    for (const Case& c : cases)
        EXPECT_EQ(c.got.toUtf8(), c.expected.toUtf8()) << Text(c.fmt).toUtf8();
}

TEST(Text, TrimsTheSixWhiteSpaceCharacters)
{
    Text t(u" \t\n\v\f\rName \r\n");
    EXPECT_EQ(t.trim(), Text(u"Name"));
    Text blank(u"   ");
    EXPECT_TRUE(blank.trim().isEmpty());
}

TEST(Text, ComparesCaseFoldedAndConvertsUtf8)
{
    EXPECT_TRUE(Text(u"Time").equalsNoCase(Text(u"TIME")));
    EXPECT_FALSE(Text(u"Time").equalsNoCase(Text(u"Timer")));
    Text mu = Text::fromUtf8("\xC2\xB5m");  // micro sign, metre
    EXPECT_EQ(mu.length(), 2);
    EXPECT_EQ(mu.toUtf8(), "\xC2\xB5m");
    // Capital omega has no Latin-1 code, so a question mark takes its place.
    EXPECT_EQ(Text(u"\u03A9").toLatin1(), "?");
}

// The folded form is Unicode case folding, also where a name is plain ASCII (the
// letters' neighbours @ [ ` { stay as they are) and where one character folds into
// two (sharp s).
TEST(Text, FoldsCaseAsUnicodeDoes)
{
    const char16_t* texts[] = {u"", u"Load Cell 12", u"@AZ[`az{~", u"\u00C9TAT", u"Stra\u00DFe",
                               u"\u03A3\u03C3\u03C2", u"Input \u00B5m", u"MPa/mPa"};
    for (const char16_t* t : texts) {
        const QString q = QString::fromUtf16(t).toCaseFolded();
        const std::u16string expected(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size()));
        EXPECT_EQ(Text(t).foldCase().str(), expected) << Text(t).toUtf8();
        EXPECT_EQ(Text::foldCase(std::u16string_view(t)), expected) << Text(t).toUtf8();
        for (const char16_t* other : texts) {
            const int sign = QString::fromUtf16(t).compare(QString::fromUtf16(other), Qt::CaseInsensitive);
            const int got = Text(t).compareNoCase(Text(other));
            // Both results are reduced to -1, 0 or 1, because the two comparisons need to agree on
            // order, not on magnitude.
            EXPECT_EQ((got > 0) - (got < 0), (sign > 0) - (sign < 0)) << Text(t).toUtf8() << " / " << Text(other).toUtf8();
        }
    }
}

TEST(Text, LoadsStringTableEntries)
{
    Text t;
    EXPECT_EQ(t.getResource(1026), 1);
    EXPECT_EQ(t, Text(u"Name too short"));
    // A failed load also empties the text, which still held the entry loaded before.
    EXPECT_EQ(t.getResource(999999), 0);
    EXPECT_TRUE(t.isEmpty());
}

TEST(Text, IsRegisteredAndCreatableByName)
{
    VObject* o = VClass::constructByName("Text");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->isA<Text>());
    EXPECT_TRUE(o->isA<VObject>());
    // The caller owns the object that constructByName makes.
    delete o;
}
