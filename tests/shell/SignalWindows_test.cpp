/*
 * Drives the signal editors through their Edit and display menu items and checks which window
 * opens and which slot or signal it lands on. View models come from views() by ShellSlots index,
 * and the expected slots are read from the System's hardware lists, whose items count from 0. A
 * window is looked at after the menu item has been triggered and the pending Qt events have run.
 * The last test hangs six users on one Load signal, then tries to change its type and answers the
 * question with a scripted Cancel.
 */
#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/PaneModel.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "editors/signals/CalcConstEdit.h"
#include "editors/signals/InChanTypeView.h"
#include "editors/signals/OutputSignalEdit.h"
#include "editors/signals/SignalAdjust.h"
#include "editors/signals/SignalDisplay.h"
#include "editors/signals/SignalEdit.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/WindowCheck.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using SignalWindows = ProgramTest;

} // namespace

// The three input-signal windows stand in their places with their menu items: the
// editor opens from the Edit menu on the first slot; the adjuster and the display
// wait for a defined signal.
TEST_F(SignalWindows, TheMenusOpenTheInputSignalWindowsInTheirPlaces)
{
    auto* edit = cvCast<SignalEdit>(views()->viewModelAt(ShellSlots::SignalEdit));
    auto* adjust = cvCast<SignalAdjust>(views()->viewModelAt(ShellSlots::SignalAdjust));
    auto* display = cvCast<SignalDisplay>(views()->viewModelAt(ShellSlots::SignalDisplay));
    ASSERT_TRUE(edit && adjust && display);
    // The element type is spelled out because the three pointers have different classes, and a
    // plain braced list of them would not deduce a common one.
    for (ViewManager* m : std::initializer_list<ViewManager*>{edit, adjust, display})
        ASSERT_NE(m->getMenuItem(), nullptr) << m->getCaption().toUtf8();
    EXPECT_EQ(edit->getMenuItem()->label(), Text::resource(2507));
    EXPECT_EQ(adjust->getMenuItem()->label(), Text::resource(2517));
    EXPECT_EQ(display->getMenuItem()->label(), Text::resource(2523));
    // Holds before the test has opened any window, so a selected toolbar item does not depend on
    // an open display window.
    EXPECT_TRUE(views()->isToolbarItemSelected(ShellSlots::SignalDisplay));

    edit->getMenuItem()->trigger();
    // The test body runs no event loop of its own, so posted events are delivered here before the
    // window is examined.
    QCoreApplication::processEvents();
    ASSERT_NE(edit->getWindow(), nullptr);
    EXPECT_EQ(edit->getWindow()->title(), Text::resource(3400));
    auto* first = cvCast<SystemInputSignal>(system()->inputHardwareList->getItemAt(0));
    EXPECT_EQ(edit->getCurrentSlot(), first);

    EXPECT_FALSE(adjust->getMenuItem()->isItemEnabled());
    EXPECT_FALSE(display->getMenuItem()->isItemEnabled());
    // The item is still disabled, so triggering it must leave the adjuster without a window; a
    // greyed label alone would not be enough.
    adjust->getMenuItem()->trigger();
    EXPECT_EQ(adjust->getWindow(), nullptr);

    // Defining a signal enables both.
    auto* slot = cvCast<SystemInputSignal>(system()->inputHardwareList->getItemAt(6));
    // The type is picked before the held signal is fetched, because the signal wanted below is the
    // sensor input that goes with this type.
    ASSERT_EQ(slot->getTypeList().setSelectedName(Text::resource(3003)), 1);
    auto* input = cvCast<SensorInputSignal>(slot->getHeldSignal());
    ListItem calibration(Text::resource(3019), nullptr);
    MStatus status;
    ASSERT_EQ(input->selectSensor(&calibration, &status), 1) << status.displayText().toUtf8();
    // No events are processed after the sensor is selected, so the items must be enabled by the
    // time selectSensor returns.
    EXPECT_TRUE(adjust->getMenuItem()->isItemEnabled());
    EXPECT_TRUE(display->getMenuItem()->isItemEnabled());
    display->getMenuItem()->trigger();
    adjust->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(display->getWindow(), nullptr);
    ASSERT_NE(adjust->getWindow(), nullptr);
    // The adjuster lands on the signal just defined at index 6, while the editor opened on the
    // slot at index 0.
    EXPECT_EQ(adjust->getCurrentSignal(), input);

    // The open windows come back with the configuration's file.
    const std::string bytes = fileBytes();
    // The bytes were taken while all three windows were open; the check after the restore depends
    // on that.
    const auto path = writeFile("signals.cvc", bytes);
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(path.string()), &status), 1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    // The view models are looked up again by index, so the check does not rely on pointers fetched
    // before the restore.
    for (int index : {ShellSlots::SignalEdit, ShellSlots::SignalAdjust, ShellSlots::SignalDisplay})
        EXPECT_NE(views()->viewModelAt(index)->getWindow(), nullptr) << index;
}

// The constant editor opens from the Edit menu on the first constant slot.
TEST_F(SignalWindows, TheConstantEditorOpensFromItsMenuItem)
{
    auto* constants = cvCast<CalcConstEdit>(views()->viewModelAt(ShellSlots::CalcConstEdit));
    ASSERT_NE(constants, nullptr);
    ASSERT_NE(constants->getMenuItem(), nullptr);
    EXPECT_EQ(constants->getMenuItem()->label(), Text::resource(2510));
    // Enabled with no setup at all, unlike the adjuster and the display, which need a defined
    // signal first.
    EXPECT_TRUE(constants->getMenuItem()->isItemEnabled());
    constants->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(constants->getWindow(), nullptr);
    EXPECT_EQ(constants->getWindow()->title(), Text::resource(3410));
    EXPECT_EQ(static_cast<VObject*>(constants->getCurrentSlot()),
              system()->constantHardwareList->getItemAt(0));
}

// The output editor opens from the Edit menu on the first output slot.
TEST_F(SignalWindows, TheOutputEditorOpensFromItsMenuItem)
{
    auto* outputs = cvCast<OutputSignalEdit>(views()->viewModelAt(ShellSlots::OutputSignalEdit));
    ASSERT_NE(outputs, nullptr);
    ASSERT_NE(outputs->getMenuItem(), nullptr);
    EXPECT_EQ(outputs->getMenuItem()->label(), Text::resource(2508));
    outputs->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(outputs->getWindow(), nullptr);
    EXPECT_EQ(outputs->getWindow()->title(), Text::resource(4400));
    EXPECT_EQ(static_cast<VObject*>(outputs->getCurrentSlot()), system()->outputHardwareList->getItemAt(0));
}

// Setting an input's type to None takes the signal from everything that uses it: the
// question names each of them (the calculation, the meter, the scope trace, the pane
// line, the control mode and the input's Interlock limit); Cancel changes nothing.
TEST_F(SignalWindows, ATypeChangeNamesEveryUserOfTheSignalAndCancelChangesNothing)
{
    System& s = *system();
    // The helper counts slots from 1, so slot 3 is the item at index 2 used further down.
    InputSignal* load = configslots::definedInput(s, 3, u"Load");
    ASSERT_NE(load, nullptr);
    MStatus status;
    // The first slot past the hardware inputs, counted from 1. With 8 hardware inputs calc is 9
    // and the item index is 8.
    const int calc = s.numHardwareInputs + 1;
    auto* calcSlot = cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(calc - 1));
    ASSERT_EQ(calcSlot->getTypeList().setSelectedName(Text(u"Calculation")), 1);
    auto* stress = cvCast<CalculatedInput>(calcSlot->getHeldSignal());
    ASSERT_NE(stress, nullptr);
    ASSERT_EQ(stress->getNameParm().puts(Text(u"Stress")), 1);
    ASSERT_EQ(stress->equationParm.puts(Text(u"{Load} * 2"), &status), 1) << status.displayText().toUtf8();
    // Read back rather than reusing the typed text, so the later comparison holds even if the
    // parameter stores it in another form.
    const Text equation = stress->equationParm.gets();

    auto* meterSlot = cvCast<SystemMeter>(s.meterHardwareList->getItemAt(0));
    ASSERT_EQ(meterSlot->getTypeList().setSelectedName(Text(u"Timed"), &status), 1);
    Meter* meter = meterSlot->getHeldMeter();
    ASSERT_EQ(meter->getNameParm().puts(Text(u"Peak Load")), 1);
    ASSERT_EQ(meter->signalList.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
    auto* scope = cvCast<CvScope>(s.scopeList->getItemAt(0));
    ASSERT_NE(scope, nullptr);
    ASSERT_EQ(scope->channelAt(1)->signalList.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
    auto* pane = cvCast<PaneModel>(s.paneList->getItemAt(0));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->linesList.selectObject(load, &status), 1) << status.displayText().toUtf8();
    auto* channelSlot = cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(0));
    ASSERT_NE(channelSlot, nullptr);
    auto* modeSlot = cvCast<SystemControlMode>(channelSlot->getHeldChannel()->modeSlots->getItemAt(0));
    ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
    ControlMode* mode = modeSlot->getHeldMode();
    ASSERT_EQ(mode->getNameParm().puts(Text(u"Load Control")), 1);
    ASSERT_EQ(mode->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
    ASSERT_EQ(mode->feedbackChoice.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
    auto* limits = dynamic_cast<LimitDetector*>(load->getLimits());
    ASSERT_NE(limits, nullptr);
    // Index 3 is expected to hold the Interlock action; the kind is asserted so that a different
    // order of actions fails here and not in the question's text.
    Action* interlock = cvCast<SystemAction>(s.actionHardwareList->getItemAt(3))->getHeldAction();
    ASSERT_EQ(interlock->getKind(), Action::KindInterlock);
    ASSERT_EQ(limits->getActionChoice().setSelectedObject(interlock, &status), 1) << status.displayText().toUtf8();

    auto* edit = cvCast<SignalEdit>(views()->viewModelAt(ShellSlots::SignalEdit));
    ASSERT_NE(edit, nullptr);
    edit->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(edit->getWindow(), nullptr);
    // The editor opens on the first slot, so it has to be moved to Load's slot before its type box
    // is used.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(s.inputHardwareList->getItemAt(2)), 1);
    ChoiceBox* type = edit->typeView()->typeBox();
    const int none = type->getChoice()->getList()->getIndexOfName(Text::resource(3000));
    ASSERT_GE(none, 0);

    // The answer is queued before the choice is made, because the question comes up inside choose
    // and is answered from this script.
    windowcheck::ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Cancel);
    // 0 reports that the choice did not go through, where the successful selections above return
    // 1.
    EXPECT_EQ(type->choose(none), 0);
    ASSERT_EQ(modals.records().size(), 1u);
    const std::string asked = modals.records()[0].text.toUtf8();
    // A reverse search limited to position 0 can match only at the start, so this checks that the
    // message begins with the resource text.
    EXPECT_EQ(asked.rfind(Text::resource(3437).toUtf8(), 0), 0u) << asked;
    // The newlines on both sides require a line of its own: "\nStress\n" matches, but the name
    // inside a longer line does not.
    for (const char* user : {"Stress", "Peak Load", "Load Control"})
        EXPECT_NE(asked.find(std::string("\n") + user + "\n"), std::string::npos) << user << " in " << asked;
    // The test never named the scope, the pane or the action, so their names are read from the
    // objects. The limit's entry is a resource text, a colon and the action's name.
    for (const Text& user : {scope->getName(), pane->getName(),
                             Text::resource(3435) + Text(u": ") + interlock->getName()})
        EXPECT_NE(asked.find("\n" + user.toUtf8() + "\n"), std::string::npos) << user.toUtf8() << " in " << asked;

    // Cancel: every user keeps the signal.
    EXPECT_EQ(cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(2))->getHeldSignal(), load);
    // The equation is compared as text; the checks after it compare pointers, so a different
    // signal that is also called Load would not pass.
    EXPECT_EQ(stress->equationParm.gets(), equation);
    EXPECT_EQ(meter->signal, load);
    EXPECT_EQ(scope->channelAt(1)->signal, load);
    EXPECT_EQ(pane->linesList.isSelected(load), 1);
    EXPECT_EQ(mode->feedbackChoice.getSelectedObject(), load);
    EXPECT_EQ(limits->getAction(), interlock);
}
