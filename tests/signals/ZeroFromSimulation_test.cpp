// A zero offset made up by Auto Zero in total simulation is shown there, but no
// controller measured it: a file saved there and opened on a controller zeroes its
// inputs only with the offsets the operator set, never with the made-up one.

#include "core/objects/InpSigVTGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "signals/CondInputSignal.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

using configslots::input;

class ZeroFromSimulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        station.emplace(TestStation::profile("915", "Standard"));
        CorvantaAppClass::setProcessExit([](int) { FAIL() << "the process was ended"; });
    }
    void TearDown() override
    {
        release();
        CorvantaAppClass::setProcessExit(nullptr);
        station.reset();
    }
    void release()
    {
        if (app) {
            app->releaseConfiguration();
            app.reset();
        }
        QCoreApplication::processEvents();
    }
    void start(int runMode)
    {
        release();
        KRMObject::programRunMode = runMode;
        app = std::make_unique<CorvantaAppClass>();
    }
    CondInputSignal* load() { return cvCast<CondInputSignal>(input(*app->getSystem(), kLoadSlot)); }

    // In total simulation: Load on its DC card, its zero as the operator leaves it,
    // saved to a file.
    void saveInSimulation(const std::function<void(CondInputSignal&)>& zero)
    {
        start(KRMObject::TotalSim);
        MStatus status;
        ASSERT_EQ(app->newConfiguration(&status), 1) << status.displayText().toUtf8();
        ASSERT_NO_FATAL_FAILURE(configslots::make(*app->getSystem(), kLoadSlot, u"DC Conditioner", u"Load", u"Force"));
        ASSERT_NE(load(), nullptr);
        zero(*load());
        ASSERT_EQ(app->archiveApplication(file(), &status), 1) << status.displayText().toUtf8();
    }
    // The file opened on the controller with File > Open.
    void openOnTheController()
    {
        start(KRMObject::RealController);
        krm_test::reset();
        MStatus status;
        ASSERT_EQ(app->newConfiguration(&status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(app->restoreApplication(file(), &status), 1) << status.displayText().toUtf8();
        ASSERT_NE(load(), nullptr);
    }
    Text file() const { return Text::fromUtf8((station->dir() / "stand.cvc").string()); }

    static constexpr int kLoadSlot = 3; // channel 1's force transducer
    std::optional<TestStation> station;
    std::unique_ptr<CorvantaAppClass> app;
};

} // namespace

TEST_F(ZeroFromSimulationTest, AnAutoZeroOfTheSimulationDoesNotZeroTheStand)
{
    ASSERT_NO_FATAL_FAILURE(saveInSimulation([](CondInputSignal& in) {
        MStatus status;
        ASSERT_EQ(in.autoZeroTrigger.fire(&status), 1) << status.displayText().toUtf8();
        // What the simulation shows stays as it was.
        EXPECT_FLOAT_EQ(in.zeroOffset, 80.0f);
        EXPECT_FLOAT_EQ(in.zeroOffsetNumber.getShownValue(), 80.0f);
    }));
    // Opened again in the simulation, it shows what it showed.
    start(KRMObject::TotalSim);
    MStatus status;
    ASSERT_EQ(app->restoreApplication(file(), &status), 1) << status.displayText().toUtf8();
    EXPECT_FLOAT_EQ(load()->zeroOffsetNumber.getShownValue(), 80.0f);

    ASSERT_NO_FATAL_FAILURE(openOnTheController());
    CondInputSignal& in = *load();
    EXPECT_FLOAT_EQ(in.zeroOffset, 0.0f);
    EXPECT_FLOAT_EQ(in.zeroOffsetNumber.getShownValue(), 0.0f);
    EXPECT_EQ(krm_test::property("InputOffsetZero", {int32_t(kLoadSlot)}), CallArgs{0.0f});
    // At rest the stand's load cell feels no force: Load reads about nothing, not
    // 80 % of its full scale.
    app->getSystem()->inputValidList->timerTick();
    const float fullScale = std::fabs(in.fullScaleMax);
    ASSERT_GT(fullScale, 0.0f);
    EXPECT_LT(std::fabs(in.currentValue), 0.01f * fullScale) << in.currentValue;
}

TEST_F(ZeroFromSimulationTest, AZeroTheOperatorSetTravelsWithTheFile)
{
    struct Case
    {
        const char* what;
        std::function<void(CondInputSignal&)> zero;
    };
    const Case cases[] = {
        {"typed", [](CondInputSignal& in) { ASSERT_EQ(in.zeroOffsetNumber.setValue(12.0f), 1); }},
        {"typed, then an auto zero of the simulation",
         [](CondInputSignal& in) {
             ASSERT_EQ(in.zeroOffsetNumber.setValue(12.0f), 1);
             ASSERT_EQ(in.autoZeroTrigger.fire(), 1);
             EXPECT_FLOAT_EQ(in.zeroOffsetNumber.getShownValue(), 80.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(saveInSimulation(c.zero));
        ASSERT_NO_FATAL_FAILURE(openOnTheController());
        EXPECT_FLOAT_EQ(load()->zeroOffset, 12.0f);
        EXPECT_FLOAT_EQ(load()->zeroOffsetNumber.getShownValue(), 12.0f);
        EXPECT_EQ(krm_test::property("InputOffsetZero", {int32_t(kLoadSlot)}), CallArgs{12.0f});
    }
}
