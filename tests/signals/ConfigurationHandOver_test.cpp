// Opening a file while a configuration is on screen: the file's configuration takes
// the controller over, and the one it replaces goes without touching the controller.
// Built on the real input, conditioner and constant classes in both configurations.

#include "core/system/CorvantaAppClass.h"
#include "signals/CalculatedInput.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/ProgramOnStation.h"
#include "tests/support/TestStation.h"

#include <gtest/gtest.h>

namespace {

using configslots::constant;
using configslots::input;

class ConfigurationHandOverTest : public ::testing::TestWithParam<int>, protected ProgramOnStation
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(TestStation::profile("915", "Extended"), GetParam()));
    }
    void TearDown() override { endProgram(); }

    void make(int number, const char16_t* type, const char16_t* name, const char16_t* dimension = nullptr)
    {
        configslots::make(*app->getSystem(), number, type, name, dimension);
    }

    // Conditioned (AC, DC), external and calculated inputs, and a constant the
    // calculation names.
    void fillConfiguration()
    {
        make(1, u"AC Conditioner", u"Stroke", u"Length");
        make(3, u"DC Conditioner", u"Load", u"Force"); // the station's DC cards are in slots 3 to 6
        make(7, u"External", u"Temperature", u"Temperature");
        System& s = *app->getSystem();
        MStatus status;
        CalculatedConstant* gain = constant(s, 1);
        ASSERT_NE(gain, nullptr);
        ASSERT_EQ(gain->getNameParm().puts(Text(u"Gain")), 1);
        ASSERT_EQ(gain->valueNumber.setValue(2.5f, &status), 1);
        calcSlot = s.numHardwareInputs + 1;
        make(calcSlot, u"Calculation", u"Stress");
        auto* stress = cvCast<CalculatedInput>(input(s, calcSlot));
        ASSERT_NE(stress, nullptr);
        stress->equationParm.puts(Text(u"{Load} * {Gain}"), &status);
        ASSERT_EQ(stress->isDefined(), 1) << status.displayText().toUtf8();
    }

    int calcSlot = 0;
};

} // namespace

TEST_P(ConfigurationHandOverTest, TheReplacedConfigurationGoesWithoutAControllerCall)
{
    ASSERT_NO_FATAL_FAILURE(fillConfiguration());
    ASSERT_NO_FATAL_FAILURE(saveAndOpenTwice([&](System& loaded) {
        // The controller is as the file's configuration set it up.
        for (int n : {1, 3, 7, calcSlot}) {
            SCOPED_TRACE(n);
            InputSignal* in = input(loaded, n);
            EXPECT_EQ(in->isDefined(), 1);
            EXPECT_EQ(krm_test::property("InputValid", {int32_t(n)}), CallArgs{int32_t(1)});
            if (auto* sensorInput = cvCast<SensorInputSignal>(in)) {
                EXPECT_FALSE(sensorInput->sensorName.isEmpty());
            }
        }
        if (KRMObject::programRunMode == KRMObject::RealController) {
            for (int n : {1, 3, 7}) {
                const int16_t channel = input(loaded, n)->channel;
                EXPECT_EQ(krm_test::property("ADConnected", {int32_t(channel)}), CallArgs{int32_t(1)}) << n;
            }
        }
    }));

    // The configuration on screen gives back every handle it holds when it goes.
    app->releaseConfiguration();
    EXPECT_EQ(krm_test::liveHandles(), handlesAtStart);
}

INSTANTIATE_TEST_SUITE_P(RunModes, ConfigurationHandOverTest,
                         ::testing::Values(int(KRMObject::ControllerDefSim), int(KRMObject::RealController)),
                         [](const auto& info) {
                             return info.param == KRMObject::RealController
                                        ? std::string("Controller")
                                        : std::string("DefinitionSimulation");
                         });
