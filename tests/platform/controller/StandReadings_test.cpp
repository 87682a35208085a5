// What the simulated controller reads back of the stand: calculated inputs evaluated
// from their equations, the latest peak and valley, and timed acquisitions whose
// samples lie on their own grid and fill over their time. Stepped time, 1000 Hz.
#include "ControllerFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 1000;

class StandReadingsTest : public SteppedControllerFixture
{
protected:
    void SetUp() override
    {
        SteppedControllerFixture::SetUp();
        int16_t status = 0;
        RtcSetRate(kRate, &status);
        CdSetNumInputChans(22, &status); // 14 hardware inputs, then the 8 calculations
        ASSERT_EQ(status, 0);
    }

    static void hold(int channel, float value) { krm_test::setProperty("Reading", {int32_t(channel)}, {value}); }
    static float read(int channel)
    {
        float values[KRM_AD_VALUE_COUNT] = {};
        int16_t status = 0;
        AioADReadAllPlusSgc(values, &status);
        return values[channel];
    }
    static void tick() { krm_test::stepTime(1.0 / kRate); }
    // Calculation n reads on the A/D channel after the 14 hardware inputs.
    static int channelOf(int n) { return 14 + n; }
};

} // namespace

TEST_F(StandReadingsTest, ACalculatedInputReadsItsEquationOverThePresentValues)
{
    int16_t status = 0;
    hold(3, 80.0f); // Load
    AioSetConstant(2, 2.5f, &status);
    AioDefineEquation(1, "=I03 * 2.5 + 0.5", &status);
    ASSERT_EQ(status, 0);
    EXPECT_FLOAT_EQ(read(channelOf(1)), 200.5f) << "at once";
    AioDefineEquation(2, "=C01 / V02 - I03", &status);
    ASSERT_EQ(status, 0);
    hold(3, 40.0f);
    tick();
    EXPECT_FLOAT_EQ(read(channelOf(1)), 100.5f) << "at the next tick";
    EXPECT_NEAR(read(channelOf(2)), 100.5 / 2.5 - 40.0, 1e-5);
    // A calculation naming a later one reads that one's value of the tick before.
    AioDefineEquation(3, "=C01 + 1", &status);
    AioDefineEquation(1, "=C03", &status);
    ASSERT_EQ(status, 0);
    for (float expected : {101.5f + 1.0f, 102.5f + 1.0f}) {
        tick();
        EXPECT_FLOAT_EQ(read(channelOf(3)), expected);
    }
    // The controller's time is I00.
    AioDefineEquation(4, "=I00 * 2", &status);
    krm_test::stepTime(0.5);
    EXPECT_NEAR(read(channelOf(4)), krm_test::standTime() * 2, 1e-4);
}

TEST_F(StandReadingsTest, AnEquationThatIsNoExpressionIsRefusedAndThePreviousStays)
{
    int16_t status = 0;
    hold(3, 80.0f);
    AioDefineEquation(1, "=I03 * 2", &status);
    ASSERT_EQ(status, 0);
    // The texts the translator lets through for the controller to judge.
    for (const char* code : {"=I03 *  * 2", "=()", "=1 + ", "=I03I04", "=sinI03", "=I03)", "=I99", "=V17 * 2",
                             "I03"}) {
        status = 0;
        AioDefineEquation(1, code, &status);
        EXPECT_EQ(status, KRM_BAD_ARGUMENT) << code;
    }
    tick();
    EXPECT_FLOAT_EQ(read(channelOf(1)), 160.0f) << "the equation in force stays";
    EXPECT_EQ(krm_test::property("Equation", {1}), (CallArgs{std::string("=I03 * 2")}));
    // An empty text removes the calculation.
    AioDefineEquation(1, "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(krm_test::property("Equation", {1}));
}

// A calculation without a value (a division by zero, a function outside its domain)
// reads as not a number until it has one again; the calculations naming it go on
// with its last finite value.
TEST_F(StandReadingsTest, ACalculationWithoutAValueReadsAsNotANumberUntilItHasOneAgain)
{
    int16_t status = 0;
    hold(3, 10.0f);
    hold(4, 2.0f);
    AioDefineEquation(1, "=I03 / I04", &status);
    AioDefineEquation(2, "=ln(I04)", &status);
    ASSERT_EQ(status, 0);
    tick();
    EXPECT_FLOAT_EQ(read(channelOf(1)), 5.0f);
    hold(4, 0.0f);
    tick();
    EXPECT_TRUE(std::isnan(read(channelOf(1)))) << "no value over the division by zero";
    EXPECT_TRUE(std::isnan(read(channelOf(2)))) << "no value outside ln's domain";
    hold(4, 4.0f);
    tick();
    EXPECT_FLOAT_EQ(read(channelOf(1)), 2.5f) << "and it follows again";
}

TEST_F(StandReadingsTest, PeakValleyHoldsTheLatestPeakAndValleyNotTheExtremesSinceTheStart)
{
    int16_t status = 0, buffer = 0, reduction = 0;
    BufAllocate(&buffer, 1, 2, 0, &status);
    float* data = nullptr;
    BufConnect(buffer, 3, &data, &status);
    hold(3, 0.0f);
    DrpPeakValley(&reduction, buffer, 3, 0.2f, 1, -1, 0, &status);
    DrpStart(reduction, &status);
    ASSERT_EQ(status, 0);
    for (float sample : {5.0f, 0.0f, -5.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f}) {
        hold(3, sample);
        tick();
    }
    BufGetData(buffer, &status);
    ASSERT_EQ(BufCount(buffer), 2);
    EXPECT_FLOAT_EQ(std::max(data[0], data[1]), 1.0f) << "the latest peak";
    EXPECT_FLOAT_EQ(std::min(data[0], data[1]), -1.0f) << "the latest valley";
    // A ripple below the sensitivity finds no new peak.
    for (int i = 0; i < 20; ++i) {
        hold(3, i % 2 ? 0.1f : 0.0f);
        tick();
    }
    BufGetData(buffer, &status);
    EXPECT_FLOAT_EQ(std::max(data[0], data[1]), 1.0f);
    EXPECT_FLOAT_EQ(std::min(data[0], data[1]), -1.0f);
}

TEST_F(StandReadingsTest, ACountedAcquisitionFillsOverItsTimeFromTheStandsSamples)
{
    // The scope's default single sweep: 128 points over 10 s, read in blocks of 12.
    int16_t status = 0, buffer = 0, acquisition = 0;
    BufAllocate(&buffer, 0, 12, 275, &status);
    float* data = nullptr;
    BufConnect(buffer, 3, &data, &status);
    DrpTimed(&acquisition, buffer, 10.0f / 128, 128, 277, &status);
    ASSERT_EQ(status, 0);
    hold(3, 0.0f);
    DrpStart(acquisition, &status);
    std::vector<float> taken;
    std::vector<int16_t> events;
    // The reading is the stand's time in ms, so each sample tells when it was taken.
    for (int t = 1; t <= 11000; ++t) {
        hold(3, static_cast<float>(t));
        tick();
        bool ready = false;
        while (krm_test::queuedMessages() > 0) {
            int16_t id = 0, messageStatus = 0;
            MciGetMessage(&id, &messageStatus, nullptr);
            events.push_back(id);
            ready = ready || id == 275 || id == 277;
        }
        if (ready || t % 500 == 0) {
            BufGetData(buffer, &status);
            const int32_t n = BufCount(buffer);
            taken.insert(taken.end(), data, data + n);
            BufFlush(buffer, &status);
        }
        if (t == 5000) {
            EXPECT_EQ(std::count(events.begin(), events.end(), 277), 0) << "half-way, still under way";
        }
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), 277), 1) << "the end comes once";
    ASSERT_EQ(taken.size(), 128u);
    // One sample every 78.125 ms from the start, each at the first tick of its time.
    for (std::size_t i = 0; i < taken.size(); ++i)
        EXPECT_NEAR(taken[i], std::ceil(i * 78.125 - 1e-6), 1.0) << i;
}

// The reader of a streaming buffer comes late (its event thread busy): the buffer
// raises its event as its points wait and keeps filling, so a reader late by one
// sample, by a refresh or by several collects every sample, each of its own tick.
TEST_F(StandReadingsTest, AStreamingBufferReadLateKeepsEverySample)
{
    for (const int lateTicks : {0, 100, 1000, 3000}) {
        SCOPED_TRACE("read " + std::to_string(lateTicks) + " ticks after the event");
        int16_t status = 0, buffer = 0, acquisition = 0;
        BufAllocate(&buffer, 0, 12, 275, &status);
        float* data = nullptr;
        BufConnect(buffer, 3, &data, &status);
        DrpTimed(&acquisition, buffer, 10.0f / 128, 128, 277, &status);
        ASSERT_EQ(status, 0);
        hold(3, 0.0f);
        DrpStart(acquisition, &status);
        std::vector<float> taken;
        int readAt = -1; // the tick of the next read, none pending
        for (int t = 1; t <= 11000 + lateTicks; ++t) {
            hold(3, static_cast<float>(t));
            tick();
            while (krm_test::queuedMessages() > 0) {
                int16_t id = 0, messageStatus = 0;
                MciGetMessage(&id, &messageStatus, nullptr);
                if (readAt < 0)
                    readAt = t + lateTicks;
            }
            if (readAt >= 0 && t >= readAt) {
                readAt = -1;
                BufGetData(buffer, &status);
                const int32_t n = BufCount(buffer);
                taken.insert(taken.end(), data, data + n);
                BufFlush(buffer, &status);
            }
        }
        ASSERT_EQ(taken.size(), 128u);
        int misplaced = 0;
        for (std::size_t i = 0; i < taken.size(); ++i)
            misplaced += std::abs(taken[i] - std::ceil(i * 78.125 - 1e-6)) > 1.0;
        EXPECT_EQ(misplaced, 0);
        DrpClose(acquisition, &status);
        BufClose(buffer, &status);
        EXPECT_EQ(status, 0);
    }
}

// A period of whole ticks (as its float gives it) samples on its ticks for as long as
// the acquisition runs, at every rate: the n-th sample at n periods, never a tick late.
TEST_F(StandReadingsTest, APeriodOfWholeTicksSamplesOnItsTicksThroughout)
{
    const struct
    {
        int rate, ticks; // the period in ticks
    } cases[] = {{500, 1}, {500, 3}, {1000, 1}, {1000, 7}, {2500, 1}, {5000, 1}, {5000, 50}};
    for (const auto& c : cases) {
        krm_test::reset();
        int16_t status = 0, buffer = 0, acquisition = 0;
        RtcSetRate(c.rate, &status);
        constexpr int kPoints = 400;
        BufAllocate(&buffer, 0, kPoints, 0, &status);
        float* data = nullptr;
        BufConnect(buffer, 3, &data, &status);
        DrpTimed(&acquisition, buffer, static_cast<float>(c.ticks) / static_cast<float>(c.rate), kPoints, 0, &status);
        ASSERT_EQ(status, 0);
        hold(3, 0.0f);
        DrpStart(acquisition, &status);
        // The reading is the tick's number, so each sample tells at which it was taken.
        for (int t = 1; t <= kPoints * c.ticks; ++t) {
            hold(3, static_cast<float>(t));
            krm_test::stepTime(1.0 / c.rate);
        }
        BufGetData(buffer, &status);
        ASSERT_EQ(BufCount(buffer), kPoints) << c.rate << " Hz";
        int late = 0;
        for (int i = 0; i < kPoints; ++i)
            late += data[i] != static_cast<float>(i * c.ticks);
        EXPECT_EQ(late, 0) << c.ticks << " ticks at " << c.rate << " Hz: the last sample at tick " << data[kPoints - 1];
    }
}

TEST_F(StandReadingsTest, AStreamingReadDeliversOnlyWhatTheGridProduced)
{
    int16_t status = 0, buffer = 0, acquisition = 0;
    BufAllocate(&buffer, 0, 64, 0, &status);
    float* data = nullptr;
    BufConnect(buffer, 3, &data, &status);
    DrpTimed(&acquisition, buffer, 0.03125f, -1, 0, &status);
    hold(3, 0.0f);
    DrpStart(acquisition, &status);
    std::vector<float> taken;
    for (int t = 1; t <= 1000; ++t) {
        hold(3, static_cast<float>(t));
        tick();
        if (t % 70 == 0) { // reads off the grid
            BufGetData(buffer, &status);
            const int32_t n = BufCount(buffer);
            taken.insert(taken.end(), data, data + n);
            BufFlush(buffer, &status);
        }
    }
    ASSERT_GT(taken.size(), 20u);
    for (std::size_t i = 1; i < taken.size(); ++i) {
        const float step = taken[i] - taken[i - 1];
        EXPECT_TRUE(step == 31.0f || step == 32.0f) << "a step of " << step << " ms at sample " << i;
    }
}

// A channel nothing drives reads a slow sine of a quarter of its full scale around what
// the card reads at 0 V ((0 - offset) x scale, the offset in volts), turned over by its
// polarity; a calculated input's channel reads the
// calculation, wherever the count of inputs puts it; an A/D limit armed there is
// watched at every tick. Each follows the settings as soon as they are sent.
TEST_F(StandReadingsTest, AChannelNothingDrivesFollowsItsSettingsAtOnce)
{
    int16_t status = 0;
    const int16_t channel = 9;
    struct Case
    {
        float scale, offset;
        int16_t polarity;
    };
    // Offsets that carry the centre beyond the swing, so that the side the polarity puts
    // the reading on shows.
    for (const Case c : {Case{1.0f, -5.0f, 0}, Case{1.0f, -5.0f, 1}, Case{4.0f, 5.0f, 0}, Case{4.0f, 5.0f, 1}}) {
        AioSetADScale(channel, c.scale, c.offset, &status);
        AioSetADPolarity(channel, c.polarity, &status);
        ASSERT_EQ(status, 0);
        const float swing = 0.25f * c.scale * 10.0f;
        const float centre = -c.offset * c.scale;
        for (const float value : {read(channel), krm_test::reading(channel)}) {
            const float unturned = c.polarity ? -value : value;
            EXPECT_NEAR(unturned, centre, swing * 1.0001f)
                << "scale " << c.scale << ", offset " << c.offset << ", polarity " << c.polarity << ": " << value;
        }
        tick();
        EXPECT_NEAR(c.polarity ? -read(channel) : read(channel), centre, swing * 1.0001f) << "after a tick";
    }

    // Calculation 1 on the channel after the hardware inputs, as many as there are.
    AioSetConstant(1, 7.0f, &status);
    AioDefineEquation(1, "=V01", &status);
    for (const int16_t channelOfOne : {15, 31}) {
        CdSetNumInputChans(static_cast<int16_t>(channelOfOne - 1 + 8), &status);
        ASSERT_EQ(status, 0);
        tick();
        EXPECT_FLOAT_EQ(read(channelOfOne), 7.0f) << channelOfOne;
        const int16_t other = channelOfOne == 15 ? 31 : 15;
        EXPECT_LE(std::abs(read(other)), 2.5f) << "the channel left reads the sine again";
    }

    // A limit inside the sine's swing trips at the next tick, once.
    ActSetType(2, 1, &status); // indicate
    AioSetADScale(channel, 1.0f, -5.0f, &status); // around 5
    AioSetADPolarity(channel, 0, &status);
    AioEventConnect(channel, 1, 77, &status);
    AioSetADLimit(channel, 1, 8.0f, &status);
    AioSetADLimit(channel, 0, 2.0f, &status);
    AioLimitEnable(channel, 2, 2, &status);
    ASSERT_EQ(status, 0);
    int16_t id = 0, messageStatus = 0;
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(krm_test::queuedMessages(), 0u) << "the reading stays between its limits";
    AioSetADLimit(channel, 1, 2.4f, &status);
    tick();
    tick();
    ASSERT_EQ(krm_test::queuedMessages(), 1u) << "beyond the upper limit";
    MciGetMessage(&id, &messageStatus, nullptr);
    EXPECT_EQ(id, 77);
}

TEST_F(StandReadingsTest, AChannelNothingDrivesReadsItsSlowSineAtTheStandsTime)
{
    // A quarter of the default full scale of 10, at 0.2 Hz, phase-shifted by the
    // channel number: what a stepped stand reads there follows only its own time.
    const int idle = channelOf(5);
    for (double seconds : {2.0, 1.25, 0.3}) {
        krm_test::stepTime(seconds);
        const double t = krm_test::standTime();
        EXPECT_NEAR(read(idle), 2.5 * std::sin(2.0 * M_PI * 0.2 * t + idle), 1e-4) << "at " << t << " s";
    }
}
