#include "StandFixture.h"
#include "PlantReference.h"

#include "platform/controller/SimulatedController.h"
#include "platform/controller/TestStand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

TEST_F(TestStandTest, DisplacementLoopSettlesAStepAtEveryRateAndMoreGainOvershootsMore)
{
    const struct
    {
        int rate;
        float p;
    } cases[] = {{500, 20.0f}, {1000, 20.0f}, {5000, 20.0f}};
    for (const auto& c : cases) {
        double overshoot[2] = {};
        for (int doubled = 0; doubled < 2; ++doubled) {
            krm_test::reset();
            pidfDisplacementLoop(c.rate, c.p * (doubled ? 2.0f : 1.0f));
            ASSERT_TRUE(krm_test::setHydraulics(1, 2));
            krm_test::stepTime(0.2);
            EXPECT_NEAR(read(1), 0.0f, 0.01f) << c.rate << ": holds where it stood";
            krm_test::setCommand(1, 1.0);
            const std::vector<float> response = record(1, 1.5, c.rate);
            overshoot[doubled] = overshootPercent(response, 1.0);
            EXPECT_NEAR(response.back(), 1.0f, 0.01f) << c.rate << " P x" << (doubled + 1) << ": settled";
            const auto [low, high] = std::minmax_element(response.end() - c.rate / 5, response.end());
            EXPECT_LT(*high - *low, 0.01f) << c.rate << ": at rest, no oscillation";
            EXPECT_NEAR(read(3), 10.0f, 0.2f) << c.rate << ": the specimen carries 10 kN per mm";
        }
        EXPECT_LT(overshoot[0], 5.0) << c.rate;
        EXPECT_GT(overshoot[1], overshoot[0] + 1.0) << c.rate << ": doubling P overshoots more";
    }
}

TEST_F(TestStandTest, HydraulicsGateTheValveAndTheManifoldEventsFollowTheState)
{
    int16_t status = 0;
    HioConnectEvent(3, 23, &status);  // channel 1 Off
    HioConnectEvent(4, 27, &status);  // Low
    HioConnectEvent(5, 31, &status);  // High
    HioConnectEvent(35, 22, &status); // hydraulics on
    HioConnectEvent(36, 21, &status); // hydraulics off
    pidfDisplacementLoop(1000, 8.0f);
    krm_test::setCommand(1, 2.0);
    krm_test::stepTime(0.5);
    EXPECT_NEAR(read(1), 0.0f, 0.01f) << "no flow while the hydraulics are off";
    EXPECT_EQ(krm_test::queuedMessages(), 0u);

    ASSERT_TRUE(krm_test::setHydraulics(1, 1));
    EXPECT_EQ(ControllerCall::toInt(krm_test::property("Hydraulics").value().at(0)), 1);
    krm_test::setCommand(1, 2.0);
    const std::vector<float> low = record(1, 0.05, 1000);
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    krm_test::stepTime(1.0);
    EXPECT_NEAR(read(1), 2.0f, 0.02f);

    // Off in the middle of a move: the actuator stops where it is.
    krm_test::setCommand(1, 10.0);
    krm_test::stepTime(0.03);
    HioHydOff(&status);
    const float stopped = read(1);
    EXPECT_GT(stopped, 2.5f);
    EXPECT_LT(stopped, 9.0f);
    krm_test::stepTime(2.0);
    EXPECT_NEAR(read(1), stopped, 0.05f) << "hydraulics off freezes the actuator";

    std::vector<int> ids;
    int16_t id = 0, messageStatus = 0;
    while (krm_test::queuedMessages() > 0) {
        MciGetMessage(&id, &messageStatus, nullptr);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int>{27, 22, 31, 23, 21})) << "Low, on, High, Off, off";

    EXPECT_GT(low.back(), 0.05f) << "low pressure moves the actuator too";
    EXPECT_FALSE(krm_test::setHydraulics(5, 2)) << "the stand has four channels";
    EXPECT_FALSE(krm_test::setHydraulics(1, 3));
}

// The valve card's D/A output spans 10 V each way: the channel's valve signal (A/D 45)
// reads the drive in volts, and a balance of so many volts opens the valve by that share
// of the 10 V, with no loop closed as with one.
TEST_F(TestStandTest, TheValveSignalReadsTheDriveInVoltsAndTheBalanceOpensTheValveByItsVolts)
{
    writeProfile({{"Specimen_Stiffness", "0"}});
    for (const float balance : {0.5f, -0.8f}) {
        krm_test::reset();
        int16_t status = 0;
        CondAllocate(&displacementCard, 1, &status);
        AioSetADScale(1, 5.0f, 0.0f, &status);
        ValBalA(11, balance, &status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(krm_test::setHydraulics(1, 2));
        krm_test::stepTime(0.001);
        EXPECT_NEAR(read(45), balance, 1e-4f) << "the drive is the balance alone";
        const float start = read(1);
        krm_test::stepTime(1.0);
        // 200 mm/s at full opening (the shipped stand), the balance's share of 10 V.
        EXPECT_NEAR(read(1) - start, balance / 10.0f * 200.0f, 0.5f) << balance;
    }

    // A loop asking for far more than the valve gives: the drive stands at 10 V.
    krm_test::reset();
    pidfDisplacementLoop(1000, 8.0f);
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    krm_test::setCommand(1, 40.0);
    krm_test::stepTime(0.05);
    EXPECT_NEAR(read(45), 10.0f, 1e-3f) << "full drive reads the valve signal's full scale";
}

// A dual valve's two servo-valves share the drive: balanced separately, each brings its
// own balance (the pair opens by their mean); combined, balance A holds for both. A
// single valve knows no balance B.
TEST_F(TestStandTest, ADualValveBalancedSeparatelyOpensByTheMeanOfItsTwoBalances)
{
    const struct
    {
        const char* what;
        int16_t valves, balanceSelection;
        float drive;
    } cases[] = {{"dual, separate", 2, 0, 0.3f}, {"dual, combined", 2, 1, 0.4f}, {"single valve", 1, 1, 0.4f}};
    for (const auto& c : cases) {
        krm_test::reset();
        int16_t status = 0;
        ValValveSelect(11, c.valves, &status);
        ValBalSel(11, c.balanceSelection, &status);
        ValBalA(11, 0.4f, &status);
        ValBalB(11, 0.2f, &status);
        ASSERT_EQ(status, 0);
        krm_test::stepTime(0.001);
        EXPECT_NEAR(read(45), c.drive, 1e-4f) << c.what;
    }
}

TEST_F(TestStandTest, EndStopsHoldTheActuatorAndAnInvertedValveRunsAway)
{
    const struct
    {
        const char* what;
        double command;
        int16_t valvePhase;
        float end;
    } cases[] = {{"a command beyond the stroke", 80.0, 1, 50.0f},
                 {"a command below the stroke", -80.0, 1, -50.0f},
                 {"an inverted valve on a small step", 0.5, 0, -50.0f}};
    // Without a specimen nothing but the end stops holds the actuator.
    writeProfile({{"Specimen_Stiffness", "0"}});
    for (const auto& c : cases) {
        krm_test::reset();
        int16_t status = 0;
        ValValvePhase(11, c.valvePhase, &status);
        pidfDisplacementLoop(2000, 8.0f);
        krm_test::setHydraulics(1, 2);
        krm_test::setCommand(1, c.command);
        const std::vector<float> response = record(1, 2.0, 2000);
        const auto [low, high] = std::minmax_element(response.begin(), response.end());
        EXPECT_NEAR(response.back(), c.end, 0.01f) << c.what;
        EXPECT_LE(*high, 50.01f) << c.what;
        EXPECT_GE(*low, -50.01f) << c.what;
    }
}

TEST_F(TestStandTest, PeakValleyAndRunningExtremesSampleTheCyclingPlantAtTheTicks)
{
    int16_t status = 0, buffer = 0, peakValley = 0, maximum = 0, minimum = 0;
    float* data = runningLoopWithBuffer(2, buffer);
    DrpPeakValley(&peakValley, buffer, 1, 0.1f, 1, -1, 0, &status);
    DrpRunningMax(&maximum, 1, &status);
    DrpRunningMin(&minimum, 1, &status);
    for (int16_t h : {peakValley, maximum, minimum})
        DrpStart(h, &status);
    ASSERT_EQ(status, 0);

    krm_test::cycleCommand(1, 2.0, 2.0);
    // Read only now and then: the extremes come from the ticks between the reads.
    float truePeak = -1e9f, trueValley = 1e9f;
    for (int t = 0; t < 3000; ++t) {
        krm_test::stepTime(0.001);
        if (t % 500 == 0)
            BufGetData(buffer, &status);
        const float now = read(1);
        truePeak = std::max(truePeak, now);
        trueValley = std::min(trueValley, now);
    }
    EXPECT_NEAR(truePeak, 2.0f, 0.2f) << "the plant follows the 2 mm cycle";
    EXPECT_NEAR(trueValley, -2.0f, 0.2f);
    BufGetData(buffer, &status);
    ASSERT_EQ(BufCount(buffer), 2);
    ASSERT_NE(data, nullptr);
    const float peak = std::max(data[0], data[1]), valley = std::min(data[0], data[1]);
    EXPECT_NEAR(peak, truePeak, std::abs(truePeak) * 0.01f);
    EXPECT_NEAR(valley, trueValley, std::abs(trueValley) * 0.01f);
    float value = 0.0f;
    DrpGetValue(maximum, 1, &value, &status);
    EXPECT_NEAR(value, truePeak, std::abs(truePeak) * 0.01f);
    DrpGetValue(minimum, 1, &value, &status);
    EXPECT_NEAR(value, trueValley, std::abs(trueValley) * 0.01f);
}

TEST_F(TestStandTest, RollingBufferHoldsThePlantsSamplesAtItsPeriod)
{
    int16_t status = 0, buffer = 0, timed = 0;
    float* data = runningLoopWithBuffer(50, buffer);
    DrpTimed(&timed, buffer, 0.01f, -1, 0, &status);
    DrpStart(timed, &status);
    krm_test::cycleCommand(1, 3.0, 1.0);
    std::vector<float> expected;
    for (int i = 0; i < 80; ++i) {
        krm_test::stepTime(0.01);
        expected.push_back(read(1));
    }
    BufGetData(buffer, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(BufCount(buffer), 50) << "the newest 50 samples of 80";
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR(data[i], expected[static_cast<std::size_t>(30 + i)], 1e-4f) << i;
    const auto [low, high] = std::minmax_element(data, data + 50);
    EXPECT_GT(*high - *low, 4.0f) << "half a second of a 3 mm cycle";

    // A hold stops the cycle where the command stands; the channel's command signal shows it.
    SgcHold(sgc, &status);
    const float held = read(49);
    krm_test::stepTime(0.5);
    EXPECT_FLOAT_EQ(read(49), held);
    EXPECT_NEAR(read(1), held, 0.02f) << "the actuator comes to rest at the held command";
}

TEST_F(TestStandTest, ChannelLimitedLoopHoldsItsLimitAndCascadeFollowsTheOuterCommand)
{
    // CLC: displacement master, force limited to 20 kN; a 1 mm step would need 50 kN.
    defineLoop(1000, 1, 1, 3, {8.0f, 5.0f, 0.1f, -20.0f, 20.0f});
    // A 5 mm step would need 50 kN.
    krm_test::setHydraulics(1, 2);
    krm_test::stepTime(0.1);
    krm_test::setCommand(1, 5.0);
    krm_test::stepTime(2.0);
    EXPECT_NEAR(read(3), 20.0f, 0.6f) << "the limit channel holds its band's edge";
    EXPECT_LT(read(1), 2.1f);
    krm_test::setCommand(1, -1.0);
    krm_test::stepTime(2.0);
    EXPECT_NEAR(read(1), -1.0f, 0.01f) << "within the band the master drives";

    // CASC: force outer loop, displacement inner loop.
    krm_test::reset();
    defineLoop(1000, 2, 3, 1, {2.0f, 0.0f, 8.0f, 1.0f});
    krm_test::setHydraulics(1, 2);
    krm_test::stepTime(0.1);
    krm_test::setCommand(1, 10.0);
    krm_test::stepTime(3.0);
    // The outer P loop leaves its proportional error: 10 kN per mm over 50 mm against
    // 100 kN of full scale gives the outer loop a gain of 5 P.
    EXPECT_NEAR(read(3), 10.0f * 10.0f / 11.0f, 0.1f) << "the specimen carries the commanded force, less P's error";
}

TEST_F(TestStandTest, ProfileSectionSetsThePlantAndABadValueIsRefusedByName)
{
    writeProfile({{"Stroke", "20"}, {"Moving_Mass", "heavy"}, {"Specimen_Stiffness", "1e6"}, {"Force_Input", "99"},
                  {"Damping", "1e39"}});
    krm_test::reset();
    pidfDisplacementLoop(1000, 8.0f);
    krm_test::setHydraulics(1, 2);
    krm_test::setCommand(1, 30.0);
    krm_test::stepTime(2.0);
    EXPECT_NEAR(read(1), 10.0f, 0.01f) << "a 20 mm stroke";
    EXPECT_NEAR(read(3), 10.0f, 0.1f) << "1 kN per mm, the load cell still on slot 3";

    const auto problems = krm_test::standProblems();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("[Test_Stand_Channel_1] Moving_Mass=heavy"), std::string::npos) << problems[0];
    // A number far beyond any stand (beyond a float) is refused too, with the file and line.
    EXPECT_NE(problems[1].find(profile.string() + ", line "), std::string::npos) << problems[1];
    EXPECT_NE(problems[1].find("[Test_Stand_Channel_1] Damping=1e39 refused: a number of 0 or more up to"),
              std::string::npos)
        << problems[1];
    EXPECT_NE(problems[2].find("Force_Input=99"), std::string::npos) << problems[2];
    const auto log = krm_test::logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("Moving_Mass") != std::string::npos; }));
}

TEST_F(TestStandTest, ChannelsWithoutAConditionerKeepTheirSimulatedSignal)
{
    int16_t status = 0;
    pidfDisplacementLoop(1000, 8.0f);
    CondClose(displacementCard, &status);
    krm_test::setHydraulics(1, 2);
    krm_test::setCommand(1, 1.0);
    float values[KRM_AD_VALUE_COUNT] = {};
    AioADReadAllPlusSgc(values, &status);
    krm_test::stepTime(0.5);
    EXPECT_LE(std::abs(read(1)), 12.5f) << "the slow sine of a 50 mm channel";
    krm_test::setProperty("Reading", {int32_t(3)}, {7.5f});
    EXPECT_FLOAT_EQ(read(3), 7.5f) << "a held reading stands for the load cell";
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_NEAR(read(0), 0.5f, 1e-3f) << "the controller's time is the stand's";
}

TEST_F(TestStandTest, SupplyPressureLimitsTheForceTheLoopCanReach)
{
    // A 5 mm step needs 50 kN of the 10 kN/mm specimen; the low supply pressure gives
    // its share of the 100 kN the high pressure pushes: the actuator stalls there.
    int16_t status = 0;
    pidfDisplacementLoop(1000, 8.0f);
    ASSERT_TRUE(krm_test::setHydraulics(1, 1));
    krm_test::setCommand(1, 5.0);
    krm_test::stepTime(2.0);
    EXPECT_NEAR(read(3), 20.0f, 0.01f) << "the shipped low level: 20 % of the supply";
    EXPECT_NEAR(read(1), 2.0f, 0.002f);
    HioPropValve(45.0f, 5, 100.0f, 50, 10, &status);
    krm_test::stepTime(1.0);
    EXPECT_NEAR(read(3), 45.0f, 0.01f) << "a low level of 45 %";
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    krm_test::stepTime(1.0);
    EXPECT_NEAR(read(1), 5.0f, 0.01f) << "high pressure reaches the command";
    EXPECT_NEAR(read(3), 50.0f, 0.1f);
    // Against the end of its force the loop still pulls back at once.
    krm_test::setCommand(1, 20.0);
    krm_test::stepTime(1.0);
    EXPECT_NEAR(read(3), 100.0f, 0.01f) << "the frame's capacity";
    krm_test::setCommand(1, 0.0);
    krm_test::stepTime(1.0);
    EXPECT_NEAR(read(1), 0.0f, 0.01f);
}

TEST(TestStandLoop, ClosedLoopFollowsTheEquationsNearItsStabilityLimit)
{
    // A displacement loop with so much P that the oil column's resonance barely lets it
    // settle: the stand and the equations closed in the same way (error sampled at the
    // tick, valve command held over it) ring alike.
    const struct
    {
        int rate;
        double p;
    } cases[] = {{1000, 350.0}, {5000, 1000.0}};
    for (const auto& c : cases) {
        PlantSettings s = PlantSettings::defaults(1);
        s.displacementNoise = 0.0;
        TestStand stand;
        stand.configure(1, s);
        stand.setRate(c.rate);
        TestStand::AdChannel transducer;
        transducer.source = TestStand::AdChannel::Displacement;
        transducer.channel = 1;
        transducer.fullScale = 50.0;
        stand.setAdChannel(1, transducer);
        TestStand::Loop loop;
        loop.type = TestStand::Pidf;
        loop.mode = 1;
        loop.first = 1;
        loop.gains = {c.p, 0.0, 0.0, 0.0, 0.0};
        loop.enabled = true;
        stand.setLoop(1, loop);
        stand.setHydraulics(1, TestStand::High);
        const double step = 0.01; // mm
        stand.setCommand(1, step);

        PlantReference reference(s);
        const double h = 1.0 / c.rate;
        double largest = 0.0, peak = 0.0;
        for (int k = 0; k < c.rate / 4; ++k) {
            const double drive = std::clamp(c.p * (step - reference.displacement()) / 50.0, -1.0, 1.0);
            reference.step(h, drive, 1.0);
            stand.advanceTo((k + 1) * h, 1);
            largest = std::max(largest, std::abs(stand.reading(1) - reference.displacement()));
            peak = std::max(peak, reference.displacement());
        }
        EXPECT_GT(peak, 1.3 * step) << c.rate << ": a loop near its limit";
        EXPECT_LT(largest, 0.005 * step) << c.rate;
    }
}

TEST(TestStandClock, FarBehindTheClockSkipsAheadAfterBoundedWork)
{
    // The program's stand follows the wall clock: a wake-up long after the last one
    // runs at most its bound of ticks and lets the clock skip the rest.
    TestStand stand;
    stand.setRate(5000);
    int ticks = 0;
    EXPECT_EQ(stand.advanceTo(10.0, 1250, [&] { ++ticks; }), 1250);
    EXPECT_EQ(ticks, 1250);
    EXPECT_NEAR(stand.time(), 10.0, 1e-9);
    EXPECT_EQ(stand.advanceTo(10.01, 1250), 50) << "caught up: every tick runs";
    EXPECT_EQ(stand.advanceTo(10.0, 1250), 0) << "time never runs back";
}

// ---- the detectors and the actions on the stand ----

// Detectors and their actions on a displacement loop at 1000 Hz: an action of the kind
// given as number 2, bound to the detector's side that trips.
class StandActionTest : public TestStandTest
{
protected:
    enum Kind : int16_t { Indicate = 1, HydraulicsOff = 2, Interlock = 3, Ramp = 4, Hold = 5 };

    void SetUp() override
    {
        TestStandTest::SetUp();
        pidfDisplacementLoop(1000, 13.0f, 20.0f);
        int16_t status = 0;
        SgcDefineMode(sgc, 2, 0, 0, 1, 0, &status); // a second displacement mode
        SgcSetPidfGains(sgc, 2, 13.0f, 20.0f, 0.0f, 0.0f, &status);
        HioConnectEvent(23, 3, &status);  // the controller interlock
        HioConnectEvent(36, 21, &status); // hydraulics off
        AioEventConnect(1, 0, 75, &status);
        AioEventConnect(1, 1, 113, &status);
        SgcSetErrLimitEvents(sgc, 59, 63, &status);
        DrpConnectUnderPeakEvents(1, 67, 71, &status);
        ActSetType(3, Indicate, &status); // action 1 does nothing: a side bound to it is off
        ASSERT_TRUE(krm_test::setHydraulics(1, 2));
        krm_test::stepTime(0.1);
        takeMessages();
    }
    static void action(Kind kind)
    {
        int16_t status = 0;
        ActSetType(2, kind, &status);
        ASSERT_EQ(status, 0);
    }
    int fired() const
    {
        int16_t state = -1, status = 0;
        ActGetFiredState(&state, &status);
        return state;
    }
    // The action of the kind on the upper limit of 1.0, the command sent beyond it.
    static void upperLimitCrossed(Kind kind)
    {
        int16_t status = 0;
        action(kind);
        AioSetADLimit(1, 1, 1.0f, &status);
        AioSetADLimit(1, 0, -40.0f, &status);
        AioLimitEnable(1, 1, 2, &status);
        krm_test::setCommand(1, 3.0);
    }
};

TEST_F(StandActionTest, UpperLimitTripsAtATickAndItsActionActsOnTheStand)
{
    const struct
    {
        const char* what;
        Kind kind;
        std::vector<int> events, again; // at the trip, and at the trip after a reset
        bool hydraulicsOn;
    } cases[] = {{"indicate", Indicate, {113}, {113}, true},
                 {"hydraulics off", HydraulicsOff, {113, 21}, {113}, false},
                 {"interlock", Interlock, {113, 3, 21}, {113, 3}, false}};
    for (const auto& c : cases) {
        SetUp();
        int16_t status = 0;
        upperLimitCrossed(c.kind);
        // Time passes without a poll: the controller watches at its ticks.
        krm_test::stepTime(0.2);
        EXPECT_EQ(takeMessages(), c.events) << c.what;
        EXPECT_EQ(krm_test::hydraulics(1) != 0, c.hydraulicsOn) << c.what;
        EXPECT_EQ(fired(), c.kind == Indicate ? 0 : 1) << c.what;
        const float now = read(1);
        krm_test::stepTime(1.0);
        if (c.hydraulicsOn) {
            EXPECT_NEAR(read(1), 3.0f, 0.02f) << c.what << ": the loop goes on to its command";
        } else {
            EXPECT_GT(now, 1.0f) << c.what;
            EXPECT_LT(now, 3.0f) << c.what;
            EXPECT_NEAR(read(1), now, 0.01f) << c.what << ": the actuator stands frozen";
        }
        EXPECT_TRUE(takeMessages().empty()) << c.what << ": a side trips once";
        AioResetADLimits(&status);
        krm_test::stepTime(0.01);
        EXPECT_EQ(takeMessages(), c.again) << c.what << ": armed again by the reset";
        IlkResetSoftFail(&status);
        EXPECT_EQ(fired(), 0) << c.what << ": the interlock reset clears the fired action";
    }
}

TEST_F(StandActionTest, AnInterlockHoldsTheManifoldsOffUntilTheInterlockResetWhereHydraulicsOffDoesNot)
{
    const struct
    {
        const char* what;
        Kind kind;
        bool latched;
    } cases[] = {{"hydraulics off", HydraulicsOff, false}, {"interlock", Interlock, true}};
    for (const auto& c : cases) {
        SetUp();
        int16_t status = 0;
        upperLimitCrossed(c.kind);
        krm_test::stepTime(0.2);
        ASSERT_EQ(krm_test::hydraulics(1), 0) << c.what;
        // The detectors' reset arms the limit again; it does not reset the interlock.
        AioResetADLimits(&status);
        krm_test::setCommand(1, 0.0);
        EXPECT_EQ(krm_test::setHydraulics(1, 2), !c.latched) << c.what;
        EXPECT_EQ(krm_test::hydraulics(1) != 0, !c.latched) << c.what;
        IlkResetSoftFail(&status);
        EXPECT_TRUE(krm_test::setHydraulics(1, 2)) << c.what;
        EXPECT_EQ(krm_test::hydraulics(1), 2) << c.what;
    }
}

TEST_F(StandActionTest, HoldStopsTheCommandAndRampReachesItsLevelInItsTime)
{
    int16_t status = 0;
    // Hold: channel 1 into mode 1 where the command stands, as the cycle runs.
    action(Hold);
    ActSetHoldParms(2, sgc, 1, 1, &status);
    AioSetADLimit(1, 1, 1.5f, &status);
    AioSetADLimit(1, 0, -40.0f, &status);
    AioLimitEnable(1, 1, 2, &status);
    krm_test::cycleCommand(1, 2.0, 1.0);
    krm_test::stepTime(0.5);
    EXPECT_EQ(takeMessages(), std::vector<int>{113});
    const float held = read(1);
    EXPECT_GT(held, 1.4f);
    krm_test::stepTime(1.0);
    EXPECT_NEAR(read(1), held, 0.05f) << "the cycle stopped where it stood";

    // Ramp: to -2 mm over 0.5 s in mode 1, once an error of more than 0.5 mm is seen.
    action(Ramp);
    ActSetRampParms(2, sgc, 1, 1, -2.0f, &status);
    ActSetRampTime(2, 0.5f, &status);
    SgcSetErrLimitValues(sgc, 1, 0.2f, 0.5f, &status);
    SgcErrorEnable(sgc, 3, 2, &status);
    krm_test::stepTime(0.1);
    EXPECT_TRUE(takeMessages().empty()) << "a loop at rest has no error to trip on";
    krm_test::setCommand(1, 8.0);
    krm_test::stepTime(0.002);
    EXPECT_EQ(takeMessages(), (std::vector<int>{59, 63})) << "both error levels passed at once";
    const float from = read(1);
    EXPECT_LT(from, 3.0f) << "the ramp starts from where the feedback stood";
    krm_test::stepTime(0.25);
    EXPECT_NEAR(read(1), (from - 2.0f) / 2.0f, 0.15f) << "half way in half the time";
    krm_test::stepTime(0.5);
    EXPECT_NEAR(read(1), -2.0f, 0.1f) << "at its level after its time";
    krm_test::stepTime(1.0);
    EXPECT_NEAR(read(1), -2.0f, 0.02f) << "and stays there";
    EXPECT_EQ(takeMessages(), std::vector<int>{}) << "the error check trips once";
    SgcResetErrCheck(sgc, &status);
    krm_test::setCommand(1, 2.0);
    krm_test::stepTime(0.002);
    EXPECT_EQ(takeMessages(), (std::vector<int>{59, 63})) << "armed again by the reset";
}

TEST_F(StandActionTest, AHoldActionSwitchesToItsModeAndErrorLimitsFollowTheMode)
{
    int16_t status = 0;
    // Mode 2 has no limits sent: only mode 1's are watched while it runs.
    action(Hold);
    ActSetHoldParms(2, sgc, 1, 2, &status);
    SgcSetErrLimitValues(sgc, 1, 0.2f, 0.5f, &status);
    SgcErrorEnable(sgc, 2, 3, &status);
    krm_test::setCommand(1, 0.4);
    krm_test::stepTime(0.002);
    EXPECT_EQ(takeMessages(), std::vector<int>{59}) << "past the minimum error only";
    EXPECT_EQ(ControllerCall::toInt(krm_test::property("SgcMode", {int32_t(1)}).value().at(0)), 2)
        << "the hold runs the channel in its mode";
    const float held = read(1);
    krm_test::stepTime(0.5);
    EXPECT_NEAR(read(1), held, 0.02f) << "held where the feedback stood";
    SgcResetErrCheck(sgc, &status);
    krm_test::setCommand(1, 5.0);
    krm_test::stepTime(0.1);
    EXPECT_TRUE(takeMessages().empty()) << "mode 2 has no error limits";
}

TEST_F(StandActionTest, UnderpeaksTripWhenACyclesPeaksOrValleysFallShort)
{
    const struct
    {
        const char* what;
        float minimum, maximum;
        int16_t action;
        std::vector<int> events;
    } cases[] = {{"both reached", -0.9f, 0.9f, 2, {}},
                 {"valleys short of the minimum", -1.5f, 0.9f, 2, {67}},
                 {"peaks short of the maximum", -0.9f, 1.5f, 2, {71}},
                 {"both short, bound to the action that does nothing", -1.5f, 1.5f, 1, {}}};
    for (const auto& c : cases) {
        SetUp();
        int16_t status = 0;
        action(Indicate);
        DrpSetUnderPeakValues(1, 1, c.minimum, c.maximum, 0.2f, &status);
        DrpUnderPeakEnable(1, c.action, c.action, &status);
        krm_test::cycleCommand(1, 1.0, 2.0);
        krm_test::stepTime(2.0);
        EXPECT_EQ(takeMessages(), c.events) << c.what;
        DrpResetUnderPeaks(1, &status);
        krm_test::stepTime(1.0);
        EXPECT_EQ(takeMessages(), c.events) << c.what << ": armed again by the reset";
    }
}
