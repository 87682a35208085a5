// The readout output: the no-readout state, choosing a signal, gain and offset,
// losing the signal, a refused mapping, teardown and the record.

#include "outputs/Readout.h"
#include "signals/Signal.h"
#include "tests/outputs/OutputsFixture.h"

namespace {

// Gives each test two defined signals of different dimensions on different cards, so that a
// readout can be switched from one to the other and the users of both checked.
class ReadoutTest : public OutputsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because conditionedInput looks its slots up in the system.
        OutputsTest::SetUp();
        load = conditionedInput(3, u"DC Conditioner", u"Load", u"Force");
        stroke = conditionedInput(1, u"AC Conditioner", u"Stroke", u"Length");
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them.
        ASSERT_NE(load, nullptr);
        ASSERT_NE(stroke, nullptr);
    }

    // Goes through the readout's choice list and returns 1 when the signal is taken, 0 when it is
    // refused with the reason in status.
    int select(Readout* r, Signal* s, MStatus* status)
    {
        return r->signalChoice.setSelectedObject(s, status);
    }

    // Plain pointers to signals held by their input slots: changing the type of such a slot
    // deletes the signal and leaves the pointer dangling.
    CondInputSignal* load = nullptr;
    CondInputSignal* stroke = nullptr;
};

TEST_F(ReadoutTest, NewReadoutReadsOutNothingAndItsGainAndOffsetAreLocked)
{
    // Switched before the readout is made, so that the journal also holds the calls of its
    // construction.
    runMode(KRMObject::RealController);
    Readout* readout = make<Readout>(4, u"Readout");
    ASSERT_NE(readout, nullptr);
    // The output is first defined with type 0 and not valid; the readout then sets type 1, scale
    // 0, source 0 and not valid once more.
    EXPECT_EQ(outputCalls(), (std::vector<std::string>{
                                 "CdSetOutputNameW(4, \"Output 4\")", "CdSetOutputType(4, 0)",
                                 "CdSetOutputNameW(4, \"Output 4\")", "CdSetOutputStateValid(4, 0)",
                                 "CdSetOutputType(4, 1)", "AioSetDAScale(4, 0, 0)", "AioMapOutputs(4, 0)",
                                 "CdSetOutputStateValid(4, 0)"}));
    // No readout is expressed by the System's undefined signal and not by a null pointer, both in
    // the member and in the choice list.
    EXPECT_EQ(readout->signal, system->undefinedSignal);
    EXPECT_EQ(readout->signalChoice.getSelectedObject(), system->undefinedSignal);
    EXPECT_EQ(readout->scale.isLocked(), 1);
    EXPECT_EQ(readout->offset.isLocked(), 1);
    EXPECT_EQ(readout->isDefined(), 0);
    // The gain parameter stays at 1 although the controller was sent scale 0: without a signal the
    // two differ on purpose.
    EXPECT_FLOAT_EQ(readout->scale.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(readout->offset.getValue(), 0.0f);
    EXPECT_FLOAT_EQ(readout->offsetRange.getMinimum(), -1.0e30f);
    EXPECT_FLOAT_EQ(readout->offsetRange.getMaximum(), 1.0e30f);
}

// A signal whose full scale excludes a gain of 1 (a +-0.5 strain, a small calculated
// range) starts at the nearest gain inside it and reads out.
TEST_F(ReadoutTest, TheFirstGainLiesInsideTheSignalsFullScale)
{
    Readout* readout = make<Readout>(3, u"Readout");
    const struct
    {
        // The gain expected is 1 clamped to the limits: -0.5 to 0.5 gives 0.5, 2 to 8 gives 2, and
        // -10 to 10 leaves 1.
        float minimum, maximum, gain;
    } cases[] = {{-0.5f, 0.5f, 0.5f}, {2.0f, 8.0f, 2.0f}, {-10.0f, 10.0f, 1.0f}};
    runMode(KRMObject::RealController);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        MStatus status;
        // The signal is given up before its limits change, so that choosing it again is a new
        // choice that works the first gain out from the new limits.
        ASSERT_EQ(select(readout, cvCast<Signal>(system->undefinedSignal), &status), 1);
        load->fullScaleRange.setLimits(c.minimum, c.maximum);
        ASSERT_EQ(select(readout, load, &status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(readout->signal, load);
        EXPECT_EQ(readout->isDefined(), 1);
        EXPECT_FLOAT_EQ(readout->scale.getValue(), c.gain);
        EXPECT_FLOAT_EQ(readout->scaleValue, c.gain);
        EXPECT_FLOAT_EQ(ControllerCall::toFloat((*krm_test::property("DAScale", {3}))[0]), c.gain);
    }
}

TEST_F(ReadoutTest, ChoosingASignalMapsItAtGainOneAndOffsetZero)
{
    Readout* readout = make<Readout>(3, u"Readout");
    MStatus status;
    ASSERT_EQ(select(readout, load, &status), 1) << status.displayText().toUtf8();
    // Gain and offset are moved away from 1 and 0, so that the change of signal has something to
    // reset.
    ASSERT_EQ(readout->scale.setValue(0.5f * load->fullScaleRange.getMaximum(), &status), 1);
    ASSERT_EQ(readout->offset.setValue(2.5f, &status), 1);

    runMode(KRMObject::RealController);
    ASSERT_EQ(select(readout, stroke, &status), 1) << status.displayText().toUtf8();
    const std::string channel = std::to_string(stroke->channel);
    // Gain and offset are reset one after the other, and each writes the scale and then the
    // mapping. The first pair therefore still carries the old offset of 2.5, the second has 0.
    EXPECT_EQ(outputCalls(),
              (std::vector<std::string>{"AioSetDAScale(3, 1, 2.5)", "AioMapOutputs(3, " + channel + ")",
                                        "AioSetDAScale(3, 1, 0)", "AioMapOutputs(3, " + channel + ")",
                                        "CdSetOutputStateValid(3, 1)"}));
    EXPECT_EQ(readout->signal, stroke);
    EXPECT_FLOAT_EQ(readout->scale.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(readout->scaleValue, 1.0f);
    EXPECT_FLOAT_EQ(readout->offset.getValue(), 0.0f);
    EXPECT_FLOAT_EQ(readout->offsetValue, 0.0f);
    // The gain's limits are the signal's own full scale.
    EXPECT_EQ(readout->scale.getRange(), &stroke->fullScaleRange);
    EXPECT_EQ(readout->scale.isLocked(), 0);
    EXPECT_EQ(readout->isDefined(), 1);
    EXPECT_EQ(stroke->hasUser(readout), 1);
    EXPECT_EQ(load->hasUser(readout), 0);
    // The only defined output is first in the valid list; once the signal is given up it must
    // leave the list, index -1.
    EXPECT_EQ(system->outputValidList->getIndexOfItem(readout), 0);
    EXPECT_EQ(*krm_test::property("OutputSource", {3}), (CallArgs{int32_t(stroke->channel)}));

    // Back to no readout: scale 0, offset 0 and no source; the values stay.
    krm_test::clearJournal();
    ASSERT_EQ(select(readout, cvCast<Signal>(system->undefinedSignal), &status), 1);
    EXPECT_EQ(outputCalls(), (std::vector<std::string>{"AioSetDAScale(3, 0, 0)", "AioMapOutputs(3, 0)",
                                                       "CdSetOutputStateValid(3, 0)"}));
    EXPECT_EQ(readout->scale.isLocked(), 1);
    EXPECT_EQ(stroke->hasUser(readout), 0);
    EXPECT_EQ(system->outputValidList->getIndexOfItem(readout), -1);
}

TEST_F(ReadoutTest, GainAndOffsetReachTheControllerInTheRealControllerOnly)
{
    Readout* readout = make<Readout>(6, u"Readout");
    MStatus status;
    ASSERT_EQ(select(readout, load, &status), 1);
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
        SCOPED_TRACE(mode);
        runMode(mode);
        // In the last mode the gain is already 0.25 from the passes before, yet the call is
        // expected: setting an equal value still writes to the controller.
        ASSERT_EQ(readout->scale.setValue(0.25f, &status), 1);
        ASSERT_EQ(readout->offset.setValue(-1.5f, &status), 1);
        const std::string channel = std::to_string(load->channel);
        // Stays empty for both simulations, where the values are taken without any output call.
        std::vector<std::string> expected;
        if (mode == KRMObject::RealController)
            expected = {"AioSetDAScale(6, 0.25, 0)", "AioMapOutputs(6, " + channel + ")",
                        "AioSetDAScale(6, 0.25, -1.5)", "AioMapOutputs(6, " + channel + ")"};
        EXPECT_EQ(outputCalls(), expected);
        // Puts the offset back for the next pass, whose first scale call is expected with offset
        // 0. runMode then removes the calls this makes.
        ASSERT_EQ(readout->offset.setValue(0.0f, &status), 1);
    }
    // A gain the controller refuses is not taken.
    krm_test::injectStatus("AioSetDAScale", 1061);
    // Relies on the loop having ended in the real controller: in a simulation AioSetDAScale would
    // not be called and the gain would be accepted.
    EXPECT_EQ(readout->scale.setValue(0.75f, &status), 0);
    EXPECT_EQ(status.getNumber(), Readout::kReadoutFailed);
    EXPECT_FLOAT_EQ(readout->scale.getValue(), 0.25f);
    EXPECT_FLOAT_EQ(readout->scaleValue, 0.25f);
}

TEST_F(ReadoutTest, ASignalTheControllerRefusesLeavesNoReadout)
{
    Readout* readout = make<Readout>(2, u"Readout");
    runMode(KRMObject::RealController);
    krm_test::injectStatus("AioMapOutputs", 1061);
    MStatus status;
    // The mapping fails while the signal is being taken, so the readout has to undo the choice:
    // list entry, lock and user entry all go back to the state without a signal.
    EXPECT_EQ(select(readout, load, &status), 0);
    EXPECT_EQ(status.getNumber(), Readout::kReadoutFailed);
    EXPECT_EQ(readout->isDefined(), 0);
    EXPECT_EQ(readout->signal, system->undefinedSignal);
    EXPECT_EQ(readout->signalChoice.getSelectedObject(), system->undefinedSignal);
    EXPECT_EQ(readout->scale.isLocked(), 1);
    EXPECT_EQ(load->hasUser(readout), 0);
    // The output is left unmapped.
    EXPECT_EQ(*krm_test::property("OutputSource", {2}), (CallArgs{int32_t(0)}));
    EXPECT_EQ(*krm_test::property("DAScale", {2}), (CallArgs{0.0f, 0.0f}));
    const auto valid = krm_test::property("OutputValid", {2});
    ASSERT_TRUE(valid.has_value());
    EXPECT_EQ(*valid, (CallArgs{int32_t(0)}));
}

TEST_F(ReadoutTest, LosingTheSignalFallsBackToTheFirstEntry)
{
    Readout* readout = make<Readout>(5, u"Readout");
    MStatus status;
    ASSERT_EQ(select(readout, load, &status), 1);
    runMode(KRMObject::RealController);
    // The signal's input becomes None: the signal is deleted.
    auto* holder = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(2));
    // Index 2 is input 3, the slot that holds load.
    ASSERT_EQ(holder->getTypeList().setSelectedName(Text(u"None"), &status), 1) << status.displayText().toUtf8();
    load = nullptr;
    EXPECT_EQ(readout->signal, system->undefinedSignal);
    EXPECT_EQ(readout->isDefined(), 0);
    // The range was a member of the deleted signal, so the gain must let go of it or it would
    // point to freed memory.
    EXPECT_EQ(readout->scale.getRange(), nullptr);
    EXPECT_EQ(*krm_test::property("OutputSource", {5}), (CallArgs{int32_t(0)}));
    EXPECT_EQ(*krm_test::property("DAScale", {5}), (CallArgs{0.0f, 0.0f}));
}

TEST_F(ReadoutTest, DeletingTheReadoutLeavesTheOutputAtZeroWithoutSource)
{
    Readout* readout = make<Readout>(1, u"Readout");
    MStatus status;
    ASSERT_EQ(select(readout, stroke, &status), 1);
    runMode(KRMObject::RealController);
    make<OutputSignal>(1, u"None");
    const auto calls = outputCalls();
    ASSERT_GE(calls.size(), 2u);
    // Unlike a programmable output, which leaves scale 1 behind, a readout leaves scale 0 and
    // offset 0 with source 0.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"AioSetDAScale(1, 0, 0)", "AioMapOutputs(1, 0)"}));
    // The signal outlives the readout, so a user entry left behind would point to a deleted
    // object.
    EXPECT_EQ(stroke->getUsers().getCount(), 0);
}

TEST_F(ReadoutTest, RecordComesBackWithItsSignalAndTheOffsetOpenAgain)
{
    SystemOutputSignal holder(system.get(), OutputSignal::KindReadout, 3, nullptr);
    auto* readout = cvCast<Readout>(holder.getOutput());
    MStatus status;
    ASSERT_EQ(select(readout, load, &status), 1);
    // Values other than the defaults 1 and 0, so that a record read back without them would show.
    // The offset of 1.25 also lies inside the narrowed range of -2 to 2 written below.
    ASSERT_EQ(readout->scale.setValue(0.5f, &status), 1);
    ASSERT_EQ(readout->offset.setValue(1.25f, &status), 1);
    detach(readout);
    // Two records of the same readout, differing only in the limits of the offset: the first is
    // checked for its values, the second for its range.
    const std::string plain = writeWithSystem(*system, &holder);
    readout->offsetRange.setLimits(-2.0f, 2.0f);
    const std::string narrowed = writeWithSystem(*system, &holder);

    auto backSlot = readWithSystem<SystemOutputSignal>(plain, KRMObject::RealController);
    ASSERT_NE(backSlot.object, nullptr);
    auto* back = cvCast<Readout>(backSlot->getOutput());
    ASSERT_NE(back, nullptr);
    // This signal belongs to the System that was read and is another object than load, so it is
    // recognised by name and not by pointer.
    Signal* readSignal = back->signal;
    ASSERT_NE(readSignal, nullptr);
    EXPECT_EQ(readSignal->getName(), Text(u"Load"));
    EXPECT_EQ(back->signalChoice.getSelectedObject(), readSignal);
    EXPECT_EQ(back->isDefined(), 1);
    EXPECT_FLOAT_EQ(back->scaleValue, 0.5f);
    EXPECT_FLOAT_EQ(back->offsetValue, 1.25f);
    EXPECT_EQ(back->scale.getRange(), &readSignal->fullScaleRange);
    EXPECT_EQ(readSignal->hasUser(back), 1);
    // Restored on the controller: type, state, scale and source.
    const std::string channel = std::to_string(readSignal->channel);
    const auto calls = outputCalls();
    // Gain and offset come back in a single scale call, followed by the mapping, unlike the two
    // steps of a newly chosen signal.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"AioSetDAScale(3, 0.5, 1.25)", "AioMapOutputs(3, " + channel + ")"}));
    MStatus error;
    EXPECT_EQ(back->getErrorStatus(&error), 1);

    auto openedSlot = readWithSystem<SystemOutputSignal>(narrowed);
    auto* opened = cvCast<Readout>(openedSlot->getOutput());
    ASSERT_NE(opened, nullptr);
    // The limits of -2 to 2 in the record are not kept: after reading, the offset is open over the
    // full range again and uses the readout's own range object.
    EXPECT_FLOAT_EQ(opened->offsetRange.getMinimum(), -1.0e30f);
    EXPECT_FLOAT_EQ(opened->offsetRange.getMaximum(), 1.0e30f);
    EXPECT_EQ(opened->offset.getRange(), &opened->offsetRange);
}

} // namespace
