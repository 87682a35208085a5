#include "AutoTuneRun.h"
#include "StandFixture.h"

#include <cmath>
#include <cstring>
#include <string>

// The auto tuner hands the channel back as it found it: however its run ends (done,
// refused by the stand, stopped), the actuator stands where it stood before, within
// its noise, read on the plant itself; where the pressure went away under it the
// actuator stays where it was, nothing moves when the pressure comes back, and the
// tuner says where it left it and why.

namespace {

struct HandBack
{
    int16_t status = -1;
    float rested = 0.0f, left = 0.0f;
    int16_t how = -1;
};

HandBack handBack()
{
    HandBack out;
    unsigned char record[12] = {};
    ATGetReturnValues(record, &out.status);
    std::memcpy(&out.rested, record, sizeof out.rested);
    std::memcpy(&out.left, record + 4, sizeof out.left);
    std::memcpy(&out.how, record + 8, sizeof out.how);
    return out;
}

// Steps until the hand-back is no longer on its way (bounded); its code.
int16_t awaitHandBack()
{
    for (int i = 0; i < 2000; ++i) {
        const HandBack h = handBack();
        if (h.how != 1)
            return h.how;
        krm_test::stepTime(0.01);
    }
    return handBack().how;
}

// The shipped stand's transducers' noise (peak).
constexpr double kDisplacementNoise = 0.0005; // mm
constexpr double kForceNoise = 0.002;         // kN
// Back within the transducer's noise: twice its peak, and the force that carries on
// the specimen (its stiffness times that) with the load cell's own noise twice.
constexpr double kBackDisplacement = 2.0 * kDisplacementNoise;
constexpr double kBackForce = 2.0 * kForceNoise;

// A suite of its own: its runs wait for the channel to come back.
class AutoTuneReturnTest : public TestStandTest
{
};

} // namespace

TEST_F(AutoTuneReturnTest, TheTunerHandsTheChannelBackWhereItFoundItHoweverItsRunEnds)
{
    const struct
    {
        std::string what;
        float p, i;    // the loop holding the channel at rest
        float balance; // the valve's balance (V): an offset the integral holds against
        int pressure;  // the manifold for the run
        float level1, level2;
        double specimen;  // N/m
        double stopAfter; // s into the run, 0: not stopped
        int16_t code;     // the tuner's result
    } cases[] = {
        // The fault as met: +-0.06 in end levels at rest with the specimen in.
        {"done, end levels of 0.06 in", 2.0f, 0.0f, 0.0f, 2, -1.524f, 1.524f, 1e7, 0.0, 0},
        {"done, wide end levels", 2.0f, 0.0f, 0.0f, 2, -5.0f, 5.0f, 1e7, 0.0, 0},
        {"done, a loop with an integral holding a valve offset", 2.0f, 2.0f, 0.05f, 2, -1.524f, 1.524f, 1e7,
         0.0, 0},
        {"done at Low pressure, a sluggish loop", 0.5f, 0.0f, 0.0f, 1, -2.0f, 2.0f, 1e7, 0.0, 0},
        {"done without a specimen", 2.0f, 0.0f, 0.0f, 2, -5.0f, 5.0f, 0.0, 0.0, 0},
        {"refused mid-run: a specimen too stiff to tune on", 2.0f, 0.0f, 0.0f, 2, -5.0f, 5.0f, 1e9, 0.0, 6},
        {"stopped in the run", 2.0f, 0.0f, 0.0f, 2, -5.0f, 5.0f, 1e7, 0.15, 5},
        {"stopped while holding, before the valve opened", 2.0f, 0.0f, 0.0f, 2, -5.0f, 5.0f, 1e7, 0.02, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfile({{"Specimen_Stiffness", std::to_string(c.specimen)}});
        krm_test::reset();
        int16_t status = 0;
        ValBalA(11, c.balance, &status);
        pidfDisplacementLoop(1000, c.p, c.i);
        ASSERT_TRUE(krm_test::setHydraulics(1, c.pressure));
        krm_test::stepTime(c.i > 0.0f ? 20.0 : 2.0); // at rest: the integral has taken the offset
        takeMessages();
        const krm_test::PlantState before = krm_test::plantState(1);
        startAutoTune(c.level1, c.level2);
        double moved = 0.0;
        if (c.stopAfter > 0.0) {
            for (double t = 0.0; t < c.stopAfter; t += 0.001) {
                krm_test::stepTime(0.001);
                moved = std::max(moved, std::abs(krm_test::plantState(1).displacement - before.displacement));
            }
            ATStopAutoTune(&status);
            EXPECT_EQ(awaitHandBack(), 0) << "the stopped tuner hands the channel back";
            EXPECT_EQ(tunedValues().status, c.code);
        } else {
            std::vector<int> ids;
            for (int n = 0; n < 3000 && std::find(ids.begin(), ids.end(), 283) == ids.end(); ++n) {
                krm_test::stepTime(0.01);
                moved = std::max(moved, std::abs(krm_test::plantState(1).displacement - before.displacement));
                for (int id : takeMessages())
                    ids.push_back(id);
            }
            ASSERT_EQ(ids, (std::vector<int>{281, 282, 283}));
            // Before it reports, the channel is back.
            EXPECT_EQ(handBack().how, 0) << "back where it rested when the completion came";
            EXPECT_EQ(tunedValues().status, c.code);
        }
        if (c.stopAfter >= 0.1 || c.stopAfter == 0.0) {
            EXPECT_GT(moved, 10.0 * kBackDisplacement) << "the run moved the actuator";
        }
        const krm_test::PlantState after = krm_test::plantState(1);
        EXPECT_NEAR(after.displacement, before.displacement, kBackDisplacement) << "mm";
        EXPECT_NEAR(after.force, before.force, c.specimen * 1e-6 * kBackDisplacement + kBackForce) << "kN";
        const HandBack h = handBack();
        EXPECT_EQ(h.status, 0);
        EXPECT_NEAR(h.rested, before.displacement, kBackDisplacement)
            << "where it rested, as the feedback read";
        EXPECT_NEAR(h.left, before.displacement, kBackDisplacement) << "where it was left";
        // And it stays there: the loop holds the level it held before.
        krm_test::stepTime(1.0);
        EXPECT_NEAR(krm_test::plantState(1).displacement, before.displacement, kBackDisplacement)
            << "a second on";
        EXPECT_NEAR(read(1), before.displacement, kBackDisplacement + kDisplacementNoise)
            << "the feedback reads it";
    }
}

// The pressure gone under the run or its return (hydraulics off, an emergency stop):
// the tuner gives the return up, the actuator stays where the pressure left it and
// stays there when the hydraulics come on again; the tuner says where it left it, and
// why.
TEST_F(AutoTuneReturnTest, TheTunerLeavesTheActuatorWhereThePressureWentAndSaysSo)
{
    const struct
    {
        const char* what;
        double offAfter; // s into the run
        bool stopped;    // the program stops the tuner as it learns of it
    } cases[] = {
        {"under the run, stopped by the program", 0.3, true},
        {"under the run, not stopped", 0.3, false},
        {"under the return", -1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        krm_test::reset();
        int16_t status = 0;
        pidfDisplacementLoop(1000, 0.5f); // a sluggish loop: its return takes a while
        ASSERT_TRUE(krm_test::setHydraulics(1, 2));
        krm_test::stepTime(2.0);
        takeMessages();
        const krm_test::PlantState before = krm_test::plantState(1);
        startAutoTune(-5.0f, 5.0f);
        if (c.offAfter > 0.0) {
            krm_test::stepTime(c.offAfter);
        } else {
            // The record taken: the return is under way.
            for (int n = 0; n < 500 && handBack().how != 1; ++n)
                krm_test::stepTime(0.01);
            ASSERT_EQ(handBack().how, 1);
            krm_test::stepTime(0.2);
        }
        ASSERT_TRUE(krm_test::setHydraulics(1, 0));
        krm_test::stepTime(0.01);
        const double left = krm_test::plantState(1).displacement;
        EXPECT_GT(std::abs(left - before.displacement), 0.05) << "mm: the run had moved it";
        if (c.stopped)
            ATStopAutoTune(&status);
        krm_test::stepTime(0.5);
        const HandBack h = handBack();
        EXPECT_EQ(h.how, 2) << "the hydraulics went off";
        EXPECT_NEAR(h.left, left, 0.01) << "where it was left";
        EXPECT_NEAR(h.rested, before.displacement, kBackDisplacement) << "where it stood before";
        // The pressure back: the channel holds where it stands; nothing takes the
        // return up again and no valve opens.
        ASSERT_TRUE(krm_test::setHydraulics(1, 2));
        krm_test::stepTime(3.0);
        EXPECT_NEAR(krm_test::plantState(1).displacement, left, 0.01) << "mm: nothing moved";
        EXPECT_EQ(handBack().how, 2);
    }
}

// Another command taking the channel on the way back ends the return: the tuner says
// so, and the command keeps the channel.
TEST_F(AutoTuneReturnTest, ACommandTakingTheChannelOnTheWayBackEndsTheReturn)
{
    pidfDisplacementLoop(1000, 0.5f);
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    krm_test::stepTime(2.0);
    startAutoTune(-5.0f, 5.0f);
    for (int n = 0; n < 500 && handBack().how != 1; ++n)
        krm_test::stepTime(0.01);
    ASSERT_EQ(handBack().how, 1);
    krm_test::setCommand(1, 1.0);
    krm_test::stepTime(3.0);
    EXPECT_EQ(handBack().how, 3);
    EXPECT_NEAR(krm_test::plantState(1).displacement, 1.0, 0.05) << "mm: the command has the channel";
}
