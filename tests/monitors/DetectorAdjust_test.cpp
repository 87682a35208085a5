// The error and underpeak detector adjust windows: groups bound
// to the shown channel's detectors and modes and rebound in place, the mode rows only
// while the channel has error-based modes, the detectors' refusals, the windows'
// validity with the channel list, and their records.

#include "control/CLC.h"
#include "control/ErrorCtrlMode.h"
#include "monitors/AdjustErrorDetectorView.h"
#include "monitors/AdjustUnderPeak.h"
#include "monitors/DetSignalView.h"
#include "monitors/ErrDetAdjust.h"
#include "monitors/ErrorDetActionView.h"
#include "monitors/UnderPeakView.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "tests/monitors/MonitorsFixture.h"

#include <QLineEdit>

namespace {

using windowcheck::ScriptedModals;

// Two channels with different inputs stand ready for the tests: channel 1 works on Load, channel 2
// on Stroke. A view that stays on the old channel after a switch can therefore be told by its mode
// or its detector.
class DetectorAdjustTest : public MonitorsTest
{
protected:
    void SetUp() override
    {
        MonitorsTest::SetUp();
        load = definedInput(1, u"Load");
        stroke = definedInput(2, u"Stroke");
        pidf = validChannel(1, load);
        second = validChannel(2, stroke);
    }
    // QLineEdit's setText does not report an end of editing, so the entry has to be committed by
    // hand. The result is that of commit(): the tests expect 1 for a value taken over and 0 for
    // one refused.
    static int typeInto(VfyEditLineView* line, const QString& text)
    {
        line->lineEdit()->setText(text);
        return line->commit();
    }
    // Sets the drive type of channels 1 and 2 to "None", in that order. The status is not looked
    // at; the caller sees the effect on its windows.
    void undefineChannels()
    {
        MStatus status;
        for (int n : {1, 2})
            channel(n)->driveTypeChoice.setSelectedName(Text(u"None"), &status);
    }

    // Set anew by SetUp and not deleted here. `pidf` is the mode of channel 1 on Load, `second`
    // that of channel 2 on Stroke.
    InputSignal* load = nullptr;
    InputSignal* stroke = nullptr;
    ControlMode* pidf = nullptr;
    ControlMode* second = nullptr;
};

// The row count goes 4, 2, 4, 2, 4: two rows remain without an error-based mode, and the mode rows
// add two more. The window stays open throughout, so each change has to come from what the window
// hears of the channel and its mode choice.
TEST_F(DetectorAdjustTest, ErrorWindowShowsModeRowsOnlyForChannelsWithErrorBasedModes)
{
    ErrDetAdjust adjust(system.get(), nullptr, nullptr);
    ASSERT_EQ(adjust.isViewValid(), 1);
    ASSERT_EQ(adjust.showWindow(), 1);
    EXPECT_EQ(rows(adjust), 4);
    ErrorDetActionView* actions = adjust.actionView();
    AdjustErrorDetectorView* values = adjust.valuesView();
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(values, nullptr);
    // No channel has been selected yet, so the window has to start on channel 1 by itself.
    EXPECT_EQ(actions->getDetector(), channel(1)->errorDetector);
    EXPECT_EQ(values->getMode(), pidf);
    // Addresses are compared, not values: the line edits the mode's own parameter, and an equal
    // value elsewhere would not pass.
    EXPECT_EQ(values->maximumRow().line->getParameter(), &cvCast<ErrorCtrlMode>(pidf)->maxErrorParm);

    // The other channel: the same groups, rebound.
    ASSERT_EQ(adjust.channelChoice().setSelectedObject(channel(2)), 1);
    // The same pointers as before the switch show that the groups were kept. The two checks after
    // these show that they now work on channel 2.
    EXPECT_EQ(adjust.actionView(), actions);
    EXPECT_EQ(adjust.valuesView(), values);
    EXPECT_EQ(actions->getDetector(), channel(2)->errorDetector);
    EXPECT_EQ(values->getMode(), second);

    // A channel whose only mode is not error-based (CLC): no mode rows; a PIDF mode
    // brings them back, bound to it.
    ControlMode* clc = mode(2, 2, u"Channel Limited Channel", stroke, u"Pod");
    // The CLC gets its limit channel and is checked as defined before the PIDF slot is set to
    // "None". In the other order channel 2 would be without a defined mode for a while.
    ASSERT_EQ(cvCast<CLC>(clc)->getLimitChannelList().setSelectedObject(load), 1);
    ASSERT_EQ(clc->isDefined(), 1);
    auto* pidfSlot = cvCast<SystemControlMode>(channel(2)->modeSlots->getItemAt(0));
    MStatus status;
    ASSERT_EQ(pidfSlot->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    // Channel 2 must still be defined here; otherwise the drop to two rows could come from losing
    // the channel and not from the missing error-based mode.
    ASSERT_EQ(channel(2)->isDefined(), 1);
    EXPECT_EQ(rows(adjust), 2);
    EXPECT_EQ(adjust.valuesView(), nullptr);
    EXPECT_EQ(adjust.actionView(), actions);
    ControlMode* again = mode(2, 1, u"PIDF", stroke);
    EXPECT_EQ(rows(adjust), 4);
    // The view is asked for again because valuesView() was null in between. The pointer in
    // `values` dates from before the mode rows went and is not used any more.
    ASSERT_NE(adjust.valuesView(), nullptr);
    EXPECT_EQ(adjust.valuesView()->getMode(), again);
    // A locked mode choice drops them too.
    adjust.modeChoice().lock(1);
    EXPECT_EQ(rows(adjust), 2);
    adjust.modeChoice().lock(0);
    EXPECT_EQ(rows(adjust), 4);
}

// Both limits are typed through the window's lines, while the checks read the mode's parameters,
// so the test covers the way from the entry to the mode and the refusal coming back.
TEST_F(DetectorAdjustTest, ErrorLimitsAreCheckedByTheMode)
{
    ErrDetAdjust adjust(system.get(), nullptr, nullptr);
    ASSERT_EQ(adjust.showWindow(), 1);
    AdjustErrorDetectorView* values = adjust.valuesView();
    ASSERT_NE(values, nullptr);
    auto* mode = cvCast<ErrorCtrlMode>(pidf);
    // Limits inside the range, so that each can be pushed past the other.
    ASSERT_EQ(typeInto(values->minimumRow().line, QStringLiteral("10")), 1);
    ASSERT_EQ(typeInto(values->maximumRow().line, QStringLiteral("20")), 1);
    const float minimum = mode->minErrorParm.getValue();
    const float maximum = mode->maxErrorParm.getValue();
    // One answer is queued for each refusal before anything is typed. messages() then has to list
    // the texts in the order of the entries, maximum first.
    ScriptedModals modals;
    modals.answerMessage(0);
    modals.answerMessage(0);
    // The refused entries are derived from the stored values: a maximum one below the minimum,
    // then a minimum one above the maximum. With 10 and 20 stored, they would be 9 and 21.
    EXPECT_EQ(typeInto(values->maximumRow().line, QString::number(minimum - 1)), 0);
    EXPECT_EQ(typeInto(values->minimumRow().line, QString::number(maximum + 1)), 0);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Maximum Error value must be greater than minimum Error value",
                                                           "Minimum Error value must be less than maximum Error value"}));
    EXPECT_FLOAT_EQ(mode->maxErrorParm.getValue(), maximum);
    EXPECT_FLOAT_EQ(mode->minErrorParm.getValue(), minimum);
    // A chosen action reaches the error detector.
    auto* detector = cvCast<ErrorDetector>(channel(1)->errorDetector);
    OneOfList& maxChoice = detector->getMaxActionChoice();
    // Picks an index that is not selected, so that the choice is a real change: 0 gives 1,
    // anything else gives 0.
    const int other = maxChoice.getSelectedIndex() == 0 ? 1 : 0;
    ASSERT_EQ(adjust.actionView()->maximumActionBox()->choose(other), 1);
    EXPECT_EQ(detector->getMaxAction(), maxChoice.getItemAt(other));
}

// Neither window is closed by the test itself. Both have to go when the second of the two channels
// loses its drive type, and showWindow() has to return 0 from then on.
TEST_F(DetectorAdjustTest, TheLastChannelClosesTheWindowsAndDisablesItemAndButton)
{
    ErrDetAdjust errors(system.get(), nullptr, nullptr);
    AdjustUnderPeak peaks(system.get(), nullptr, nullptr);
    VMenuItem item(Text(u"item"));
    VButton button(Text(u"button"), VFrame(0, 0, 40, 12), nullptr);
    // The item and the button are connected to `errors` alone, so their state follows that
    // manager's validity and says nothing about `peaks`.
    errors.connectToMenuItem(&item);
    errors.connectToButton(&button);
    ASSERT_EQ(errors.showWindow(), 1);
    ASSERT_EQ(peaks.showWindow(), 1);
    undefineChannels();
    EXPECT_EQ(errors.getWindow(), nullptr);
    EXPECT_EQ(peaks.getWindow(), nullptr);
    EXPECT_EQ(errors.isViewValid(), 0);
    EXPECT_EQ(peaks.isViewValid(), 0);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(errors.showWindow(), 0);
    EXPECT_EQ(peaks.showWindow(), 0);
    // A channel defined again makes them valid.
    MStatus status;
    // One channel is enough for validity. Channel 2 stays undefined, which is why the selected
    // channel further down must be channel 1.
    channel(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status);
    EXPECT_EQ(errors.isViewValid(), 1);
    EXPECT_TRUE(item.isEnabled());
    // The same manager object opens a second window here; losing the first one did not use it up.
    ASSERT_EQ(errors.showWindow(), 1);
    EXPECT_EQ(errors.getSelectedChannel(), channel(1));
}

// The group and two of its controls are remembered at the start and compared after the switch to
// channel 2, when their bindings must have moved to the other detector.
TEST_F(DetectorAdjustTest, UnderpeakGroupIsRebuiltNeverAndFollowsTheDetector)
{
    AdjustUnderPeak adjust(system.get(), nullptr, nullptr);
    ASSERT_EQ(adjust.showWindow(), 1);
    EXPECT_EQ(rows(adjust), 2);
    UnderPeakView* group = adjust.valuesView();
    ASSERT_NE(group, nullptr);
    ChoiceBox* input = group->inputBox();
    VfyEditLineView* maxLine = group->maximumRow().line;
    auto* first = cvCast<UnderPeakDetector>(channel(1)->underPeakDetector);
    EXPECT_EQ(group->getDetector(), first);

    // The "Undefined" input locks the four parameters; a signal unlocks them.
    EXPECT_EQ(first->getInputSignal(), system->undefinedInputSignal);
    for (Parameter* p : std::initializer_list<Parameter*>{&first->getMaximum(), &first->getMinimum(),
                                                          &first->getSensitivity(), &first->getActionChoice()})
        EXPECT_TRUE(p->isLocked());
    // The box is chosen from by index, so Load's place is looked up in the choice's own list and
    // not assumed.
    const int loadIndex = first->getInputChoice().getList()->getIndexOfItem(load);
    ASSERT_EQ(input->choose(loadIndex), 1);
    for (Parameter* p : std::initializer_list<Parameter*>{&first->getMaximum(), &first->getMinimum(),
                                                          &first->getSensitivity(), &first->getActionChoice()})
        EXPECT_FALSE(p->isLocked());

    // Values inside the range (its ends pass unchecked), then each past the other.
    MStatus status;
    const Range* range = first->getMaximum().getRange();
    ASSERT_NE(range, nullptr);
    // Half of each end keeps both values off the ends, where they would pass unchecked. A range of
    // -10 to 10 gives a maximum of 5 and a minimum of -5.
    ASSERT_EQ(first->getMaximum().setValue(range->getMaximum() / 2, &status), 1);
    ASSERT_EQ(first->getMinimum().setValue(range->getMinimum() / 2, &status), 1);
    ScriptedModals modals;
    modals.answerMessage(0);
    modals.answerMessage(0);
    // The typed maximum equals the current minimum, and the next entry is the reverse. Equal
    // values are refused too: the maximum must lie strictly above the minimum.
    EXPECT_EQ(typeInto(maxLine, QString::number(first->getMinimumValue())), 0);
    EXPECT_EQ(typeInto(group->minimumRow().line, QString::number(first->getMaximumValue())), 0);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Maximum value must be greater than minimum",
                                                           "Minimum value must be less than maximum"}));

    // Another channel: the same controls, bound to its detector.
    ASSERT_EQ(adjust.channelChoice().setSelectedObject(channel(2)), 1);
    EXPECT_EQ(adjust.valuesView(), group);
    EXPECT_EQ(group->inputBox(), input);
    EXPECT_EQ(group->maximumRow().line, maxLine);
    auto* other = cvCast<UnderPeakDetector>(channel(2)->underPeakDetector);
    EXPECT_EQ(group->getDetector(), other);
    EXPECT_EQ(input->getChoice(), &other->getInputChoice());
    EXPECT_EQ(maxLine->getParameter(), &other->getMaximum());
    // The sensitivity row has no bar, so code that walks the rows has to test `bar` before using
    // it.
    EXPECT_EQ(group->sensitivityRow().bar, nullptr);
}

// Each manager is written with channel 2 selected and read into a system of its own. What it shows
// afterwards must belong to that system, so the checks compare with `back` and not with the
// fixture's objects.
TEST_F(DetectorAdjustTest, RecordsSelectTheStoredChannelAgainAndRefusedOnesAreTold)
{
    ErrDetAdjust errors(system.get(), nullptr, nullptr);
    AdjustUnderPeak peaks(system.get(), nullptr, nullptr);
    errors.channelChoice().setSelectedObject(channel(2));
    peaks.channelChoice().setSelectedObject(channel(2));
    {
        auto back = windowcheck::writtenAndRead(*system, errors);
        ASSERT_NE(back.manager, nullptr);
        EXPECT_EQ(back.manager->getSystem(), back.system.get());
        // The index counts from zero, so 1 is the second channel, the one selected before writing.
        EXPECT_EQ(back.manager->channelChoice().getSelectedIndex(), 1);
        ASSERT_EQ(back.manager->showWindow(), 1);
        EXPECT_EQ(back.manager->actionView()->getDetector(), back.manager->getSelectedChannel()->errorDetector);
        // The window is destroyed by hand, so none is open when `back` takes its manager and
        // system away at the end of the block.
        back.manager->destroyWindow();
    }
    {
        auto back = windowcheck::writtenAndRead(*system, peaks);
        ASSERT_NE(back.manager, nullptr);
        EXPECT_EQ(back.manager->channelChoice().getSelectedIndex(), 1);
        ASSERT_EQ(back.manager->showWindow(), 1);
        EXPECT_EQ(back.manager->getShownDetector(), back.manager->getSelectedChannel()->underPeakDetector);
        back.manager->destroyWindow();
    }
    ScriptedModals modals;
    // The answers carry the expected texts in the order of the two reads below. A refused manager
    // keeps no system, and showWindow() returns 0 for it.
    modals.answerMessage(0, Text(u"Invalid version of object ErrDetAdjust."));
    modals.answerMessage(0, Text(u"Invalid version of object AdjustUnderPeak."));
    ErrDetAdjust refusedErrors;
    windowcheck::readVersion(refusedErrors, 2);
    AdjustUnderPeak refusedPeaks;
    windowcheck::readVersion(refusedPeaks, 0);
    EXPECT_EQ(refusedErrors.getSystem(), nullptr);
    EXPECT_EQ(refusedPeaks.getSystem(), nullptr);
    EXPECT_EQ(refusedErrors.showWindow(), 0);
}

} // namespace
