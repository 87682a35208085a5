#include "ControllerFixture.h"

#include <cmath>
#include <string>

// The stand follows the controller's settings once, before it next runs a tick or is
// read, however many settings the calls changed in between; what it computes is the
// same as if it had followed each call at once. In stepped time, on the default
// station: channel 1's displacement transducer on slot 1, channel 20 an A/D channel
// nothing drives (it reads the slow sine, a quarter of its full scale).
class StandFollowsSettingsTest : public SteppedControllerFixture
{
protected:
    static float read(int channel)
    {
        float values[KRM_AD_VALUE_COUNT] = {};
        int16_t status = 0;
        AioADReadAllPlusSgc(values, &status);
        return values[channel];
    }

    // Channel 1 closing a displacement loop (P 5) in mode 1, mode 2 defined alike, the
    // hydraulics high and the actuator settled.
    int16_t displacementLoop()
    {
        int16_t status = 0, card = 0, sgc = 0;
        RtcSetRate(1000, &status);
        CondAllocate(&card, 1, &status);
        AioSetADScale(1, 5.0f, 0.0f, &status);
        SgcAllocate(&sgc, 1, 1, &status);
        for (int16_t mode : {1, 2}) {
            SgcDefineMode(sgc, mode, 0, 0, 1, 0, &status);
            SgcSetPidfGains(sgc, mode, 5.0f, 0.0f, 0.0f, 0.0f, &status);
        }
        SgcModeSwitch(sgc, 1, &status);
        SgcEnableSgc(sgc, 1, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(krm_test::setHydraulics(1, 2));
        krm_test::stepTime(0.2);
        return sgc;
    }

    // An Indicate action on both sides of channel's limit, its events bound.
    static void watchLimits(int16_t channel, float lower, float upper)
    {
        int16_t status = 0;
        ActSetType(2, 1, &status);
        AioEventConnect(channel, 0, 76, &status);
        AioEventConnect(channel, 1, 114, &status);
        AioSetADLimit(channel, 0, lower, &status);
        AioSetADLimit(channel, 1, upper, &status);
        AioLimitEnable(channel, 2, 2, &status);
        ASSERT_EQ(status, 0);
    }

    static bool tripped(int16_t channel, int32_t side)
    {
        return krm_test::property("ADTripped", {int32_t(channel), side}).has_value();
    }
};

TEST_F(StandFollowsSettingsTest, CallsThatKeepSettingsAreFollowedOnceAtTheNextTick)
{
    displacementLoop();
    const std::size_t before = krm_test::standSyncs();
    int16_t status = 0;
    for (int16_t channel = 20; channel < 40; ++channel) {
        AioSetADScale(channel, 4.0f, -0.25f, &status); // full scale 40, offset -0.25 V: around 1
        AioSetConstant(channel - 19, 2.0f, &status);
        CdSetInputNameW(channel, u"Spare", &status);
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(krm_test::standSyncs(), before) << "sixty settings made the stand follow them one by one";

    krm_test::stepTime(0.001);
    EXPECT_EQ(krm_test::standSyncs(), before + 1);
    // The tick ran on the new scale: the sine swings a quarter of 40 around 1.
    const double t = krm_test::standTime();
    EXPECT_NEAR(read(20), 1.0 + 10.0 * std::sin(2.0 * M_PI * 0.2 * t + 20.0), 1e-4);
    EXPECT_EQ(krm_test::standSyncs(), before + 1) << "a read after the tick follows nothing new";
}

TEST_F(StandFollowsSettingsTest, AReadAfterSettingsSeesThemWithoutATick)
{
    int16_t status = 0;
    AioSetADScale(20, 2.0f, 1.5f, &status); // full scale 20, offset 1.5 V: around -3
    const double t = krm_test::standTime();
    EXPECT_NEAR(read(20), -3.0 + 5.0 * std::sin(2.0 * M_PI * 0.2 * t + 20.0), 1e-4);

    // The zero takes the reading under the new scale: -100 % x reading / full scale.
    AioSetADScale(21, 8.0f, 0.0f, &status);
    const float reading = read(21);
    CdInputAutoZero(21, &status);
    ASSERT_EQ(status, 0);
    const auto zero = krm_test::property("InputOffsetZero", {int32_t(21)});
    ASSERT_TRUE(zero.has_value());
    EXPECT_NEAR(std::get<float>((*zero)[0]), -100.0f * reading / 80.0f, 1e-3f);
}

TEST_F(StandFollowsSettingsTest, AModeSwitchedAwayAndBackBetweenTicksStillStartsFromTheFeedback)
{
    const int16_t sgc = displacementLoop();
    const float feedback = read(1);
    krm_test::setCommand(1, feedback + 5.0);
    ASSERT_NEAR(read(41), feedback + 5.0f, 1e-4f) << "the channel's command reads on A/D 41";

    // Each switch makes the loop start again where the feedback stands, as the call
    // comes, though the stand runs no tick between them and ends in the first mode.
    int16_t status = 0;
    SgcModeSwitch(sgc, 2, &status);
    SgcModeSwitch(sgc, 1, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(read(41), feedback, 1e-3f) << "the command still asks for the 5 mm step";
    krm_test::stepTime(0.1);
    EXPECT_NEAR(read(1), feedback, 0.05f) << "the actuator moved after a command the switches dropped";
}

TEST_F(StandFollowsSettingsTest, ALimitTheSineCannotReachIsWatchedAgainWhenTheSettingsChange)
{
    // Channel 20 swings +-2.5 around 0: limits at +-9 never trip.
    watchLimits(20, -9.0f, 9.0f);
    krm_test::stepTime(3.0);
    EXPECT_FALSE(tripped(20, 0));
    EXPECT_FALSE(tripped(20, 1));
    EXPECT_EQ(krm_test::queuedMessages(), 0u);

    const struct
    {
        const char* what;
        void (*change)();
        int32_t side;
    } cases[] = {
        {"an upper limit moved inside the swing", [] {
             int16_t status = 0;
             AioSetADLimit(20, 1, 1.0f, &status);
         }, 1},
        {"an offset that carries the swing under the lower limit", [] {
             int16_t status = 0;
             AioSetADScale(20, 1.0f, 8.0f, &status); // around -8
         }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t status = 0;
        AioResetADLimits(&status);
        AioSetADScale(20, 1.0f, 0.0f, &status);
        AioSetADLimit(20, 0, -9.0f, &status);
        AioSetADLimit(20, 1, 9.0f, &status);
        krm_test::stepTime(0.5);
        while (krm_test::queuedMessages() > 0) {
            int16_t id = 0, messageStatus = 0;
            MciGetMessage(&id, &messageStatus, nullptr);
        }
        c.change();
        krm_test::stepTime(5.0);
        EXPECT_TRUE(tripped(20, c.side));
        EXPECT_FALSE(tripped(20, 1 - c.side));
        int16_t id = 0, messageStatus = 0;
        ASSERT_GT(krm_test::queuedMessages(), 0u);
        MciGetMessage(&id, &messageStatus, nullptr);
        EXPECT_EQ(id, c.side ? 114 : 76);
    }
}
