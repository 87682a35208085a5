// The error and underpeak detectors every control channel owns: their action pairs
// with the rollback of a refused pair, the underpeak input with the levels it gives,
// trips and resets, reports, records and the repair of a detector after loading.

#include "core/system/RepairNotice.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/viewutil/KRMPort.h"
#include "tests/outputs/ChannelActionsFixture.h"
#include "tests/support/ScriptedOperator.h"

namespace {

// Covers the two detectors each control channel carries, one for the channel's error and one for
// the peaks of an input. Settings are made through the detectors' choices and levels, and with the
// real controller the calls they cause are read from the journal in the order they were sent.
// Trips and resets run the other way: a fired controller event reaches the system through the GUI
// thread's loop, so the tests run that loop until the result appears. The last two tests carry the
// detectors through a record and through the repair after loading.
class ChannelDetectorsTest : public ChannelActionsTest
{
protected:
    ErrorDetector* errorDetector(int n) const { return cvCast<ErrorDetector>(channel(n)->errorDetector); }
    UnderPeakDetector* underPeak(int n) const { return cvCast<UnderPeakDetector>(channel(n)->underPeakDetector); }
    // The expected call text, with the minimum action before the maximum one: errorEnable(1, 3, 2)
    // means action 3 at the minimum and action 2 at the maximum of channel 1. The handle is taken
    // from the channel, so the text holds for either channel.
    std::string errorEnable(int n, int minimum, int maximum) const
    {
        return callText("SgcErrorEnable", {num(channel(n)->sgcHandle), num(minimum), num(maximum)});
    }
    // The object's report as indented text, one string for each line, so a whole report can be
    // compared at once.
    static std::vector<std::string> lines(KRMSysObject& object)
    {
        KRMPort port;
        object.printToPort(port);
        std::vector<std::string> out;
        for (const auto& line : port.lines())
            out.push_back(ReportWriter::indented(line).toUtf8());
        return out;
    }
};

TEST_F(ChannelDetectorsTest, EveryChannelOwnsBothDetectorsNamedAfterIt)
{
    for (int n = 1; n <= 2; ++n) {
        ErrorDetector* error = errorDetector(n);
        UnderPeakDetector* peaks = underPeak(n);
        ASSERT_NE(error, nullptr);
        ASSERT_NE(peaks, nullptr);
        EXPECT_EQ(error->getChannel(), channel(n));
        // The Disabled action in slot 1 stands for no reaction, so both sides of a new pair point
        // to it and neither is null.
        EXPECT_EQ(error->getAction(), action(1));
        EXPECT_EQ(error->getMaxAction(), action(1));
        // A new underpeak detector likewise holds the system's undefined input instead of null.
        EXPECT_EQ(peaks->getInputSignal(), system->undefinedInputSignal);
        EXPECT_GE(system->channelDetectorList->getIndexOfItem(error), 0);
        EXPECT_GE(system->channelDetectorList->getIndexOfItem(peaks), 0);
    }
    MStatus status;
    const Text longName(std::u16string(120, u'x'));
    // The names of the detectors are derived from the channel, so renaming the channel must rename
    // both detectors and their tags.
    ASSERT_EQ(channel(1)->getNameParm().setText(Text(u"Axial"), &status), 1);
    EXPECT_EQ(errorDetector(1)->getName(), Text(u"ControlChannel:Axial:ErrorDetector"));
    EXPECT_EQ(errorDetector(1)->getTag(), errorDetector(1)->getName());
    EXPECT_EQ(underPeak(1)->getName(), Text(u"ControlChannel:Axial:UnderpeakDetector"));
    EXPECT_EQ(underPeak(1)->getTag(), underPeak(1)->getName());
    EXPECT_EQ(errorDetector(1)->getNameParm().puts(longName), 1) << "up to 200 characters";
}

TEST_F(ChannelDetectorsTest, ErrorDetectorSendsThePairAndRollsBackARefusal)
{
    startWithChannels(KRMObject::RealController);
    // A new detector first arms both sides with the Disabled action, then sends its pair.
    auto* fresh = new ErrorDetector(0, system.get(), channel(1));
    // The two calls are equal because the pair of a new detector is itself Disabled on both sides.
    // The restart cleared the journal, so nothing sent while the channels were built is counted.
    EXPECT_EQ(krm_test::calls("SgcErrorEnable"), (std::vector<std::string>{errorEnable(1, 1, 1), errorEnable(1, 1, 1)}));
    fresh->deleteSelf();

    ErrorDetector* detector = errorDetector(1);
    MStatus status;
    krm_test::clearJournal();
    ASSERT_EQ(detector->getMaxActionChoice().setSelectedObject(action(2), &status), 1);
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(action(2), &status), 1);
    // Each choice sends the full pair, not just the changed side: from (1, 1) the maximum goes to
    // 2, giving (1, 2), and then the minimum, giving (2, 2).
    EXPECT_EQ(krm_test::calls("SgcErrorEnable"), (std::vector<std::string>{errorEnable(1, 1, 2), errorEnable(1, 2, 2)}));
    // The same action on both sides is listed once; it stays while one side still binds it.
    EXPECT_EQ(action(2)->getUsers().getCount(), 1);
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(action(3), &status), 1);
    // The minimum side has moved on to action 3, but the maximum side still holds action 2, so the
    // link must survive in both directions.
    EXPECT_TRUE(action(2)->hasUser(detector));
    EXPECT_TRUE(detector->hasUse(action(2)));
    // The bound action picked again sends the pair again: a controller that lost it
    // takes it back.
    krm_test::clearJournal();
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(action(3), &status), 1);
    EXPECT_EQ(krm_test::calls("SgcErrorEnable"), (std::vector<std::string>{errorEnable(1, 3, 2)}));

    // A pair the controller refuses leaves choice, links and controller on the former one.
    krm_test::injectStatus("SgcErrorEnable", 1061);
    EXPECT_EQ(detector->getMaxActionChoice().setSelectedObject(action(4), &status), 0);
    // The detector reports a number of its own, 1104, and not the 1061 the controller answered.
    EXPECT_EQ(status.getNumber(), 1104);
    EXPECT_EQ(detector->getMaxAction(), action(2));
    EXPECT_EQ(detector->getMaxActionChoice().getSelectedObject(), action(2));
    EXPECT_FALSE(action(4)->hasUser(detector));
    EXPECT_TRUE(action(2)->hasUser(detector));
    // The controller's stored pair is read back as minimum, then maximum: it must still be (3, 2),
    // the pair accepted before the refusal.
    EXPECT_EQ(krm_test::property("SgcErrorActions", {int32_t(1)}), (CallArgs{int32_t(3), int32_t(2)}));

    // The report lists the maximum-error action first.
    EXPECT_EQ(lines(*detector), (std::vector<std::string>{"Error Actions", "    Maximum Error Action Indicate",
                                                          "    Minimum Error Action Hydraulics Off"}));
}

TEST_F(ChannelDetectorsTest, UnderPeakInputGivesTheLevelsAndTheUndefinedInputLocksThem)
{
    startWithChannels(KRMObject::RealController);
    InputSignal* load = definedInput(3, u"Load");
    // Set before the input is chosen, because the detector takes its first levels from this range:
    // maximum 10 and minimum -10.
    load->fullScaleRange.setLimits(-10.0f, 10.0f);
    UnderPeakDetector* detector = underPeak(1);
    EXPECT_EQ(detector->getMaximum().isLocked(), 1);
    EXPECT_EQ(detector->getActionChoice().isLocked(), 1);
    MStatus status;
    krm_test::clearJournal();
    ASSERT_EQ(detector->getInputChoice().setSelectedObject(load, &status), 1);
    EXPECT_FLOAT_EQ(detector->getMaximumValue(), 10.0f);
    EXPECT_FLOAT_EQ(detector->getMinimumValue(), -10.0f);
    EXPECT_FLOAT_EQ(detector->getSensitivityValue(), 1.0f);
    const std::vector<std::string> sent = krm_test::calls("DrpSetUnderPeakValues");
    ASSERT_FALSE(sent.empty());
    // Only the last call is compared, as choosing the input may send more than one. The minimum
    // stands before the maximum in the arguments.
    EXPECT_EQ(sent.back(), callText("DrpSetUnderPeakValues", {"1", num(load->channel), "-10", "10", "1"}));
    EXPECT_TRUE(load->hasUser(detector));
    EXPECT_EQ(detector->getMaximum().isLocked(), 0);

    // The levels may not cross, except on the ends of the range.
    EXPECT_EQ(detector->getMaximum().setValue(-10.0f, &status), 1) << "an end of the range";
    ASSERT_EQ(detector->getMaximum().setValue(5.0f, &status), 1);
    ASSERT_EQ(detector->getMinimum().setValue(2.0f, &status), 1);
    // Inside the range equal levels count as crossing: with the minimum at 2 and the maximum at 5,
    // a maximum of 2 is refused with 1242 and a minimum of 5 with 1243.
    EXPECT_EQ(detector->getMaximum().setValue(2.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1242);
    EXPECT_EQ(detector->getMinimum().setValue(5.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1243);
    EXPECT_FLOAT_EQ(detector->getMaximumValue(), 5.0f);

    // Its action, with the rollback of a refusal.
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(action(3), &status), 1);
    // The detector has one action for both directions, so its number fills both places of the
    // pair.
    EXPECT_EQ(krm_test::calls("DrpUnderPeakEnable").back(), "DrpUnderPeakEnable(1, 3, 3)");
    krm_test::injectStatus("DrpUnderPeakEnable", 1061);
    EXPECT_EQ(detector->getActionChoice().setSelectedObject(action(2), &status), 0);
    EXPECT_EQ(status.getNumber(), 1115);
    EXPECT_EQ(detector->getAction(), action(3));
    EXPECT_EQ(lines(*detector).size(), 6u);

    // The undefined input: the Disabled action, everything locked, the input line only.
    krm_test::clearJournal();
    // Index 0 of the input choice is the undefined input. Choosing it also undoes the action,
    // which was Hydraulics Off until now.
    ASSERT_EQ(detector->getInputChoice().setSelectedIndex(0, &status), 1);
    EXPECT_EQ(detector->getAction(), action(1));
    EXPECT_EQ(detector->getMaximum().isLocked(), 1);
    EXPECT_FALSE(load->hasUser(detector));
    // Without an input there are no levels to send, so the journal cleared above must hold no such
    // call.
    EXPECT_TRUE(krm_test::calls("DrpSetUnderPeakValues").empty());
    EXPECT_EQ(lines(*detector), (std::vector<std::string>{"Underpeak Detectors", "    Input Signal         Undefined"}));
}

TEST_F(ChannelDetectorsTest, TripsReachTheFaultListAndTheResetEventResetsThem)
{
    startWithChannels(KRMObject::RealController);
    ASSERT_EQ(channel(1)->getNameParm().puts(Text(u"Axial")), 1);
    // The last figure of a source tells the side, 0 for the minimum and 1 for the maximum, and the
    // text begins with the channel's new name.
    struct Case
    {
        std::string source;
        const char16_t* text;
    } cases[] = {{"SgcErrLimit:1:0", u"Axial - Minimum Error Detector"},
                 {"SgcErrLimit:1:1", u"Axial - Maximum Error Detector"},
                 {"DrpUnderPeak:1:0", u"Axial - Minimum Underpeak Detector"},
                 {"DrpUnderPeak:1:1", u"Axial - Maximum Underpeak Detector"}};
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(krm_test::fire(c.source));
        ++count;
        // The trip arrives through the event loop, so the test waits for the fault count to rise
        // by one before it reads the newest entry, which stands last in the list.
        ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == count; }));
        EXPECT_EQ(system->faultList.getItemNameAt(count - 1), Text(c.text));
    }
    krm_test::clearJournal();
    ASSERT_TRUE(krm_test::fire("Hio:33"));
    // Two calls are awaited, one for each channel. The error resets are checked right after
    // without another wait, so they must have been sent by the time the second underpeak reset is.
    ASSERT_TRUE(runUntil([&] { return krm_test::calls("DrpResetUnderPeaks").size() == 2; }));
    EXPECT_EQ(krm_test::calls("SgcResetErrCheck").size(), 2u);
}

TEST_F(ChannelDetectorsTest, DetectorsComeBackWithTheirChannelsAndActions)
{
    InputSignal* load = definedInput(3, u"Load");
    load->fullScaleRange.setLimits(-10.0f, 10.0f);
    MStatus status;
    // The settings are spread over two channels, and the pair differs on its two sides, so a
    // mix-up of channels or of minimum and maximum would show after reading.
    ASSERT_EQ(errorDetector(1)->getMaxActionChoice().setSelectedObject(action(2), &status), 1);
    ASSERT_EQ(errorDetector(1)->getActionChoice().setSelectedObject(action(3), &status), 1);
    // The input has to come first, as the levels and the action stay locked while the input is
    // undefined.
    ASSERT_EQ(underPeak(2)->getInputChoice().setSelectedObject(load, &status), 1);
    ASSERT_EQ(underPeak(2)->getMaximum().setValue(4.0f, &status), 1);
    ASSERT_EQ(underPeak(2)->getActionChoice().setSelectedObject(action(4), &status), 1);

    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getErrorStatus(&status), 1);
    // The reread system goes through its error check and its move to the hardware before the links
    // are looked at, so the checks see a system ready for use.
    ASSERT_EQ(back->migrateToHardware(&status), 1);
    auto* ch1 = cvCast<SystemControlChannel>(back->channelHardwareList->getItemAt(0))->getHeldChannel();
    auto* ch2 = cvCast<SystemControlChannel>(back->channelHardwareList->getItemAt(1))->getHeldChannel();
    auto* error = cvCast<ErrorDetector>(ch1->errorDetector);
    auto* peaks = cvCast<UnderPeakDetector>(ch2->underPeakDetector);
    ASSERT_NE(error, nullptr);
    ASSERT_NE(peaks, nullptr);
    EXPECT_TRUE(error->isEqual(errorDetector(1)));
    EXPECT_TRUE(peaks->isEqual(underPeak(2)));
    EXPECT_EQ(error->getChannel(), ch1);
    // Finds action n in the reread system, because the detectors must be linked to that system's
    // own actions and not to those of the original.
    auto held = [&](int n) { return cvCast<SystemAction>(back->actionHardwareList->getItemAt(n - 1))->getHeldAction(); };
    EXPECT_EQ(error->getMaxAction(), held(2));
    EXPECT_EQ(error->getAction(), held(3));
    EXPECT_TRUE(held(2)->hasUser(error));
    EXPECT_EQ(peaks->getAction(), held(4));
    EXPECT_FLOAT_EQ(peaks->getMaximumValue(), 4.0f);
    EXPECT_EQ(peaks->getInputSignal()->getName(), Text(u"Load"));
    EXPECT_TRUE(peaks->getInputSignal()->hasUser(peaks));
    EXPECT_EQ(error->getMaxActionChoice().getList(), back->actionValidList);
    EXPECT_GE(back->channelDetectorList->getIndexOfItem(peaks), 0);
}

TEST_F(ChannelDetectorsTest, ADetectorInErrorAfterLoadingIsRepairedAndTheChannelKept)
{
    InputSignal* load = definedInput(3, u"Load");
    MStatus status;
    ASSERT_EQ(underPeak(1)->getInputChoice().setSelectedObject(load, &status), 1);
    ASSERT_EQ(errorDetector(2)->getMaxActionChoice().setSelectedObject(action(2), &status), 1);
    // Kept to show by address that the repair replaces neither channel.
    ControlChannel* before1 = channel(1);
    ControlChannel* before2 = channel(2);
    // What refusals of their settings while loading leave.
    underPeak(1)->setInError(MStatus(1114));
    errorDetector(2)->setInError(MStatus(1104));
    ScriptedOperator op;
    // Set up before the check that leads to the message. The text names the detector by the
    // default name of channel 2, which this test leaves unchanged.
    op.expect(MessageAnswer::Ok, u"ControlChannel:Control Channel 2:ErrorDetector");
    // Asking a channel slot for its error status is what sets off the repair, so the call is made
    // for its effect and its answer is not used.
    for (int n = 1; n <= 2; ++n)
        cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(n - 1))->getErrorStatus(&status);
    EXPECT_EQ(channel(1), before1);
    EXPECT_EQ(channel(2), before2);
    // Repair puts a detector back to its starting state: the chosen input "Load" gives way to the
    // undefined one, and action 2 to Disabled.
    EXPECT_EQ(underPeak(1)->getInputSignal(), system->undefinedInputSignal);
    EXPECT_EQ(errorDetector(2)->getMaxAction(), action(1));
    // The notices wait in a queue while the slots are checked, one for each repaired detector, and
    // are worked off only when the event loop runs.
    EXPECT_EQ(RepairNotice::pending().size(), 2u);
    ASSERT_TRUE(runUntil([] { return RepairNotice::pending().empty(); }));
}

} // namespace
