// A channel's life on the controller: a type change takes the old channel's loops off
// the controller before its segment generator goes; a channel is either defined or its
// segment generator is off, also when the rate step of the enable fails; and the rate
// a channel's load brings is never above what the controller processes or the maximum.
#include "tests/control/ControlFixture.h"

#include "signals/CondInputSignal.h"
#include "tests/support/ScriptedOperator.h"

namespace {

class ChannelLifecycleTest : public LoopModeTest
{
protected:
    // Mode m of channel 1 a PIDF on the segment generator fed back by `feedback`.
    PIDF* pidfOn(int m, InputSignal* feedback)
    {
        PIDF* pidf = makePidf(1, m);
        MStatus status;
        EXPECT_EQ(define(pidf, u"Segment Generator", feedback, &status), 1) << status.displayText().toUtf8();
        return pidf;
    }
    int selectDrive(const char16_t* drive)
    {
        MStatus status;
        return controller(1)->driveTypeChoice.setSelectedName(Text(drive), &status);
    }
    // The fastest rate in whole hertz that a whole period of the controller's 5 MHz
    // clock gives, not above `highest`: the periods tried one by one.
    static int32_t fastestWholePeriodRate(long highest)
    {
        for (long period = 1;; ++period) {
            const long rate = 5000000L / period;
            if (rate <= highest)
                return static_cast<int32_t>(rate);
        }
    }
    static int32_t generatorEnabled(int channelNumber)
    {
        const auto enabled = krm_test::property("SgcEnabled", {int32_t(channelNumber)});
        return enabled && !enabled->empty() ? std::get<int32_t>((*enabled)[0]) : 0;
    }
};

} // namespace

TEST_F(ChannelLifecycleTest, ATypeChangeTakesTheOldChannelsLoopsOffTheController)
{
    ASSERT_NO_FATAL_FAILURE(buildWithInputs(KRMObject::RealController));
    pidfOn(1, load);
    ASSERT_EQ(selectDrive(u"371 Valve"), 1);
    ASSERT_EQ(channel(1)->isDefined(), 1);
    const std::string oldHandle = std::to_string(channel(1)->sgcHandle);

    MStatus status;
    krm_test::clearJournal();
    for (const char16_t* type : {u"None", u"Controller"})
        ASSERT_EQ(channelSlot(1)->getTypeChoice().setSelectedName(Text(type), &status), 1);
    // The old loop was undefined through the old channel's generator, before it closed.
    const std::vector<std::string> undefined = callsOf({"SgcDefineMode", "SgcClose(" + oldHandle + ")"});
    EXPECT_EQ(undefined, (std::vector<std::string>{"SgcDefineMode(" + oldHandle + ", 1, -1, 0, 0, 0)",
                                                   "SgcClose(" + oldHandle + ")"}));

    // A new loop on the new channel: the controller's present mode is no longer the
    // old loop on Load, so Load is free to be zeroed.
    pidfOn(2, stroke);
    const auto oldLoop = krm_test::property("SgcModeDefinition", {int32_t(1), int32_t(1)});
    ASSERT_TRUE(oldLoop && !oldLoop->empty());
    EXPECT_EQ(std::get<int32_t>((*oldLoop)[0]), -1);
    auto* zeroed = cvCast<CondInputSignal>(load);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed->zeroOffsetNumber.setValue(5.0f, &status), 1) << status.displayText().toUtf8();
    EXPECT_FLOAT_EQ(zeroed->zeroOffset, 5.0f);
}

TEST_F(ChannelLifecycleTest, AChannelWhoseRateStepFailsIsUndefinedWithItsGeneratorOff)
{
    ASSERT_NO_FATAL_FAILURE(buildWithInputs(KRMObject::RealController));
    pidfOn(1, load);
    // The rate step after the enable: the clock cannot be set to the measuring rate.
    krm_test::injectStatus("RtcSetRate", 1061);
    {
        ScriptedOperator op;
        op.expect(MessageAnswer::Ok, u"Error in enabling the control channel (controller error 1061)");
        ASSERT_EQ(selectDrive(u"371 Valve"), 1);
    }
    ControllerCtrlChan* ch = controller(1);
    EXPECT_EQ(ch->isDefined(), 0);
    EXPECT_EQ(generatorEnabled(1), 0) << "an undefined channel's generator runs";
    EXPECT_NE(krm_test::property("CtrlValid", {int32_t(1)}), CallArgs{int32_t(1)});

    // No drive: still off. A drive again with the rates working: defined and running.
    ASSERT_EQ(selectDrive(u"None"), 1);
    EXPECT_EQ(generatorEnabled(1), 0);
    ASSERT_EQ(selectDrive(u"371 Valve"), 1);
    EXPECT_EQ(ch->isDefined(), 1);
    EXPECT_EQ(generatorEnabled(1), 1);
    ASSERT_EQ(selectDrive(u"None"), 1);
    EXPECT_EQ(ch->isDefined(), 0);
    EXPECT_EQ(generatorEnabled(1), 0);
}

TEST_F(ChannelLifecycleTest, TheRateAChannelBringsIsNeverAboveTheProcessRateOrTheMaximum)
{
    const float maximum = 4700.0f;
    for (int32_t process : {4800, 4600, 4400}) {
        SCOPED_TRACE(process);
        ASSERT_NO_FATAL_FAILURE(buildWithInputs(KRMObject::RealController));
        // The update rate at a maximum of 4700 Hz.
        for (Range* range : {&system->maxRateRange, &system->updateRateRange})
            range->setMaximum(maximum);
        MStatus status;
        ASSERT_EQ(system->maxRate.setValue(maximum, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(system->updateRate.setValue(maximum, &status), 1) << status.displayText().toUtf8();
        krm_test::setProperty("ProcessRate", {}, {process});
        krm_test::setProperty("MaxProcessRate", {}, {int32_t(6000)});

        // The operator defines the channel: its generator's load brings the rates down.
        ScriptedOperator op;
        pidfOn(1, load);
        ASSERT_EQ(selectDrive(u"371 Valve"), 1);
        EXPECT_EQ(controller(1)->isDefined(), 1);
        EXPECT_TRUE(op.messages().empty());
        const float highest = std::min(static_cast<float>(process), maximum);
        int32_t clock = 0;
        int16_t st = 0;
        RtcGetRate(&clock, &st);
        EXPECT_LE(system->maxRate.getValue(), highest);
        EXPECT_LE(system->updateRate.getValue(), highest);
        EXPECT_LE(static_cast<float>(clock), highest);
        EXPECT_FLOAT_EQ(system->currentRate, static_cast<float>(clock));
        // As close to it as a whole period of the 5 MHz clock comes.
        EXPECT_EQ(clock, fastestWholePeriodRate(static_cast<long>(highest)));
    }
}
