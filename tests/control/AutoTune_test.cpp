// Auto tuning of a PIDF mode: the checks before a start and their order, the start
// record, the simulation run modes, the tuner's proposal and its failures, taking the
// proposed gains over, and stopping the tuner.
#include "tests/control/ControlFixture.h"

#include "core/objects/HydSM.h"

#include <cstring>

namespace {

// Gives each test a system in the real-controller mode with input 3, "Load", as the feedback of
// PIDF mode 3 on channel 1. The call journal is cleared at the end of the set-up, so the tests see
// only the calls they cause themselves.
class AutoTuneTest : public ControlTest
{
protected:
    void SetUp() override { setUpIn(KRMObject::RealController); }
    // Can be called again within a test to build everything anew in another run mode; load and
    // pidf then point to the new objects.
    void setUpIn(int runMode)
    {
        build(runMode);
        load = definedInput(3, u"Load");
        ASSERT_NE(load, nullptr);
        pidf = makePidf(1, 3);
        ASSERT_NE(pidf, nullptr);
        MStatus status;
        ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
        krm_test::clearJournal();
    }
    void setManifold(long state)
    {
        MStatus status;
        // The state number is used directly as the index of the choice.
        ASSERT_EQ(controller(1)->getHydSM()->getStateChoice().setSelectedIndex(static_cast<int>(state), &status), 1);
    }

    InputSignal* load = nullptr;
    PIDF* pidf = nullptr;
};

// Each case arranges just enough to reach the check it is about. The first has both a fired action
// and hydraulics off, and 1266 instead of 1264 shows that the fired action is asked for first. The
// later cases set the manifold high, because the start would otherwise end at 1264.
TEST_F(AutoTuneTest, TheStartChecksRunInTheirOrder)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        long message;
        // What the operator reads: an unanswered question is no interlock to reset.
        const char* says = nullptr;
    } cases[] = {
        {"a fired action, hydraulics off", [] { krm_test::setProperty("ActFired", {}, {1}); }, 1266},
        {"the fired-state query fails", [] { krm_test::injectStatus("ActGetFiredState", 1061); }, 1266,
         "Auto tuning did not start: the controller did not answer whether a detector action has fired "
         "(controller error 1061)"},
        {"hydraulics off", [] {}, 1264},
        {"hydraulics low", [&] { setManifold(HydSM::StateLow); }, 1264},
        {"the program interlock set",
         [&] {
             setManifold(HydSM::StateHigh);
             krm_test::setProperty("Interlock", {4}, {1});
         },
         1267},
        {"the interlock query fails",
         [&] {
             setManifold(HydSM::StateHigh);
             // A query that fails blocks the start just like a set interlock and has the same
             // number, 1267; only the text tells the two apart.
             krm_test::injectStatus("HioInterlockState", 1061);
         },
         1267,
         "Auto tuning did not start: the controller did not answer whether the program interlock is set "
         "(controller error 1061)"},
        {"pod control active",
         [&] {
             setManifold(HydSM::StateHigh);
             channel(1)->podActive = 1;
         },
         1265},
        {"the tuner does not start",
         [&] {
             setManifold(HydSM::StateHigh);
             krm_test::injectStatus("ATStartAutoTune", 1061);
         },
         1406},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same state: nothing fired, no interlock, no injected errors,
        // no pod control and hydraulics off. Without this a condition from one case would decide
        // the next one's message.
        krm_test::setProperty("ActFired", {}, {0});
        krm_test::setProperty("Interlock", {4}, {0});
        krm_test::clearInjections();
        channel(1)->podActive = 0;
        setManifold(HydSM::StateOff);
        c.arrange();
        // Cleared after the arrangement, so that the journal holds only what startAutoTune()
        // sends.
        krm_test::clearJournal();
        MStatus status;
        EXPECT_EQ(pidf->startAutoTune(channel(1)->getNoneMode(), -1.0f, 1.0f, &status), 0);
        EXPECT_EQ(status.getNumber(), c.message);
        // Cases without a text of their own must show the plain resource string of their message
        // number.
        EXPECT_EQ(status.displayText().toUtf8(),
                  c.says ? std::string(c.says) : Text::resource(c.message).toUtf8());
        // Only the last case passes all the checks and calls the tuner; a start refused earlier
        // must not have reached it.
        if (c.message != 1406) {
            EXPECT_TRUE(krm_test::calls("ATStartAutoTune").empty());
        }
    }
    channel(1)->podActive = 0;
}

TEST_F(AutoTuneTest, AStartSendsItsRecordAndTheTunerProposesGainsFromTheStand)
{
    const krm_test::SteppedTime stepped;
    MStatus status;
    // The tuner opens the channel's valve through its card: a 371 valve is chosen.
    ASSERT_EQ(controller(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
    setManifold(HydSM::StateHigh);
    ASSERT_TRUE(krm_test::setHydraulics(1, 2)) << "the stand's manifold";
    PIDF* other = makePidf(1, 5);
    // A known P gain, so that the tuner's proposal can be told from the mode's stored value below.
    ASSERT_EQ(pidf->gainParm(PIDF::GainP).setValue(2.0f, &status), 1);
    ASSERT_EQ(pidf->startAutoTune(other, -1.5f, 2.0f, &status), 1) << status.displayText().toUtf8();
    // The call carries the two limits, the channel 1, the other mode's number 5, the tuned mode's
    // number 3 and then 281 to 283. TheStartRecordIsLittleEndian checks the same order byte by
    // byte; there the other mode is 0.
    EXPECT_EQ(krm_test::calls("ATStartAutoTune"),
              std::vector<std::string>{"ATStartAutoTune(-1.5, 2, 1, 5, 3, 281, 282, 283)"});
    PIDF::AutoTuneResult result;
    // The tuner runs on the stand: the load moves as the valve opens.
    krm_test::stepTime(3.0);
    ASSERT_EQ(pidf->getAutoTuneResults(&result, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(status.getNumber(), 0) << status.displayText().toUtf8();
    EXPECT_GT(result.gains[PIDF::GainP], 0.0f);
    EXPECT_NE(result.gains[PIDF::GainP], 2.0f) << "from the load's response, not the mode's gains";
    EXPECT_EQ(result.code, 0);
}

TEST_F(AutoTuneTest, TheStartRecordIsLittleEndian)
{
    const std::array<uint8_t, 20> record = PIDF::autoTuneStartRecord(1.0f, -2.0f, 2, 0, 3);
    // Two four-byte floats and six two-byte integers make up the 20 bytes, each with its low byte
    // first. 1.0f is 0x3f800000 and so ends in 0x3f; the last number, 283, is 0x011b and is stored
    // as 0x1b, 0x01.
    const std::array<uint8_t, 20> expected = {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0, 2, 0,
                                              0,    0,    3,    0,    0x19, 0x01, 0x1a, 0x01, 0x1b, 0x01};
    EXPECT_EQ(record, expected);
}

TEST_F(AutoTuneTest, TheSimulationRunModesEndAtOnceWithTheStoredGains)
{
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim}) {
        SCOPED_TRACE(mode);
        // Replaces the real-controller set-up made by SetUp() and clears the journal, so the
        // second mode does not see the calls of the first.
        setUpIn(mode);
        MStatus status;
        ASSERT_EQ(pidf->gainParm(PIDF::GainI).setValue(0.25f, &status), 1);
        ASSERT_EQ(pidf->startAutoTune(nullptr, 0.0f, 1.0f, &status), 1);
        // The simulated start posts message 283 itself; it is the same number that closes the
        // start record sent to a real tuner.
        EXPECT_EQ(krm_test::calls("MciInsMessage"), std::vector<std::string>{"MciInsMessage(283)"});
        // No detector, hydraulics or tuner call may be made, so none of the start checks that
        // query the controller run here.
        EXPECT_TRUE(callsOf({"Act", "Hio", "AT"}).empty());
        PIDF::AutoTuneResult result;
        ASSERT_EQ(pidf->getAutoTuneResults(&result, &status), 1);
        EXPECT_FLOAT_EQ(result.gains[PIDF::GainP], 1.001f);
        // The 0.25 set above comes back, which shows that the result is read from the mode and not
        // computed by a tuner.
        EXPECT_FLOAT_EQ(result.gains[PIDF::GainI], 0.25f);
        EXPECT_EQ(result.code, 0);
        ASSERT_EQ(pidf->stopAutoTune(&status), 1);
        EXPECT_TRUE(krm_test::calls("ATStopAutoTune").empty()) << "no tuner to stop";
    }
}

TEST_F(AutoTuneTest, TheTunersFailuresBecomeMessages)
{
    // The tuner's codes and the messages do not run in parallel: 2 gives 1400 but 4 gives 1401, so
    // the mapping cannot be an offset. 8 and the controller error 1061 both end in the general
    // message 1406.
    struct Case
    {
        int16_t tuner;
        long message;
    } cases[] = {{1, 1403}, {2, 1400}, {3, 1402}, {4, 1401}, {5, 1407}, {6, 1409}, {7, 1410}, {8, 1406}, {1061, 1406}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tuner);
        krm_test::injectStatus("ATGetAutoTuneValues", c.tuner);
        PIDF::AutoTuneResult result;
        MStatus status;
        EXPECT_EQ(pidf->getAutoTuneResults(&result, &status), 0);
        EXPECT_EQ(status.getNumber(), c.message);
    }
    // Compared letter by letter, so a change to string 1407 has to be made here as well.
    EXPECT_EQ(Text::resource(1407), Text(u"The auto tuner was prematurly stopped"));
}

// The tuner's hand-back as the controller tells it: how, where the feedback rested and
// where it was left; a controller that does not answer is told as such (1406), never
// read as a channel handed back.
TEST_F(AutoTuneTest, TheTunersHandBackIsReadAsTheControllerTellsIt)
{
    PIDF::AutoTuneReturn handBack;
    MStatus status;
    ASSERT_EQ(pidf->getAutoTuneReturn(&handBack, &status), 1) << "nothing ran: nothing moved";
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(handBack.how, PIDF::AutoTuneReturn::Returned);
    EXPECT_TRUE(handBack.handedBack());
    // The controller is asked even though no tuner was started; the answer is not assumed from the
    // mode's own state.
    EXPECT_EQ(krm_test::calls("ATGetReturnValues").size(), 1u);

    krm_test::injectStatus("ATGetReturnValues", 1061);
    EXPECT_EQ(pidf->getAutoTuneReturn(&handBack, &status), 0);
    EXPECT_EQ(status.getNumber(), 1406);
    EXPECT_NE(status.getText().toUtf8().find("1061"), std::string::npos) << "with the controller's error";
}

TEST_F(AutoTuneTest, TunedGainsAreTakenAsOneSet)
{
    MStatus status;
    // Indexed by gain number, with GainP first and GainI second.
    const float accepted[4] = {15.0f, 0.5f, 0.0f, 0.0f};
    ASSERT_EQ(pidf->setTunedGains(accepted, &status), 1);
    // One call carries the channel's handle, the mode number 3 and all four gains, so the
    // controller never runs with a half-changed set.
    EXPECT_EQ(krm_test::calls("SgcSetPidfGains"),
              std::vector<std::string>{"SgcSetPidfGains(" + std::to_string(channel(1)->sgcHandle) + ", 3, 15, 0.5, 0, 0)"});
    EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainP).getMaximum(), 15.0f);
    EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainP).getMinimum(), 0.1f);
    EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainI).getMaximum(), 1.0f);
    float gains[4];
    ASSERT_EQ(pidf->getGains(gains, &status), 1);
    EXPECT_FLOAT_EQ(gains[PIDF::GainP], 15.0f);
    EXPECT_FLOAT_EQ(pidf->gainParm(PIDF::GainP).getValue(), 15.0f);

    // A refused set restores all four gains and their sub-ranges.
    krm_test::injectStatus("SgcSetPidfGains", 1061);
    // Each value lies outside its present sub-range: 0.05 is below 0.1, 2 above 1, 0.5 above 0.1
    // and 3 above 1. A sub-range widened for the refused set and not put back would therefore show
    // in the limits checked below.
    const float refused[4] = {0.05f, 2.0f, 0.5f, 3.0f};
    EXPECT_EQ(pidf->setTunedGains(refused, &status), 0);
    EXPECT_EQ(status.getNumber(), 1281);
    // The limits as they stood after the accepted set, hence the 15 for P.
    const float lows[4] = {0.1f, 0.0f, 0.0f, 0.0f}, highs[4] = {15.0f, 1.0f, 0.1f, 1.0f};
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_FLOAT_EQ(pidf->gain(g), accepted[g]);
        EXPECT_FLOAT_EQ(pidf->gainParm(g).getValue(), accepted[g]);
        EXPECT_FLOAT_EQ(pidf->gainSubRange(g).getMinimum(), lows[g]);
        EXPECT_FLOAT_EQ(pidf->gainSubRange(g).getMaximum(), highs[g]);
    }
}

TEST_F(AutoTuneTest, StoppingTheTunerIsLogged)
{
    MStatus status;
    EXPECT_EQ(pidf->stopAutoTune(&status), 1);
    EXPECT_EQ(status.getNumber(), 0);
    // On the real controller the stop is sent even though this test started no tuner; the
    // simulation modes send none.
    EXPECT_EQ(krm_test::calls("ATStopAutoTune").size(), 1u);
    const std::vector<std::string> lines = krm_test::logLines();
    // Ends the test early on a short log, because lines.size() - 2 is unsigned and would wrap
    // round to a huge index.
    ASSERT_GE(lines.size(), 2u);
    // The two entries enclose the call: the last but one is written before it and the last one
    // after it.
    EXPECT_NE(lines[lines.size() - 2].find("Stop Auto Tuning - Before ATStopAutoTune"), std::string::npos);
    EXPECT_NE(lines.back().find("Stop Auto Tuning - After ATStopAutoTune"), std::string::npos);
    // A refused stop leaves the tuner running: refused, with the controller's error.
    krm_test::injectStatus("ATStopAutoTune", 1061);
    EXPECT_EQ(pidf->stopAutoTune(&status), 0);
    EXPECT_EQ(status.getNumber(), 1406);
    EXPECT_NE(status.displayText().toUtf8().find("(controller error 1061)"), std::string::npos);
}

} // namespace
