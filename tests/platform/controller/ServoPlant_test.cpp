#include "PlantReference.h"
#include "platform/controller/ServoPlant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// One channel's plant against the equations it stands for: closed forms where there are
// some, else the reference integration.
namespace {

// The plant and the reference side by side over the given seconds at steps of h, the
// valve command held over each step; the largest difference of the force (kN).
double largestForceDifference(const PlantSettings& s, int rate, double seconds, double supply,
                              const std::function<double(double)>& command)
{
    ServoPlant plant(s);
    PlantReference reference(s);
    const double h = 1.0 / rate;
    double largest = 0.0;
    for (int i = 0; i < static_cast<int>(std::lround(seconds * rate)); ++i) {
        const double u = command(i * h);
        plant.step(h, u, supply);
        reference.step(h, u, supply);
        largest = std::max(largest, std::abs(plant.force() - reference.force()));
    }
    return largest;
}

} // namespace

TEST(ServoPlant, SupplyPressureLimitsTheForceAndTheFreeSpeed)
{
    const struct
    {
        const char* what;
        double supply;
    } cases[] = {{"high pressure", 1.0}, {"the low level of 20 %", 0.2}, {"the low level of 45 %", 0.45}};
    for (const auto& c : cases) {
        // The valve wide open against the specimen: the actuator stalls where the
        // load pressure meets the supply, the supply pressure times the piston area.
        const PlantSettings s;
        ServoPlant plant(s);
        for (int i = 0; i < 1000; ++i)
            plant.step(0.001, 1.0, c.supply);
        EXPECT_NEAR(plant.force(), c.supply * s.forceCapacity, 1e-3) << c.what;
        EXPECT_NEAR(plant.actuatorForce(), plant.force(), 1e-3) << c.what << ": at rest the oil column carries it all";

        // No specimen: the speed where the orifice's drop pays for the damper,
        // v = v_max sqrt(p - c v / F_max).
        PlantSettings free;
        free.specimenStiffness = 0.0;
        ServoPlant moving(free);
        for (int i = 0; i < 100; ++i)
            moving.step(0.001, 1.0, c.supply);
        const double a = free.maxVelocity / 1000.0, b = free.damping / (free.forceCapacity * 1000.0);
        const double v = (-a * a * b + std::sqrt(a * a * a * a * b * b + 4.0 * a * a * c.supply)) / 2.0;
        EXPECT_NEAR(moving.velocity(), v * 1000.0, v * 1000.0 * 1e-4) << c.what;
    }
    ServoPlant off{PlantSettings{}};
    off.step(0.5, 1.0, 0.0);
    EXPECT_EQ(off.displacement(), 0.0) << "no supply, no flow";
}

TEST(ServoPlant, PistonSlowsUnderLoadAsTheOrificeLawSays)
{
    // Full valve into the 10 kN/mm specimen. Where the specimen carries 85 kN the
    // piston moves at v (1 + k_s / k_oil) = v_max sqrt(1 - (85 kN + c v) / F_max): the
    // oil column's compression grows with the load, the damper takes its part, the
    // mass's is negligible this late.
    const PlantSettings s;
    ServoPlant plant(s);
    double velocity = 0.0;
    for (int i = 0; i < 2000 && plant.force() < 85.0; ++i) {
        plant.step(1.0e-4, 1.0, 1.0);
        velocity = plant.velocity();
    }
    ASSERT_GE(plant.force(), 85.0);
    const double load = plant.force() * 1000.0, divider = 1.0 + s.specimenStiffness / s.oilStiffness;
    const double vmax = s.maxVelocity / 1000.0, fmax = s.forceCapacity * 1000.0;
    // v^2 divider^2 = vmax^2 (1 - load / fmax - c v / fmax)
    const double qa = divider * divider, qb = vmax * vmax * s.damping / fmax, qc = -vmax * vmax * (1.0 - load / fmax);
    const double expected = (-qb + std::sqrt(qb * qb - 4.0 * qa * qc)) / (2.0 * qa) * 1000.0;
    EXPECT_NEAR(velocity, expected, expected * 0.01) << "mm/s at 85 kN";
    EXPECT_LT(velocity, 0.4 * s.maxVelocity) << "far below the free speed";

    // The whole run, at the controller's rates, against the integrated equations.
    for (int rate : {500, 1000, 5000})
        EXPECT_LT(largestForceDifference(s, rate, 0.15, 1.0, [](double) { return 1.0; }), 0.005) << rate;
}

TEST(ServoPlant, OilColumnResonanceAndForceLimitDoNotDependOnTheStep)
{
    // A small valve oscillation about the oil column's resonance (516 Hz with the
    // default frame): the force's amplitude as the equations give it.
    const PlantSettings s;
    for (double frequency : {300.0, 500.0, 700.0}) {
        for (int rate : {2000, 5000}) {
            ServoPlant plant(s);
            PlantReference reference(s);
            const double h = 1.0 / rate;
            double low = 1e9, high = -1e9, referenceLow = 1e9, referenceHigh = -1e9;
            const int ticks = rate / 5;
            for (int i = 0; i < ticks; ++i) {
                const double u = 0.01 * std::sin(2.0 * M_PI * frequency * i * h + 0.3);
                plant.step(h, u, 1.0);
                reference.step(h, u, 1.0);
                if (i > ticks / 2) { // past the start
                    low = std::min(low, plant.force()), high = std::max(high, plant.force());
                    referenceLow = std::min(referenceLow, reference.force());
                    referenceHigh = std::max(referenceHigh, reference.force());
                }
            }
            const double swing = referenceHigh - referenceLow;
            EXPECT_NEAR(high - low, swing, swing * 0.005) << frequency << " Hz at " << rate;
        }
    }
    // A stiff specimen driven into the force limit and held there, with the valve
    // closing again part way.
    PlantSettings stiff;
    stiff.specimenStiffness = 1.0e8;
    for (int rate : {500, 1000, 5000}) {
        EXPECT_LT(largestForceDifference(stiff, rate, 0.12, 1.0, [](double t) { return t < 0.08 ? 1.0 : 0.0; }),
                  0.02)
            << rate;
        EXPECT_LT(largestForceDifference(stiff, rate, 0.12, 0.2, [](double t) { return t < 0.08 ? -1.0 : 0.3; }),
                  0.02)
            << rate << " at low pressure, pulling";
    }
}

// A second mass on a link (a heavy grip) adds its own resonance: the piston and the
// second mass follow their equations through a valve step and a sine about the link's
// resonance, at every controller rate, and the shipped plant has none.
TEST(ServoPlant, ASecondMassOnItsLinkMovesAsItsEquationsSay)
{
    PlantSettings s;
    s.movingMass = 200.0;
    s.secondMass = 50.0;
    s.linkStiffness = 50.0 * std::pow(2.0 * M_PI * 80.0, 2); // 80 Hz on its own
    s.linkDamping = 2.0 * 0.02 * std::sqrt(s.linkStiffness * s.secondMass);
    for (int rate : {500, 1000, 5000}) {
        ServoPlant plant(s);
        PlantReference reference(s);
        const double h = 1.0 / rate;
        double largest = 0.0, low = 1e9, high = -1e9;
        for (int i = 0; i < rate / 4; ++i) {
            const double t = i * h;
            const double u = t < 0.05 ? 0.05 : 0.02 * std::sin(2.0 * M_PI * 80.0 * t);
            plant.step(h, u, 1.0);
            reference.step(h, u, 1.0);
            largest = std::max(largest, std::abs(plant.displacement() - reference.displacement()));
            low = std::min(low, reference.displacement() - reference.secondDisplacement());
            high = std::max(high, reference.displacement() - reference.secondDisplacement());
        }
        EXPECT_GT(high - low, 0.001) << rate << ": the link stretches (mm)";
        EXPECT_LT(largest, 1e-3) << rate << ": mm off the equations";
    }
}

TEST(ServoPlant, APlantAtRestMovesAgainAsItsReferenceDoesWhenTheSupplyOrDriveChanges)
{
    // Moved, left without supply until it stands still, then driven again: the plant
    // that stops integrating while it stands still keeps with the reference throughout.
    const PlantSettings s = PlantSettings::defaults(1);
    ServoPlant plant(s);
    PlantReference reference(s);
    const double h = 1.0 / 5000;
    const struct
    {
        double seconds, drive, supply;
    } phases[] = {{0.2, 0.3, 1.0}, {3.0, 0.3, 0.0}, {0.2, -0.3, 1.0}, {3.0, 0.0, 0.0}, {0.2, 0.0, 0.2}};
    for (const auto& phase : phases) {
        SCOPED_TRACE(testing::Message() << "drive " << phase.drive << ", supply " << phase.supply);
        for (int i = 0; i < static_cast<int>(std::lround(phase.seconds / h)); ++i) {
            plant.step(h, phase.drive, phase.supply);
            reference.step(h, phase.drive, phase.supply);
        }
        EXPECT_NEAR(plant.displacement(), reference.displacement(), 0.01);
    }
    // Standing still without supply, it stays exactly where it stands.
    const double where = plant.displacement();
    plant.step(h, 0.0, 0.0);
    plant.step(h, 0.0, 0.0);
    EXPECT_EQ(plant.displacement(), where);
}
