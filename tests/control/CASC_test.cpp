// The CASC mode: a new mode, the definition of its loop when the inner feedback is
// chosen, the dependent channels of a calculated outer feedback, the inner choice, the
// gains stored or sent and read back, and the mode following its signals.
#include "tests/control/ControlFixture.h"

#include "control/CASC.h"
#include "signals/CalculatedInput.h"

namespace {

// Drives one CASC mode in slot 2 of channel 1 through its choices and gain numbers, and compares
// the controller calls recorded in a journal with exact expected texts. Each test starts from a
// fresh, undefined mode, and the journal is emptied just before the step under test. A loop needs
// its command source and outer feedback first, which opens the inner choice, and then an inner
// feedback, which sends the definition. Later steps edit gains, change or delete inputs, or raise
// events, and check both the mode's own values and the calls.
class CASCTest : public LoopModeTest
{
protected:
    void SetUp() override { setUpIn(KRMObject::RealController); }
    void setUpIn(int runMode)
    {
        // A fatal assertion leaves only the function it stands in, so the wrapper is needed to
        // stop here when the build fails, before the slots are used.
        ASSERT_NO_FATAL_FAILURE(buildWithInputs(runMode));
        krm_test::clearJournal();
        MStatus status;
        modeSlot(1, 2)->getTypeChoice().setSelectedName(Text(u"CASC"), &status);
        casc = cvCast<CASC>(modeSlot(1, 2)->getHeldMode());
        ASSERT_NE(casc, nullptr);
        // Kept as text because the expected calls are compared as strings.
        handle = std::to_string(channel(1)->sgcHandle);
    }

    // The first calculated input, with the equation.
    CalculatedInput* calculated(const char16_t* name, const char16_t* equation)
    {
        // List positions count from 0, so the hardware inputs end at numHardwareInputs - 1 and
        // this index is the first slot after them.
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(system->numHardwareInputs));
        if (!slot || !slot->getTypeList().setSelectedName(Text(u"Calculation")))
            return nullptr;
        auto* calc = cvCast<CalculatedInput>(slot->getHeldSignal());
        if (!calc)
            return nullptr;
        calc->getNameParm().puts(Text(name));
        MStatus status;
        calc->equationParm.puts(Text(equation), &status);
        // EXPECT, because an ASSERT cannot be used in a function that returns a value; a bad
        // equation is reported with its status text and the test goes on.
        EXPECT_EQ(calc->isDefined(), 1) << status.displayText().toUtf8();
        return calc;
    }

    // Held by the mode slot, not owned here; valid only as long as the system built by setUpIn.
    CASC* casc = nullptr;
};

TEST_F(CASCTest, ANewModeIsUndefinedWithItsDefaults)
{
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeType").back(), "CdSetCtrlModeType(1, 2, 3)");
    EXPECT_EQ(casc->isDefined(), 0);
    EXPECT_EQ(casc->typeName, Text(u"CASC"));
    EXPECT_EQ(casc->commandSourceChoice.getCount(), 2);
    EXPECT_EQ(casc->commandSourceChoice.getItemNameAt(1), Text(u"Segment Generator"));
    // Until an outer feedback is chosen the inner choice is locked and holds a single item, the
    // undefined input.
    EXPECT_EQ(casc->getInnerFeedbackList()->isLocked(), 1);
    EXPECT_EQ(casc->getInnerFeedbackList()->getCount(), 1);
    const float values[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    const float tops[4] = {10.0f, 0.1f, 10.0f, 1.0f};
    for (int g = 0; g < 4; ++g) {
        EXPECT_FLOAT_EQ(casc->gains.parm(g).getValue(), values[g]) << g;
        EXPECT_FLOAT_EQ(casc->gains.subRange(g).getMaximum(), tops[g]) << g;
    }
    EXPECT_EQ(casc->gains.parm(CASC::InnerI).getParmName(), Text(u"Inner Loop I"));
}

TEST_F(CASCTest, ChoosingTheInnerFeedbackDefinesTheLoopInItsOrder)
{
    MStatus status;
    // Set before the loop exists: the value is kept in the mode and must turn up as the 2.5 in the
    // last call of the definition below.
    ASSERT_EQ(casc->gains.parm(CASC::InnerP).setValue(2.5f, &status), 1);
    EXPECT_TRUE(krm_test::calls("SgcSetCascGains").empty()) << "stored while undefined";
    // Succeeds although the mode stays undefined, since the inner feedback is still missing.
    ASSERT_EQ(define(casc, u"Segment Generator", load, &status), 1);
    EXPECT_EQ(casc->isDefined(), 0);
    OneOfList* inner = casc->getInnerFeedbackList();
    EXPECT_EQ(inner->isLocked(), 0);
    EXPECT_EQ(inner->getList()->getIndexOfItem(load), -1) << "never the outer feedback";
    krm_test::clearJournal();
    ASSERT_EQ(inner->setSelectedObject(stroke, &status), 1) << status.displayText().toUtf8();
    // The Sgc calls name an input by its channel, the CdSetCtrlMode calls by its index, so the two
    // numbers must not be exchanged in the expected texts.
    const std::string outer = std::to_string(load->channel), in = std::to_string(stroke->channel);
    // Twice the outer feedback's full scale, written the way the journal writes numbers: a full
    // scale of 100 gives 200.
    const std::string top = ControllerCall::argText(2.0f * static_cast<float>(load->fullScaleMax));
    // The order is part of the check. The error limits go from (0, 1000) to (0, top) to (top,
    // top), so the lower value is at no step above the upper one. The gains follow only after the
    // mode is marked valid.
    const std::vector<std::string> expected = {
        "SgcDefineMode(" + handle + ", 2, 2, 0, " + outer + ", " + in + ")",
        "CdSetCtrlModeCmdSrc(1, 2, 1)",
        "SgcSetDepChans(" + handle + ", 2, \"" + outer + "," + in + ",\")",
        "SgcSetErrLimitValues(" + handle + ", 2, 0, 1000)",
        "SgcSetErrLimitValues(" + handle + ", 2, 0, " + top + ")",
        "SgcSetErrLimitValues(" + handle + ", 2, " + top + ", " + top + ")",
        "CdSetCtrlModeFdbk(1, 2, " + std::to_string(load->index) + ")",
        "CdSetCtrlModeAddlFdbks(1, 2, 2, " + std::to_string(stroke->index) + ")",
        "CdSetCtrlModeStateValid(1, 2, 1)",
        "SgcSetCascGains(" + handle + ", 2, 1, 0, 2.5, 0)",
    };
    EXPECT_EQ(callsOf({"Sgc", "CdSetCtrlMode"}), expected);
    EXPECT_EQ(casc->isDefined(), 1);
    EXPECT_FLOAT_EQ(casc->minError, 2.0f * load->fullScaleMax);
    EXPECT_EQ(casc->feedbackDimension, load->dimensionName + Text(u"/") + stroke->dimensionName);
    EXPECT_EQ(channel(1)->nonClcModes != nullptr, true);

    // Gains go out at once while defined; a refusal keeps the old value.
    krm_test::clearJournal();
    // Every edit sends all four gains, so the unchanged 1, 2.5 and 0 go out with the new 0.05.
    ASSERT_EQ(casc->gains.parm(CASC::OuterD).setValue(0.05f, &status), 1);
    EXPECT_EQ(krm_test::calls("SgcSetCascGains"),
              std::vector<std::string>{"SgcSetCascGains(" + handle + ", 2, 1, 0.05, 2.5, 0)"});
    // The injected error is answered to the next gain call. The operator's status then carries the
    // mode's own message 1281, not the controller's 1061.
    krm_test::injectStatus("SgcSetCascGains", 1061);
    EXPECT_EQ(casc->gains.parm(CASC::OuterP).setValue(3.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1281);
    EXPECT_FLOAT_EQ(casc->gains.stored(CASC::OuterP), 1.0f);

    // The undefined input in the inner choice undefines the loop.
    krm_test::clearJournal();
    // Choosing item 0 returns 1 like any accepted choice, even though it takes the loop away; the
    // additional feedback is then sent as 0 and the mode leaves the input's users.
    ASSERT_EQ(inner->setSelectedIndex(0, &status), 1);
    EXPECT_EQ(casc->isDefined(), 0);
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeAddlFdbks"), std::vector<std::string>{"CdSetCtrlModeAddlFdbks(1, 2, 2, 0)"});
    EXPECT_EQ(stroke->hasUser(casc), 0);
}

TEST_F(CASCTest, ACalculatedOuterFeedbackBringsItsInputsDepthFirst)
{
    CalculatedInput* stress = calculated(u"Stress", u"={Load} + {Stroke}");
    ASSERT_NE(stress, nullptr);
    MStatus status;
    ASSERT_EQ(define(casc, u"Segment Generator", stress, &status), 1);
    krm_test::clearJournal();
    ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1) << status.displayText().toUtf8();
    // The outer feedback, the inputs its equation reads, then the inner feedback unless
    // already listed: every number followed by a comma.
    const std::string text = std::to_string(stress->channel) + "," + std::to_string(load->channel) + "," +
                             std::to_string(stroke->channel) + ",";
    // Stroke is both read by the equation and chosen as inner feedback, yet is listed once. With
    // channels 20, 3 and 4 for Stress, Load and Stroke the text would be "20,3,4,".
    EXPECT_EQ(krm_test::calls("SgcSetDepChans"),
              std::vector<std::string>{"SgcSetDepChans(" + handle + ", 2, \"" + text + "\")"});
    EXPECT_EQ(stress->hasUser(casc), 1);

    // A new equation sends the dependent channels again.
    krm_test::clearJournal();
    // Stroke is no longer read by the equation but stays in the list as the inner feedback, so the
    // text is the same as before; only the emptied journal shows that it was sent again.
    stress->equationParm.puts(Text(u"={Load} * 2"), &status);
    EXPECT_EQ(krm_test::calls("SgcSetDepChans"),
              std::vector<std::string>{"SgcSetDepChans(" + handle + ", 2, \"" + std::to_string(stress->channel) +
                                       "," + std::to_string(load->channel) + "," + std::to_string(stroke->channel) +
                                       ",\")"});
}

TEST_F(CASCTest, ANewOuterFeedbackResetsTheInnerAndDeletingAnInputUndefines)
{
    MStatus status;
    ASSERT_EQ(define(casc, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1);
    ASSERT_EQ(casc->isDefined(), 1);
    InputSignal* load2 = definedInput(5, u"Load 2");
    ASSERT_NE(load2, nullptr);
    // Stroke would still be a possible inner feedback for Load 2, but a new outer feedback always
    // puts the inner choice back to the undefined input and empties the dimension.
    ASSERT_EQ(casc->feedbackChoice.setSelectedObject(load2, &status), 1);
    EXPECT_EQ(casc->isDefined(), 0);
    EXPECT_EQ(casc->getInnerFeedback(), system->undefinedInputSignal);
    EXPECT_EQ(casc->feedbackDimension, Text());

    ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1);
    ASSERT_EQ(casc->isDefined(), 1);
    auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(3));
    krm_test::clearJournal();
    // Type None removes the input held at position 3, counted from 0, while the loop is defined.
    ASSERT_EQ(slot->getTypeList().setSelectedName(Text(u"None"), &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(casc->isDefined(), 0);
    // The first definition call after the deletion must be the one that undefines the mode: -1 as
    // its type and zeros for the channels.
    EXPECT_EQ(krm_test::calls("SgcDefineMode").front(), "SgcDefineMode(" + handle + ", 2, -1, 0, 0, 0)");
    EXPECT_EQ(casc->getInnerFeedbackList()->getSelectedIndex(), 0);
}

TEST_F(CASCTest, GainsReadBackWidenTheirSubRanges)
{
    MStatus status;
    ASSERT_EQ(define(casc, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1);
    // What the controller will answer for channel 1, mode 2, in the order the gains are sent:
    // outer P, outer D, inner P, inner I.
    krm_test::setProperty("CascGains", {int32_t(1), int32_t(2)}, {20.0f, 0.5f, 1.0f, 0.0f});
    krm_test::clearJournal();
    // The event makes the mode read its gains from the controller; values that came from there
    // must not be sent back.
    system->dispatch->dispatchEvent(casc->gainEventId());
    EXPECT_TRUE(krm_test::calls("SgcSetCascGains").empty());
    EXPECT_FLOAT_EQ(casc->gains.stored(CASC::OuterP), 20.0f);
    // A value above the top of its sub range raises the top to that value: 20 over 10 and 0.5 over
    // 0.1. The inner P of 1 lies within 10, so that range stays.
    EXPECT_FLOAT_EQ(casc->gains.subRange(CASC::OuterP).getMaximum(), 20.0f);
    EXPECT_FLOAT_EQ(casc->gains.subRange(CASC::OuterD).getMaximum(), 0.5f);
    EXPECT_FLOAT_EQ(casc->gains.subRange(CASC::InnerP).getMaximum(), 10.0f);
}

TEST_F(CASCTest, UnderHydraulicsTheCurrentModeKeepsItsLoop)
{
    MStatus status;
    ASSERT_EQ(define(casc, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1);
    // The refusal needs both conditions, this mode as the channel's current one and the hydraulics
    // on, so the test sets them by hand.
    channel(1)->currentMode = casc;
    system->hydraulicsOn = 1;
    EXPECT_EQ(casc->getInnerFeedbackList()->setSelectedIndex(0, &status), 0);
    EXPECT_EQ(status.getNumber(), 1286);
    EXPECT_EQ(casc->isDefined(), 1);
    EXPECT_EQ(casc->gains.parm(CASC::InnerP).setValue(1.5f, &status), 1) << "gains stay editable";
    // Both are put back before the fixture is taken down. The checks above are EXPECTs, so these
    // lines are reached even when one fails.
    system->hydraulicsOn = 0;
    channel(1)->currentMode = nullptr;
}

} // namespace
