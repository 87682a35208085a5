// The programmable output: labels, the source connection, label exclusion between
// outputs, teardown and the record.

#include "outputs/Programmable.h"
#include "tests/outputs/OutputsFixture.h"

namespace {

using ProgrammableTest = OutputsTest;

// Keeps the order of the list, so the comparisons below check the order of the labels as well as
// which ones are left.
std::vector<std::string> namesOf(const GenList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.getCount(); ++i)
        names.push_back(list.getItemNameAt(i).toUtf8());
    return names;
}

// The labels the editor starts from.
std::unique_ptr<GenList> allLabels()
{
    auto labels = std::make_unique<GenList>();
    for (int n = 1; n <= Programmable::kSources; ++n)
        labels->addItem(Programmable::labelOf(n), nullptr);
    return labels;
}

TEST_F(ProgrammableTest, LabelConnectsItsSourceInTheRealControllerOnly)
{
    // One run mode and the journal setLabel must leave in it. Total simulation makes no call, the
    // definition simulation sends the label and the valid state, and the real controller first
    // gets the scale, the channel lookup and the mapping. Source 6 is mapped as channel 66 here,
    // source 4 as 64 in the record test.
    struct Case
    {
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {KRMObject::TotalSim, {}},
        {KRMObject::ControllerDefSim,
         {"CdSetOutputPrgmLabelW(4, \"Programmable6\")", "CdSetOutputStateValid(4, 1)"}},
        {KRMObject::RealController,
         {"AioSetDAScale(4, 1, 0)", "MciGetChanNum(6, 6)", "AioMapOutputs(4, 66)",
          "CdSetOutputPrgmLabelW(4, \"Programmable6\")", "CdSetOutputStateValid(4, 1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // None in between gives each pass a Programmable made anew; otherwise the label of the
        // pass before would still be connected and sourceNumber would not be -1.
        make<OutputSignal>(4, u"None");
        auto* programmable = make<Programmable>(4, u"Programmable");
        ASSERT_NE(programmable, nullptr);
        // Not defined until a label is connected.
        EXPECT_EQ(programmable->isDefined(), 0);
        EXPECT_EQ(programmable->sourceNumber, -1);
        // The mode changes only after the output is made: making it runs in total simulation, and
        // runMode empties the journal, so the calls compared are those of setLabel alone.
        runMode(c.mode);
        MStatus status;
        ASSERT_EQ(programmable->setLabel(Text(u"Programmable6"), &status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(outputCalls(), c.calls);
        EXPECT_EQ(programmable->sourceNumber, 6);
        EXPECT_EQ(programmable->label, Text(u"Programmable6"));
        EXPECT_EQ(programmable->isDefined(), 1);
        KRMObject::programRunMode = KRMObject::TotalSim;
    }
}

TEST_F(ProgrammableTest, OnlyTheSixLabelsAreTakenAndARefusalKeepsTheOldLabel)
{
    auto* programmable = make<Programmable>(2, u"Programmable");
    MStatus status;
    // A label is connected first, so that a refusal has something to keep: 3 can be told from the
    // -1 of an unconnected output.
    ASSERT_EQ(programmable->setLabel(Text(u"Programmable3"), &status), 1);
    // Empty, without a number, just above and just below the range 1 to 6, in the wrong case, and
    // with another prefix: the match is exact.
    for (const char16_t* wrong : {u"", u"Programmable", u"Programmable7", u"Programmable0", u"programmable2",
                                  u"Extra9"}) {
        SCOPED_TRACE(Text(wrong).toUtf8());
        EXPECT_EQ(programmable->setLabel(Text(wrong), &status), 0);
        EXPECT_EQ(status.getNumber(), Programmable::kConnectFailed);
        EXPECT_EQ(programmable->label, Text(u"Programmable3"));
        EXPECT_EQ(programmable->sourceNumber, 3);
    }
    // The controller refuses the mapping: the old label stays.
    runMode(KRMObject::RealController);
    krm_test::injectStatus("AioMapOutputs", 1061);
    EXPECT_EQ(programmable->setLabel(Text(u"Programmable5"), &status), 0);
    EXPECT_EQ(status.getNumber(), Programmable::kConnectFailed);
    EXPECT_EQ(programmable->label, Text(u"Programmable3"));
    EXPECT_EQ(programmable->sourceNumber, 3);
    // The mapping comes before the label in the order of calls, so a refused mapping must end
    // setLabel before the controller is given the new name.
    EXPECT_TRUE(krm_test::calls("CdSetOutputPrgmLabelW").empty());
}

TEST_F(ProgrammableTest, AnOutputIsNotOfferedTheLabelsOfTheOthers)
{
    auto* first = make<Programmable>(1, u"Programmable");
    auto* second = make<Programmable>(5, u"Programmable");
    auto* third = make<Programmable>(6, u"Programmable");
    MStatus status;
    // The third output stays without a label, so it must lose both used ones, while the first
    // loses only the 4 and keeps its own 2.
    ASSERT_EQ(first->setLabel(Text(u"Programmable2"), &status), 1);
    ASSERT_EQ(second->setLabel(Text(u"Programmable4"), &status), 1);

    // removeUsedLabels takes names out of the list it is given, so each query needs a full list
    // again.
    auto labels = allLabels();
    first->removeUsedLabels(*labels);
    EXPECT_EQ(namesOf(*labels), (std::vector<std::string>{"Programmable1", "Programmable2", "Programmable3",
                                                          "Programmable5", "Programmable6"}));
    labels = allLabels();
    third->removeUsedLabels(*labels);
    EXPECT_EQ(namesOf(*labels),
              (std::vector<std::string>{"Programmable1", "Programmable3", "Programmable5", "Programmable6"}));
    // A label given up is offered again.
    make<OutputSignal>(1, u"None");
    // The Programmable behind `first` was replaced with the None output and the pointer must not
    // be used any more; only `third` is asked.
    labels = allLabels();
    third->removeUsedLabels(*labels);
    EXPECT_EQ(namesOf(*labels), (std::vector<std::string>{"Programmable1", "Programmable2", "Programmable3",
                                                          "Programmable5", "Programmable6"}));
}

TEST_F(ProgrammableTest, DeletingItUnmapsTheOutputAndClearsItsLabelWithoutRedefiningIt)
{
    auto* programmable = make<Programmable>(3, u"Programmable");
    MStatus status;
    ASSERT_EQ(programmable->setLabel(Text(u"Programmable1"), &status), 1);
    runMode(KRMObject::RealController);
    make<OutputSignal>(3, u"None");
    const auto calls = outputCalls();
    // The None output's definition, then the programmable output's clean-up.
    ASSERT_GE(calls.size(), 3u);
    // Only the tail is compared, which also shows that no CdSetOutputStateValid follows the
    // clean-up: the old output goes after the new one is defined and must not change its state.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"AioSetDAScale(3, 1, 0)", "AioMapOutputs(3, 0)",
                                        "CdSetOutputPrgmLabelW(3, \"\")"}));
    // The output stays as the None output left it: not valid.
    EXPECT_EQ(*krm_test::property("OutputValid", {3}), (CallArgs{int32_t(0)}));
    EXPECT_EQ(*krm_test::property("OutputSource", {3}), (CallArgs{int32_t(0)}));
}

TEST_F(ProgrammableTest, RecordComesBackConnected)
{
    // A slot of its own for output 2, outside the System's list of slots, so that it can be
    // written and read as a separate object.
    SystemOutputSignal holder(system.get(), OutputSignal::KindProgrammable, 2, nullptr);
    auto* programmable = cvCast<Programmable>(holder.getOutput());
    MStatus status;
    ASSERT_EQ(programmable->setLabel(Text(u"Programmable4"), &status), 1);
    detach(programmable);
    // `back` below belongs to the slot held by backSlot, which must outlive it. Reading the slot
    // with the real controller on makes the restored label map its source again, seen as channel
    // 64.
    auto backSlot = readWithSystem<SystemOutputSignal>(writeWithSystem(*system, &holder), KRMObject::RealController);
    ASSERT_NE(backSlot.object, nullptr);
    auto* back = cvCast<Programmable>(backSlot->getOutput());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(programmable));
    EXPECT_EQ(back->label, Text(u"Programmable4"));
    EXPECT_EQ(back->sourceNumber, 4);
    EXPECT_EQ(*krm_test::property("OutputSource", {2}), (CallArgs{int32_t(64)}));
    MStatus error;
    EXPECT_EQ(back->getErrorStatus(&error), 1);
}

} // namespace
