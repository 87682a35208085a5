// Control channels in a new configuration: the slots and channels the System makes,
// the current mode the poll sets, pod control, the process rate, the pane line, the
// feedback interlocks and the channel's type changes.
#include "tests/control/ControlFixture.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/RSKValOGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/Firmware.h"
#include "core/system/RepairNotice.h"
#include "signals/SgcSignal.h"

#include <algorithm>

namespace {

// Builds a complete System configuration for a test case and checks what its control channels do
// with it, by their own state and by the journal of controller calls. A case usually builds in one
// run mode, gives the channel defined inputs and modes, clears the journal, acts, and then
// compares. RealController cases look for handles and calls, while TotalSim cases mostly look at
// state. Every build replaces the System, so channel, mode and input pointers taken before it must
// not be used after it.
class ControlChannelTest : public ControlTest
{
};

TEST_F(ControlChannelTest, NewConfigurationHoldsControllerChannelsInEveryRunMode)
{
    // Both run modes go through the same checks; only the handle differs, being non-zero in
    // RealController and 0 in TotalSim.
    for (int runMode : {KRMObject::TotalSim, KRMObject::RealController}) {
        SCOPED_TRACE(runMode);
        build(runMode);
        ASSERT_EQ(system->channelHardwareList->getCount(), 2);
        for (int n = 1; n <= 2; ++n) {
            ControllerCtrlChan* ch = controller(n);
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->channelNumber, n);
            EXPECT_EQ(ch->getName(), Text::format(Text::resource(7006), long(n)));
            EXPECT_EQ(channelSlot(n)->getTypeChoice().getSelectedName(), Text(u"Controller"));
            EXPECT_EQ(ch->modeSlots->getCount(), system->numModesPerChannel);
            // Number 0 belongs to the None mode, so the numbers of the mode slots start at 1 and 0
            // can stand for "no such mode".
            EXPECT_EQ(ch->getNoneMode()->modeNumber, 0);
            EXPECT_EQ(ch->getNoneMode()->getName(), Text(u"Undefined"));
            EXPECT_EQ(ch->isDefined(), 0) << "drive type None: undefined";
            ASSERT_NE(ch->commandSignal, nullptr);
            EXPECT_EQ(ch->commandSignal->owner, ch);
            ASSERT_NE(ch->valveSignal, nullptr);
            ASSERT_NE(ch->getHydSM(), nullptr);
            // The System's lists watch the channel.
            EXPECT_EQ(system->channelValidList->isWatching(ch), 1);
            EXPECT_EQ(system->channelControllerList->isWatching(ch), 1);
            if (runMode == KRMObject::RealController) {
                EXPECT_NE(ch->sgcHandle, 0);
            }
            else {
                EXPECT_EQ(ch->sgcHandle, 0);
            }
        }
    }
}

TEST_F(ControlChannelTest, TheChannelPollSetsTheCurrentModeTheControllerReports)
{
    build(KRMObject::RealController);
    // The mode takes its feedback by object, so the input has to exist and be defined before
    // define() can choose it.
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    ControllerCtrlChan* ch = controller(1);
    PIDF* pidf = makePidf(1, 3);
    MStatus status;
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1) << status.displayText().toUtf8();
    // A mode alone does not define the channel: with drive type None it stays undefined, and the
    // poll below goes through channelValidList, so the drive type must be chosen first.
    ASSERT_EQ(ch->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
    ASSERT_EQ(ch->isDefined(), 1);
    ASSERT_GE(system->channelValidList->getIndexOfItem(ch), 0);

    // The property is keyed by channel: for channel 1 the simulated controller now reports mode 3,
    // the slot that holds the PIDF mode.
    krm_test::setProperty("SgcMode", {int32_t(1)}, {int32_t(3)});
    krm_test::clearJournal();
    system->channelValidList->timerTick();
    // One tick asks the controller exactly once, by the channel's own handle. Channel 2 is not
    // asked, as it was never given a drive type.
    EXPECT_EQ(krm_test::calls("SgcGetMode"), std::vector<std::string>{"SgcGetMode(" + std::to_string(ch->sgcHandle) + ")"});
    EXPECT_EQ(ch->currentModeNumber, 3);
    EXPECT_EQ(ch->currentMode, pidf);
    EXPECT_EQ(ch->commandSignal->followedMode, pidf) << "the command signal follows the current mode";

    // A mode number that no mode has: the None mode.
    krm_test::setProperty("SgcMode", {int32_t(1)}, {int32_t(9)});
    system->channelValidList->timerTick();
    // The reported 9 is not kept: the number falls back to 0 together with the mode, so the two
    // stay in step.
    EXPECT_EQ(ch->currentModeNumber, 0);
    EXPECT_EQ(ch->currentMode, ch->getNoneMode());
}

TEST_F(ControlChannelTest, SetCurrentModeTakesOnlyANewNumberThatAModeHas)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    ControlChannel* ch = channel(1);
    PIDF* two = makePidf(1, 2);
    MStatus status;
    ASSERT_EQ(define(two, u"Segment Generator", load, &status), 1);

    // The rows run in order on one channel, so each starts from the state the row before left. The
    // 7 moves the channel from mode 2 to the None mode, which is what makes the final 0 the
    // present number.
    struct Case
    {
        short number;
        short expectNumber;
        ControlMode* expectMode;
    } cases[] = {
        {2, 2, two},                     // a defined mode
        {2, 2, two},                     // the present number: nothing changes
        {-1, 2, two},                    // negative: nothing changes
        {7, 0, ch->getNoneMode()},       // no such mode: the first entry
        {0, 0, ch->getNoneMode()},       // the present number again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ch->setCurrentMode(c.number);
        EXPECT_EQ(ch->currentModeNumber, c.expectNumber);
        EXPECT_EQ(ch->currentMode, c.expectMode);
        // The choice must move along with number and pointer, or an editor would show a mode other
        // than the current one.
        EXPECT_EQ(ch->currentModeChoice.getSelectedObject(), c.expectMode);
    }
}

// Fixture for pod control. podChannel() builds the configuration and leaves an empty journal, so
// podCalls() afterwards gives only the controller calls that the pod key itself caused, in the
// order they were made.
class PodTest : public ControlTest
{
protected:
    // Channel 1 with a defined pod mode 2 (only when `withPodMode`).
    ControlChannel* podChannel(int runMode, bool withPodMode)
    {
        build(runMode);
        ControlChannel* ch = channel(1);
        if (withPodMode) {
            InputSignal* load = definedInput(3, u"Load");
            PIDF* pod = makePidf(1, 2);
            MStatus status;
            // Choosing "Pod" as the command source is what makes the channel take the mode as its
            // podMode; nothing sets that pointer directly.
            EXPECT_EQ(define(pod, u"Pod", load, &status), 1) << status.displayText().toUtf8();
            EXPECT_EQ(ch->podMode, pod);
        }
        // Building and defining may call the controller too, so the journal is emptied last.
        krm_test::clearJournal();
        return ch;
    }
    static std::vector<std::string> podCalls()
    {
        // Matching is by prefix, so arguments do not matter here and calls outside these five
        // names are left out.
        return callsOf({"SgcAllocate", "SgcHold", "SgcModeSwitch", "PodApc", "SgcClose"});
    }
};

TEST_F(PodTest, EngagingAndReleasingInTheRealControllerRunMode)
{
    ControlChannel* ch = podChannel(KRMObject::RealController, true);
    ScriptedOperator op;
    ASSERT_EQ(ch->setPodMode(35), 1);
    // Read while the pod is engaged, since releasing sets podSgcHandle back to 0 and the SgcClose
    // text still needs the number.
    const std::string pod = std::to_string(ch->podSgcHandle);
    // Order matters: the handle is held before the mode switch, and PodApc turns the pod on only
    // after both have succeeded.
    EXPECT_EQ(podCalls(), (std::vector<std::string>{"SgcAllocate(1, 0)", "SgcHold(" + pod + ")",
                                                    "SgcModeSwitch(" + pod + ", 2)", "PodApc(1, 1)"}));
    EXPECT_EQ(ch->podActive, 1);
    EXPECT_EQ(ch->podControl.getState(), 1);
    EXPECT_EQ(ch->currentModeNumber, 2);

    krm_test::clearJournal();
    // The same key value toggles: with the pod active, 35 releases it, closing the handle before
    // PodApc turns the pod off.
    ASSERT_EQ(ch->setPodMode(35), 1);
    EXPECT_EQ(podCalls(), (std::vector<std::string>{"SgcClose(" + pod + ")", "PodApc(1, 0)"}));
    EXPECT_EQ(ch->podActive, 0);
    EXPECT_EQ(ch->podSgcHandle, 0);
}

TEST_F(PodTest, EachFailingEngageStepShowsItsMessageAndLeavesPodControlOff)
{
    // A failed allocation leaves nothing to close, so those rows end after SgcAllocate; a failure
    // after it must close the handle again. The row without an injected status has no pod mode:
    // allocation and hold still happen before 1117 is shown. Status 1083 and 1061 give different
    // messages for the same allocation step.
    struct Case
    {
        const char* injected;
        int16_t status;
        bool withPodMode;
        long message;
        std::vector<std::string> calls; // with "H" for the pod handle
    } cases[] = {
        {"SgcAllocate", 1083, true, 1100, {"SgcAllocate(1, 0)"}},
        {"SgcAllocate", 1061, true, 1101, {"SgcAllocate(1, 0)"}},
        {"SgcHold", 1061, true, 1116, {"SgcAllocate(1, 0)", "SgcHold(H)", "SgcClose(H)"}},
        {nullptr, 0, false, 1117, {"SgcAllocate(1, 0)", "SgcHold(H)", "SgcClose(H)"}},
        {"SgcModeSwitch", 1061, true, 1116, {"SgcAllocate(1, 0)", "SgcHold(H)", "SgcModeSwitch(H, 2)", "SgcClose(H)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh configuration for each row keeps a handle or an active pod from carrying over;
        // the status is injected only afterwards, so it cannot disturb the build.
        ControlChannel* ch = podChannel(KRMObject::RealController, c.withPodMode);
        if (c.injected)
            krm_test::injectStatus(c.injected, c.status);
        ScriptedOperator op;
        op.expect(MessageAnswer::Ok, Text::resource(static_cast<int>(c.message)));
        EXPECT_EQ(ch->setPodMode(35), 0);
        // The handle the pod allocation gave, as the journal shows it.
        std::string handle;
        // "SgcHold(" has 8 characters and the closing bracket is one more, hence size minus 9:
        // "SgcHold(17)" has 11, which leaves the 2 characters "17". When allocation fails there is
        // no such call and the handle stays empty, but those rows hold no placeholder either.
        for (const std::string& call : krm_test::calls("SgcHold"))
            handle = call.substr(8, call.size() - 9);
        std::vector<std::string> expected;
        for (std::string e : c.calls) {
            // The search includes the bracket so that the capital H in "SgcHold" itself is not
            // replaced; at + 1 then points at the placeholder alone.
            for (std::size_t at = e.find("(H"); at != std::string::npos; at = e.find("(H"))
                e.replace(at + 1, 1, handle);
            expected.push_back(e);
        }
        EXPECT_EQ(podCalls(), expected);
        EXPECT_EQ(ch->podActive, 0);
        EXPECT_EQ(ch->podControl.getState(), 0);
        // PodApc must not be called at all, not even to switch off, because pod control never came
        // on.
        EXPECT_EQ(krm_test::calls("PodApc").size(), 0u);
    }
}

TEST_F(PodTest, InTotalSimulationThePodKeyTogglesWithoutControllerCalls)
{
    ControlChannel* ch = podChannel(KRMObject::TotalSim, true);
    ASSERT_EQ(ch->setPodMode(35), 1);
    EXPECT_EQ(ch->podActive, 1);
    EXPECT_EQ(ch->currentModeNumber, 2);
    // Here the release goes through releasePod with event 18, not through a second press of 35.
    ASSERT_EQ(ch->releasePod(18), 1);
    EXPECT_EQ(ch->podActive, 0);
    EXPECT_TRUE(podCalls().empty());

    // Without a pod mode: 1117, still without controller calls.
    ControlChannel* bare = podChannel(KRMObject::TotalSim, false);
    // The second podChannel() call replaced the System, so ch belongs to the old one and is not to
    // be used from here on.
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, Text::resource(1117));
    EXPECT_EQ(bare->setPodMode(35), 0);
    EXPECT_TRUE(podCalls().empty());
}

TEST_F(PodTest, ThePodKeyEventsReachTheChannelThroughTheDispatcher)
{
    ControlChannel* ch = podChannel(KRMObject::TotalSim, true);
    // Sends the event numbers by the dispatcher where the other tests call the channel directly,
    // which shows that the channel is connected to both 35 and 18.
    system->dispatch->dispatchEvent(35);
    EXPECT_EQ(ch->podActive, 1);
    system->dispatch->dispatchEvent(18);
    EXPECT_EQ(ch->podActive, 0);
}

TEST_F(ControlChannelTest, FeedbackInterlocksAddTheirFaultTexts)
{
    build(KRMObject::TotalSim);
    ControlChannel* ch = channel(2);
    // Emptied so that the count of 3 below comes from the three events alone.
    system->faultList.removeAll();
    // Event numbers are the channel number plus a base: channel 2 gives 52 for text 7008 and 56
    // for text 7009, and channel 1 gives 51 for 7008. Each channel must answer only its own
    // number, or the list would hold more than three entries.
    system->dispatch->dispatchEvent(2 + 50);
    system->dispatch->dispatchEvent(2 + 54);
    system->dispatch->dispatchEvent(1 + 50); // channel 1's: channel 1 adds it
    ASSERT_EQ(system->faultList.getCount(), 3);
    EXPECT_EQ(system->faultList.getItemNameAt(0), Text::format(Text::resource(7008), ch->getName()));
    EXPECT_EQ(system->faultList.getItemNameAt(1), Text::format(Text::resource(7009), ch->getName()));
    EXPECT_EQ(system->faultList.getItemNameAt(2), Text::format(Text::resource(7008), channel(1)->getName()));
}

TEST_F(ControlChannelTest, PaneLineColumnsAndTheNextModeSoftKey)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    ControlChannel* ch = channel(1);
    ASSERT_EQ(ch->getNameParm().puts(Text(u"A very long channel name")), 1);
    // The line has columns of 14, 12 and 12 characters with a space between them, 40 in all.
    // "Undefined" has 9 characters and is padded with 3 spaces to fill its column.
    Text line;
    ASSERT_EQ(ch->getPaneLine(line), 1);
    // Name cut to 14, the None mode as the current mode, the None mode as pod mode.
    EXPECT_EQ(line, Text(u"A very long ch Undefined    Undefined   "));

    Text label;
    ch->getPaneActionLabel(label);
    EXPECT_EQ(label, Text(u"Next Mode"));
    Text message;
    // With no pod modes there is nothing to step to, so the action returns 0 and explains itself
    // in the message.
    EXPECT_EQ(ch->doPaneAction(message), 0);
    EXPECT_EQ(message, Text::resource(1119));

    MStatus status;
    PIDF* a = makePidf(1, 1);
    PIDF* b = makePidf(1, 2);
    ASSERT_EQ(define(a, u"Pod", load, &status), 1);
    ASSERT_EQ(define(b, u"Pod", load, &status), 1);
    ASSERT_EQ(ch->podModes->getCount(), 2);
    // Which of the two modes became the pod mode first is left open; the test only needs the
    // action to move to the other one.
    ControlMode* before = ch->podMode;
    EXPECT_EQ(ch->doPaneAction(message), 1);
    EXPECT_EQ(message, Text::resource(7035));
    EXPECT_NE(ch->podMode, before);
}

TEST_F(ControlChannelTest, ProcessRateIsQuantisedToTheControllerClock)
{
    struct Case
    {
        // The expected maximum never exceeds the process rate: 4000 and 3001 are kept as they are,
        // while 4700 comes down to 4699 and 4998 to 4995.
        int32_t processRate;
        int32_t expectMax;
    } cases[] = {{4000, 4000}, {3001, 3001}, {4700, 4699}, {4998, 4995}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processRate);
        build(KRMObject::RealController);
        ControlChannel* ch = channel(1);
        // The range limit and the controller's own maximum are both put at 6000, above every rate
        // in the table, so neither can be what limits the result.
        system->maxRateRange.setMaximum(6000.0f);
        krm_test::setProperty("ProcessRate", {}, {c.processRate});
        krm_test::setProperty("MaxProcessRate", {}, {int32_t(6000)});
        krm_test::clearJournal();
        ASSERT_EQ(ch->adjustProcessRate(), 1);
        EXPECT_FLOAT_EQ(system->maxRate.getValue(), static_cast<float>(c.expectMax));
        // The clock never stays at the 500 Hz of the measurement.
        int32_t rate = 0;
        int16_t st = 0;
        RtcGetRate(&rate, &st);
        EXPECT_NE(rate, 500);
        // The clock rate is a whole number and the maximum a float, so a difference of up to 1 Hz
        // is allowed for rounding.
        EXPECT_LE(static_cast<float>(rate), system->maxRate.getValue() + 1.0f);
    }
}

TEST_F(ControlChannelTest, SlowRatesAndAZeroProcessRateLeaveTheRatesAlone)
{
    build(KRMObject::RealController);
    ControlChannel* ch = channel(1);
    const float maxBefore = system->maxRate.getValue();

    // At or below 200 Hz nothing is measured.
    int16_t st = 0;
    // Set before the journal is cleared, so this call does not appear in the list compared below.
    // The single RtcGetRate shows that the adjustment reads the rate and stops, still reporting
    // success.
    RtcSetRate(200, &st);
    krm_test::clearJournal();
    EXPECT_EQ(ch->adjustProcessRate(), 1);
    EXPECT_EQ(krm_test::calls("Rtc"), std::vector<std::string>{"RtcGetRate()"});

    // A process rate of 0 is never divided by: the old rate comes back, the step fails.
    RtcSetRate(1000, &st);
    // At 1000 Hz the measurement does run, so the clock has been changed by the time the 0 is
    // found and has to be put back on the failing path as well.
    krm_test::setProperty("ProcessRate", {}, {int32_t(0)});
    EXPECT_EQ(ch->adjustProcessRate(), 0);
    int32_t rate = 0;
    RtcGetRate(&rate, &st);
    EXPECT_EQ(rate, 1000);
    EXPECT_FLOAT_EQ(system->maxRate.getValue(), maxBefore);
}

TEST_F(ControlChannelTest, ModeSlotsFollowTheSystemsModeCountAfterLoading)
{
    struct Case
    {
        // 15 against 10 drops the five surplus slots; 10 against 15 adds five, whose modes are
        // None and carry on the numbering, so the last one has number 15.
        short written;
        short present;
    } cases[] = {{15, 10}, {10, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        build(KRMObject::TotalSim);
        ControlChannel* ch = channel(1);
        // The configuration as written with the other count.
        while (ch->modeSlots->getCount() > c.written)
            ch->modeSlots->removeItemAt(ch->modeSlots->getCount() - 1)->deleteSelf();
        system->numModesPerChannel = c.present;
        // getErrorStatus does the fitting as well as the checking: until it is called, the slots
        // keep their old count.
        ASSERT_EQ(ch->getErrorStatus(nullptr), 1);
        ASSERT_EQ(ch->modeSlots->getCount(), c.present);
        ControlMode* last = ch->modeAt(c.present);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->modeNumber, c.present);
        EXPECT_EQ(last->typeCode, ControlModeKind::ModeNone);
    }
}

// Before: a configured mode beyond a smaller count of the controller's went without a word.
TEST_F(ControlChannelTest, AConfiguredModeBeyondTheControllersCountIsNamedAsItGoes)
{
    build(KRMObject::TotalSim);
    ControlChannel* ch = channel(1);
    PIDF* kept = makePidf(1, 2);
    PIDF* dropped = makePidf(1, 4);
    ASSERT_TRUE(kept && dropped);
    ASSERT_EQ(dropped->getNameParm().puts(Text(u"Fatigue Loop")), 1);
    // Pending notices are shared beyond this test, so any left from earlier are taken out before
    // the comparison.
    RepairNotice::take();
    system->numModesPerChannel = 3;
    // With a count of 3, slot 4 goes and its mode with it, so dropped must not be used after this
    // call; slot 2 lies within the count and keeps the very same mode object.
    ASSERT_EQ(ch->getErrorStatus(nullptr), 1);
    ASSERT_EQ(ch->modeSlots->getCount(), 3);
    EXPECT_EQ(ch->modeAt(2), kept);
    // Only the configured mode is named; the None modes beyond went unnoticed.
    EXPECT_EQ(RepairNotice::pending(),
              std::vector<Text>{Text(u"Fatigue Loop: the controller offers 3 control modes per channel; it was removed.")});
    RepairNotice::take();
}

TEST_F(ControlChannelTest, ATypeChangeKeepsNumberAndNameAndLosesLabelAndModes)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    SystemControlChannel* slot = channelSlot(1);
    ControlChannel* old = slot->getHeldChannel();
    ASSERT_EQ(old->getNameParm().puts(Text(u"Axial")), 1);
    old->setLabel(Text(u"AX"), nullptr);
    MStatus status;
    ASSERT_EQ(define(makePidf(1, 1), u"Segment Generator", load, &status), 1);

    std::vector<ControlChannel*> replaced;
    // Notes the channel passed at each replacement, which shows both how often the callback ran
    // and that it received the new channel.
    struct Recorder
    {
        std::vector<ControlChannel*>* seen;
        int onReplaced(ControlChannel* ch)
        {
            seen->push_back(ch);
            return 1;
        }
    } recorder{&replaced};
    slot->conChannelReplacedCB(SystemControlChannel::ChannelReplacedCB(&recorder, &Recorder::onReplaced));

    // Picking the type the channel has keeps the channel and its definitions.
    ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"Controller"), &status), 1);
    EXPECT_EQ(slot->getHeldChannel(), old);
    EXPECT_TRUE(replaced.empty());

    // From here old has been replaced and serves only as an address to compare with; number and
    // name are read from the new channel.
    ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    ControlChannel* none = slot->getHeldChannel();
    ASSERT_NE(none, old);
    EXPECT_STREQ(none->iam()->name(), "ControlChannel");
    EXPECT_EQ(none->channelNumber, 1);
    EXPECT_EQ(none->getName(), Text(u"Axial"));
    EXPECT_TRUE(none->channelLabel.isEmpty());
    EXPECT_EQ(none->modeAt(1)->typeCode, ControlModeKind::ModeNone);
    EXPECT_EQ(modeSlot(none, 1)->getTypeChoice().getCount(), 1) << "a None channel offers only None modes";
    EXPECT_EQ(replaced, std::vector<ControlChannel*>{none});

    ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"Controller"), &status), 1);
    EXPECT_NE(cvCast<ControllerCtrlChan>(slot->getHeldChannel()), nullptr);
    EXPECT_EQ(replaced.size(), 2u);
    // The recorder is a local object while the slot lives on until the fixture ends, so the
    // callback must be taken off before the recorder goes.
    slot->disconChannelReplacedCB(SystemControlChannel::ChannelReplacedCB(&recorder, &Recorder::onReplaced));
}

TEST_F(ControlChannelTest, WithHydraulicsOnTheCurrentModesChannelKeepsItsType)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    SystemControlChannel* slot = channelSlot(1);
    ControlChannel* ch = slot->getHeldChannel();
    PIDF* pidf = makePidf(1, 1);
    MStatus status;
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    // Makes the defined mode the current one, the condition that, together with hydraulics on,
    // refuses the type change.
    ch->setCurrentMode(1);
    ASSERT_EQ(ch->currentMode, pidf);
    system->hydraulicsOn = 1;
    // A refused choice must leave no trace: the same channel object is held and the selected name
    // goes back to "Controller".
    EXPECT_EQ(slot->getTypeChoice().setSelectedName(Text(u"None"), &status), 0);
    EXPECT_EQ(status.getNumber(), 1285);
    EXPECT_EQ(slot->getHeldChannel(), ch);
    EXPECT_EQ(slot->getTypeChoice().getSelectedName(), Text(u"Controller"));
    system->hydraulicsOn = 0;
}

TEST_F(ControlChannelTest, TheChannelsHandlesGoWithIt)
{
    build(KRMObject::RealController);
    // Counted while channel 1 holds its handle. Going to None and back must free one and take one;
    // a handle left behind by the old channel would give before + 1.
    const int before = krm_test::liveHandles();
    ASSERT_EQ(channelSlot(1)->getTypeChoice().setSelectedName(Text(u"None")), 1);
    ASSERT_EQ(channelSlot(1)->getTypeChoice().setSelectedName(Text(u"Controller")), 1);
    EXPECT_EQ(krm_test::liveHandles(), before) << "each replaced channel released its handle";
}

} // namespace
