#include "AutoTuneRun.h"
#include "StandFixture.h"

#include "platform/controller/AutoTuner.h"
#include "platform/controller/PlantSettings.h"
#include "tests/platform/controller/SquareMatrix.h"
#include "tests/support/SweepParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// The auto tuner on the simulated stand, driven through the library's calls as the
// program makes them.

namespace {

// The textbook model of a channel's plant held at rest (no load, so the orifice's
// flow is the spool's opening times the unloaded speed): the spool's first-order lag,
// the oil let in moving the far end of the oil column, the piston's mass on the oil
// column and the specimen; displacement in full scales, drive of full. Closed by the
// controller's PI loop at its ticks (the output held over the tick), the loop is stable
// when the closed loop's transition over one tick shrinks every state.
class LoopReference
{
public:
    LoopReference(const PlantSettings& s, double fullScaleMm, int rate) : h_(1.0 / rate)
    {
        // States: spool, far end of the oil column (m), piston (m), its speed (m/s);
        // the augmented exponential [[A, B], [0, 0]] h gives the transition and the
        // drive's share over a tick.
        Matrix a{};
        const double k = s.oilStiffness + s.specimenStiffness;
        a[0][0] = -1.0 / s.valveTimeConstant;
        a[0][4] = 1.0 / s.valveTimeConstant;
        a[1][0] = s.maxVelocity / 1000.0;
        a[2][3] = 1.0;
        a[3][1] = s.oilStiffness / s.movingMass;
        a[3][2] = -k / s.movingMass;
        a[3][3] = -s.damping / s.movingMass;
        for (auto& row : a)
            for (double& v : row)
                v *= h_;
        const Matrix e = exponential(a);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                phi_[r][c] = e[r][c];
            gamma_[r] = e[r][4];
        }
        out_ = 1000.0 / fullScaleMm; // piston (m) to full scales
    }

    // The closed loop with the gains P and I is stable.
    bool stable(double p, double i) const
    {
        // States: the plant's four and the error's sum to the tick before. At a tick the
        // error e = -y (about a held command), the sum s + e h, u = P e + I (s + e h).
        Matrix m{};
        const double pe = -(p + i * h_) * out_;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                m[r][c] = phi_[r][c] + (c == 2 ? gamma_[r] * pe : 0.0);
            m[r][4] = gamma_[r] * i;
        }
        // Without an integral the sum acts on nothing: left out, it would stand still.
        if (i != 0.0) {
            m[4][2] = -h_ * out_;
            m[4][4] = 1.0;
        }
        // The powers m^(2^n): they vanish for a stable loop and grow for an unstable one.
        for (int n = 0; n < 40; ++n) {
            m = product(m, m);
            const double size = norm(m);
            if (!(size < 1e100))
                return false;
            if (size < 1e-12)
                return true;
        }
        return false; // on the edge
    }

    // How many times P and I may grow together with the loop still stable (to 1e3).
    double gainMargin(double p, double i) const
    {
        if (!stable(p, i))
            return 0.0;
        double lo = 1.0, hi = 1.0e3;
        if (stable(hi * p, hi * i))
            return hi;
        for (int n = 0; n < 30; ++n) {
            const double mid = std::sqrt(lo * hi);
            (stable(mid * p, mid * i) ? lo : hi) = mid;
        }
        return lo;
    }

private:
    using Matrix = std::array<std::array<double, 5>, 5>;
    static Matrix product(const Matrix& x, const Matrix& y) { return squarematrix::product(x, y); }
    static double norm(const Matrix& x) { return squarematrix::norm(x); }
    static Matrix exponential(const Matrix& x) { return squarematrix::exponential(x, 0.1); }

    double h_;
    std::array<std::array<double, 4>, 4> phi_{};
    std::array<double, 4> gamma_{};
    double out_ = 1.0;
};

} // namespace

TEST_F(TestStandTest, AutoTunedGainsSettleAMillimetreStepAtEveryValveLagAndRate)
{
    const struct
    {
        double lag; // s: the servo-valve's
        int rate;
    } cases[] = {{0.001, 500}, {0.001, 1000}, {0.001, 5000}, {0.005, 500},  {0.005, 1000},
                 {0.005, 5000}, {0.020, 500}, {0.020, 1000}, {0.020, 5000}};
    for (const auto& c : cases) {
        std::ostringstream what;
        what << c.lag * 1000.0 << " ms valve at " << c.rate << " Hz";
        writeProfile({{"Valve_Time_Constant", std::to_string(c.lag)}});
        krm_test::reset();
        pidfDisplacementLoop(c.rate, 2.0f); // a sluggish loop to start from
        ASSERT_TRUE(krm_test::setHydraulics(1, 2));
        krm_test::stepTime(0.2);
        takeMessages();
        const double before = krm_test::standTime();
        startAutoTune(-5.0f, 5.0f);
        EXPECT_EQ(krm_test::queuedMessages(), 0u) << "the tuner takes its time";
        EXPECT_EQ(runTuner(), (std::vector<int>{281, 282, 283})) << what.str();
        EXPECT_GE(krm_test::standTime() - before, 0.3 - 1e-9) << what.str() << ": a run takes its least time";
        const Tuned tuned = tunedValues();
        ASSERT_EQ(tuned.status, 0) << what.str();
        EXPECT_GT(tuned.gains[0], 2.0f) << what.str() << ": a stiffer loop than the sluggish one";
        EXPECT_GT(tuned.gains[1], 0.0f) << what.str();
        EXPECT_LT(std::abs(read(1)), 5.0f) << what.str() << ": the run stayed within its end levels";

        // P alone, the proposal, and the proposal with P doubled.
        const float p[3] = {tuned.gains[0], tuned.gains[0], 2.0f * tuned.gains[0]};
        const float i[3] = {0.0f, tuned.gains[1], tuned.gains[1]};
        StepResponse response[3];
        for (int k = 0; k < 3; ++k) {
            int16_t status = 0;
            SgcSetPidfGains(sgc, 1, p[k], i[k], tuned.gains[2], tuned.gains[3], &status);
            krm_test::stepTime(0.5);
            response[k] = stepCommand(1.0, 1.5, c.rate);
            EXPECT_NEAR(response[k].last, 1.0f, 0.01f) << what.str() << " gains " << k << ": settled";
        }
        EXPECT_LT(response[0].overshoot, 2.0) << what.str() << ": P alone";
        EXPECT_LT(response[1].overshoot, 2.0) << what.str() << ": the proposal";
        EXPECT_LE(response[1].settling, 2.0 * response[0].settling)
            << what.str() << ": the integral settles within twice the time of P alone";
        // A critically damped loop settles in about 13 of its lags (the valve's and half
        // a tick); held to 20 of the valve's lag and a whole tick.
        EXPECT_LT(response[1].settling, 20.0 * (c.lag + 1.0 / c.rate)) << what.str();
        if (c.lag == 0.005) {
            EXPECT_GT(response[2].overshoot, response[1].overshoot + 1.0) << what.str() << ": doubling P overshoots more";
        }
    }
}

TEST_F(TestStandTest, AutoTunerRefusesWhatItCannotTuneWithItsCode)
{
    const struct
    {
        const char* what;
        int hydraulics;
        int16_t valvePhase;
        float level1, level2;
        int16_t tunedMode;
        bool stop;
        int16_t code;
    } cases[] = {
        {"hydraulics off", 0, 1, -5.0f, 5.0f, 1, false, 1},
        {"a tuned mode that is not defined", 2, 1, -5.0f, 5.0f, 3, false, 1},
        {"end levels together", 2, 1, 1.0f, 1.0f, 1, false, 4},
        {"an inverted valve", 2, 0, -5.0f, 5.0f, 1, false, 2},
        {"stopped in the run", 2, 1, -5.0f, 5.0f, 1, true, 5},
    };
    for (const auto& c : cases) {
        krm_test::reset();
        int16_t status = 0;
        ValValvePhase(11, c.valvePhase, &status);
        pidfDisplacementLoop(1000, 0.0f); // no loop gain: the plant stands where it is
        if (c.hydraulics)
            krm_test::setHydraulics(1, c.hydraulics);
        krm_test::stepTime(0.1);
        takeMessages();
        startAutoTune(c.level1, c.level2, 1, c.tunedMode);
        if (c.stop) {
            krm_test::stepTime(0.08);
            ATStopAutoTune(&status);
            krm_test::stepTime(0.1);
            const float stopped = read(1);
            krm_test::stepTime(0.5);
            EXPECT_NEAR(read(1), stopped, 0.01f) << c.what << ": the valve is given back to the loop";
        } else {
            EXPECT_EQ(runTuner(), (std::vector<int>{281, 282, 283})) << c.what;
        }
        EXPECT_EQ(tunedValues().status, c.code) << c.what;
    }
}


// The loop the tuner proposes must stay stable on every stand an engineer meets: a heavy
// moving mass whose ringing on the oil column comes down to where the loop works, a
// lightly damped one (the open valve of the run damps the ringing far more than the
// mass's own damping does at rest), a run made at Low pressure for a loop that runs at
// High, a stiff specimen and an end stop. Each run either proposes gains whose loop
// keeps a gain margin of 2 at rest at High pressure on the textbook model and whose
// 1 mm step settles on the stand at High, or is refused with the code that names why.
// The table is the union of sweeps, each a product of the values it varies.
namespace {

struct Specimen
{
    const char* what;
    double stiffness; // N/m
    double stroke;    // mm between the end stops
};
const Specimen kNoSpecimen{"no specimen", 0.0, 100.0};
const Specimen kSpecimen{"1e7 N/m", 1.0e7, 100.0};
// Loaded to a tenth of the frame's force within a tenth of a millimetre: a short run.
const Specimen kStiffSpecimen{"1e8 N/m", 1.0e8, 100.0};
const Specimen kEndStop{"an end stop 1.5 mm in", 0.0, 3.0};

struct Sweep
{
    std::vector<double> masses, lags;
    std::vector<int> rates;
    std::vector<double> dampings;
    std::vector<int> pressures; // the manifold's state for the run
    std::vector<Specimen> specimens;
};

struct StandRow
{
    double mass, lag;
    int rate;
    double damping;
    int pressure;
    Specimen specimen;
};

std::vector<StandRow> rowsOf(const std::vector<Sweep>& sweeps)
{
    std::vector<StandRow> rows;
    for (const Sweep& w : sweeps)
        for (double mass : w.masses)
            for (double lag : w.lags)
                for (int rate : w.rates)
                    for (double damping : w.dampings)
                        for (int pressure : w.pressures)
                            for (const Specimen& specimen : w.specimens)
                                rows.push_back({mass, lag, rate, damping, pressure, specimen});
    return rows;
}

// The table in parts that run side by side.
class TestStandSweep : public TestStandTest, public ::testing::WithParamInterface<SweepPart>
{
};
INSTANTIATE_TEST_SUITE_P(Sweep, TestStandSweep, ::testing::ValuesIn(SweepPart::all(12)), SweepPart::Name());

} // namespace

TEST_P(TestStandSweep, AutoTunerProposesOnlyLoopsWithAGainMarginOfTwoAtRestAndAtHighOnEveryStand)
{
    constexpr double kShipped = 2.0e4; // N s/m
    constexpr int kLow = 1, kHigh = 2;
    const std::vector<StandRow> rows = rowsOf({
        // Masses from a grip to a structural fixture, valves from quick to slow, the rates.
        {{20.0, 200.0, 300.0, 500.0, 2000.0}, {0.001, 0.005, 0.020}, {500, 1000, 5000}, {kShipped}, {kHigh}, {kSpecimen}},
        // Heavy masses, lightly damped at rest.
        {{300.0, 5000.0, 20000.0}, {0.001, 0.005, 0.020}, {1000, 5000}, {kShipped, 2000.0, 500.0}, {kHigh}, {kNoSpecimen}},
        // Tuned at Low, run at High.
        {{20.0, 2000.0, 5000.0}, {0.005, 0.020}, {1000}, {kShipped, 2000.0}, {kLow, kHigh}, {kNoSpecimen}},
        // Specimens and an end stop.
        {{20.0, 2000.0}, {0.005}, {1000}, {kShipped, 500.0}, {kLow, kHigh},
         {kNoSpecimen, kSpecimen, kStiffSpecimen, kEndStop}},
    });
    int proposals = 0;
    double leastMargin = 1e9, largestOvershoot = -1e9;
    std::string leastAt, largestAt;
    const SweepPart& part = GetParam();
    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (!part.takes(n))
            continue;
        const StandRow& row = rows[n];
        std::ostringstream what;
        what << row.mass << " kg, " << row.lag * 1000.0 << " ms valve at " << row.rate << " Hz, damping "
             << row.damping << " N s/m, run at " << (row.pressure == kLow ? "Low" : "High") << ", "
             << row.specimen.what;
        writeProfile({{"Moving_Mass", std::to_string(row.mass)},
                      {"Valve_Time_Constant", std::to_string(row.lag)},
                      {"Damping", std::to_string(row.damping)},
                      {"Specimen_Stiffness", std::to_string(row.specimen.stiffness)},
                      {"Stroke", std::to_string(row.specimen.stroke)}});
        krm_test::reset();
        pidfDisplacementLoop(row.rate, 0.5f); // a sluggish loop to start from
        ASSERT_TRUE(krm_test::setHydraulics(1, row.pressure));
        krm_test::stepTime(0.2);
        takeMessages();
        startAutoTune(-5.0f, 5.0f);
        EXPECT_EQ(runTuner(), (std::vector<int>{281, 282, 283})) << what.str();
        const Tuned tuned = tunedValues();
        if (tuned.status != 0) {
            EXPECT_EQ(tuned.status, AutoTuner::NoSafeGains) << what.str();
            std::printf("  refused, code %d: %s\n", tuned.status, what.str().c_str());
            continue;
        }
        ++proposals;
        PlantSettings settings;
        settings.movingMass = row.mass;
        settings.valveTimeConstant = row.lag;
        settings.damping = row.damping;
        settings.specimenStiffness = row.specimen.stiffness;
        const LoopReference reference(settings, 50.0, row.rate); // at rest, the flow at High
        const double margin = reference.gainMargin(tuned.gains[0], tuned.gains[1]);
        EXPECT_GE(margin, 2.0) << what.str() << ": P " << tuned.gains[0] << ", I " << tuned.gains[1];
        ASSERT_TRUE(krm_test::setHydraulics(1, kHigh));
        int16_t status = 0;
        SgcSetPidfGains(sgc, 1, tuned.gains[0], tuned.gains[1], 0.0f, 0.0f, &status);
        krm_test::stepTime(0.3);
        const StepResponse response = stepCommand(1.0, 3.0, row.rate);
        EXPECT_NEAR(response.last, 1.0f, 0.01f) << what.str() << ": settled";
        EXPECT_LT(response.overshoot, 2.0) << what.str();
        EXPECT_LT(response.settling, 2.5) << what.str();
        std::printf("  P %.4g, I %.4g: margin %.2f, overshoot %.2f %%, settling %.3f s: %s\n", tuned.gains[0],
                    tuned.gains[1], margin, response.overshoot, response.settling, what.str().c_str());
        if (margin < leastMargin)
            leastMargin = margin, leastAt = what.str();
        if (response.overshoot > largestOvershoot)
            largestOvershoot = response.overshoot, largestAt = what.str();
    }
    const std::size_t runs = part.share(rows.size());
    std::printf("%d proposals of %zu runs; least gain margin %.2f (%s); largest overshoot %.2f %% (%s)\n", proposals,
                runs, leastMargin, leastAt.c_str(), largestOvershoot, largestAt.c_str());
    // Of the whole table at least 30 stands are tuned: each part its share of them.
    constexpr std::size_t kTunedOfTable = 30;
    EXPECT_GE(static_cast<std::size_t>(proposals), (kTunedOfTable * runs + rows.size() - 1) / rows.size())
        << "most stands are tuned";
}

// A stall is told apart from a run that saw too little: a specimen too stiff to move
// the feedback out of the noise stops the run with the stall's code before its force
// reaches a quarter of the frame's 100 kN, at every valve lag; a stiff one that let the
// feedback move stops the run as soon, but is tuned on what it moved (a load rising with
// the travel is a stiffness, not a stall); the ringing of a heavy mass on a quick valve
// is no stall.
TEST_F(TestStandTest, AutoTunerStopsAStallingRunWithItsCodeBeforeTheSpecimenIsLoadedButRidesOutARinging)
{
    const struct
    {
        const char* what;
        double mass, stiffness, lag;
        int rate;
        bool stall; // the run ends at once
        int code;
    } cases[] = {
        {"a 1e9 N/m specimen, 1 ms valve", 20.0, 1e9, 0.001, 1000, true, AutoTuner::Stalled},
        {"a 1e9 N/m specimen, 5 ms valve", 20.0, 1e9, 0.005, 1000, true, AutoTuner::Stalled},
        {"a 1e9 N/m specimen, 20 ms valve", 20.0, 1e9, 0.020, 1000, true, AutoTuner::Stalled},
        {"a 1e9 N/m specimen at 500 Hz", 20.0, 1e9, 0.005, 500, true, AutoTuner::Stalled},
        {"a 1e8 N/m specimen", 20.0, 1e8, 0.005, 1000, true, AutoTuner::Done},
        {"2000 kg on a 1 ms valve", 2000.0, 1e7, 0.001, 1000, false, -1},
    };
    for (const auto& c : cases) {
        writeProfile({{"Moving_Mass", std::to_string(c.mass)},
                      {"Specimen_Stiffness", std::to_string(c.stiffness)},
                      {"Valve_Time_Constant", std::to_string(c.lag)}});
        krm_test::reset();
        pidfDisplacementLoop(c.rate, 0.5f);
        ASSERT_TRUE(krm_test::setHydraulics(1, 2));
        krm_test::stepTime(0.2);
        takeMessages();
        const double before = krm_test::standTime();
        startAutoTune(-5.0f, 5.0f);
        double largest = 0.0, ended = -1.0;
        std::vector<int> ids;
        // The run and half a second after it: what the valve's lag still lets in (the
        // completion waits for the sluggish loop to bring the channel back).
        for (int t = 0; t < 15 * c.rate && (ids.size() < 3 || krm_test::standTime() - before < ended + 0.5);
             ++t) {
            krm_test::stepTime(1.0 / c.rate);
            largest = std::max(largest, std::abs(krm_test::plantState(1).force));
            for (int id : takeMessages()) {
                ids.push_back(id);
                if (id == 282)
                    ended = krm_test::standTime() - before;
            }
        }
        EXPECT_EQ(ids, (std::vector<int>{281, 282, 283})) << c.what;
        const int16_t code = tunedValues().status;
        if (c.stall) {
            EXPECT_EQ(code, c.code) << c.what;
            EXPECT_LT(largest, 25.0) << c.what << ": kN in the specimen";
            EXPECT_LT(ended, AutoTuner::kSettle + 0.2) << c.what << ": the run ends at once";
        } else {
            EXPECT_NE(code, AutoTuner::Stalled) << c.what;
            EXPECT_GT(ended, AutoTuner::kSettle + 0.1) << c.what << ": the ringing did not end the run";
        }
    }
}

// What the proposed integral does on the stand: a valve's null offset of 1 % of full
// opening (0.1 V of the card's 10 V) pushes the held actuator off; the loop's integral
// takes it back, falling to a tenth in ln 10 times P / I, as the result window tells.
TEST_F(TestStandTest, TheTunedIntegralTakesAValveOffsetBackInTheTimeTheResultWindowTells)
{
    pidfDisplacementLoop(1000, 0.5f);
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    krm_test::stepTime(0.2);
    takeMessages();
    startAutoTune(-5.0f, 5.0f);
    ASSERT_EQ(runTuner(), (std::vector<int>{281, 282, 283}));
    const Tuned tuned = tunedValues();
    ASSERT_EQ(tuned.status, 0);
    ASSERT_GT(tuned.gains[1], 0.0f);
    int16_t status = 0;
    SgcSetPidfGains(sgc, 1, tuned.gains[0], tuned.gains[1], 0.0f, 0.0f, &status);
    krm_test::stepTime(1.0);
    const double held = krm_test::plantState(1).displacement;
    ValBalA(11, 0.1f, &status);
    ASSERT_EQ(status, 0);
    const double told = std::log(10.0) * tuned.gains[0] / tuned.gains[1];
    double peak = 0.0, tenth = -1.0;
    for (int t = 1; t <= static_cast<int>(3.0 * told * 1000.0) && tenth < 0.0; ++t) {
        krm_test::stepTime(0.001);
        const double off = std::abs(krm_test::plantState(1).displacement - held);
        peak = std::max(peak, off);
        if (off < 0.1 * peak)
            tenth = t / 1000.0;
    }
    // The loop alone (P) would hold 1 % of the valve over P of the full scale off.
    EXPECT_NEAR(peak, 0.01 / tuned.gains[0] * 50.0, 0.2 * 0.01 / tuned.gains[0] * 50.0) << "mm";
    EXPECT_NEAR(tenth, told, 0.15 * told) << "s to a tenth: P " << tuned.gains[0] << ", I " << tuned.gains[1];
}

// Where the moving mass (5000 kg) rings so low and so little damped that no loop keeps its margin
// and settles in time, the run ends with the code that says so, and the valve goes back
// to the loop, which holds the actuator.
TEST_F(TestStandTest, AutoTunerRefusesWithItsCodeWhereNoLoopIsSafeOnWhatTheRunShowed)
{
    writeProfile({{"Moving_Mass", "5000"}, {"Valve_Time_Constant", "0.001"}});
    krm_test::reset();
    pidfDisplacementLoop(1000, 0.05f);
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    krm_test::stepTime(0.2);
    takeMessages();
    startAutoTune(-5.0f, 5.0f);
    ASSERT_EQ(runTuner(), (std::vector<int>{281, 282, 283}));
    EXPECT_EQ(tunedValues().status, AutoTuner::NoSafeGains);
    krm_test::stepTime(1.0);
    const double after = krm_test::plantState(1).displacement;
    krm_test::stepTime(1.0);
    EXPECT_NEAR(krm_test::plantState(1).displacement, after, 0.05) << "mm: the loop holds";
}

// Code 6 only where the actuator stalls against its load: a heavy mass whose slow ringing
// dips its speed for long (20 t run at Low) is no stall, and a stiff specimen, a short
// end stop or a small frame is tuned on the travel it made whether or not the feedback
// has noise; only a specimen that lets the feedback move less than a thousandth of its
// full scale stalls the run.
// Each valve and rate a test of its own (the runs and the channel's return after each
// under a sluggish loop take a while), run side by side.
struct StallValve
{
    double lag;
    int rate;
};

void PrintTo(const StallValve& v, std::ostream* out)
{
    *out << v.lag * 1000.0 << " ms valve at " << v.rate << " Hz";
}

class StallSweep : public TestStandTest, public ::testing::WithParamInterface<StallValve>
{
};

INSTANTIATE_TEST_SUITE_P(Valves, StallSweep,
                         ::testing::Values(StallValve{0.005, 1000}, StallValve{0.001, 500},
                                           StallValve{0.001, 5000}, StallValve{0.020, 500},
                                           StallValve{0.020, 5000}),
                         [](const ::testing::TestParamInfo<StallValve>& info) {
                             return std::to_string(static_cast<int>(info.param.lag * 1000.0)) + "ms_" +
                                    std::to_string(info.param.rate) + "Hz";
                         });

TEST_P(StallSweep, AutoTunerStallsOnlyWhereTheLoadHoldsTheActuatorWithOrWithoutNoise)
{
    const struct
    {
        const char* what;
        double mass, stiffness, stroke, capacity, noise;
        int pressure;
        bool stall;
    } cases[] = {
        {"20 t run at Low", 20000.0, 0.0, 100.0, 100.0, 0.0005, 1, false},
        {"a 5e7 N/m specimen, no noise", 20.0, 5e7, 100.0, 100.0, 0.0, 2, false},
        {"a 1e8 N/m specimen, no noise", 20.0, 1e8, 100.0, 100.0, 0.0, 2, false},
        {"an end stop 0.1 mm in, no noise", 20.0, 0.0, 0.2, 100.0, 0.0, 2, false},
        {"a 15 kN frame, no noise", 20.0, 1e7, 100.0, 15.0, 0.0, 2, false},
        {"a 1e9 N/m specimen, no noise", 20.0, 1e9, 100.0, 100.0, 0.0, 2, true},
        {"a 1e9 N/m specimen", 20.0, 1e9, 100.0, 100.0, 0.0005, 2, true},
    };
    const StallValve& v = GetParam();
    for (const auto& c : cases) {
        std::ostringstream what;
        what << c.what << ", " << v.lag * 1000.0 << " ms valve at " << v.rate << " Hz";
        writeProfile({{"Moving_Mass", std::to_string(c.mass)},
                      {"Valve_Time_Constant", std::to_string(v.lag)},
                      {"Specimen_Stiffness", std::to_string(c.stiffness)},
                      {"Stroke", std::to_string(c.stroke)},
                      {"Force_Capacity", std::to_string(c.capacity)},
                      {"Displacement_Noise", std::to_string(c.noise)}});
        krm_test::reset();
        pidfDisplacementLoop(v.rate, 0.5f);
        ASSERT_TRUE(krm_test::setHydraulics(1, c.pressure));
        krm_test::stepTime(0.2);
        takeMessages();
        startAutoTune(-5.0f, 5.0f);
        ASSERT_EQ(runTuner(), (std::vector<int>{281, 282, 283})) << what.str();
        const Tuned tuned = tunedValues();
        if (c.stall) {
            EXPECT_EQ(tuned.status, AutoTuner::Stalled) << what.str();
            continue;
        }
        // Tuned, or refused for what the run showed (a heavy mass's ringing, a record
        // of a few ticks behind a slow valve), never for a stall.
        EXPECT_TRUE(tuned.status == AutoTuner::Done || tuned.status == AutoTuner::NoSafeGains)
            << what.str() << ": code " << tuned.status;
        if (tuned.status != AutoTuner::Done || c.mass > 1000.0)
            continue;
        PlantSettings settings;
        settings.valveTimeConstant = v.lag;
        settings.specimenStiffness = c.stiffness;
        const double margin = LoopReference(settings, 50.0, v.rate).gainMargin(tuned.gains[0], tuned.gains[1]);
        EXPECT_GE(margin, 2.0) << what.str() << ": P " << tuned.gains[0] << ", I " << tuned.gains[1];
    }
}
