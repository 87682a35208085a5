// The stand as an engineer checks it against what the controller was told: stepped
// time adds up whatever the step, the valve moves only through its card's D/A output at
// the scale set there, and a peak/valley reduction follows a small cycle that starts at
// its mean.

#include "ControllerFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int16_t kValveSlot = 11; // channel 1's valve card (the shipped profile)
constexpr int16_t kValveOutput = 21 - kValveSlot;

class StandFidelityTest : public SteppedControllerFixture
{
protected:
    // Channel 1's displacement transducer (50 mm full scale) and a displacement loop of
    // gain p in mode 1, its segment generator enabled.
    void displacementLoop(float p, float i = 0.0f)
    {
        int16_t status = 0;
        CondAllocate(&displacementCard, 1, &status);
        AioSetADScale(1, 5.0f, 0.0f, &status);
        SgcAllocate(&sgc, 1, 1, &status);
        SgcDefineMode(sgc, 1, 0, 0, 1, 0, &status);
        SgcSetPidfGains(sgc, 1, p, i, 0.0f, 0.0f, &status);
        SgcModeSwitch(sgc, 1, &status);
        SgcEnableSgc(sgc, 1, &status);
        ASSERT_EQ(status, 0);
    }

    static float read(int channel)
    {
        float values[KRM_AD_VALUE_COUNT] = {};
        int16_t status = 0;
        AioADReadAllPlusSgc(values, &status);
        return values[channel];
    }

    int16_t displacementCard = 0, sgc = 0;
};

} // namespace

// A test that steps the stand by less than a tick, or by a tick and a half, moves it
// by the whole ticks its steps add up to.
TEST_F(StandFidelityTest, SteppedTimeAddsUpTheFractionsOfATick)
{
    const struct
    {
        const char* what;
        int rate;
        double step;
        int steps;
        long ticks; // the whole ticks in steps × step
    } cases[] = {
        {"1.5 ms steps at 1000 Hz", 1000, 0.0015, 100, 150},
        {"1 ms steps at 500 Hz", 500, 0.001, 10, 5},
        {"0.3 ms steps at 1000 Hz", 1000, 0.0003, 7, 2},
        {"whole ticks at 2000 Hz", 2000, 0.0005, 40, 40},
        {"a tenth of a second at 5000 Hz in thirds of a tick", 5000, 1.0 / 15000, 1500, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        krm_test::reset();
        int16_t status = 0;
        RtcSetRate(c.rate, &status);
        ASSERT_EQ(status, 0);
        const double start = krm_test::standTime();
        for (int i = 0; i < c.steps; ++i)
            krm_test::stepTime(c.step);
        EXPECT_NEAR(krm_test::standTime() - start, static_cast<double>(c.ticks) / c.rate, 1e-9);
    }
}

// The valve sees the channel's drive only through its card's D/A output (21 - slot):
// mapped to the channel's valve signal, at the output's scale and offset. The program
// maps the output at scale 0 for a channel whose valve kind was never selected, and
// selecting a kind sets scale 1. P 1 on a 40 mm error of a 50 mm transducer asks for
// 0.8 of the full drive (8 V).
TEST_F(StandFidelityTest, TheValveMovesOnlyThroughItsCardsOutputAtItsScale)
{
    const struct
    {
        const char* what;
        bool routed;         // the program mapped the output to the channel's valve signal
        float scale, offset; // AioSetDAScale of the card's output (offset in volts)
        bool selected;       // a valve kind selected (ValValveSelect)
        float volts;         // what the valve gets at the first tick
    } cases[] = {
        {"mapped, never selected (scale 0)", true, 0.0f, 0.0f, false, 0.0f},
        {"a 371 valve selected", true, 1.0f, 0.0f, true, 8.0f},
        {"half scale", true, 0.5f, 0.0f, true, 4.0f},
        {"an offset of 1 V", true, 1.0f, 1.0f, true, 9.0f},
        {"the output carrying no signal", false, 1.0f, 0.0f, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        krm_test::reset();
        int16_t status = 0;
        // As the program's valve driver sets the card up.
        AioMapOutputs(kValveOutput, c.routed ? MciGetChanNum(2, 1) : 0, &status);
        AioSetDAScale(kValveOutput, 0.0f, 0.0f, &status);
        AioEnableValve(kValveSlot, &status);
        if (c.selected) {
            AioSetDAScale(kValveOutput, c.scale, c.offset, &status);
            ValValveSelect(kValveSlot, 1, &status);
            ValBalSel(kValveSlot, 1, &status);
        }
        ASSERT_EQ(status, 0);
        ASSERT_NO_FATAL_FAILURE(displacementLoop(1.0f));
        ASSERT_TRUE(krm_test::setHydraulics(1, 2));
        const float start = read(1);
        krm_test::setCommand(1, start + 40.0);
        krm_test::stepTime(0.001);
        EXPECT_NEAR(read(MciGetChanNum(2, 1)), c.volts, 0.01f) << "the valve signal";
        krm_test::stepTime(0.1);
        if (c.volts == 0.0f) {
            EXPECT_NEAR(read(1), start, 1e-3f) << "the actuator stands still";
        } else {
            EXPECT_GT(read(1) - start, 1.0f) << "the actuator moves toward the command";
        }
    }
}

// A channel cycling around its mean with an amplitude below the peak/valley
// sensitivity (but a swing above it) never moves by the sensitivity from where it
// started: the reduction follows it from its extremes all the same, and shows the
// latest peak and valley, not the extremes since the start, when the cycle narrows.
TEST_F(StandFidelityTest, PeakValleyFollowsASmallCycleThatStartsAtItsMean)
{
    ASSERT_NO_FATAL_FAILURE(displacementLoop(8.0f, 1.0f));
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    krm_test::stepTime(0.2);
    const float mean = read(1);
    int16_t status = 0, buffer = 0, peakValley = 0;
    BufAllocate(&buffer, 1, 2, 0, &status);
    float* data = nullptr;
    BufConnect(buffer, 1, &data, &status);
    DrpPeakValley(&peakValley, buffer, 1, 1.2f, 1, -1, 0, &status);
    DrpStart(peakValley, &status);
    ASSERT_EQ(status, 0);

    // 1 mm at 1 Hz, then 0.8 mm, each starting upward from the mean.
    struct Extremes
    {
        float high = -1e9f, low = 1e9f;
    };
    auto cycle = [&](double amplitude, int seconds) {
        krm_test::setCommand(1, mean);
        krm_test::cycleCommand(1, amplitude, 1.0);
        Extremes last; // of the last whole cycle
        for (int t = 0; t < seconds * 1000; ++t) {
            krm_test::stepTime(0.001);
            if (t >= (seconds - 1) * 1000) {
                last.high = std::max(last.high, read(1));
                last.low = std::min(last.low, read(1));
            }
        }
        return last;
    };
    for (const double amplitude : {1.0, 0.8}) {
        SCOPED_TRACE("amplitude " + std::to_string(amplitude));
        const Extremes last = cycle(amplitude, 4);
        ASSERT_NEAR(last.high - last.low, 2.0 * amplitude, 0.2) << "the plant follows the cycle";
        BufGetData(buffer, &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(BufCount(buffer), 2);
        ASSERT_NE(data, nullptr);
        EXPECT_NEAR(std::max(data[0], data[1]), last.high, 0.01f) << "the latest peak";
        EXPECT_NEAR(std::min(data[0], data[1]), last.low, 0.01f) << "the latest valley";
    }
}
