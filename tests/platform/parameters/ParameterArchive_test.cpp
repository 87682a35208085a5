#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/ManyOfList.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRangeNumber.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/TwoState.h"
#include "platform/winkit/VArchiver.h"
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

std::string write(const std::function<void(VArchiver&)>& body)
{
    VArchiver a;
    a.openBufferForWrite();
    body(a);
    EXPECT_TRUE(a.ok());
    return a.buffer();
}

struct Reader
{
    VArchiver archiver;
    explicit Reader(const std::string& bytes) { EXPECT_TRUE(archiver.openBufferForRead(bytes)); }
    ~Reader()
    {
        for (VObject* o : archiver.createdObjects())
            delete o;
    }
};

TEST(ParameterArchive, ParametersComeBackEqual)
{
    Range range(-10.0f, 10.0f, DimId(), 1e-6f);
    range.setParmName(Text(u"Range"));
    Number number(Text(u"Gain"), 2.5f);
    number.setUnit(Text(u"V"));
    number.lock(1);
    TextParm text(Text(u"Axial"));
    text.setDescription(Text(u"the name"));
    TwoState state(Text(u"Normal"), Text(u"Inverted"), 1);
    SubRangeNumber zero(Text(u"Offset"), 0.0f);
    zero.setRange(&range);
    zero.getSubRange()->setRange(-5.0f, 5.0f, DimId(), 0.0f);
    MStatus status(1027);

    std::string bytes = write([&](VArchiver& a) {
        a.putObject(&range);
        a.putObject(&number);
        a.putObject(&text);
        a.putObject(&state);
        a.putObject(&zero);
        a.putObject(&status);
    });
    Reader r(bytes);
    Range range2;
    Number number2;
    TextParm text2;
    TwoState state2;
    SubRangeNumber zero2;
    MStatus status2;
    r.archiver.getObject(&range2);
    r.archiver.getObject(&number2);
    r.archiver.getObject(&text2);
    r.archiver.getObject(&state2);
    r.archiver.getObject(&zero2);
    r.archiver.getObject(&status2);
    EXPECT_TRUE(r.archiver.ok());
    EXPECT_TRUE(range2.isEqual(&range));
    EXPECT_EQ(number2.getValue(), 2.5f);
    EXPECT_EQ(number2.getUnit(), Text(u"V"));
    EXPECT_EQ(number2.isLocked(), 1);
    EXPECT_TRUE(text2.isEqual(&text));
    EXPECT_EQ(state2.getState(), 1);
    EXPECT_EQ(state2.getSelectedName(), Text(u"Inverted"));
    EXPECT_EQ(zero2.getSubRange()->getMinimum(), -5.0f);
    EXPECT_TRUE(status2.isEqual(&status));
}

// A number showing the mark of no value (a meter row without a signal, a calculation
// without a value) is saved as it stands and reads back: before, the save wrote NaN as
// the shown value and its own read refused the file as damaged. A NaN or an infinity as
// the value itself, and an infinity shown, stay damage.
TEST(ParameterArchive, ANumberShowingNoValueReadsBackAndOnlyThat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float value, shown;
        bool reads;
    } cases[] = {
        {"no value shown", 1.5f, nan, true},
        {"a value shown", 1.5f, 2.0f, true},
        {"NaN as the value", nan, 2.0f, false},
        {"an infinity shown", 1.5f, inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Number written(c.value);
        written.setShownValue(c.shown);
        const std::string saved = write([&](VArchiver& a) { a.putObject(&written); });
        Reader r(saved);
        Number read;
        r.archiver.getObject(&read);
        EXPECT_EQ(r.archiver.ok(), c.reads);
        if (c.reads && std::isnan(c.shown)) {
            EXPECT_TRUE(std::isnan(read.getShownValue()));
        }
    }
}

struct Item : VObject
{
    CV_CLASS(Item)
public:
    long n = 0;
    void putTo(VArchiver& a) override { a.putLong(n); }
    void getFrom(VArchiver& a) override { n = a.getLong(); }
};

TEST(ParameterArchive, ListsKeepNamesObjectsAndTheChosenItems)
{
    Item a, b;
    a.n = 1;
    b.n = 2;
    GenList list(Text(u"Pane Possible Display List"));
    list.setCaseSensitive(0);
    list.addItem(Text(u"A"), &a);
    list.addItem(Text(u"B"), &b);
    ManyOfList lines;
    lines.setList(&list);
    lines.selectObject(&b);
    lines.selectObject(&a);
    std::string bytes = write([&](VArchiver& ar) {
        ar.putObject(&list);
        ar.putObject(&lines);
    });
    Reader r(bytes);
    GenList list2;
    ManyOfList lines2;
    r.archiver.getObject(&list2);
    r.archiver.getObject(&lines2);
    ASSERT_EQ(list2.getCount(), 2);
    EXPECT_EQ(list2.isCaseSensitive(), 0);
    EXPECT_EQ(list2.getParmName(), Text(u"Pane Possible Display List"));
    auto* read = cvCast<Item>(list2.getItemNamed(Text(u"b")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->n, 2);
    lines2.setList(&list2);
    ASSERT_EQ(lines2.getSelectedCount(), 2);
    EXPECT_EQ(lines2.getSelectedList().getItemNameAt(0), Text(u"B"));
}

// A list whose reader takes items of its own class only writes none of another class:
// the stream stops with a format error naming the list, so a save keeps the file it
// would replace. An image for comparison, no save, is written whole.
TEST(ParameterArchive, AListWritesNoItemItsReaderWouldRefuse)
{
    Item item;
    Number foreign(Text(u"Gain"), 1.0f);
    struct Case
    {
        const char* what;
        VObject* object;
        bool image;
        bool written;
    };
    const Case cases[] = {
        {"an item of its class", &item, false, true},
        {"none", nullptr, false, true},
        {"an object of another class", &foreign, false, false},
        {"an object of another class, in an image", &foreign, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenList list(Text(u"Scope Valid List"));
        list.setItemClass(&Item::classInfo());
        list.addItem(Text(u"Entry"), c.object);
        VArchiver out;
        out.openBufferForWrite();
        if (c.image)
            out.markImage();
        out.putObject(&list);
        EXPECT_EQ(out.ok(), c.written);
        if (c.written)
            continue;
        EXPECT_EQ(out.error().number, VArchiver::fileFormatError);
        EXPECT_NE(Text(out.error().text).toUtf8().find("Scope Valid List"), std::string::npos)
            << Text(out.error().text).toUtf8();
    }
    // What the writer writes, the list's reader takes.
    GenList list(Text(u"Items"));
    list.setItemClass(&Item::classInfo());
    list.addItem(Text(u"Entry"), &item);
    Reader r(write([&](VArchiver& a) { a.putObject(&list); }));
    GenList back;
    back.setItemClass(&Item::classInfo());
    r.archiver.getObject(&back);
    EXPECT_TRUE(r.archiver.ok());
    EXPECT_EQ(back.getCount(), 1);
}

TEST(ParameterArchive, UnknownVersionIsRefusedWithItsMessage)
{
    std::string bytes = write([](VArchiver& a) {
        a.putLong(2); // what a version-2 Number record would start with
    });
    Reader r(bytes);
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Invalid version of object Number.");
    Number n(1.0f);
    n.getFrom(r.archiver);
    EXPECT_EQ(n.getValue(), 1.0f);
}

} // namespace

CV_REGISTER(Item, VObject)

TEST(ParameterArchive, TextsOfOldFilesComeFromTheOemCodePage)
{
    // One unit per byte of the old program's code page: 0x84 a-umlaut, 0xF8 degree,
    // 0xE6 micro; characters beyond 0xFF were never written by it and stay.
    const Text stored(std::u16string{u'\x84', u'l', u' ', u'\xF8', u'C', u' ', u'\xE6', u'm', u' ', u'\x2126'});
    const std::string bytes = write([&](VArchiver& a) { a.putObject(&const_cast<Text&>(stored)); });
    struct Case
    {
        int convert;
        std::u16string expected;
    } cases[] = {
        {0, stored.str()},
        {1, u"\u00E4l \u00B0C \u00B5m \u2126"},
    };
    for (const Case& c : cases) {
        Text::setDoOEMConversion(c.convert);
        Text back;
        Reader r(bytes);
        r.archiver.getObject(&back);
        EXPECT_EQ(back.str(), c.expected) << "conversion " << c.convert;
    }
    Text::setDoOEMConversion(0);
}

TEST(ParameterArchive, ATwoStateReadsItsStateAgainstItsOwnStoredNames)
{
    // Read into a choice made with other names (as a program reads into the choice its
    // object was made with), the stored state stays the stored state, and what is
    // written again reads back the same.
    struct Case
    {
        const char* what;
        const char16_t* state0;
        const char16_t* state1;
        int state;
    } cases[] = {
        {"the names of the program", u"Normal", u"Inverted", 1},
        {"the names swapped", u"Inverted", u"Normal", 0},
        {"the names swapped, the other state", u"Inverted", u"Normal", 1},
        {"two equal names, the second state", u"Normal", u"Normal", 1},
        {"two equal names, the first state", u"Normal", u"Normal", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoState stored(Text(c.state0), Text(c.state1), c.state);
        const std::string bytes = write([&](VArchiver& a) { a.putObject(&stored); });
        TwoState read(Text(u"Normal"), Text(u"Inverted"), 0);
        {
            Reader r(bytes);
            r.archiver.getObject(&read);
            EXPECT_TRUE(r.archiver.ok());
        }
        EXPECT_EQ(read.getState(), c.state);
        EXPECT_EQ(read.getSelectedName().str(), std::u16string(c.state ? c.state1 : c.state0));
        const std::string again = write([&](VArchiver& a) { a.putObject(&read); });
        EXPECT_EQ(again, bytes) << "written again, the choice reads back changed";
    }
}
