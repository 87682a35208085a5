/*
 * Exercises units of measure from single conversions up to numbers shown in a chosen unit. DimId
 * and UnitId are handles that name places in a shared dimension list, and an operator's table
 * picks the unit in which a dimension shows. Range and Number build on these: a number keeps its
 * value in the storage unit and converts it when it is set or read for display. The dimension list
 * and the operator's table outlive a single test, so tests that switch the table use a fixture
 * that puts the default back.
 */
#include "platform/parameters/DimId.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRange.h"
#include "platform/parameters/SubRangeNumber.h"
#include "platform/parameters/Unit.h"
#include "platform/parameters/UnitAssignmentTable.h"
#include "platform/parameters/UnitAssignmentTableId.h"
#include "platform/parameters/UnitId.h"
#include "platform/winkit/VArchiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// An unknown dimension gives a none handle, and looking up a unit in that gives none again, so a
// misspelt name in a test shows up as isNone() and not as a crash.
UnitId unitOf(const char16_t* dimension, const char16_t* symbol)
{
    return Dimension::find(dimension).findUnit(symbol);
}

struct ConversionCase
{
    const char16_t* dimension;
    const char16_t* from;
    const char16_t* to;
    double value;
    double expected;
};

// Exact where the arithmetic allows it (the temperature ratios included), else
// to a few units in the last place.
const ConversionCase kConversions[] = {
    {u"Force", u"kN", u"N", 1.5, 1500.0},
    {u"Force", u"kip", u"lbf", 2.0, 2000.0},
    {u"Force", u"lbf", u"N", 1.0, 4.4482216152605},
    {u"Length", u"in", u"mm", 1.0, 25.4},
    {u"Length", u"mm", u"m", 250.0, 0.25},
    {u"Pressure", u"psi", u"kPa", 1.0, 6.894757293168361},
    {u"Pressure", u"bar", u"MPa", 10.0, 1.0},
    {u"Pressure", u"ksi", u"psi", 1.0, 1000.0},
    {u"Strain", u"%", u"microstrain", 1.0, 10000.0},
    {u"Strain", u"in/in", u"mm/mm", 0.002, 0.002},
    {u"Time", u"ms", u"s", 2500.0, 2.5},
    {u"Time", u"h", u"min", 1.5, 90.0},
    {u"Frequency", u"kHz", u"Hz", 5.0, 5000.0},
    {u"Volts", u"mV", u"V", 10000.0, 10.0},
    {u"Temperature", u"degF", u"degC", 212.0, 100.0},
    {u"Temperature", u"degF", u"degC", 32.0, 0.0},
    {u"Temperature", u"degF", u"degC", -40.0, -40.0},
    {u"Temperature", u"degC", u"degF", 100.0, 212.0},
    {u"Temperature", u"K", u"degC", 273.15, 0.0},
    {u"Temperature", u"degC", u"K", -273.15, 0.0},
    {u"Temperature", u"K", u"degF", 0.0, -459.67},
};

TEST(Units, ConversionTable)
{
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(Text(c.from).toUtf8() + " -> " + Text(c.to).toUtf8());
        const UnitId from = unitOf(c.dimension, c.from);
        const UnitId to = unitOf(c.dimension, c.to);
        ASSERT_FALSE(from.isNone());
        ASSERT_FALSE(to.isNone());
        // Starts as NaN, which is near no number: a convert that returned 1 without writing its
        // result would fail the check below.
        double out = std::numeric_limits<double>::quiet_NaN();
        ASSERT_EQ(from.convert(c.value, to, out), 1);
        // The relative part allows for rounding in large results, 1.5e-11 for 1500. The absolute
        // part is needed where the expected value is 0, as for 32 degF in degC, because the
        // relative part is then 0 too.
        EXPECT_NEAR(out, c.expected, std::abs(c.expected) * 1e-14 + 1e-12);
    }
}

// Every unit of every dimension, there and back through the base unit, at
// values across the range a signal can take; the same unit is an exact identity.
TEST(Units, EveryUnitRoundTripsAndIdentityIsExact)
{
    const double values[] = {0.0, 1.0, -1.0, 0.1, 3001.0, -459.67, 1.0e-9, 2147483648.0, 1.0e20};
    for (Dimension* d : Dimension::dimensions()) {
        EXPECT_TRUE(d->baseUnit()->isBase()) << d->name().toUtf8();
        for (int i = 0; i < d->getUnitCount(); ++i) {
            const UnitId u(d->getUnitAt(i));
            SCOPED_TRACE(d->name().toUtf8() + " " + u.symbol().toUtf8());
            EXPECT_EQ(d->indexOfUnit(u.symbol()), i) << "symbols must be unique within a dimension";
            for (double v : values) {
                // Near and not equal, since scaling and shifting to the base unit and back may
                // round. The same-unit conversion and the base unit's own toBase below must return
                // the value bit for bit.
                EXPECT_NEAR(u.fromBase(u.toBase(v)), v, std::abs(v) * 1e-14 + 1e-12);
                double same = 0.0;
                ASSERT_EQ(u.convert(v, u, same), 1);
                EXPECT_EQ(same, v);
                EXPECT_EQ(d->baseUnit()->toBase(v), v);
            }
        }
    }
}

TEST(Units, UnknownOrMismatchedUnitsAreRefused)
{
    const DimId force = Dimension::find(u"Force");
    EXPECT_TRUE(force.findUnit(u"furlong").isNone());
    EXPECT_TRUE(force.findUnit(u"").isNone());
    EXPECT_TRUE(DimId().findUnit(u"N").isNone());
    EXPECT_EQ(force.findUnit(u"kn"), force.findUnit(u"kN")) << "a symbol typed in another case still resolves";

    // A value that none of the refused conversions would produce, so that the check after them can
    // tell whether one wrote to it. The three refusals are an unknown target unit, a none source
    // unit and units of two different dimensions.
    double out = 7.0;
    EXPECT_EQ(unitOf(u"Force", u"kN").convert(1.0, force.findUnit(u"furlong"), out), 0);
    EXPECT_EQ(UnitId().convert(1.0, unitOf(u"Force", u"N"), out), 0);
    EXPECT_EQ(unitOf(u"Force", u"kN").convert(1.0, unitOf(u"Length", u"mm"), out), 0);
    EXPECT_EQ(out, 7.0) << "a refused conversion leaves the output alone";
    // A position beyond the end of the dimension list counts as none.
    EXPECT_TRUE(UnitId(99, 0).isNone());
    EXPECT_TRUE(UnitId().symbol().isEmpty());
}

TEST(Units, DimensionsAreFoundByNameInAStableOrder)
{
    const char16_t* named[] = {u"Volts", u"SegmentCount", u"Time", u"Frequency", u"Percent", u"Unitless",
                               u"Force", u"Length", u"Pressure", u"Strain", u"Temperature"};
    for (const char16_t* name : named) {
        const DimId d = Dimension::find(name);
        ASSERT_FALSE(d.isNone()) << Text(name).toUtf8();
        EXPECT_EQ(d.name(), Text(name));
        EXPECT_EQ(Dimension::getDimensionAt(d.index())->name(), Text(name)) << "the id is the list position";
        EXPECT_FALSE(d.unit().isNone()) << "the operator's table has a unit for " << Text(name).toUtf8();
    }
    // Names are found whatever their case, and both spellings give equal handles.
    EXPECT_EQ(Dimension::find(u"frequency"), Dimension::find(u"Frequency"));
    EXPECT_TRUE(Dimension::find(u"Luminosity").isNone());
    EXPECT_TRUE(Dimension::find(u"").isNone());
    // A none handle can still be asked for its name and unit count: it answers with an empty text
    // and 0.
    EXPECT_TRUE(Dimension::find(u"Luminosity").name().isEmpty());
    EXPECT_EQ(Dimension::find(u"Luminosity").getUnitCount(), 0);

    // Handles name positions: they survive the list being freed and rebuilt.
    const DimId time = Dimension::find(u"Time");
    const UnitId ms = time.findUnit(u"ms");
    // The list is built again on the next use. A handle holding a pointer would dangle here, while
    // a position finds the same entry because the list is rebuilt in the same order.
    Dimension::freeDimensionList();
    EXPECT_EQ(time.name(), Text(u"Time"));
    EXPECT_EQ(ms.symbol(), Text(u"ms"));
    EXPECT_EQ(ms.dimension(), time);
}

// The choice lists the signals show: (name, Dimension) and (symbol, Unit)
// items in the list's order. Freeing the dimensions drops them from any choice
// still showing them instead of leaving it pointing at freed memory.
TEST(Units, ChoiceListsOfDimensionsAndUnits)
{
    GenList* dims = Dimension::getDimensionList();
    ASSERT_NE(dims, nullptr);
    ASSERT_EQ(dims->getCount(), Dimension::getDimensionCount());
    for (int i = 0; i < dims->getCount(); ++i) {
        // Items are held as a general object type, so the cast also checks that each one really is
        // a Dimension.
        auto* d = cvCast<Dimension>(dims->getItemAt(i));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->index(), i);
        EXPECT_EQ(dims->getItemNameAt(i), d->name());
    }

    const DimId temperature = Dimension::find(u"Temperature");
    GenList* units = temperature.getUnitList();
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->getCount(), temperature.getUnitCount());
    // The index is looked up by name so that the test does not depend on the order of the units.
    // It must be checked before use, as a negative index means the name was not found.
    const int f = units->getIndexOfName(u"degF");
    ASSERT_GE(f, 0);
    EXPECT_EQ(UnitId(cvCast<Unit>(units->getItemAt(f))), temperature.findUnit(u"degF"));
    // A none dimension has no list at all, which differs from an empty one: callers must test for
    // null.
    EXPECT_EQ(DimId().getUnitList(), nullptr);

    OneOfList dimensionChoice;
    OneOfList unitChoice;
    // The second argument names the item to select at first.
    ASSERT_EQ(dimensionChoice.setList(dims, u"Time"), 1);
    ASSERT_EQ(unitChoice.setList(units, u"K"), 1);
    EXPECT_EQ(dimensionChoice.getSelectedName(), Text(u"Time"));
    // From here on dims and units point to freed lists and must not be used. The two choices are
    // asked for their list again, and must answer null.
    Dimension::freeDimensionList();
    EXPECT_EQ(dimensionChoice.getList(), nullptr);
    EXPECT_EQ(unitChoice.getList(), nullptr);
    EXPECT_NE(Dimension::getDimensionList(), nullptr) << "a later use builds the list again";
}

TEST(Units, DefaultUnitIsSetOnlyFromTheDimensionsOwnUnits)
{
    DimId frequency = Dimension::find(u"Frequency");
    ASSERT_EQ(frequency.setDefUnit(u"kHz"), 1);
    EXPECT_EQ(frequency.defUnit().symbol(), Text(u"kHz"));
    // A handle looked up afresh sees the change, because the default is kept in the dimension and
    // not in the handle it was set through.
    EXPECT_EQ(Dimension::find(u"Frequency").defUnit().symbol(), Text(u"kHz")) << "the default is the dimension's";

    // A unit of another dimension, an unknown symbol and a none dimension are each refused with 0,
    // and the earlier default, kHz, stays.
    EXPECT_EQ(frequency.setDefUnit(unitOf(u"Time", u"s")), 0);
    EXPECT_EQ(frequency.setDefUnit(u"furlong"), 0);
    EXPECT_EQ(frequency.defUnit().symbol(), Text(u"kHz"));
    EXPECT_EQ(DimId().setDefUnit(unitOf(u"Time", u"s")), 0);

    // The dimension is shared with other tests, so kHz is not left behind as its default.
    ASSERT_EQ(frequency.setDefUnit(u"Hz"), 1);
    EXPECT_EQ(frequency.defUnit().symbol(), Text(u"Hz"));
}

// Restores the operator's table that a test changes.
class OperatorTable : public ::testing::Test
{
protected:
    // Runs after each test of the fixture, also when an ASSERT ended it early, so a test may
    // return with the English set still chosen. The null status means that no message is wanted.
    void TearDown() override
    {
        UnitAssignmentTableId::setOperatorTable(UnitAssignmentTableId::defaultTable().name(), nullptr);
    }
};

TEST_F(OperatorTable, IsChosenByNameAndAnUnknownNameFallsBackToTheDefault)
{
    EXPECT_EQ(UnitAssignmentTableId::operatorTable(), UnitAssignmentTableId::defaultTable());
    EXPECT_EQ(UnitAssignmentTableId::defaultTable().name(), Text(u"SI"));
    const DimId force = Dimension::find(u"Force");

    ASSERT_EQ(UnitAssignmentTableId::setOperatorTable(u"english", nullptr), 1);
    EXPECT_EQ(UnitAssignmentTableId::operatorTable().name(), Text(u"English"));
    EXPECT_EQ(UnitAssignmentTableId::operatorTable().symbol(u"Force", nullptr), Text(u"kip"));
    EXPECT_EQ(force.unit().symbol(), Text(u"kip"));
    // A table passed to unit() is used for that call in place of the operator's: Force gives kN
    // from SI while the operator's English set gives kip.
    EXPECT_EQ(force.unit(UnitAssignmentTableId::find(u"SI")).symbol(), Text(u"kN"));

    // Starts with a message number set, so that the successful call has something to clear.
    MStatus status(1005);
    ASSERT_EQ(UnitAssignmentTableId::setOperatorTable(u"English", &status), 1);
    EXPECT_TRUE(status.isOk()) << "success clears the status";

    // The English set is in force at this point. An unknown name does not leave it so: the call
    // returns 0, reports the name in the status and switches to the default table, which takes
    // Force from kip back to kN.
    ASSERT_EQ(UnitAssignmentTableId::setOperatorTable(u"Imperial Klingon", &status), 0);
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(status.getNumber(), 1);
    EXPECT_NE(status.getText().toUtf8().find("Imperial Klingon"), std::string::npos);
    EXPECT_EQ(UnitAssignmentTableId::operatorTable(), UnitAssignmentTableId::defaultTable());
    EXPECT_EQ(force.unit().symbol(), Text(u"kN"));
    EXPECT_EQ(UnitAssignmentTableId::setOperatorTable(u"", nullptr), 0);

    // Cleared first, so that the error checked below can come from the failed lookup alone. The
    // lookup of Force after it must clear the status again.
    status.clear();
    EXPECT_TRUE(UnitAssignmentTableId::operatorTable().symbol(u"Luminosity", &status).isEmpty());
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(UnitAssignmentTableId::operatorTable().symbol(u"Force", &status), Text(u"kN"));
    EXPECT_TRUE(status.isOk());
    EXPECT_TRUE(UnitAssignmentTableId::find(u"nope").isNone());
    // Looking up a symbol through a none table gives an empty text, also without a status to
    // report to.
    EXPECT_TRUE(UnitAssignmentTableId::find(u"nope").symbol(u"Force", nullptr).isEmpty());
}

// Every shipped table gives every dimension a unit that exists in it: a
// signal of any dimension gets a unit whatever the operator's unit set.
TEST_F(OperatorTable, EveryShippedTableCoversEveryDimension)
{
    // Guards the loop: with no tables it would check nothing and still pass.
    ASSERT_GE(UnitAssignmentTable::getTableCount(), 2);
    for (int t = 0; t < UnitAssignmentTable::getTableCount(); ++t) {
        const UnitAssignmentTableId table(t);
        for (Dimension* d : Dimension::dimensions())
            EXPECT_FALSE(table.unit(d->name()).isNone()) << table.name().toUtf8() << " " << d->name().toUtf8();
    }
}

TEST(Units, HandlesCompareByWhatTheyName)
{
    const UnitId a = unitOf(u"Pressure", u"psi");
    const UnitId b = unitOf(u"Pressure", u"psi");
    // Two separate lookups of psi give equal handles. The comparison takes a pointer to a more
    // general type and answers 1 or 0, so handles of different kinds can be compared as well.
    EXPECT_EQ(a.isEqual(&b), 1);
    const UnitId mpa = unitOf(u"Pressure", u"MPa");
    EXPECT_EQ(a.isEqual(&mpa), 0);
    const DimId d = a.dimension();
    EXPECT_EQ(d.isEqual(&a), 0) << "a unit is not a dimension";
    const UnitId none;
    // Two none handles are equal to each other.
    EXPECT_EQ(UnitId().isEqual(&none), 1);
}

// Dimensions and units are stored by name, so a file does not depend on the
// order of the table; a name the program does not know reads as none.
TEST(Units, HandlesGoThroughTheArchiveByName)
{
    DimId force = Dimension::find(u"Force");
    UnitId kip = force.findUnit(u"kip");
    DimId noDimension;
    UnitId noUnit;
    VArchiver out;
    out.openBufferForWrite();
    // Objects are written one after another and must be read back in this same order, none handles
    // included.
    out.putObject(&force);
    out.putObject(&kip);
    out.putObject(&noDimension);
    out.putObject(&noUnit);
    ASSERT_TRUE(out.ok());
    const std::string bytes = out.buffer();

    // Fills its results through references because ASSERT_TRUE leaves the function with a plain
    // return, which needs a void return type.
    auto readBack = [](const std::string& stored, DimId& d, UnitId& u, DimId& nd, UnitId& nu) {
        VArchiver in;
        ASSERT_TRUE(in.openBufferForRead(stored));
        in.getObject(&d);
        in.getObject(&u);
        in.getObject(&nd);
        in.getObject(&nu);
        EXPECT_TRUE(in.ok());
    };
    // These start at position 0, a real dimension and unit, and not as none. The none results
    // below must therefore come from reading.
    DimId d(0), nd(0);
    UnitId u(0, 0), nu(0, 0);
    readBack(bytes, d, u, nd, nu);
    EXPECT_EQ(d, force);
    EXPECT_EQ(u, kip);
    EXPECT_TRUE(nd.isNone());
    EXPECT_TRUE(nu.isNone());

    // The same file naming a dimension this program does not have.
    std::string renamed = bytes;
    // "Force" as UTF-16 with the low byte first: five characters of two bytes each. The length 10
    // has to be given, since a plain C string would end at the first zero byte.
    const std::string forceUtf16("F\0o\0r\0c\0e\0", 10);
    // Changes the F to an X wherever the name is stored, for the dimension and for the unit's
    // dimension. The name keeps its length, so the bytes after it stay in place. The search can go
    // on from the same position because the changed text no longer matches.
    for (size_t at = renamed.find(forceUtf16); at != std::string::npos; at = renamed.find(forceUtf16, at))
        renamed[at] = 'X';
    // d and u still hold Force and kip from the first reading, so this also shows that an unknown
    // name overwrites an earlier value with none. The archive itself still reads as ok.
    readBack(renamed, d, u, nd, nu);
    EXPECT_TRUE(d.isNone());
    EXPECT_TRUE(u.isNone());
}

} // namespace

// ---- Values stored once, shown in the governing unit ------------------------------

// The storage unit of every dimension is the SI set's unit, whatever the operator's set:
// files, the controller and the stand keep their numbers.
TEST_F(OperatorTable, StorageUnitIsTheSISetsUnitWhateverTheOperatorsSet)
{
    const struct
    {
        const char16_t* dimension;
        const char16_t* storage;
    } cases[] = {{u"Force", u"kN"},  {u"Length", u"mm"},      {u"Pressure", u"MPa"}, {u"Temperature", u"degC"},
                 {u"Time", u"s"},    {u"Frequency", u"Hz"},   {u"Volts", u"V"},      {u"Percent", u"%"},
                 {u"Strain", u"mm/mm"}, {u"Unitless", u"none"}};
    // Under the English set Force shows in kip, yet its storage unit must remain kN.
    for (const char16_t* set : {u"SI", u"English"}) {
        ASSERT_EQ(UnitAssignmentTableId::setOperatorTable(set, nullptr), 1);
        for (const auto& c : cases) {
            EXPECT_EQ(Dimension::find(c.dimension).storageUnit().symbol(), Text(c.storage))
                << Text(set).toUtf8() << " " << Text(c.dimension).toUtf8();
        }
    }
    EXPECT_TRUE(DimId().storageUnit().isNone());
}

// Which unit a range shows in: its own pick, else its source's (a signal's full scale),
// else the operator's set; a unit of another dimension is no pick.
TEST_F(OperatorTable, RangeShowsInItsSourcesUnitElseTheOperatorsSet)
{
    const DimId force = Dimension::find(u"Force");
    Range values(-100.0f, 100.0f, force);
    EXPECT_EQ(values.getDisplayUnit().symbol(), Text(u"kN"));
    ASSERT_EQ(UnitAssignmentTableId::setOperatorTable(u"English", nullptr), 1);
    // The range was not told of the change of set: it looks up its unit when asked, as long as it
    // has neither a pick nor a source.
    EXPECT_EQ(values.getDisplayUnit().symbol(), Text(u"kip"));

    int dispatched = 0;
    struct Counter
    {
        int* n;
        // Counts a call and returns 1 through the comma operator.
        int cb(Parameter&, MStatus*) { return ++*n, 1; }
    } counter{&dispatched};
    Number limit(0.0f);
    limit.setRange(&values);
    limit.conSetupChangeCB(&counter, &Counter::cb);
    {
        auto fullScale = std::make_unique<Range>(-100.0f, 100.0f, force);
        fullScale->setDisplayUnit(unitOf(u"Force", u"lbf"));
        // The range refers to its source without owning it. The source lives in this inner block,
        // so that its deletion can be seen from outside.
        values.setUnitSource(fullScale.get());
        EXPECT_EQ(values.getDisplayUnit().symbol(), Text(u"lbf"));
        EXPECT_EQ(limit.getUnit(), Text(u"lbf"));
        // Reset because setting the source may itself have notified the number. The count should
        // cover the next change alone.
        dispatched = 0;
        fullScale->setDisplayUnit(unitOf(u"Force", u"N"));
        EXPECT_EQ(limit.getUnit(), Text(u"N"));
        EXPECT_GE(dispatched, 1) << "a pick on the source re-displays the numbers that follow it";
        dispatched = 0;
        fullScale->setLimits(-50.0f, 50.0f);
        EXPECT_EQ(dispatched, 0) << "a change of the source's limits is none of this range's";
        fullScale->setDisplayUnit(unitOf(u"Length", u"in"));
        EXPECT_EQ(values.getDisplayUnit().symbol(), Text(u"kip")) << "a unit of another dimension is no pick";
        // Puts a valid pick back before the source is deleted. With inches still picked the range
        // would already show kip, and the check for kip after the block would prove nothing.
        fullScale->setDisplayUnit(unitOf(u"Force", u"N"));
    }
    EXPECT_EQ(values.getUnitSource(), nullptr) << "a deleted source is let go";
    EXPECT_EQ(limit.getUnit(), Text(u"kip"));
    values.setDisplayUnit(unitOf(u"Force", u"lbf"));
    EXPECT_EQ(limit.getUnit(), Text(u"lbf"));
    // Naming itself as source would make the search for a unit go round in a circle, so the range
    // ends up with no source.
    values.setUnitSource(&values);
    EXPECT_EQ(values.getUnitSource(), nullptr) << "a range is not its own source";

    // A sub-range shows in its parent's unit and re-displays when the parent's changes.
    SubRange span(&values);
    EXPECT_EQ(span.getDisplayUnit().symbol(), Text(u"lbf"));
    values.setDisplayUnit(unitOf(u"Force", u"N"));
    EXPECT_EQ(span.getDisplayUnit().symbol(), Text(u"N"));
    limit.disconSetupChangeCB(&counter, &Counter::cb);
}

// Absolute values convert fully, differences by the factor alone; the value is stored in
// the storage unit whatever unit it is typed in, and a float's digits come back as typed.
TEST(Units, NumbersConvertAbsoluteValuesFullyAndDifferencesByTheFactor)
{
    // For temperatures the offset makes the difference: 50 degF as an absolute value is (50 - 32)
    // / 1.8 = 10 degC, while a difference of 18 degF is 18 / 1.8 = 10 degC. In kelvin the factor
    // is 1, so 283.15 K is stored as 10 but a difference of 10 stays 10.
    const struct
    {
        const char16_t* dimension;
        const char16_t* shown;
        bool difference;
        double typed;
        double stored;
    } cases[] = {
        {u"Force", u"lbf", false, 4000.0, 4000.0 * 4.4482216152605e-3},
        {u"Force", u"N", false, 2.0, 0.002},
        {u"Force", u"kip", false, 50.0, 50.0 * 4.4482216152605},
        {u"Length", u"in", false, 100.0, 2540.0},
        {u"Pressure", u"psi", false, 3000.0, 3000.0 * 6894.757293168361e-6},
        {u"Temperature", u"degF", false, 50.0, 10.0},
        {u"Temperature", u"degF", true, 18.0, 10.0},
        {u"Temperature", u"K", false, 283.15, 10.0},
        {u"Temperature", u"K", true, 10.0, 10.0},
        {u"Force", u"kN", false, 12.5, 12.5},
    };
    for (const auto& c : cases) {
        const DimId dimension = Dimension::find(c.dimension);
        // The limits are far wider than any stored value in the table, the largest being 2540, so
        // no case is refused for its size.
        Range range(-1.0e6f, 1.0e6f, dimension);
        range.setDisplayUnit(dimension.findUnit(c.shown));
        range.setDifference(c.difference);
        Number number(0.0f);
        number.setRange(&range);
        const std::string what = Text(c.shown).toUtf8() + (c.difference ? " difference" : " absolute");
        ASSERT_EQ(number.getUnit(), Text(c.shown)) << what;
        ASSERT_EQ(number.setDisplayValue(c.typed), 1) << what;
        // The stored value is a float, so it is compared to about six digits.
        EXPECT_NEAR(number.getValue(), c.stored, 1e-6 * std::fabs(c.stored) + 1e-6) << what;
        // This tolerance is tighter than a float's precision of about 6e-8, so converting the
        // stored float back would not reliably pass: the digits typed must be recovered.
        EXPECT_NEAR(number.getDisplayValue(), c.typed, 1e-9 * std::fabs(c.typed)) << what << ": shown again as typed";
    }

    // A number of differences in a range of absolute values (a sensitivity on a
    // signal's full scale) converts by the factor alone.
    const DimId temperature = Dimension::find(u"Temperature");
    Range fullScale(-100.0f, 500.0f, temperature);
    fullScale.setDisplayUnit(temperature.findUnit(u"degF"));
    Number level(10.0f), band(10.0f);
    level.setRange(&fullScale);
    band.setRange(&fullScale);
    // Set on the number, not on the range the two share: for the same stored 10, level shows 10 *
    // 1.8 + 32 = 50 and band shows 10 * 1.8 = 18.
    band.setDifference(true);
    EXPECT_DOUBLE_EQ(level.getDisplayValue(), 50.0);
    EXPECT_DOUBLE_EQ(band.getDisplayValue(), 18.0);
}

// The governing unit: a unit text naming a unit of the range's dimension governs (it
// converts); any other text is a label and nothing converts; nor without a dimension.
TEST(Units, UnitTextGovernsOnlyWhenItNamesAUnitOfTheDimension)
{
    const DimId force = Dimension::find(u"Force");
    Range range(-100.0f, 100.0f, force);
    Number number(1.0f);
    number.setRange(&range);
    // N is a unit of Force, so the stored 1 kN shows as 1000.
    number.setUnit(u"N");
    EXPECT_EQ(number.getUnitId(), unitOf(u"Force", u"N"));
    EXPECT_DOUBLE_EQ(number.getDisplayValue(), 1000.0);
    number.setUnit(u"furlong");
    EXPECT_EQ(number.getUnit(), Text(u"furlong"));
    EXPECT_DOUBLE_EQ(number.getDisplayValue(), 1.0) << "a label converts nothing";
    // An empty text takes the number's own unit away again, and the range's unit governs.
    number.setUnit(Text());
    range.setDisplayUnit(force.findUnit(u"lbf"));
    EXPECT_EQ(number.getUnit(), Text(u"lbf")) << "without a text of its own, the range's unit";
    // Without a range there is no dimension to look the text up in, so it stays a label.
    Number plain(3.0f);
    plain.setUnit(u"counts");
    EXPECT_EQ(plain.getUnit(), Text(u"counts"));
    EXPECT_TRUE(plain.getUnitId().isNone());
    EXPECT_DOUBLE_EQ(plain.getDisplayValue(), 3.0);
}

// A refused value is told in the unit it was typed in, limits included.
TEST(Units, RefusalQuotesTheLimitsInTheGoverningUnit)
{
    const DimId force = Dimension::find(u"Force");
    Range range(-100.0f, 100.0f, force);
    range.setDisplayUnit(force.findUnit(u"lbf"));
    Number limit(0.0f);
    limit.setRange(&range);
    MStatus status;
    // 30000 lbf is about 133.4 kN, above the maximum of 100 kN. The message must give the limits
    // converted as well: 100 / 0.0044482216 is 22480.9 lbf to six digits.
    EXPECT_EQ(limit.setDisplayValue(30000.0, &status), 0);
    const std::string text = status.getText().toUtf8();
    EXPECT_NE(text.find("30000 lbf"), std::string::npos) << text;
    EXPECT_NE(text.find("-22480.9 to 22480.9 lbf"), std::string::npos) << text;
    EXPECT_EQ(limit.setDisplayValue(4000.0, &status), 1) << "4000 lbf lies inside 100 kN";
}

// A range end reads in another unit with six digits: typed back as it reads, it is
// that end; a digit beyond it is still refused, quoting the end as it reads.
TEST(Units, ARangeEndTypedAsItReadsIsThatEnd)
{
    struct Case
    {
        const char16_t* dimension;
        float minimum, maximum; // stored
        const char16_t* unit;
        double typed;
        bool taken;
        float stored; // when taken
    };
    // An end rounded to six digits can land just outside the range: 100 mm is 3.937008 in, reads
    // as 3.93701, and converts back to 100.00005 mm. It must be taken all the same, while 3.93702
    // in, 100.0003 mm, is refused. The ends in degF convert without such rounding, 1832 degF being
    // 1000 degC.
    const Case cases[] = {
        {u"Length", -100.0f, 100.0f, u"in", 3.93701, true, 100.0f},
        {u"Length", -100.0f, 100.0f, u"in", -3.93701, true, -100.0f},
        {u"Length", -100.0f, 100.0f, u"in", 3.93702, false, 0.0f},
        {u"Force", -100.0f, 100.0f, u"lbf", 22480.9, true, 100.0f},
        {u"Force", -100.0f, 100.0f, u"lbf", -22480.9, true, -100.0f},
        {u"Force", -100.0f, 100.0f, u"lbf", 22481.0, false, 0.0f},
        {u"Force", -100.0f, 100.0f, u"kip", 22.4809, true, 100.0f},
        {u"Temperature", -50.0f, 1000.0f, u"degF", 1832.0, true, 1000.0f},
        {u"Temperature", -50.0f, 1000.0f, u"degF", -58.0, true, -50.0f},
        {u"Temperature", -50.0f, 1000.0f, u"K", 1273.15, true, 1000.0f},
        {u"Temperature", -50.0f, 1000.0f, u"K", 1273.2, false, 0.0f},
    };
    for (const Case& c : cases) {
        const DimId dimension = Dimension::find(c.dimension);
        Range range(c.minimum, c.maximum, dimension);
        range.setDisplayUnit(dimension.findUnit(c.unit));
        // Zero lies inside each range of the table and is no end of any, so a refused value can be
        // told from one that was taken.
        Number limit(0.0f);
        limit.setRange(&range);
        const std::string what = std::to_string(c.typed) + " " + Text(c.unit).toUtf8();
        MStatus status;
        EXPECT_EQ(limit.setDisplayValue(c.typed, &status), c.taken ? 1 : 0) << what << ": " << status.getText().toUtf8();
        // Compared exactly: the number must hold the end itself, 100, and not the nearby
        // 100.00005, which a float can tell apart from it.
        EXPECT_EQ(limit.getValue(), c.taken ? c.stored : 0.0f) << what << (c.taken ? "" : ": a refused value is not kept");
    }
}
