// The input-signal poll on a configuration built as a new one is: the inputs the
// operator set up on their slots take the values of their controller channels.

#include "core/objects/InpSigVTGenList.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VTestClock.h"
#include "signals/CalculatedInput.h"
#include "tests/signals/NewSlotsTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class InputPollingTest : public NewSlotsTest, public ::testing::WithParamInterface<int>
{
protected:
    int runMode() const override { return GetParam(); }
    void SetUp() override
    {
        // The polling timer starts while the configuration is built: on the test clock.
        // The stand's time moves with the polls' clock.
        krm_test::useSteppedTime(true);
        clock.emplace();
        clock->follow([](std::int64_t ms) { krm_test::stepTime(static_cast<double>(ms) / 1000.0); });
        InpSigVTGenList::simulationCounter = 0.0f;
        NewSlotsTest::SetUp();
    }
    void TearDown() override
    {
        NewSlotsTest::TearDown();
        clock.reset();
        krm_test::useSteppedTime(false);
    }

    // A DC input with a sensor on slot 3 (the slot of a DC card) and a calculated
    // input on the first calculation slot.
    void buildInputs()
    {
        make(kDcSlot, u"DC Conditioner", u"Load", u"Force");
        calcSlot = system->numHardwareInputs + 1;
        make(calcSlot, u"Calculation", u"Twice");
        auto* twice = cvCast<CalculatedInput>(input(*system, calcSlot));
        ASSERT_NE(twice, nullptr);
        MStatus status;
        twice->equationParm.puts(Text(u"{Load} * 2"), &status);
        ASSERT_EQ(twice->isDefined(), 1) << status.displayText().toUtf8();
        ASSERT_EQ(input(*system, kDcSlot)->isDefined(), 1);
        ASSERT_GE(system->inputValidList->getIndexOfItem(input(*system, kDcSlot)), 0);
        ASSERT_GE(system->inputValidList->getIndexOfItem(twice), 0);
    }

    // The values the two inputs show after each of `ticks` polls.
    std::vector<std::pair<float, float>> poll(int ticks)
    {
        std::vector<std::pair<float, float>> seen;
        for (int i = 0; i < ticks; ++i) {
            clock->advance(1000);
            seen.emplace_back(input(*system, kDcSlot)->currentValue, input(*system, calcSlot)->currentValue);
        }
        return seen;
    }

    static constexpr int kDcSlot = 3;
    std::optional<VTestClock> clock;
    int calcSlot = 0;
};

TEST_P(InputPollingTest, InputsOfANewConfigurationFollowTheirChannels)
{
    buildInputs();
    ASSERT_EQ(system->inputValidList->isTimerRunning(), 1);
    using Seen = std::vector<std::pair<float, float>>;
    if (GetParam() == KRMObject::TotalSim) {
        // The sawtooth: channel 3 reads 3 + the tick count; the calculated input's
        // channel lies beyond the simulated values and keeps its value.
        EXPECT_EQ(poll(5), (Seen{{4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}));
    } else {
        // The controller's readings: a steady value on the DC input's channel, and the
        // calculated input's equation over it.
        const short dcChannel = input(*system, kDcSlot)->channel;
        const short calcChannel = input(*system, calcSlot)->channel;
        ASSERT_GT(dcChannel, 0);
        ASSERT_GT(calcChannel, dcChannel);
        krm_test::setProperty("Reading", {int32_t(dcChannel)}, {3.25f});
        EXPECT_EQ(poll(5), (Seen(5, {3.25f, 6.5f})));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, InputPollingTest,
                         ::testing::Values(int(KRMObject::TotalSim), int(KRMObject::RealController)),
                         [](const auto& info) {
                             return std::string(info.param == KRMObject::TotalSim ? "TotalSimulation"
                                                                                  : "RealController");
                         });

} // namespace
