// The hold and ramp actions: the free slots offering them, a slot's change of type
// and the order of its controller calls, the entries per valid channel with their
// modes, the defined rule, the ramp's end level and ramp time, and their records.

#include "core/system/RepairNotice.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/ActionRamp.h"
#include "outputs/actions/ChannelModeAction.h"
#include "tests/outputs/ChannelActionsFixture.h"
#include "tests/support/ScriptedOperator.h"

namespace {

// Compares the controller calls in the journal with text built by hold() and ramp(), so both the
// arguments and the order of the calls are checked. Channels, modes and slots are numbered from 1
// in the helpers, while entry() and getSelectedEntry() count from 0: channel 2 is entry 1.
class HoldRampActionsTest : public ChannelActionsTest
{
protected:
    // Both channels valid, fed back by Load (input 3) and Stroke (input 4).
    void twoValidChannels()
    {
        // The inputs come first because each channel's mode takes its input as feedback. Clearing
        // the journal last drops the calls made by this set-up, so a test sees only what its own
        // steps send. Tests that check controller calls run startWithChannels() before this.
        load = definedInput(3, u"Load");
        stroke = definedInput(4, u"Stroke");
        mode1 = validChannel(1, load);
        mode2 = validChannel(2, stroke);
        krm_test::clearJournal();
    }
    std::string hold(int n, int ch, int mode) const
    {
        // The channel's sgcHandle is read when the text is built, not when the controller call is
        // made. A mode of -1 gives the text of the call that clears the channel's entry.
        return callText("ActSetHoldParms", {num(n), num(channel(ch)->sgcHandle), num(ch), num(mode)});
    }
    std::string ramp(int n, int ch, int mode, const char* value) const
    {
        // The end level is passed as text because it must match the journal's own spelling of the
        // number: 10.0f is expected as "10".
        return callText("ActSetRampParms", {num(n), num(channel(ch)->sgcHandle), num(ch), num(mode), value});
    }

    // These pointers stay null until a test or twoValidChannels() sets them. The fixture only
    // refers to the objects and does not delete them.
    InputSignal* load = nullptr;
    InputSignal* stroke = nullptr;
    ControlMode* mode1 = nullptr;
    ControlMode* mode2 = nullptr;
};

TEST_F(HoldRampActionsTest, FreeSlotsOfferNoneHoldAndRampAndAChangeKeepsNumberAndName)
{
    for (int n = 5; n <= 10; ++n) {
        OneOfList& types = actionSlot(n)->getTypeList();
        ASSERT_EQ(types.getCount(), 3) << n;
        EXPECT_EQ(types.getItemNameAt(0), Text(u"None"));
        EXPECT_EQ(types.getItemNameAt(1), Text(u"Hold"));
        EXPECT_EQ(types.getItemNameAt(2), Text(u"Ramp"));
    }
    MStatus status;
    ASSERT_EQ(action(6)->getNameParm().puts(Text(u"Stop all")), 1);
    // The slot is renamed before its type changes, so the name found on the new hold can only have
    // been carried over from the action it replaced.
    auto* held = changeSlot<ActionHold>(6, u"Hold");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getActionNumber(), 6);
    EXPECT_EQ(held->getName(), Text(u"Stop all"));
    EXPECT_EQ(held->getActionCode(), 5);
    EXPECT_EQ(held->isDefined(), 0) << "no valid channel yet";
    auto* ramp = changeSlot<ActionRamp>(7, u"Ramp");
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->getName(), Text(u"Action 7"));
    EXPECT_EQ(ramp->getActionCode(), 4);
}

TEST_F(HoldRampActionsTest, HoldIsDefinedOnlyWhenEveryValidChannelHasAMode)
{
    startWithChannels(KRMObject::RealController);
    twoValidChannels();
    auto* held = changeSlot<ActionHold>(5, u"Hold");
    ASSERT_NE(held, nullptr);
    // The type goes to 0 before it goes to the hold's own code, 5. No parameters follow, since no
    // mode has been picked yet.
    EXPECT_EQ(krm_test::calls("Act"), (std::vector<std::string>{"ActSetType(5, 0)", "ActSetType(5, 5)"}));
    ASSERT_EQ(held->getChannelChoice().getCount(), 2);
    EXPECT_EQ(held->getSelectedEntry(), 0);
    MStatus status;

    krm_test::clearJournal();
    ASSERT_EQ(held->getModeChoice().setSelectedObject(mode1, &status), 1);
    // The shown channel's entry is sent as soon as its mode is picked, although the hold as a
    // whole is not yet defined.
    EXPECT_EQ(krm_test::calls("Act"), std::vector<std::string>{hold(5, 1, 1)});
    EXPECT_EQ(held->isDefined(), 0) << "channel 2 has no hold mode";
    // The link is kept on both sides, the mode listing the action as a user and the action listing
    // the mode as a use. Both have to change together.
    EXPECT_TRUE(mode1->hasUser(held));
    EXPECT_TRUE(held->hasUse(mode1));
    // The same mode again sends nothing.
    krm_test::clearJournal();
    ASSERT_EQ(held->getModeChoice().setSelectedObject(mode1, &status), 1);
    EXPECT_TRUE(krm_test::calls("Act").empty());

    ASSERT_EQ(held->getChannelChoice().setSelectedObject(channel(2), &status), 1);
    EXPECT_EQ(held->getSelectedEntry(), 1);
    EXPECT_TRUE(krm_test::calls("Act").empty()) << "showing a channel sends nothing";
    ASSERT_EQ(held->getModeChoice().setSelectedObject(mode2, &status), 1);
    EXPECT_EQ(held->isDefined(), 1);
    EXPECT_GE(system->actionValidList->getIndexOfItem(held), 0);

    // Channel 2 leaves the valid channels: its entry is cleared, the selection moves.
    krm_test::clearJournal();
    // Built while channel 2 is still valid: hold() reads the channel's handle on the spot, so a
    // handle changed by the next step would otherwise end up in the expected text.
    const std::string clear2 = hold(5, 2, -1);
    ASSERT_EQ(channel(2)->driveTypeChoice.setSelectedName(Text(u"None"), &status), 1);
    // The one call is the clearing of channel 2. Moving the selection back to channel 1 sends
    // nothing, and channel 1's parameters are not repeated.
    EXPECT_EQ(krm_test::calls("Act"), std::vector<std::string>{clear2});
    EXPECT_EQ(held->entry(1).channel, nullptr);
    EXPECT_EQ(held->getSelectedEntry(), 0);
    EXPECT_EQ(held->getModeChoice().getSelectedObject(), mode1);
    EXPECT_EQ(held->isDefined(), 1) << "the one valid channel has its mode";
    EXPECT_FALSE(mode2->hasUser(held));

    // Back to None: the new action's type first, then the hold's clearing calls.
    krm_test::clearJournal();
    changeSlot<Action>(5, u"None");
    EXPECT_EQ(krm_test::calls("Act"), (std::vector<std::string>{"ActSetType(5, 0)", hold(5, 1, -1)}));
    EXPECT_FALSE(mode1->hasUser(action(5)));
    // action(5) is by now the new action, so the check above says nothing about the former hold.
    // The empty user list shows that the hold dropped its link as well.
    EXPECT_EQ(mode1->getUsers().getCount(), 0);
}

// A hold or ramp made before any channel was valid shows the first channel that
// becomes valid and offers its modes at once.
TEST_F(HoldRampActionsTest, AnActionMadeBeforeAnyValidChannelTakesTheFirstThatBecomesValid)
{
    auto* held = changeSlot<ChannelModeAction>(5, u"Hold");
    auto* ramp = changeSlot<ChannelModeAction>(6, u"Ramp");
    ASSERT_TRUE(held && ramp);
    for (ChannelModeAction* a : {held, ramp}) {
        // -1 means that no entry is shown. The mode choice is locked in that state because there
        // is no channel whose modes it could offer.
        EXPECT_EQ(a->getSelectedEntry(), -1);
        EXPECT_EQ(a->getModeChoice().isLocked(), 1);
    }
    load = definedInput(3, u"Load");
    mode1 = validChannel(1, load);
    for (ChannelModeAction* a : {held, ramp}) {
        SCOPED_TRACE(a->getKindName().toUtf8());
        EXPECT_EQ(a->getSelectedEntry(), 0);
        EXPECT_EQ(a->getChannelChoice().getSelectedObject(), channel(1));
        EXPECT_EQ(a->getModeChoice().isLocked(), 0);
        MStatus status;
        EXPECT_EQ(a->getModeChoice().setSelectedObject(mode1, &status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(a->entry(0).mode, mode1);
    }
    // Channel 1 is the only valid channel here, so its single mode is enough to make the hold
    // defined.
    EXPECT_EQ(held->isDefined(), 1);
}

TEST_F(HoldRampActionsTest, AModeThatGoesAwayClearsOnlyItsOwnEntry)
{
    twoValidChannels();
    auto* held = changeSlot<ActionHold>(5, u"Hold");
    MStatus status;
    ASSERT_EQ(held->getModeChoice().setSelectedObject(mode1, &status), 1);
    ASSERT_EQ(held->getChannelChoice().setSelectedObject(channel(2), &status), 1);
    ASSERT_EQ(held->getModeChoice().setSelectedObject(mode2, &status), 1);
    // Channel 1 is shown again so that the first half covers a mode lost by the shown entry. The
    // second half covers a mode lost by an entry that is not shown.
    ASSERT_EQ(held->getChannelChoice().setSelectedObject(channel(1), &status), 1);
    ASSERT_EQ(held->isDefined(), 1);

    // Channel 1 gets a second mode so that it stays valid while mode 1 goes.
    sgMode(1, 2, load);
    ASSERT_EQ(mode1->commandSourceChoice.setSelectedName(Text(u"None"), &status), 1);
    EXPECT_EQ(held->isDefined(), 0);
    // The shown entry falls back to the channel's None mode, an object of its own and not a null
    // pointer.
    EXPECT_EQ(held->getModeChoice().getSelectedObject(), channel(1)->getNoneMode());
    EXPECT_EQ(held->entry(1).mode, mode2) << "channel 2's entry stays";
    EXPECT_FALSE(mode1->hasUser(held));

    // Channel 2's mode goes while channel 1 is shown: the shown choice stays as it is.
    ControlMode* other = sgMode(2, 2, stroke);
    // Channel 1 gets a mode again, so the hold is undefined at the end because of channel 2 alone.
    // The extra mode made just before keeps channel 2 valid, so its entry loses the mode and not
    // the whole channel.
    ASSERT_EQ(held->getModeChoice().setSelectedObject(sgMode(1, 3, load), &status), 1);
    ASSERT_EQ(mode2->commandSourceChoice.setSelectedName(Text(u"None"), &status), 1);
    // An entry that is not shown ends with a null mode, where the shown one took the None mode.
    // Code reading an entry has to take both as "no mode".
    EXPECT_EQ(held->entry(1).mode, nullptr);
    EXPECT_EQ(held->entry(0).mode, held->getModeChoice().getSelectedObject());
    EXPECT_EQ(held->isDefined(), 0);
    (void)other;
}

TEST_F(HoldRampActionsTest, ARefusedHoldSetUpFallsBackToNone)
{
    startWithChannels(KRMObject::RealController);
    twoValidChannels();
    auto* held = changeSlot<ActionHold>(5, u"Hold");
    MStatus status;
    // The injected status is the controller's answer to the next call of that name. The operator's
    // side sees the action's own message number, 1221, and not the 1061.
    krm_test::injectStatus("ActSetHoldParms", 1061);
    EXPECT_EQ(held->getModeChoice().setSelectedObject(mode1, &status), 0);
    EXPECT_EQ(status.getNumber(), 1221);
    // The picked mode is not kept after the refusal: the entry goes to None and no link to mode1
    // is left behind.
    EXPECT_EQ(held->entry(0).mode, channel(1)->getNoneMode());
    EXPECT_FALSE(mode1->hasUser(held));
    EXPECT_EQ(held->isDefined(), 0);
}

TEST_F(HoldRampActionsTest, RampSendsTheMiddleOfTheFeedbackRangeAndKeepsIt)
{
    startWithChannels(KRMObject::RealController);
    twoValidChannels();
    // Set before the mode is picked, because the pick derives the end level from this range: (-10
    // + 30) / 2 = 10.
    load->fullScaleRange.setLimits(-10.0f, 30.0f);
    auto* rampAction = changeSlot<ActionRamp>(6, u"Ramp");
    ASSERT_NE(rampAction, nullptr);
    EXPECT_EQ(rampAction->getEndLevel().isLocked(), 1) << "no mode yet";
    MStatus status;
    krm_test::clearJournal();
    ASSERT_EQ(rampAction->getModeChoice().setSelectedObject(mode1, &status), 1);
    // One pick sends the parameters twice, first with the end level 0 and then with the 10 taken
    // from the range. The order matters, as the last call is the one the controller is left with.
    EXPECT_EQ(krm_test::calls("Act"), (std::vector<std::string>{ramp(6, 1, 1, "0"), ramp(6, 1, 1, "10")}));
    EXPECT_FLOAT_EQ(rampAction->entry(0).endValue, 10.0f);
    EXPECT_EQ(rampAction->getEndLevel().isLocked(), 0);

    // An end level refused by the controller keeps the stored one.
    krm_test::injectStatus("ActSetRampParms", 1061);
    // 20 lies inside the range of -10 to 30, so it is the controller's answer that refuses it and
    // not a range check.
    EXPECT_EQ(rampAction->getEndLevel().setValue(20.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1223);
    EXPECT_FLOAT_EQ(rampAction->entry(0).endValue, 10.0f);

    // Switching channels and back shows each stored end level and sends nothing.
    krm_test::clearJournal();
    ASSERT_EQ(rampAction->getChannelChoice().setSelectedObject(channel(2), &status), 1);
    ASSERT_EQ(rampAction->getChannelChoice().setSelectedObject(channel(1), &status), 1);
    EXPECT_TRUE(krm_test::calls("Act").empty());
    EXPECT_FLOAT_EQ(rampAction->getEndLevel().getValue(), 10.0f);

    // The ramp time: sent and kept; 0 is refused, as is a refusal of the controller.
    ASSERT_EQ(rampAction->getRampTime().setValue(2.5f, &status), 1);
    // The ramp time belongs to the whole action and not to an entry. It is sent here although
    // channel 2 still has no mode.
    EXPECT_EQ(krm_test::calls("ActSetRampTime"), std::vector<std::string>{"ActSetRampTime(6, 2.5)"});
    EXPECT_EQ(rampAction->getRampTime().setValue(0.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1224);
    krm_test::injectStatus("ActSetRampTime", 1061);
    EXPECT_EQ(rampAction->getRampTime().setValue(4.0f, &status), 0);
    // Neither refusal touched the stored time, so 2.5 and not 4 is what goes out again below.
    EXPECT_FLOAT_EQ(rampAction->getRampTimeValue(), 2.5f);

    // The first moment every valid channel has a mode the ramp time goes along.
    krm_test::clearJournal();
    ASSERT_EQ(rampAction->getChannelChoice().setSelectedObject(channel(2), &status), 1);
    ASSERT_EQ(rampAction->getModeChoice().setSelectedObject(mode2, &status), 1);
    EXPECT_EQ(rampAction->isDefined(), 1);
    EXPECT_EQ(krm_test::calls("ActSetRampTime"), std::vector<std::string>{"ActSetRampTime(6, 2.5)"});
}

TEST_F(HoldRampActionsTest, RampTimeWithoutAChannelIsRefused)
{
    auto* rampAction = changeSlot<ActionRamp>(6, u"Ramp");
    ASSERT_NE(rampAction, nullptr);
    EXPECT_EQ(rampAction->getSelectedEntry(), -1);
    EXPECT_EQ(rampAction->getModeChoice().isLocked(), 1);
    // Unlocked by hand so that a lock cannot be what turns the edit down. The refusal then comes
    // from the absence of a channel, with message 1110 and not the 1224 given for a time of 0.
    rampAction->getRampTime().lock(0);
    MStatus status;
    EXPECT_EQ(rampAction->getRampTime().setValue(2.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1110);
    EXPECT_FLOAT_EQ(rampAction->getRampTimeValue(), 1.0f);
}

TEST_F(HoldRampActionsTest, RecordsComeBackWithTheirEntries)
{
    twoValidChannels();
    load->fullScaleRange.setLimits(-10.0f, 30.0f);
    auto* held = changeSlot<ActionHold>(5, u"Hold");
    auto* rampAction = changeSlot<ActionRamp>(6, u"Ramp");
    MStatus status;
    for (ChannelModeAction* a : {static_cast<ChannelModeAction*>(held), static_cast<ChannelModeAction*>(rampAction)}) {
        // Each pass ends with channel 2 shown. The end level set after the loop therefore goes to
        // entry 1, which is where 0.25 is looked for after reading.
        ASSERT_EQ(a->getModeChoice().setSelectedObject(mode1, &status), 1);
        ASSERT_EQ(a->getChannelChoice().setSelectedObject(channel(2), &status), 1);
        ASSERT_EQ(a->getModeChoice().setSelectedObject(mode2, &status), 1);
        ASSERT_EQ(a->isDefined(), 1);
    }
    ASSERT_EQ(rampAction->getEndLevel().setValue(0.25f, &status), 1);
    ASSERT_EQ(rampAction->getRampTime().setValue(3.5f, &status), 1);

    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getErrorStatus(&status), 1);
    // The hardware list counts from 0, so item 4 is slot 5 with the hold and item 5 is slot 6 with
    // the ramp.
    auto* readHold = cvCast<ActionHold>(cvCast<SystemAction>(back->actionHardwareList->getItemAt(4))->getHeldAction());
    auto* readRamp = cvCast<ActionRamp>(cvCast<SystemAction>(back->actionHardwareList->getItemAt(5))->getHeldAction());
    ASSERT_NE(readHold, nullptr);
    ASSERT_NE(readRamp, nullptr);
    EXPECT_TRUE(readHold->isEqual(held));
    EXPECT_TRUE(readRamp->isEqual(rampAction));
    EXPECT_EQ(readHold->isDefined(), 1);
    EXPECT_FLOAT_EQ(readRamp->entry(1).endValue, 0.25f);
    EXPECT_FLOAT_EQ(readRamp->getRampTimeValue(), 3.5f);
    EXPECT_GE(back->actionValidList->getIndexOfItem(readRamp), 0);
    // The entries name the read configuration's own channels and modes, linked again.
    auto* ch2 = cvCast<SystemControlChannel>(back->channelHardwareList->getItemAt(1))->getHeldChannel();
    EXPECT_EQ(readRamp->entry(1).channel, ch2);
    EXPECT_TRUE(readRamp->entry(1).mode->hasUser(readRamp));
    // Compared by address: the choice has to offer the list of the configuration just read, not
    // that of the one it was written from, which still exists beside it.
    EXPECT_EQ(readRamp->getChannelChoice().getList(), back->channelValidList);
}

TEST_F(HoldRampActionsTest, AHoldInErrorAfterLoadingLeavesItsSlotNone)
{
    twoValidChannels();
    auto* held = changeSlot<ActionHold>(5, u"Hold");
    MStatus status;
    ASSERT_EQ(held->getModeChoice().setSelectedObject(mode1, &status), 1);
    // Copied while the hold is still in its slot. The slot puts another action in its place, so
    // held is not used after the error has been handled.
    const Text name = held->getName();
    // What a refusal of its parameters while loading leaves.
    held->setInError(MStatus(1221));
    // The error was set on the hold, yet the slot answers 1: by then it holds a plain Action under
    // the same name.
    ASSERT_EQ(actionSlot(5)->getErrorStatus(&status), 1);
    EXPECT_STREQ(action(5)->iam()->name(), "Action");
    // The text is searched for and not compared as a whole, so other repairs may be reported in
    // the same notice.
    EXPECT_NE(RepairNotice::take().toUtf8().find(name.toUtf8() + ": the controller refused its settings (Error in "
                                                              "sending hold parameters); it was set to None."),
              std::string::npos);
    EXPECT_EQ(action(5)->getName(), name);
    EXPECT_EQ(mode1->getUsers().getCount(), 0);
}

} // namespace
