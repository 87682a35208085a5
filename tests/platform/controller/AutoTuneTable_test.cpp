#include "AutoTuneRun.h"
#include "StandFixture.h"

#include "platform/controller/AutoTuner.h"
#include "platform/controller/PlantSettings.h"
#include "tests/platform/controller/SquareMatrix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// The auto tuner's proposals on stands where a loop is easily made unstable: a
// displacement transducer noisier than the shipped one (a ringing of the moving mass
// hidden in its noise), a heavy mass behind a slow valve at a fast rate (a ringing over
// hundreds of ticks), and a second mass on a link to the piston (a second resonance).
// Each row is a tuning run on the stand; a proposal must keep a gain margin of 2 on the
// plant's own sampled-data model at rest, at High and at Low pressure, and its 1 mm
// step must settle on the stand with a small overshoot; a refusal must carry the code
// that says no gains are safe. Each row is a test of its own, so the table runs in
// parallel.

namespace {

// The plant at rest written from its physics, closed by the controller's PI loop at its
// ticks: the spool's first-order lag, the far end of the oil column moved by the
// unloaded flow (the unloaded speed at full opening times the root of the supply
// pressure), the piston on the oil column, its damping and the specimen, the second
// mass on its link. The transition over a tick is the exponential of the augmented
// system; the closed loop is stable when its powers vanish.
class SampledLoop
{
public:
    static constexpr int kStates = 6; // spool, oil column's far end, piston, its speed, second mass, its speed

    SampledLoop(const PlantSettings& s, double supply, double fullScaleMm, int rate) : h_(1.0 / rate)
    {
        Augmented a{};
        const double m = s.movingMass, k = s.oilStiffness + s.specimenStiffness;
        const bool second = s.secondMass > 0.0;
        const double kl = second ? s.linkStiffness : 0.0, cl = second ? s.linkDamping : 0.0;
        const double m2 = second ? s.secondMass : 1.0;
        a[0][0] = -1.0 / s.valveTimeConstant;
        a[0][kStates] = 1.0 / s.valveTimeConstant;
        a[1][0] = s.maxVelocity / 1000.0 * std::sqrt(supply);
        a[2][3] = 1.0;
        a[3][1] = s.oilStiffness / m;
        a[3][2] = -(k + kl) / m;
        a[3][3] = -(s.damping + cl) / m;
        a[3][4] = kl / m;
        a[3][5] = cl / m;
        a[4][5] = 1.0;
        a[5][2] = kl / m2;
        a[5][3] = cl / m2;
        a[5][4] = -kl / m2;
        a[5][5] = -cl / m2;
        if (!second) // no second mass: its states stand apart and die away
            a[4][4] = a[5][5] = -1.0 / s.valveTimeConstant;
        for (auto& row : a)
            for (double& v : row)
                v *= h_;
        const Augmented e = exponential(a);
        for (int r = 0; r < kStates; ++r) {
            for (int c = 0; c < kStates; ++c)
                phi_[r][c] = e[r][c];
            gamma_[r] = e[r][kStates];
        }
        out_ = 1000.0 / fullScaleMm;
    }

    // The loop closed with P and I is stable.
    bool stable(double p, double i) const
    {
        // The plant's states and the error's sum to the tick before: at a tick the
        // error e = -y, the sum s + e h, u = P e + I (s + e h).
        Augmented m{};
        const double pe = -(p + i * h_) * out_;
        for (int r = 0; r < kStates; ++r) {
            for (int c = 0; c < kStates; ++c)
                m[r][c] = phi_[r][c] + (c == 2 ? gamma_[r] * pe : 0.0);
            m[r][kStates] = gamma_[r] * i;
        }
        if (i != 0.0) {
            m[kStates][2] = -h_ * out_;
            m[kStates][kStates] = 1.0;
        }
        for (int n = 0; n < 48; ++n) {
            m = product(m, m);
            const double size = norm(m);
            if (!(size < 1e100))
                return false;
            if (size < 1e-12)
                return true;
        }
        return false;
    }

    // How many times P and I may grow together with the loop still stable (to 1e3): the
    // first gain of a fine scan at which it is not, found closely.
    double gainMargin(double p, double i) const
    {
        if (!stable(p, i))
            return 0.0;
        double lo = 1.0;
        for (int k = 1; k <= 90; ++k) {
            const double f = std::pow(1.0e3, k / 90.0);
            if (stable(f * p, f * i)) {
                lo = f;
                continue;
            }
            double hi = f;
            for (int n = 0; n < 30; ++n) {
                const double mid = std::sqrt(lo * hi);
                (stable(mid * p, mid * i) ? lo : hi) = mid;
            }
            return lo;
        }
        return 1.0e3;
    }

private:
    using Augmented = std::array<std::array<double, kStates + 1>, kStates + 1>;
    static Augmented product(const Augmented& x, const Augmented& y) { return squarematrix::product(x, y); }
    static double norm(const Augmented& x) { return squarematrix::norm(x); }
    static Augmented exponential(const Augmented& x) { return squarematrix::exponential(x, 0.05); }

    double h_;
    std::array<std::array<double, kStates>, kStates> phi_{};
    std::array<double, kStates> gamma_{};
    double out_ = 1.0;
};

constexpr double kShippedNoise = 0.0005; // mm, peak
constexpr int kLow = 1, kHigh = 2;

struct Row
{
    std::string name;
    double mass = 20.0, lag = 0.005;
    int rate = 1000;
    int pressure = kHigh; // the manifold's state for the run
    double noise = 1.0;   // of the shipped displacement noise
    double specimen = 0.0;
    double secondMass = 0.0, linkStiffness = 1.0e8, linkDamping = 0.0;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

std::string number(double v)
{
    std::ostringstream out;
    out << v;
    std::string s = out.str();
    std::replace(s.begin(), s.end(), '.', 'p');
    return s;
}

// Noise from the shipped to ten times it on mid-mass stands with quick valves.
std::vector<Row> noisyRows()
{
    std::vector<Row> rows;
    const struct
    {
        double mass, specimen;
    } stands[] = {{200.0, 1.0e7}, {500.0, 0.0}, {700.0, 0.0}};
    for (double noise : {1.0, 3.0, 5.0, 8.0, 10.0})
        for (const auto& stand : stands)
            for (double lag : {0.001, 0.003})
                for (int rate : {500, 1000, 5000}) {
                    Row r;
                    r.mass = stand.mass, r.specimen = stand.specimen, r.lag = lag, r.rate = rate, r.noise = noise;
                    r.name = "Noise" + number(noise) + "x_" + number(stand.mass) + "kg_" + number(lag * 1000.0) +
                             "ms_" + std::to_string(rate) + "Hz";
                    rows.push_back(r);
                }
    return rows;
}

// Heavy masses behind slow valves at fast rates, run at Low and at High.
std::vector<Row> heavyRows()
{
    std::vector<Row> rows;
    for (double mass : {5000.0, 10000.0, 20000.0})
        for (double lag : {0.020, 0.030})
            for (int rate : {2000, 5000})
                for (int pressure : {kLow, kHigh}) {
                    Row r;
                    r.mass = mass, r.lag = lag, r.rate = rate, r.pressure = pressure;
                    r.name = "Heavy_" + number(mass) + "kg_" + number(lag * 1000.0) + "ms_" + std::to_string(rate) +
                             "Hz_" + (pressure == kLow ? "Low" : "High");
                    rows.push_back(r);
                }
    return rows;
}

// A second mass of 5 to 50 % of the piston's on a lightly damped link whose own
// frequency is half to three times the oil column's, from a light grip on a quick valve
// to a heavy fixture behind a slow one.
std::vector<Row> twoMassRows()
{
    std::vector<Row> rows;
    const double oil = PlantSettings{}.oilStiffness;
    const struct
    {
        double mass, lag;
    } stands[] = {{20.0, 0.001},   {500.0, 0.001},  {500.0, 0.005},  {2000.0, 0.005},
                  {5000.0, 0.020}, {10000.0, 0.005}, {10000.0, 0.020}};
    for (const auto& stand : stands)
        for (double share : {0.05, 0.2, 0.5})
            for (double link : {0.5, 1.0, 3.0})
                for (int rate : {1000, 5000}) {
                    Row r;
                    r.mass = stand.mass, r.lag = stand.lag, r.rate = rate;
                    r.secondMass = share * stand.mass;
                    r.linkStiffness = r.secondMass * link * link * oil / stand.mass;
                    r.linkDamping = 2.0 * 0.005 * std::sqrt(r.linkStiffness * r.secondMass);
                    r.name = "TwoMass_" + number(stand.mass) + "kg_" + number(share * 100.0) + "pc_link" +
                             number(link) + "_" + number(stand.lag * 1000.0) + "ms_" + std::to_string(rate) + "Hz";
                    rows.push_back(r);
                }
    return rows;
}

class AutoTuneTable : public TestStandTest, public testing::WithParamInterface<Row>
{
public:
    // What the rows run in one process found: its least margin and largest overshoot.
    static void TearDownTestSuite()
    {
        if (proposals + refusals > 1)
            std::printf("%d proposals, %d refusals; least gain margin %.2f (%s); largest overshoot %.2f %% (%s)\n",
                        proposals, refusals, leastMargin, leastAt.c_str(), largestOvershoot, largestAt.c_str());
    }
    static inline int proposals = 0, refusals = 0;
    static inline double leastMargin = 1e9, largestOvershoot = -1e9;
    static inline std::string leastAt, largestAt;
};

// A step of the command by 1 mm on the stand, its overshoot (percent) and whether it
// settled, read on the piston itself (not through the transducer's noise).
struct Settled
{
    double overshoot = 0.0, last = 0.0, settling = 0.0;
};

Settled stepOnStand(double seconds, int rate)
{
    Settled out;
    const double start = krm_test::plantState(1).displacement;
    krm_test::setCommand(1, static_cast<float>(start + 1.0));
    double peak = -1e9;
    const int ticks = static_cast<int>(std::lround(seconds * rate));
    for (int t = 0; t < ticks; ++t) {
        krm_test::stepTime(1.0 / rate);
        const double travel = krm_test::plantState(1).displacement - start;
        peak = std::max(peak, travel);
        if (std::abs(travel - 1.0) > 0.01)
            out.settling = (t + 1.0) / rate;
        out.last = travel;
    }
    out.overshoot = (peak - 1.0) * 100.0;
    return out;
}

} // namespace

TEST_P(AutoTuneTable, ProposesOnlyALoopWithAGainMarginOfTwoAtBothPressuresOrRefusesSaying)
{
    const Row& row = GetParam();
    PlantSettings settings;
    settings.movingMass = row.mass;
    settings.valveTimeConstant = row.lag;
    settings.specimenStiffness = row.specimen;
    settings.displacementNoise = row.noise * kShippedNoise;
    settings.secondMass = row.secondMass;
    settings.linkStiffness = row.linkStiffness;
    settings.linkDamping = row.linkDamping;
    std::vector<std::pair<std::string, std::string>> keys{
        {"Moving_Mass", std::to_string(row.mass)},
        {"Valve_Time_Constant", std::to_string(row.lag)},
        {"Specimen_Stiffness", std::to_string(row.specimen)},
        {"Displacement_Noise", std::to_string(settings.displacementNoise)}};
    if (row.secondMass > 0.0) {
        keys.push_back({"Second_Mass", std::to_string(row.secondMass)});
        keys.push_back({"Link_Stiffness", std::to_string(row.linkStiffness)});
        keys.push_back({"Link_Damping", std::to_string(row.linkDamping)});
    }
    writeProfile(keys);
    krm_test::reset();
    ASSERT_TRUE(krm_test::standProblems().empty());
    pidfDisplacementLoop(row.rate, 0.5f); // a sluggish loop to start from
    ASSERT_TRUE(krm_test::setHydraulics(1, row.pressure));
    krm_test::stepTime(0.2);
    takeMessages();
    startAutoTune(-5.0f, 5.0f);
    ASSERT_EQ(runTuner(), (std::vector<int>{281, 282, 283}));
    const Tuned tuned = tunedValues();
    if (tuned.status != 0) {
        EXPECT_EQ(tuned.status, AutoTuner::NoSafeGains) << "no gains are safe on what the run showed";
        std::printf("  refused, code %d: %s\n", tuned.status, row.name.c_str());
        ++refusals;
        return;
    }
    ++proposals;
    const double p = tuned.gains[0], i = tuned.gains[1];
    const double high = SampledLoop(settings, 1.0, 50.0, row.rate).gainMargin(p, i);
    const double low = SampledLoop(settings, 0.2, 50.0, row.rate).gainMargin(p, i);
    EXPECT_GE(high, 2.0) << "at High: P " << p << ", I " << i;
    EXPECT_GE(low, 2.0) << "at Low: P " << p << ", I " << i;
    ASSERT_TRUE(krm_test::setHydraulics(1, kHigh));
    int16_t status = 0;
    SgcSetPidfGains(sgc, 1, tuned.gains[0], tuned.gains[1], 0.0f, 0.0f, &status);
    krm_test::stepTime(0.5);
    const Settled step = stepOnStand(3.0, row.rate);
    EXPECT_NEAR(step.last, 1.0, 0.01) << "mm: the step settles on the stand";
    EXPECT_LT(step.overshoot, 2.0) << "% of the step";
    std::printf("  P %.4g, I %.4g: margin %.2f at High, %.2f at Low, overshoot %.2f %%, settling %.3f s: %s\n", p, i,
                high, low, step.overshoot, step.settling, row.name.c_str());
    const double margin = std::min(high, low);
    if (margin < leastMargin)
        leastMargin = margin, leastAt = row.name;
    if (step.overshoot > largestOvershoot)
        largestOvershoot = step.overshoot, largestAt = row.name;
}

INSTANTIATE_TEST_SUITE_P(Noise, AutoTuneTable, testing::ValuesIn(noisyRows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Heavy, AutoTuneTable, testing::ValuesIn(heavyRows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(TwoMass, AutoTuneTable, testing::ValuesIn(twoMassRows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });
