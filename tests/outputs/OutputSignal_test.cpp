// The output base: names, the controller definition, the record and the sub-views.

#include "outputs/AnalogBus.h"
#include "outputs/OutputViewFactory.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "tests/outputs/OutputsFixture.h"

#include <QWidget>

#include <map>
#include <utility>

namespace {

using OutputSignalTest = OutputsTest;

// Output numbers start at 1 and list positions at 0, so output 1 is item 0 of the hardware list
// and output 6 is item 5. The names come from the number alone: output 3 is "Output 3" with the
// tag "Output::Output 3".
TEST_F(OutputSignalTest, NewConfigurationHoldsSixNoneOutputsNamedByNumber)
{
    // The loop below asks for outputs 1 to 6, so a wrong count has to stop the test here.
    ASSERT_EQ(system->outputHardwareList->getCount(), 6);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        OutputSignal* out = output(n);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out->iam()->name(), "OutputSignal");
        EXPECT_EQ(out->outputNumber, n);
        const Text name = Text::format(Text(u"Output %d"), long(n));
        EXPECT_EQ(out->getName(), name);
        EXPECT_EQ(out->getDefaultName(), name);
        EXPECT_EQ(out->getTag(), Text(u"Output::") + name);
        EXPECT_EQ(out->kindName, Text(u"None"));
        EXPECT_EQ(out->isDefined(), 0);
        EXPECT_EQ(system->outputHardwareList->getItemNameAt(n - 1), name);
    }
    // An output of type None is not defined, and the valid list stays empty although the hardware
    // list has six items.
    EXPECT_EQ(system->outputValidList->getCount(), 0);
}

// An output's default name stays reserved after a rename: output 1 is called "Recorder" here, yet
// output 2 can take neither "Recorder" nor "Output 1". Letter case makes no difference, while an
// output may go back to its own default name in any case.
TEST_F(OutputSignalTest, RenameClashesWithAnotherOutputsNameOrDefaultNameInAnyCase)
{
    ASSERT_EQ(output(1)->getNameParm().puts(Text(u"Recorder")), 1);
    struct Case
    {
        const char* what;
        const char16_t* name;
        bool accepted;
    } cases[] = {
        {"another output's default name", u"Output 1", false},
        {"another output's default name in other letters", u"OUTPUT 3", false},
        {"another output's name in other letters", u"recorder", false},
        {"the output's own default name", u"Output 2", true},
        {"the own default name in other letters", u"output 2", true},
        {"a free name", u"Scope", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the name "Spare", so a refused name has a known one to fall back
        // on and an accepted one does not carry over into the next case.
        ASSERT_EQ(output(2)->getNameParm().puts(Text(u"Spare")), 1);
        MStatus status;
        // A refusal returns 0, leaves the name as it was and puts 1165 into the status; an
        // accepted name returns 1 with status 0.
        EXPECT_EQ(output(2)->getNameParm().puts(Text(c.name), &status), c.accepted ? 1 : 0);
        EXPECT_EQ(output(2)->getName(), c.accepted ? Text(c.name) : Text(u"Spare"));
        EXPECT_EQ(status.getNumber(), c.accepted ? 0 : 1165);
    }
}

// The constructor alone sends the definition, so building an output is enough to fill the journal.
// Of the three modes only TotalSim must leave it empty.
TEST_F(OutputSignalTest, DefinitionReachesTheControllerInTheDefinitionModesOnly)
{
    // The order counts, as the whole vector is compared: an empty name, type 0, the final name and
    // last the state 0.
    const std::vector<std::string> defined = {"CdSetOutputNameW(3, \"\")", "CdSetOutputType(3, 0)",
                                              "CdSetOutputNameW(3, \"Output 3\")", "CdSetOutputStateValid(3, 0)"};
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
        SCOPED_TRACE(mode);
        runMode(mode);
        // With a null name the output takes its default name, which is why "Output 3" appears in
        // the expected calls.
        OutputSignal out(system.get(), 3, nullptr);
        EXPECT_EQ(outputCalls(), mode == KRMObject::TotalSim ? std::vector<std::string>{} : defined);
        // An output without a number is never defined on the controller.
        krm_test::clearJournal();
        Text name(u"Loose");
        OutputSignal loose(system.get(), 0, &name);
        // Even an explicit request to define the output sends nothing while its number is 0.
        loose.setDefined(1);
        EXPECT_TRUE(outputCalls().empty());
    }
}

// Both records are written first and then read back in ControllerDefSim, where definitions reach
// the journal. The reads are checked one after the other, each against its own calls.
TEST_F(OutputSignalTest, ReadingSendsNameTypeNoneAndStateButNothingWithoutANumber)
{
    Text name(u"Loose");
    OutputSignal loose(system.get(), 0, &name);
    const std::string looseBytes = writeWithSystem(*system, &loose);
    Readout readout(system.get(), 4, nullptr);
    detach(&readout);
    const std::string readoutBytes = writeWithSystem(*system, &readout);

    {
        // The inner scope destroys the read holder before the journal is checked, so neither
        // reading the numberless output nor letting it go may send a call.
        auto back = readWithSystem<OutputSignal>(looseBytes, KRMObject::ControllerDefSim);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back->outputNumber, 0);
        EXPECT_TRUE(back->isEqual(&loose));
    }
    EXPECT_TRUE(outputCalls().empty());
    // The readout's calls are compared as a whole, so the journal has to start empty.
    krm_test::clearJournal();
    auto back = readWithSystem<Readout>(readoutBytes, KRMObject::ControllerDefSim);
    ASSERT_NE(back.object, nullptr);
    // The base sends the name, type 0 and the state; the kind then sends its type.
    EXPECT_EQ(outputCalls(), (std::vector<std::string>{"CdSetOutputNameW(4, \"Output 4\")", "CdSetOutputType(4, 0)",
                                                       "CdSetOutputStateValid(4, 0)", "CdSetOutputType(4, 1)",
                                                       "CdSetOutputStateValid(4, 0)"}));
}

// Writes the older record of an output: a text and a number that are no longer used
// follow the spare text.
struct VersionOneOutput : OutputSignal
{
    using OutputSignal::OutputSignal;
    // The order of the puts is the record format: version 1, the base part, number, spare text,
    // the two unused values, name. It calls OutputDevices::putTo and not OutputSignal::putTo,
    // which would put the current record inside the old one.
    void putTo(VArchiver& archiver) override
    {
        archiver.putLong(1);
        OutputDevices::putTo(archiver);
        archiver.putLong(outputNumber);
        archiver.putObject(&spareText);
        Text unused(u"unused");
        archiver.putObject(&unused);
        archiver.putLong(77);
        archiver.putObject(&name_);
    }
};

// The reader has to step over the unused text and the 77, or it would look for the name in the
// wrong place. Both outputs are built with the same number, name and spare text, so the two
// results can be compared directly.
TEST_F(OutputSignalTest, OlderRecordReadsAsTheCurrentOne)
{
    Text name(u"Old");
    VersionOneOutput old(system.get(), 5, &name);
    old.spareText = Text(u"kept");
    OutputSignal current(system.get(), 5, &name);
    current.spareText = Text(u"kept");
    auto fromOld = readWithSystem<OutputSignal>(writeWithSystem(*system, &old));
    auto fromCurrent = readWithSystem<OutputSignal>(writeWithSystem(*system, &current));
    ASSERT_NE(fromOld.object, nullptr);
    ASSERT_NE(fromCurrent.object, nullptr);
    EXPECT_EQ(fromOld->spareText, Text(u"kept"));
    EXPECT_EQ(fromOld->outputNumber, 5);
    EXPECT_TRUE(fromOld->isEqual(fromCurrent.object));
    // The spare text counts for equality.
    fromCurrent->spareText = Text(u"other");
    EXPECT_FALSE(fromOld->isEqual(fromCurrent.object));
}

// Makers that only note the requested size stand in for the real views. The map is compared as a
// whole, so a missing view, an extra one or a wrong size fails the test.
TEST_F(OutputSignalTest, EachKindAsksTheViewFactoryForItsViewOfItsSize)
{
    std::map<std::string, std::pair<int, int>> made;
    const char* classes[] = {"OutSignalReadoutView", "OutSignalProgView", "OutSignalAnalogBusView"};
    // The maker keeps its own copy of the class name but refers to the local map, so it must not
    // stay registered after this test.
    for (const char* cls : classes)
        OutputViewFactory::registerMaker(cls, [&made, name = std::string(cls)](OutputSignal*, QWidget* p, int w, int h) {
            made[name] = {w, h};
            return new QWidget(p);
        });
    // The views are created as children of this widget, which deletes them with itself at the end
    // of the test.
    QWidget parent;
    // Output 4 is still None, and the base type has no view: the result is null and no maker is
    // called.
    EXPECT_EQ(output(4)->makeView(&parent, OutputSignal::ViewEdit), nullptr);
    EXPECT_TRUE(made.empty());
    EXPECT_NE(make<Readout>(3, u"Readout")->makeView(&parent, OutputSignal::ViewEdit), nullptr);
    EXPECT_NE(make<Programmable>(2, u"Programmable")->makeView(&parent, OutputSignal::ViewEdit), nullptr);
    EXPECT_NE(make<AnalogBus>(1, u"Analog Bus")->makeView(&parent, OutputSignal::ViewEdit), nullptr);
    EXPECT_EQ(made, (std::map<std::string, std::pair<int, int>>{{"OutSignalReadoutView", {230, 60}},
                                                                {"OutSignalProgView", {230, 30}},
                                                                {"OutSignalAnalogBusView", {230, 44}}}));
    // Only the editor's view kind is built.
    for (int n : {1, 2, 3})
        EXPECT_EQ(output(n)->makeView(&parent, 1), nullptr);
    // An empty maker replaces each registered one, which drops the references to the local map.
    // The same request that gave a view above then returns null, and the map keeps its three
    // entries.
    for (const char* cls : classes)
        OutputViewFactory::registerMaker(cls, {});
    EXPECT_EQ(output(1)->makeView(&parent, OutputSignal::ViewEdit), nullptr);
    EXPECT_EQ(made.size(), 3u);
}

} // namespace
