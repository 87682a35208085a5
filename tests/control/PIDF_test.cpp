// The PIDF mode: its defaults, the definition of its loop on the controller for each
// command source, the gains stored or sent, the gains read back, the error
// thresholds, the loop following its signals, and a define the controller refuses.
#include "tests/control/ControlFixture.h"

#include "core/objects/ValidGenList.h"
#include "core/system/SystemDispatch.h"

namespace {

// Checks how a PIDF mode turns operator choices into controller calls, and controller answers back
// into its own values. The set-up leaves an undefined mode and an empty journal; a test then picks
// a command source, a feedback and, for External, an external source, and the loop is sent once
// the last needed choice is made. Calls are compared as text, so their arguments and, where whole
// lists are compared, their order are fixed. Refusals are injected before the step that meets
// them, and the mode is then checked for what it kept.
class PIDFTest : public LoopModeTest
{
protected:
    // Run mode 3, inputs 1 (Stroke) and 2 (Load) defined, PIDF mode 1 of channel 1.
    void SetUp() override { setUpIn(KRMObject::RealController); }
    // Can run again within a test to switch the run mode: it replaces the mode and the handle,
    // which belong to the system just built. The journal is cleared last, so the calls made while
    // building are not counted.
    void setUpIn(int runMode)
    {
        ASSERT_NO_FATAL_FAILURE(buildWithInputs(runMode));
        pidf = makePidf(1, 1);
        ASSERT_NE(pidf, nullptr);
        handle = std::to_string(channel(1)->sgcHandle);
        krm_test::clearJournal();
    }

    PIDF* pidf = nullptr;
};

TEST_F(PIDFTest, ANewModeIsUndefinedWithItsDefaultGains)
{
    struct Gain
    {
        int which;
        // The low and high values are the adjustable sub-range, not the limit of the gain: a P
        // gain of 25 read from the controller is accepted later and widens the range.
        float value, low, high;
    } gains[] = {{PIDF::GainP, 1.0f, 0.1f, 10.0f},
                 {PIDF::GainI, 0.0f, 0.0f, 1.0f},
                 {PIDF::GainD, 0.0f, 0.0f, 0.1f},
                 {PIDF::GainF, 0.0f, 0.0f, 1.0f}};
    for (const Gain& g : gains) {
        SCOPED_TRACE(g.which);
        EXPECT_FLOAT_EQ(pidf->gainParm(g.which).getValue(), g.value);
        EXPECT_FLOAT_EQ(pidf->gainSubRange(g.which).getMinimum(), g.low);
        EXPECT_FLOAT_EQ(pidf->gainSubRange(g.which).getMaximum(), g.high);
    }
    EXPECT_EQ(pidf->isDefined(), 0);
    EXPECT_EQ(pidf->commandSourceIndex, 0);
    EXPECT_EQ(pidf->commandSourceChoice.getCount(), 4);
    EXPECT_EQ(pidf->feedbackChoice.isLocked(), 1) << "no feedback while the command source is None";
    // These thresholds hold only until a feedback is chosen; defining the loop replaces both with
    // twice the feedback's full scale.
    EXPECT_FLOAT_EQ(pidf->minError, 500.0f);
    EXPECT_FLOAT_EQ(pidf->maxError, 1000.0f);
}

TEST_F(PIDFTest, DefiningWithTheSegmentGeneratorSendsTheLoopInItsOrder)
{
    MStatus status;
    // The source alone defines nothing. It unlocks the feedback, which starts at the undefined
    // input, and choosing a real input there sends the loop.
    ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
    EXPECT_EQ(pidf->feedbackChoice.isLocked(), 0);
    EXPECT_EQ(pidf->feedbackChoice.getSelectedObject(), system->undefinedInputSignal);
    krm_test::clearJournal();
    ASSERT_EQ(pidf->feedbackChoice.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
    const std::string fb = std::to_string(load->channel);
    const std::string top = ControllerCall::argText(2.0f * static_cast<float>(load->fullScaleMax));
    // The thresholds move from 500 and 1000 to top in three steps, so that the minimum never
    // passes the maximum, whatever top is. With top = 20 the pairs are (0, 1000), (0, 20) and (20,
    // 20); lowering the maximum first would have given (500, 20). The gains go last, after the
    // mode is marked valid, in the order P, I, D, F.
    const std::vector<std::string> expected = {
        "SgcDefineMode(" + handle + ", 1, 0, 0, " + fb + ", 0)",
        "CdSetCtrlModeCmdSrc(1, 1, 1)",
        "SgcSetDepChans(" + handle + ", 1, \"" + fb + ",\")",
        "SgcSetErrLimitValues(" + handle + ", 1, 0, 1000)",
        "SgcSetErrLimitValues(" + handle + ", 1, 0, " + top + ")",
        "SgcSetErrLimitValues(" + handle + ", 1, " + top + ", " + top + ")",
        "CdSetCtrlModeFdbk(1, 1, 3)",
        "CdSetCtrlModeStateValid(1, 1, 1)",
        "SgcSetPidfGains(" + handle + ", 1, 1, 0, 0, 0)",
    };
    EXPECT_EQ(callsOf({"Sgc", "CdSetCtrlMode"}), expected);
    EXPECT_EQ(pidf->isDefined(), 1);
    EXPECT_EQ(pidf->feedbackDimension, load->dimensionName);
    EXPECT_EQ(pidf->commandAbbreviation, Text(u"SG"));
    EXPECT_FLOAT_EQ(pidf->minError, 2.0f * load->fullScaleMax);
    EXPECT_FLOAT_EQ(pidf->maxError, 2.0f * load->fullScaleMax);
    EXPECT_EQ(channel(1)->validModes->getIndexOfItem(pidf), 0);
}

TEST_F(PIDFTest, PodAndExternalSendTheirCommandChannelsAndCodes)
{
    MStatus status;
    ASSERT_EQ(define(pidf, u"Pod", load, &status), 1);
    const std::string fb = std::to_string(load->channel);
    // The fourth argument of SgcDefineMode is the command channel: 0 for the segment generator,
    // this number for the pod, and the chosen input's channel for an external source.
    const std::string podChannel = std::to_string(MciGetChanNum(1, 1));
    EXPECT_EQ(krm_test::calls("SgcDefineMode").back(), "SgcDefineMode(" + handle + ", 1, 0, " + podChannel + ", " + fb + ", 0)");
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeCmdSrc").back(), "CdSetCtrlModeCmdSrc(1, 1, 3)");

    // External: the feedback first (no loop yet), then an external source of its dimension.
    InputSignal* load2 = definedInput(5, u"Load 2");
    ASSERT_NE(load2, nullptr);
    // Succeeds without defining the mode, because External still lacks its source. The source list
    // can be filled only now, as it depends on the feedback's dimension.
    ASSERT_EQ(define(pidf, u"External", load, &status), 1);
    EXPECT_EQ(pidf->isDefined(), 0);
    ASSERT_EQ(pidf->externalSourceChoice.isLocked(), 0);
    // The undefined input, then every other valid input of the feedback's dimension.
    ASSERT_GE(pidf->externalSourceChoice.getCount(), 2);
    EXPECT_EQ(pidf->externalSourceChoice.getItemAt(0), system->undefinedInputSignal);
    for (int i = 1; i < pidf->externalSourceChoice.getCount(); ++i) {
        auto* offered = dynamic_cast<Signal*>(pidf->externalSourceChoice.getItemAt(i));
        ASSERT_NE(offered, nullptr);
        EXPECT_NE(offered, load);
        EXPECT_EQ(offered->dimensionName, load->dimensionName);
    }
    krm_test::clearJournal();
    ASSERT_EQ(pidf->externalSourceChoice.setSelectedObject(load2, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(krm_test::calls("SgcDefineMode").back(),
              "SgcDefineMode(" + handle + ", 1, 0, " + std::to_string(load2->channel) + ", " + fb + ", 0)");
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeCmdSrc").back(), "CdSetCtrlModeCmdSrc(1, 1, 2)");
    // This call carries the input number, 5, whereas the Sgc calls carry the signal's channel.
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeExtCmdSrc").back(), "CdSetCtrlModeExtCmdSrc(1, 1, 5)");
    // An external loop depends on two signals, so both channels are listed, each followed by a
    // comma; with the segment generator only the feedback is.
    EXPECT_EQ(krm_test::calls("SgcSetDepChans").back(),
              "SgcSetDepChans(" + handle + ", 1, \"" + fb + "," + std::to_string(load2->channel) + ",\")");
    EXPECT_EQ(pidf->isDefined(), 1);
}

TEST_F(PIDFTest, GainsAreStoredWhileUndefinedAndSentWhileDefined)
{
    MStatus status;
    ASSERT_EQ(pidf->gainParm(PIDF::GainI).setValue(0.5f, &status), 1);
    EXPECT_TRUE(krm_test::calls("SgcSetPidfGains").empty());
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainI), 0.5f);

    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    EXPECT_EQ(krm_test::calls("SgcSetPidfGains").back(), "SgcSetPidfGains(" + handle + ", 1, 1, 0.5, 0, 0)");
    krm_test::clearJournal();
    // One changed gain sends all four, so the 0.5 stored earlier goes out again with the new 0.05.
    ASSERT_EQ(pidf->gainParm(PIDF::GainD).setValue(0.05f, &status), 1);
    EXPECT_EQ(krm_test::calls("SgcSetPidfGains"),
              std::vector<std::string>{"SgcSetPidfGains(" + handle + ", 1, 1, 0.5, 0.05, 0)"});

    // A refused gain keeps the old value.
    krm_test::injectStatus("SgcSetPidfGains", 1061);
    EXPECT_EQ(pidf->gainParm(PIDF::GainP).setValue(3.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1281);
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 1.0f);
    EXPECT_FLOAT_EQ(pidf->gainParm(PIDF::GainP).getValue(), 1.0f);
}

TEST_F(PIDFTest, GainsReadBackWidenTheirSubRangesAndAreNotSentBack)
{
    MStatus status;
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    // The values are P, I, D and F for channel 1, mode 1. The event below makes the mode read
    // them, and it must not answer by sending them back. P = 25 lifts its maximum from 10 to 25
    // and D = 0.5 lifts its own from 0.1 to 0.5, while I = 0.25 already fits and leaves its
    // maximum at 1.
    krm_test::setProperty("PidfGains", {int32_t(1), int32_t(1)}, {25.0f, 0.25f, 0.5f, 0.0f});
    krm_test::clearJournal();
    system->dispatch->dispatchEvent(pidf->gainEventId());
    EXPECT_TRUE(krm_test::calls("SgcSetPidfGains").empty());
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 25.0f);
    EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainP).getMaximum(), 25.0f);
    EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainP).getMinimum(), 0.1f);
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainI), 0.25f);
    EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainI).getMaximum(), 1.0f);
    EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainD).getMaximum(), 0.5f);
    // And the gains still go out when the operator changes one.
    ASSERT_EQ(pidf->gainParm(PIDF::GainF).setValue(0.5f, &status), 1);
    EXPECT_EQ(krm_test::calls("SgcSetPidfGains").size(), 1u);
}

TEST_F(PIDFTest, ErrorThresholdsMayNotCross)
{
    MStatus status;
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    const float top = pidf->errorRange.getMaximum();
    struct Case
    {
        bool minimum;
        float value;
        int accepted;
        long message;
        // The rows build on each other, so their order matters. After the third row both
        // thresholds are top / 2; a minimum of 0.75 top or a maximum of top / 4 would then cross
        // and is refused before any call is sent. Equal thresholds are allowed.
        float expectMin, expectMax;
    } cases[] = {
        {true, 0.0f, 1, 0, 0.0f, top},           // the range's minimum
        {false, top / 2, 1, 0, 0.0f, top / 2},   // maximum lowered
        {true, top / 2, 1, 0, top / 2, top / 2}, // minimum equal to the maximum
        {true, top * 0.75f, 0, 1284, top / 2, top / 2},
        {false, top / 4, 0, 1283, top / 2, top / 2},
        {false, top, 1, 0, top / 2, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        krm_test::clearJournal();
        Number& parm = c.minimum ? pidf->minErrorParm : pidf->maxErrorParm;
        EXPECT_EQ(parm.setValue(c.value, &status), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(status.getNumber(), c.message);
            EXPECT_TRUE(krm_test::calls("SgcSetErrLimitValues").empty());
        }
        EXPECT_FLOAT_EQ(pidf->minError, c.expectMin);
        EXPECT_FLOAT_EQ(pidf->maxError, c.expectMax);
    }
    // Lowering the minimum to 0 is a valid request, so only the controller can refuse it; that
    // gives 1282 instead of a crossing message, and the old value stays.
    krm_test::injectStatus("SgcSetErrLimitValues", 1061);
    EXPECT_EQ(pidf->minErrorParm.setValue(0.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1282);
    EXPECT_FLOAT_EQ(pidf->minError, top / 2);
}

TEST_F(PIDFTest, DeletingTheFeedbackInputUndefinesTheMode)
{
    MStatus status;
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(load->hasUser(pidf), 1);
    auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(2));
    krm_test::clearJournal();
    // Setting the type to None takes the input away from its user. The mode gives up its loop with
    // a define whose third argument is -1, and its feedback choice returns to entry 0.
    ASSERT_EQ(slot->getTypeList().setSelectedName(Text(u"None"), &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(pidf->isDefined(), 0);
    EXPECT_EQ(krm_test::calls("SgcDefineMode").front(), "SgcDefineMode(" + handle + ", 1, -1, 0, 0, 0)");
    EXPECT_EQ(pidf->feedbackChoice.getSelectedIndex(), 0);
    EXPECT_NE(pidf->feedback, load);
}

TEST_F(PIDFTest, ADefineThatFailsAfterTheControllerTookTheModeIsTakenBack)
{
    MStatus status;
    ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
    krm_test::clearJournal();
    // The refusal hits the second call, when the controller has already accepted the mode. Undoing
    // it therefore takes a define with -1 and command source code 0, and the feedback is not kept.
    krm_test::injectStatus("CdSetCtrlModeCmdSrc", 1061);
    EXPECT_EQ(pidf->feedbackChoice.setSelectedObject(load, &status), 0);
    EXPECT_EQ(status.getNumber(), 1105);
    const std::string fb = std::to_string(load->channel);
    EXPECT_EQ(callsOf({"SgcDefineMode", "CdSetCtrlModeCmdSrc"}),
              (std::vector<std::string>{"SgcDefineMode(" + handle + ", 1, 0, 0, " + fb + ", 0)",
                                        "CdSetCtrlModeCmdSrc(1, 1, 1)",
                                        "SgcDefineMode(" + handle + ", 1, -1, 0, 0, 0)",
                                        "CdSetCtrlModeCmdSrc(1, 1, 0)"}));
    EXPECT_EQ(pidf->isDefined(), 0);
    EXPECT_NE(pidf->feedback, load);

    // A refused SgcDefineMode is not taken back: the controller never had it.
    krm_test::clearJournal();
    krm_test::injectStatus("SgcDefineMode", 1061);
    EXPECT_EQ(pidf->feedbackChoice.setSelectedObject(load, &status), 0);
    EXPECT_EQ(krm_test::calls("SgcDefineMode").size(), 1u);
}

TEST_F(PIDFTest, AGainsRefusalInsideADefineIsReportedAndTheGainsReadBack)
{
    MStatus status;
    // Inside a define, refused gains do not fail the define as they fail a single gain change. The
    // operator gets message 1281, the loop stays defined, and P becomes the 2.0 held by the
    // controller instead of the default 1.0.
    krm_test::injectStatus("SgcSetPidfGains", 1061);
    krm_test::setProperty("PidfGains", {int32_t(1), int32_t(1)}, {2.0f, 0.0f, 0.0f, 0.0f});
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, Text::resource(1281));
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    EXPECT_EQ(pidf->isDefined(), 1);
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 2.0f);
}

TEST_F(PIDFTest, TheControllerDefinitionSimulationSendsOnlyDefinitions)
{
    setUpIn(KRMObject::ControllerDefSim);
    MStatus status;
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    // In this run mode no Sgc call goes out, yet the Cd definition is still sent and the mode
    // counts as defined.
    EXPECT_TRUE(krm_test::calls("Sgc").empty());
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeCmdSrc"), std::vector<std::string>{"CdSetCtrlModeCmdSrc(1, 1, 1)"});
    EXPECT_EQ(pidf->isDefined(), 1);
}

} // namespace
