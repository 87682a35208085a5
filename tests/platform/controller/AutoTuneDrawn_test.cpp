#include "AutoTuneRun.h"
#include "StandFixture.h"

#include "platform/controller/AutoTuner.h"
#include "platform/controller/PlantSettings.h"
#include "tests/platform/controller/SampledLoop.h"
#include "tests/support/SweepParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The auto tuner on stands drawn at random over what an engineer meets: a moving mass
// of 20 kg to 20 t behind a valve of 1 to 40 ms at 250 to 5000 Hz, no specimen or one
// of 1e6 to 1e9 N/m, a second mass of up to the piston's on a link of 0.2 to 5 times
// the oil column's frequency damped 0.1 to 5 % of critical, noise up to 30 times the
// shipped, force and displacement loops, end levels from the smallest accepted to full
// scale, a Low level of 5 to 100 % (the run made at Low or at High), a preload held
// before a force run. Each run is tuned on the stand through the library's calls; a
// proposal must keep a gain margin of 2 and overshoot at most 2 % on the test's own
// sampled-data model of the plant (SampledLoop) at High and at the Low level, and
// overshoot at most 2 % on the stand's own step; a refusal must carry a code whose
// message says why. The draw is seeded (the seed is printed; CORVANTA_TUNE_SEED sets
// another, CORVANTA_TUNE_DRAWS a larger draw: scripts/tune-draw); a stand that once
// failed is kept as a case of its own below.

namespace {

constexpr double kShippedDisplacementNoise = 0.0005; // mm, peak
constexpr double kShippedForceNoise = 0.002;         // kN, peak
constexpr double kDisplacementScale = 50.0;          // mm: the fixture's transducer
constexpr double kForceScale = 100.0;                // kN: the fixture's load cell
constexpr int kLow = 1, kHigh = 2;
constexpr std::uint64_t kSeed = 0x88u;
constexpr std::size_t kSuiteDraws = 240;
constexpr std::size_t kParts = 16;

struct Stand
{
    double mass = 20.0, lag = 0.005;
    int rate = 1000;
    double specimen = 0.0;
    double secondMass = 0.0, linkStiffness = 1.0e8, linkDamping = 0.0;
    double noise = 1.0; // of the shipped noise, both transducers
    bool force = false;
    double level = 0.1;     // the end levels +/- this, of the feedback's full scale
    int pressure = kHigh;   // the manifold's state for the run
    double lowLevel = 20.0; // percent of the high pressure
    double preload = 0.0;   // kN held before a force run
};

std::string describe(const Stand& s)
{
    char text[512];
    std::snprintf(text, sizeof text, "{%g, %g, %d, %g, %g, %g, %g, %g, %s, %g, %s, %g, %g}", s.mass, s.lag,
                  s.rate, s.specimen, s.secondMass, s.linkStiffness, s.linkDamping, s.noise,
                  s.force ? "true" : "false", s.level, s.pressure == kLow ? "kLow" : "kHigh", s.lowLevel,
                  s.preload);
    return text;
}

// A stand drawn from its seed: the same seed gives the same stand.
class Draw
{
public:
    explicit Draw(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1u) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    double logUniform(double lo, double hi) { return lo * std::pow(hi / lo, unit()); }
    bool chance(double p) { return unit() < p; }

    Stand stand()
    {
        Stand s;
        static constexpr int rates[] = {250, 500, 1000, 2000, 5000};
        s.mass = logUniform(20.0, 20000.0);
        s.lag = logUniform(0.001, 0.040);
        s.rate = rates[static_cast<int>(unit() * 5.0) % 5];
        s.specimen = chance(0.3) ? 0.0 : logUniform(1.0e6, 1.0e9);
        if (chance(0.5)) {
            const double oil = PlantSettings{}.oilStiffness;
            s.secondMass = uniform(0.02, 1.0) * s.mass;
            const double ratio = logUniform(0.2, 5.0);
            s.linkStiffness = s.secondMass * ratio * ratio * oil / s.mass;
            s.linkDamping = 2.0 * logUniform(0.001, 0.05) * std::sqrt(s.linkStiffness * s.secondMass);
        }
        s.noise = chance(0.15) ? 0.0 : logUniform(0.3, 30.0);
        s.force = s.specimen > 0.0 && chance(0.5);
        s.level = logUniform(0.003, 1.0);
        s.pressure = chance(0.4) ? kLow : kHigh;
        s.lowLevel = uniform(5.0, 100.0);
        if (s.force && chance(0.3))
            s.preload = uniform(0.05, 0.6) * 100.0 * (s.pressure == kLow ? s.lowLevel / 100.0 : 1.0);
        return s;
    }

private:
    double unit()
    {
        // splitmix64: the same numbers on every platform.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
    std::uint64_t state_;
};

PlantSettings settingsOf(const Stand& s)
{
    PlantSettings p;
    p.movingMass = s.mass;
    p.valveTimeConstant = s.lag;
    p.specimenStiffness = s.specimen;
    p.secondMass = s.secondMass;
    p.linkStiffness = s.linkStiffness;
    p.linkDamping = s.linkDamping;
    p.displacementNoise = s.noise * kShippedDisplacementNoise;
    p.forceNoise = s.noise * kShippedForceNoise;
    return p;
}

SampledLoop judge(const Stand& s, double supply)
{
    return SampledLoop(settingsOf(s), supply, s.force ? kForceScale : kDisplacementScale, s.rate,
                       s.force ? SampledLoop::Feedback::Force : SampledLoop::Feedback::Displacement);
}

// The critical P of a P loop on the judge: where it first goes unstable.
double criticalGain(const SampledLoop& loop)
{
    double p = 1.0;
    for (int k = 0; k < 80 && !loop.stable(p, 0.0); ++k)
        p *= 0.25;
    return p * loop.gainMargin(p, 0.0);
}

// Whether an engineer finds a safe loop by hand: a P loop with a gain margin of 3.3 at
// both pressures that overshoots at most 1 % at High and settles within 1 % in 3 s.
bool safeLoopExists(const Stand& s)
{
    const SampledLoop high = judge(s, 1.0), low = judge(s, s.lowLevel / 100.0);
    double p = std::min(criticalGain(high), criticalGain(low)) / 3.3;
    for (int k = 0; k < 12 && p > 0.0; ++k, p *= 0.7) {
        const SampledLoop::Step step = high.step(p, 0.0, 4.0);
        if (step.overshoot <= 0.01 && step.settling <= 3.0)
            return true;
        if (step.overshoot <= 0.01)
            return false; // slower still settles later
    }
    return false;
}

// What the draws run in one process found.
struct Tally
{
    int proposals = 0, refusals = 0, safe = 0, refusedSafe = 0, failures = 0;
    double leastMargin = 1e9, largestOvershoot = -1e9;
    std::string leastAt, largestAt;
};

class AutoTuneDrawn : public TestStandTest
{
protected:
    static void TearDownTestSuite()
    {
        if (tally.proposals + tally.refusals > 0)
            std::printf(
                "DRAWN-TOTAL stands %d proposals %d refusals %d safe-loop-exists %d refused-where-safe %d "
                "failures %d least-margin %.3f at %s largest-overshoot %.3f %% at %s\n",
                tally.proposals + tally.refusals, tally.proposals, tally.refusals, tally.safe,
                tally.refusedSafe, tally.failures, tally.leastMargin, tally.leastAt.c_str(),
                tally.largestOvershoot, tally.largestAt.c_str());
    }

    // Tunes the stand through the library's calls and judges what comes back.
    void tuneAndJudge(const Stand& s, const std::string& name)
    {
        SCOPED_TRACE(name + " " + describe(s));
        const int failedBefore = failedParts();
        const PlantSettings settings = settingsOf(s);
        std::vector<std::pair<std::string, std::string>> keys{
            {"Moving_Mass", std::to_string(s.mass)},
            {"Valve_Time_Constant", std::to_string(s.lag)},
            {"Specimen_Stiffness", std::to_string(s.specimen)},
            {"Displacement_Noise", std::to_string(settings.displacementNoise)},
            {"Force_Noise", std::to_string(settings.forceNoise)}};
        if (s.secondMass > 0.0) {
            keys.push_back({"Second_Mass", std::to_string(s.secondMass)});
            keys.push_back({"Link_Stiffness", std::to_string(s.linkStiffness)});
            keys.push_back({"Link_Damping", std::to_string(s.linkDamping)});
        }
        writeProfile(keys);
        krm_test::reset();
        ASSERT_TRUE(krm_test::standProblems().empty());
        // A sluggish loop holds the stand before the run: a gain margin of 8 at both
        // pressures.
        const SampledLoop high = judge(s, 1.0), low = judge(s, s.lowLevel / 100.0);
        const float hold = static_cast<float>(std::min(criticalGain(high), criticalGain(low)) / 8.0);
        defineLoop(s.rate, 0, s.force ? 3 : 1, 0, {hold, 0.0f, 0.0f, 0.0f});
        int16_t status = 0;
        HioPropValve(static_cast<float>(s.lowLevel), 5, 100.0f, 50, 10, &status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(krm_test::setHydraulics(1, s.pressure));
        if (s.preload > 0.0)
            krm_test::setCommand(1, s.preload);
        krm_test::stepTime(s.preload > 0.0 ? 1.0 : 0.2);
        takeMessages();
        const double scale = s.force ? kForceScale : kDisplacementScale;
        startAutoTune(static_cast<float>(-s.level * scale), static_cast<float>(s.level * scale));
        ASSERT_EQ(runTuner(), (std::vector<int>{281, 282, 283}));
        const Tuned tuned = tunedValues();
        const bool safe = safeLoopExists(s);
        tally.safe += safe ? 1 : 0;
        if (tuned.status != 0) {
            // A refusal says why: too little response, end levels too close for the run
            // to tell the valve's lag, a stall against the load, no safe gains.
            EXPECT_TRUE(tuned.status == AutoTuner::NoResponse || tuned.status == AutoTuner::RangeTooSmall ||
                        tuned.status == AutoTuner::Stalled || tuned.status == AutoTuner::NoSafeGains)
                << "code " << tuned.status;
            ++tally.refusals;
            tally.refusedSafe += safe ? 1 : 0;
            std::printf("DRAWN %s refused code %d%s\n", name.c_str(), tuned.status,
                        safe ? " (a safe loop exists)" : "");
            return;
        }
        ++tally.proposals;
        const double p = tuned.gains[0], i = tuned.gains[1];
        const double marginHigh = high.gainMargin(p, i), marginLow = low.gainMargin(p, i);
        const double modelOvershoot =
            100.0 * std::max(high.step(p, i, 10.0).overshoot, low.step(p, i, 10.0).overshoot);
        EXPECT_GE(marginHigh, 2.0) << "at High: P " << p << ", I " << i;
        EXPECT_GE(marginLow, 2.0) << "at Low: P " << p << ", I " << i;
        EXPECT_LE(modelOvershoot, 2.0) << "% on the model: P " << p << ", I " << i;
        // The stand's own step at High with the proposal, read on the plant itself.
        ASSERT_TRUE(krm_test::setHydraulics(1, kHigh));
        SgcSetPidfGains(sgc, 1, tuned.gains[0], tuned.gains[1], 0.0f, 0.0f, &status);
        krm_test::stepTime(0.5);
        const double stepSize = s.force ? 2.0 : 1.0;
        auto feedback = [&] {
            const krm_test::PlantState state = krm_test::plantState(1);
            return s.force ? state.force : state.displacement;
        };
        const double start = feedback();
        krm_test::setCommand(1, static_cast<float>(start + stepSize));
        double peak = -1e9;
        const int ticks = 3 * s.rate;
        for (int t = 0; t < ticks; ++t) {
            krm_test::stepTime(1.0 / s.rate);
            peak = std::max(peak, (feedback() - start) / stepSize);
        }
        const double standOvershoot = (peak - 1.0) * 100.0;
        EXPECT_LT(standOvershoot, 2.0) << "% of the step on the stand: P " << p << ", I " << i;
        const double margin = std::min(marginHigh, marginLow);
        const double overshoot = std::max(modelOvershoot, standOvershoot);
        std::printf("DRAWN %s P %.4g I %.4g margin %.3f overshoot %.3f %%%s\n", name.c_str(), p, i, margin,
                    overshoot, safe ? " (a safe loop exists)" : "");
        if (margin < tally.leastMargin)
            tally.leastMargin = margin, tally.leastAt = name;
        if (overshoot > tally.largestOvershoot)
            tally.largestOvershoot = overshoot, tally.largestAt = name;
        if (failedParts() > failedBefore) {
            ++tally.failures;
            std::printf("DRAWN-FAILED %s: keep as %s\n", name.c_str(), describe(s).c_str());
        }
    }

    static int failedParts()
    {
        const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
        int failed = 0;
        for (int k = 0; result && k < result->total_part_count(); ++k)
            failed += result->GetTestPartResult(k).failed() ? 1 : 0;
        return failed;
    }

    static inline Tally tally;
};

std::uint64_t seed()
{
    const char* text = std::getenv("CORVANTA_TUNE_SEED");
    return text && *text ? std::strtoull(text, nullptr, 0) : kSeed;
}

std::size_t draws()
{
    const char* text = std::getenv("CORVANTA_TUNE_DRAWS");
    const long long n = text && *text ? std::atoll(text) : 0;
    return n > 0 ? static_cast<std::size_t>(n) : kSuiteDraws;
}

class AutoTuneDrawnPart : public AutoTuneDrawn, public testing::WithParamInterface<SweepPart>
{
};

// Stands that once failed a draw: kept as cases of their own.
struct Kept
{
    const char* name;
    Stand stand;
};

std::vector<Kept> keptStands()
{
    return {
        // The short force run on a stiff specimen: a few ticks, less than the valve's lag.
        {"ShortForceRun_1e9_5ms_1kN",
         {20.0, 0.005, 1000, 1.0e9, 0, 1e8, 0, 1.0, true, 0.01, kHigh, 20.0, 0.0}},
        {"ShortForceRun_1e9_5ms_1kN_5000Hz",
         {20.0, 0.005, 5000, 1.0e9, 0, 1e8, 0, 1.0, true, 0.01, kHigh, 20.0, 0.0}},
        {"ShortForceRun_1e9_5ms_2kN",
         {20.0, 0.005, 1000, 1.0e9, 0, 1e8, 0, 1.0, true, 0.02, kHigh, 20.0, 0.0}},
        {"ShortForceRun_1e9_5ms_5kN",
         {20.0, 0.005, 1000, 1.0e9, 0, 1e8, 0, 1.0, true, 0.05, kHigh, 20.0, 0.0}},
        {"ShortForceRun_1e8_5ms_1kN",
         {20.0, 0.005, 1000, 1.0e8, 0, 1e8, 0, 1.0, true, 0.01, kHigh, 20.0, 0.0}},
        {"ShortForceRun_1e9_5ms_1kN_Low",
         {20.0, 0.005, 1000, 1.0e9, 0, 1e8, 0, 1.0, true, 0.01, kLow, 20.0, 0.0}},
        // A displacement run against a specimen at a low Low level.
        {"LowPressureSpecimen_500kg_1ms_5pc",
         {500.0, 0.001, 1000, 1.0e7, 0, 1e8, 0, 1.0, false, 0.1, kLow, 5.0, 0.0}},
        {"LowPressureSpecimen_500kg_1ms_10pc",
         {500.0, 0.001, 1000, 1.0e7, 0, 1e8, 0, 1.0, false, 0.1, kLow, 10.0, 0.0}},
        // A heavy second mass on a link damped 0.1 % of critical.
        // Drawn stands that failed once (seed 136).
        {"Drawn_6t_ForceOn1e6_20xNoise_SlowRingingTakenForTheMass",
         {6063.12, 0.00132258, 2000, 1.09648e+06, 0, 1e+08, 0, 20.7954, true, 0.0301336, kHigh, 37.7881, 0}},
        {"Drawn_52kg_28ms_TwoMass_ShortNoisyRun",
         {52.1637, 0.0284669, 5000, 1.79219e+07, 28.8831, 5.60112e+08, 1362.81, 21.1665, false, 0.00992432,
          kHigh, 85.7449, 0}},
        {"Drawn_860kg_21ms_ShortNoisyRunAtLow",
         {860.732, 0.0214716, 500, 0, 0, 1e+08, 0, 12.4093, false, 0.0114828, kLow, 88.9578, 0}},
        {"Drawn_19t_ForceIntoPreloadAtLow",
         {19305, 0.0191041, 2000, 3.05845e+06, 0, 1e+08, 0, 9.25566, true, 0.00549131, kLow, 46.3338,
          24.5044}},
        {"Drawn_1683kg_6ms_500Hz_NoisyStepOvershoot",
         {1683.11, 0.00619477, 500, 8.49867e+06, 0, 1e+08, 0, 10.2295, false, 0.0972173, kHigh, 49.316, 0}},
        {"Drawn_99kg_TwoMass_LinkDamped0p19pc_Noise10x",
         {98.6732, 0.00290093, 5000, 0, 92.4119, 7.62959e+06, 99.5176, 10.6321, false, 0.0161255, kLow,
          86.5095, 0}},
        {"Drawn_186kg_18ms_ForceAtLow_ShortRun",
         {185.78, 0.0184199, 2000, 2.4273e+07, 0, 1e+08, 0, 17.3116, true, 0.0513441, kLow, 50.9209, 0}},
        {"Drawn_271kg_ForceOn1e6_TwoMass",
         {270.813, 0.0013647, 2000, 1.20835e+06, 265.373, 5.13335e+07, 5072.72, 8.93394, true, 0.0791432,
          kHigh, 27.7142, 0}},
        {"Drawn_78kg_ForceOn5e8_1kN_Low",
         {78.4872, 0.0049478, 2000, 4.74515e+08, 0, 1e+08, 0, 0, true, 0.0100182, kLow, 62.2286, 0}},
        {"LightLink_2000kg_5ms_400kg",
         {2000.0, 0.005, 1000, 1.0e7, 400.0, 1.0e7, 126.5, 1.0, false, 0.1, kHigh, 20.0, 0.0}},
    };
}

} // namespace

TEST_P(AutoTuneDrawnPart, ProposesOnlyLoopsSafeOnThePlantOrRefusesSaying)
{
    const std::uint64_t base = seed();
    const std::size_t count = draws();
    if (GetParam().index == 0)
        std::printf(
            "Drawn stands: seed %llu, %zu stands in %zu parts (CORVANTA_TUNE_SEED, CORVANTA_TUNE_DRAWS)\n",
            static_cast<unsigned long long>(base), count, GetParam().count);
    for (std::size_t n = 0; n < count; ++n)
        if (GetParam().takes(n))
            tuneAndJudge(Draw(base * 0x100000001B3ull + n).stand(), "seed" + std::to_string(base) + "_" + std::to_string(n));
}

INSTANTIATE_TEST_SUITE_P(Sweep, AutoTuneDrawnPart, testing::ValuesIn(SweepPart::all(kParts)),
                         SweepPart::Name());

class AutoTuneKept : public AutoTuneDrawn, public testing::WithParamInterface<Kept>
{
};

TEST_P(AutoTuneKept, ProposesOnlyLoopsSafeOnThePlantOrRefusesSaying)
{
    tuneAndJudge(GetParam().stand, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Sweep, AutoTuneKept, testing::ValuesIn(keptStands()),
                         [](const testing::TestParamInfo<Kept>& info) {
                             return std::string(info.param.name);
                         });
