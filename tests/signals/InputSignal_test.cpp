// Signal base, input signals, A/D inputs, time signal and signal line.

#include "signals/ADInputSignal.h"
#include "signals/InputSignal.h"
#include "signals/InputViewFactory.h"
#include "signals/Signal.h"
#include "signals/SignalLine.h"
#include "signals/TimeSignal.h"
#include "tests/signals/SignalsFixture.h"

#include "platform/parameters/Dimension.h"
#include "platform/parameters/UnitAssignmentTableId.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace {

// Builds signals on the fixture's System, acts on them, and compares both their fields and the
// journal of controller calls that krm_test::calls returns. start() picks the run mode, so the
// same constructor can be shown to stay silent in one mode and to send a definition in another,
// and clearJournal() separates calls made while building an input from those a test examines.
// Record tests send signals through an archive and back, with two subclasses that write an old and
// an unknown layout in place of the normal one. A third subclass counts source releases, which a
// change of dimension triggers.
Text t(const char16_t* s)
{
    return Text(s);
}

// An input that records the release of its source.
class SourceSpy : public InputSignal
{
    CV_CLASS(SourceSpy)
public:
    SourceSpy() = default;
    SourceSpy(System* owner, short index, const Text* dimension) : InputSignal(owner, index, nullptr, dimension, nullptr) {}
    // Replaces the base method without calling it, so a release has no effect here but the count;
    // the 1 reports success to the caller.
    int unassignSource(MStatus*) override
    {
        ++released;
        return 1;
    }
    int released = 0;
};

// An input signal written in the layout of the first record version: a text and a
// number after the label that the present reader drops.
class VersionOneInput : public InputSignal
{
    CV_CLASS(VersionOneInput)
public:
    VersionOneInput() = default;
    VersionOneInput(System* owner, short index) : InputSignal(owner, index, nullptr, nullptr, nullptr) {}
    void putTo(VArchiver& a) override
    {
        // The order of the calls is the record's layout: version, Signal part, then the input's
        // own fields. A reader takes them by position, so moving or dropping one would shift all
        // that follow.
        a.putLong(1);
        Signal::putTo(a);
        a.putLong(sourceDefined);
        a.putObject(&label);
        Text old(u"old text");
        a.putObject(&old, 1);
        a.putLong(77);
        a.putDouble(fullScaleMax);
        a.putDouble(fullScaleMin);
        a.putDouble(currentValue);
        a.putObject(&displayRange);
        a.putObject(&valueNumber);
        a.putObject(&nameTrigger);
        a.putObject(&name_);
    }
};

// An input signal whose record carries a version this program does not know.
class FutureInput : public InputSignal
{
    CV_CLASS(FutureInput)
public:
    FutureInput() = default;
    FutureInput(System* owner, short index) : InputSignal(owner, index, nullptr, nullptr, nullptr) {}
    void putTo(VArchiver& a) override
    {
        // Only the writing is overridden, and the version stands first, so a reader meets the 9
        // before anything else of the input's part.
        a.putLong(9);
        Signal::putTo(a);
        a.putLong(0);
    }
};

} // namespace

CV_REGISTER(FutureInput, InputSignal)
CV_REGISTER(SourceSpy, InputSignal)
CV_REGISTER(VersionOneInput, InputSignal)

TEST_F(SignalsTest, DefaultNamesFollowTheInputNumber)
{
    struct Case
    {
        short index;
        const char16_t* name;
        short channel;
    };
    // The cases sit on both sides of each border: 14 and 15, 30 and 31, 38 and 39. Extended names
    // count from 14 (30 - 14 = 16) and calculated ones from 30 (38 - 30 = 8). Outside the numbered
    // inputs the channel is -1, not the index.
    const Case cases[] = {
        {1, u"Slot 1", 1},          {14, u"Slot 14", 14},       {15, u"Extended 1", 15},
        {30, u"Extended 16", 30},   {31, u"Calculated 1", 31},  {38, u"Calculated 8", 38},
        {39, u"Undefined", -1},     {-1, u"Undefined", -1},
    };
    for (const Case& c : cases) {
        // No name is passed, so getName() must fall back to the default name; the tag is built
        // from that too, as "Input::Extended 1" for index 15.
        InputSignal input(system.get(), c.index, nullptr, nullptr, nullptr);
        EXPECT_EQ(input.getDefaultName(), t(c.name)) << c.index;
        EXPECT_EQ(input.getName(), t(c.name)) << c.index;
        EXPECT_EQ(input.channel, c.channel) << c.index;
        EXPECT_EQ(input.getTag(), Text(u"Input::") + t(c.name));
        EXPECT_EQ(input.typeName, t(u"None"));
        EXPECT_EQ(input.limitDetector, nullptr);
    }
}

TEST_F(SignalsTest, DefinitionAndChannelPerRunMode)
{
    const Text label(u"LD");
    const Text force(u"Force");
    {
        // Each input has its own block, so it is destroyed before the next start() changes the run
        // mode.
        InputSignal input(system.get(), 5, nullptr, &force, &label);
        EXPECT_EQ(input.channel, 5);
        EXPECT_TRUE(krm_test::calls("Cd").empty());
        EXPECT_TRUE(krm_test::calls("Mci").empty());
    }
    start(KRMObject::ControllerDefSim);
    {
        InputSignal input(system.get(), 5, nullptr, &force, &label);
        EXPECT_EQ(input.channel, 5);
        // In this mode the input type is sent once, but no sensor is unassigned and no channel
        // number is asked for; the channel is simply the index.
        auto calls = krm_test::calls("CdSetInputType");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], "CdSetInputType(5, 0)");
        EXPECT_TRUE(krm_test::calls("CdUnassignSensor").empty());
        EXPECT_TRUE(krm_test::calls("Mci").empty());
    }
    start(KRMObject::RealController);
    {
        InputSignal input(system.get(), 7, nullptr, &force, &label);
        EXPECT_EQ(input.channel, 7); // the simulated controller keeps input numbers
        EXPECT_EQ(krm_test::calls("CdUnassignSensor"), (std::vector<std::string>{"CdUnassignSensor(7)"}));
        EXPECT_EQ(krm_test::calls("MciGetChanNum"), (std::vector<std::string>{"MciGetChanNum(0, 7)"}));
        // Input 7 has just sent its own definition; without clearing, its calls would fail the
        // empty checks for the undefined input.
        krm_test::clearJournal();
        // The System's undefined input sends nothing and keeps no channel.
        InputSignal undefined(system.get(), -1, nullptr, nullptr, nullptr);
        EXPECT_EQ(undefined.channel, -1);
        EXPECT_TRUE(krm_test::calls("Cd").empty());
        EXPECT_TRUE(krm_test::calls("Mci").empty());
    }
}

TEST_F(SignalsTest, ScaleGoesToTheControllerDividedByTen)
{
    start(KRMObject::RealController);
    ADInputSignal input(system.get(), 5, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0);
    // Drops what the constructor sent, so the list below holds the call of setScale alone.
    krm_test::clearJournal();
    MStatus status;
    EXPECT_EQ(input.setScale(20.0f, 0.5f, &status), 1);
    // The full scale of 20 goes out as 20 / 10 = 2, while the offset of 0.5 goes out unchanged.
    EXPECT_EQ(krm_test::calls("AioSetADScale"), (std::vector<std::string>{"AioSetADScale(5, 2, 0.5)"}));
    EXPECT_FLOAT_EQ(input.adFullScale, 20.0f);
    // Spoiling the stored value shows that readScale() really fetches it: the controller's 2 comes
    // back as 2 * 10 = 20.
    input.adFullScale = 0.0f;
    input.readScale();
    EXPECT_FLOAT_EQ(input.adFullScale, 20.0f);
    EXPECT_FLOAT_EQ(input.adOffset, 0.5f);

    // A refused scale keeps the stored values and says so.
    krm_test::injectStatus("AioSetADScale", 1500);
    EXPECT_EQ(input.setScale(30.0f, 1.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1031);
    EXPECT_FLOAT_EQ(input.adFullScale, 20.0f);

    // Polarity, with the choice following a read-back.
    EXPECT_EQ(input.setPolarity(1, &status), 1);
    // With the field cleared, the 1 below can come only from the controller, not from what
    // setPolarity() stored.
    input.polarity = 0;
    EXPECT_EQ(input.readPolarity(), 1);
    EXPECT_EQ(input.polarityChoice.getState(), 1);
}

TEST_F(SignalsTest, ScaleAndPolarityInTheSimulationsAndWithoutChannel)
{
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim}) {
        start(mode);
        ADInputSignal input(system.get(), 5, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0);
        MStatus status;
        EXPECT_EQ(input.setScale(20.0f, 0.5f, &status), 1);
        // A marker value: had readScale() fetched or recomputed anything, the 3 would be gone.
        // setScale() succeeds in both simulations without a single A/D call.
        input.adFullScale = 3.0f;
        input.readScale(); // nothing to read without a controller
        EXPECT_FLOAT_EQ(input.adFullScale, 3.0f);
        EXPECT_TRUE(krm_test::calls("Aio").empty());
    }
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
        start(mode);
        // Index 0 leaves the input without a usable channel, so both setters fail in every run
        // mode, simulations included. The polarity reports 1030 and the scale 1031; the status
        // object is shared, so the second number replaces the first.
        ADInputSignal input(system.get(), 0, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0);
        MStatus status;
        EXPECT_EQ(input.setPolarity(1, &status), 0) << mode;
        EXPECT_EQ(status.getNumber(), 1030);
        EXPECT_EQ(input.setScale(1.0f, 0.0f, &status), 0);
        EXPECT_EQ(status.getNumber(), 1031);
    }
}

TEST_F(SignalsTest, NewADInputIsNotDefinedOnTheController)
{
    start(KRMObject::ControllerDefSim);
    ADInputSignal input(system.get(), 4, nullptr, nullptr, nullptr, 0.0f, 0.0f, 1);
    EXPECT_EQ(input.isDefined(), 0);
    // The constructor itself tells the controller, exactly once, that input 4 is not valid yet.
    EXPECT_EQ(krm_test::calls("CdSetInputStateValid"), (std::vector<std::string>{"CdSetInputStateValid(4, 0)"}));
    EXPECT_EQ(input.polarityChoice.getState(), 1);
    EXPECT_EQ(input.polarityChoice.getStateName(0), t(u"Normal"));
    // The operator's pick of "Normal" sets the polarity through the A/D channel.
    EXPECT_EQ(input.polarityChoice.setState(0), 1);
    // The choice drives the signal: the field goes from 1 to 0 though the test never calls
    // setPolarity().
    EXPECT_EQ(input.polarity, 0);
}

TEST_F(SignalsTest, CurrentValueShowsOnlyNumbersWithinTheLimit)
{
    InputSignal input(system.get(), 3, nullptr, nullptr, nullptr);
    // The limit is 3.4e30, inclusive on both sides, and lies far below the largest float. Beyond
    // it, and for NaN and infinity, the value becomes 0 instead of being clamped to the limit;
    // values within it pass unchanged.
    const std::pair<float, float> cases[] = {
        {3.5e30f, 0.0f},
        {-3.4e30f, -3.4e30f},
        {3.4e30f, 3.4e30f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {12.5f, 12.5f},
    };
    for (auto [in, shown] : cases) {
        input.setCurrentValue(in);
        EXPECT_EQ(input.currentValue, shown) << in;
    }
}

TEST_F(SignalsTest, PaneLineHasFixedColumns)
{
    const Text force(u"Force");
    const Text label(u"LBL");
    InputSignal input(system.get(), 3, nullptr, &force, &label);
    Text name(u"Load");
    ASSERT_EQ(input.getNameParm().puts(name), 1);
    // Readings come in kN (the storage unit of force); the pane shows them in the
    // signal's chosen unit (1 kN = 1000 N = 224.809 lbf = 0.224809 kip).
    Text line;
    const struct
    {
        const char16_t* unit;
        const char16_t* shown;
    } cases[] = {{u"kN", u"12.500"}, {u"N", u"12500.000"}, {u"lbf", u"2810.112"}, {u"kip", u"2.810"}};
    for (const auto& c : cases) {
        ASSERT_EQ(input.unitList.setSelectedName(Text(c.unit)), 1) << Text(c.unit).toUtf8();
        input.setCurrentValue(12.5f);
        EXPECT_EQ(input.getPaneLine(line), 1);
        // The 40 characters are 18 for the name and its blank, 11 for the value, 1 between, and 10
        // for the unit.
        ASSERT_EQ(line.length(), 40);
        EXPECT_EQ(line.str().substr(0, 18), u"Load              ");
        const std::u16string shown(c.shown);
        // The value is right-aligned: "12.500" has 6 characters and so gets 11 - 6 = 5 blanks
        // before it. The unit below is left-aligned and padded on its right.
        EXPECT_EQ(line.str().substr(18, 11), std::u16string(11 - shown.size(), u' ') + shown)
            << Text(c.unit).toUtf8();
        EXPECT_EQ(line.str().substr(30), (std::u16string(c.unit) + std::u16string(10, u' ')).substr(0, 10));
    }

    // Long texts are cut to their columns; the line keeps its 40 characters.
    Text longName(u"A name much longer than seventeen");
    ASSERT_EQ(input.getNameParm().puts(longName), 1);
    // The unit is still kip from the last case. Written out with three decimals this value needs
    // far more than 11 columns, yet it must not push the line past 40.
    input.setCurrentValue(-3.0e30f);
    EXPECT_EQ(input.getPaneLine(line), 1);
    EXPECT_EQ(line.length(), 40);
    EXPECT_EQ(line.str().substr(0, 17), u"A name much longe");

    KRMObject::languageMode = KRMObject::LanguageJapanese;
    EXPECT_EQ(input.getPaneLine(line), 1);
    // In Japanese the label takes the place of the name at the start of the line.
    EXPECT_EQ(line.str().substr(0, 4), u"LBL ");
}

TEST_F(SignalsTest, DimensionAndUnitPicks)
{
    const Text force(u"Force");
    SourceSpy input(system.get(), 2, &force);
    EXPECT_EQ(input.dimensionName, force);
    EXPECT_FALSE(input.dimId.isNone());
    EXPECT_EQ(input.unitFollowsTable, 1);
    MStatus lookup;
    // Without an explicit pick, the unit comes from the operator's table entry for the dimension.
    EXPECT_EQ(input.unitSymbol, UnitAssignmentTableId::operatorTable().symbol(force, &lookup));
    // A signal's unit is its own: the dimension's default unit does not follow it.
    const UnitId defaultBefore = input.dimId.defUnit();

    // A unit pick stops following the table; a dimension pick follows it again and
    // releases the source, whose values were in the old dimension.
    const int other = input.unitList.getSelectedIndex() == 0 ? 1 : 0;
    // The index picked next is whichever of 0 and 1 is not selected, so the list needs at least
    // two units for the pick to be a real change.
    ASSERT_GT(input.unitList.getCount(), 1);
    EXPECT_EQ(input.unitList.setSelectedIndex(other), 1);
    EXPECT_EQ(input.unitFollowsTable, 0);
    EXPECT_EQ(input.unitSymbol, input.unitList.getItemNameAt(other));
    EXPECT_EQ(input.dimId.defUnit(), defaultBefore) << "the pick relabels no other signal";
    EXPECT_EQ(input.fullScaleRange.getDisplayUnit(), input.unitId) << "the signal's values show in its unit";
    // Gives the sensor unit a value first, so that its clearing by the dimension pick can be seen.
    input.sensorUnitId = input.unitId;
    const int length = Dimension::indexOf(u"Length");
    ASSERT_GE(length, 0);
    EXPECT_EQ(input.dimensionList.setSelectedIndex(length), 1);
    EXPECT_EQ(input.dimensionName, t(u"Length"));
    EXPECT_EQ(input.released, 1);
    EXPECT_TRUE(input.sensorUnitId.isNone());
    EXPECT_EQ(input.unitFollowsTable, 1);

    // A dimension without a name is refused.
    ListItem unnamed(Text(), nullptr);
    MStatus status;
    // Calls the callback directly with an item that is not from the list. The refusal must come
    // before anything is changed, so the dimension stays Length.
    EXPECT_EQ(input.dimensionSelectedCB(unnamed, &status), 0);
    EXPECT_EQ(status.getNumber(), 1026);
    EXPECT_EQ(input.dimensionName, t(u"Length"));
}

TEST_F(SignalsTest, TimeSignalAndUndefinedSignal)
{
    TimeSignal time(system.get());
    EXPECT_EQ(time.getName(), t(u"Time"));
    EXPECT_EQ(time.index, 0);
    EXPECT_EQ(time.dimensionName, t(u"Time"));
    EXPECT_FLOAT_EQ(time.fullScaleRange.getMinimum(), 0.0f);
    EXPECT_FLOAT_EQ(time.fullScaleRange.getMaximum(), 1.0e30f);
    EXPECT_EQ(time.isDefined(), 1);

    Text undefinedName(u"Undefined");
    // Index -1 is what makes the signal undefined: it has a name, but no channel, and is neither
    // defined nor concrete.
    Signal undefined(system.get(), -1, &undefinedName, nullptr);
    EXPECT_EQ(undefined.index, -1);
    EXPECT_EQ(undefined.channel, -1);
    EXPECT_EQ(undefined.isDefined(), 0);
    EXPECT_EQ(undefined.isConcrete(), 0);
    EXPECT_TRUE(undefined.isEqual(&undefined));
    EXPECT_FALSE(undefined.isEqual(&time));
}

TEST_F(SignalsTest, RecordsRoundTrip)
{
    const Text force(u"Force");
    const Text label(u"LD");
    InputSignal input(system.get(), 3, nullptr, &force, &label);
    input.setCurrentValue(4.0f);
    auto inputBack = roundTrip(&input);
    ASSERT_TRUE(inputBack);
    EXPECT_TRUE(inputBack->isEqual(&input));
    // Label and channel are checked apart from isEqual(), whose result does not tell which fields
    // it compares.
    EXPECT_EQ(inputBack->label, label);
    EXPECT_EQ(inputBack->channel, 3);

    ADInputSignal ad(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ad.setScaleAndPolarity(12.0f, 0.25f, 1, &status);
    auto adBack = roundTrip(&ad);
    ASSERT_TRUE(adBack);
    EXPECT_TRUE(adBack->isEqual(&ad));
    EXPECT_FLOAT_EQ(adBack->adFullScale, 12.0f);
    EXPECT_EQ(adBack->polarity, 1);

    TimeSignal time(system.get());
    auto timeBack = roundTrip(&time);
    ASSERT_TRUE(timeBack);
    EXPECT_TRUE(timeBack->isEqual(&time));

    SignalLine line(system.get());
    auto lineBack = roundTrip(&line);
    ASSERT_TRUE(lineBack);
    EXPECT_TRUE(lineBack->isEqual(&line));

    // A unit picked by the operator stays picked in the file even when the table
    // names another unit for the dimension.
    const int other = ad.unitList.getSelectedIndex() == 0 ? 1 : 0;
    // The pick is made after the first round trip, so the signal is written a second time to carry
    // it.
    ad.unitList.setSelectedIndex(other);
    auto pickedBack = roundTrip(&ad);
    ASSERT_TRUE(pickedBack);
    EXPECT_EQ(pickedBack->unitSymbol, ad.unitSymbol);
    EXPECT_EQ(pickedBack->unitList.getSelectedName(), ad.unitSymbol);
    // A pick sets this flag to 0 on the live signal, but the signal read back has it at 1: the
    // chosen symbol survives the file, the flag does not.
    EXPECT_EQ(pickedBack->unitFollowsTable, 1);
}

TEST_F(SignalsTest, VersionOneInputRecordDropsItsExtraFields)
{
    start(KRMObject::ControllerDefSim);
    VersionOneInput old(system.get(), 6);
    old.label = u"OLD";
    const std::string bytes = write(&old);
    // The constructor has already sent CdSetInputType(6, 0); clearing it proves that the call
    // found below comes from reading.
    krm_test::clearJournal();
    auto back = read<InputSignal>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->label, t(u"OLD"));
    // This field follows the old text and the 77 in the record. If the reader did not skip both,
    // it would pick up the wrong bytes here.
    EXPECT_FLOAT_EQ(back->fullScaleMax, 1.0f);
    // Reading sends the definition again.
    EXPECT_EQ(krm_test::calls("CdSetInputType"), (std::vector<std::string>{"CdSetInputType(6, 0)"}));
}

TEST_F(SignalsTest, UnknownRecordVersionIsRefusedByName)
{
    FutureInput future(system.get(), 3);
    const std::string bytes = write(&future);
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Invalid version of object InputSignal.");
    {
        // The inner block ends the archive and the System read from it before the operator's
        // script is checked.
        VArchiver r;
        ASSERT_TRUE(r.openBufferForRead(bytes));
        // The System comes first in the bytes, so it must be taken out before the signal. Its
        // pointer also keeps it alive until the signal has been deleted.
        std::unique_ptr<System> readSystem(cvCast<System>(r.getObject()));
        VObject* object = r.getObject();
        if (object)
            object->deleteSelf();
    }
    // Nothing pending means the message was really shown. The test accepts either a null or an
    // object from the refused read.
    EXPECT_EQ(op.pending(), 0u);
}

TEST_F(SignalsTest, ViewsComeFromTheRegisteredMakers)
{
    InputSignal input(system.get(), 3, nullptr, nullptr, nullptr);
    QWidget parent;
    // With no maker registered the result is null, not an error, so callers must be ready for it.
    EXPECT_EQ(input.makeView(&parent, InputSignal::ViewDefinition), nullptr);
    EXPECT_EQ(InputViewFactory::make("InChanCondDefView", &input, &parent, 250, 55), nullptr);
    int madeWidth = 0;
    InputViewFactory::registerMaker("InChanCondDefView", [&](InputSignal* model, QWidget* p, int w, int h) {
        EXPECT_EQ(model, &input);
        madeWidth = w;
        // The parent widget owns the view and deletes it, so the test does not.
        auto* view = new QWidget(p);
        view->resize(w, h);
        return view;
    });
    QWidget* view = InputViewFactory::make("InChanCondDefView", &input, &parent, 250, 55);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), &parent);
    EXPECT_EQ(madeWidth, 250);
    // The makers are reached through static calls and outlive the test, while this one holds
    // references to its local variables. Registering an empty function removes it, and make()
    // returns null again.
    InputViewFactory::registerMaker("InChanCondDefView", {});
    EXPECT_EQ(InputViewFactory::make("InChanCondDefView", &input, &parent, 250, 55), nullptr);
}
