// File > Open over the signal editors, the fault window and the performance rate
// window as they stand: every control of their rows stays the same widget on the
// screen, shows the file's objects and edits them; where the file holds the values on
// screen, none of those controls is painted again, and a value the file changes shows
// in the control that stood there. Built on the program's application object and view
// root, on a configuration holding an object of every kind, in total simulation.

#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "editors/signals/CalcConstEdit.h"
#include "editors/signals/CalcVarDefView.h"
#include "editors/signals/InChanCalcDefView.h"
#include "editors/signals/InChanTypeView.h"
#include "editors/signals/OutChanTypeView.h"
#include "editors/signals/OutSignalReadoutView.h"
#include "editors/signals/OutputSignalEdit.h"
#include "editors/signals/SignalEdit.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SystemInputSignal.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/shell/PaintCounter.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/signals/ConfigurationSlots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The windows of the test and how the operator opens them.
const int kWindows[] = {ShellSlots::SignalEdit, ShellSlots::CalcConstEdit, ShellSlots::OutputSignalEdit,
                        ShellSlots::Fault, ShellSlots::UpdateRate};

// Drives the program through menus, keys, selector bars and File > Open, then compares the rows of
// five windows from before and after an open. Helpers show the windows, pick a slot, snapshot the
// row widgets and hand the controls to a PaintCounter. Both tests follow one order: show, pick,
// save, open once, snapshot, then open again and compare. The snapshot comes after the first open,
// so what is measured is one loaded file replacing another. Model objects are fetched again from
// system() after an open, because the open puts another System in place.
class KeptSignalWindowsTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override
    {
        // A fatal ASSERT inside a helper only returns from that helper; the wrapper makes SetUp
        // stop as well. The tests wrap their helper calls for the same reason.
        ASSERT_NO_FATAL_FAILURE(startWithEveryKind(TestStation::twoChannelStation(KRMObject::TotalSim)));
    }
    void TearDown() override { endProgram(); }

    void showAll()
    {
        // These three windows open from their menu items, the fault and rate windows from their
        // keys. The check that every slot has a window comes after letGo().
        for (int slot : {ShellSlots::SignalEdit, ShellSlots::CalcConstEdit, ShellSlots::OutputSignalEdit})
            manager(slot)->getMenuItem()->trigger();
        ASSERT_TRUE(views().pressKeyCode(ShellSlots::kFaultKey));
        ASSERT_TRUE(views().pressKeyCode(ShellSlots::kUpdateRateKey));
        letGo();
        for (int slot : kWindows)
            ASSERT_NE(window(slot), nullptr) << slot;
    }
    // The operator picks the slot's entry in the window's selector bar.
    void pick(int slot, MutexGenList* holders, int number)
    {
        // The selector bar is expected at row 0, column 0 of the window.
        auto* bar = cvCast<SelectorBar>(window(slot)->controlAt(0, 0));
        ASSERT_NE(bar, nullptr);
        // Slot numbers count from 1 and list entries from 0, so number 7 picks the name at index
        // 6.
        ASSERT_TRUE(WindowProbe(window(slot)).pick(bar->choiceBox(), holders->getItemNameAt(number - 1)));
        letGo();
    }
    // File > Open from the main window's menu, the windows settled.
    void openFromFileMenu(const char* file)
    {
        // The qualified name is needed: this method hides the base one, and a plain call would
        // recurse without end.
        OpenOverWindows::openFromFileMenu(file);
        settle(kWindows);
    }

    // Every widget of every row of the windows, by window.
    std::map<int, std::vector<QPointer<QWidget>>> rowWidgets()
    {
        // QPointer turns null when its widget is destroyed, so a control rebuilt at the same
        // address cannot pass for the one in an earlier snapshot.
        std::map<int, std::vector<QPointer<QWidget>>> out;
        for (int slot : kWindows) {
            OrderedView* w = window(slot);
            // A window that is not open gets no key in the map, which the first test detects with
            // count().
            if (!w)
                continue;
            for (int r = 0; r < w->getNumRows(); ++r)
                for (int c = 0; c < w->getNumControls(r); ++c)
                    if (VWindow* control = w->controlAt(r, c)) {
                        out[slot].emplace_back(control);
                        // The search covers all descendants, so the line edits and boxes inside a
                        // control count too. Each control is followed by its children, and two
                        // snapshots can be compared position by position.
                        for (QWidget* child : control->findChildren<QWidget*>())
                            out[slot].emplace_back(child);
                    }
        }
        return out;
    }
    void watchRows(PaintCounter& counter)
    {
        for (int slot : kWindows)
            if (OrderedView* w = window(slot))
                for (int r = 0; r < w->getNumRows(); ++r)
                    for (int c = 0; c < w->getNumControls(r); ++c)
                        if (VWindow* control = w->controlAt(r, c))
                            counter.watch(control);
    }
    static std::string describe(QObject* o)
    {
        // The object must not be null. A plain Qt child gives its class and window title; a
        // VWindow also adds its own class name from iam().
        std::string name = o->metaObject()->className();
        if (auto* w = qobject_cast<QWidget*>(o))
            name += " in " + w->window()->windowTitle().toStdString();
        if (auto* v = dynamic_cast<VWindow*>(o))
            name += std::string(" ") + v->iam()->name();
        return name;
    }

    // Looked up on every call, so a test that has just opened a file gets the view the manager
    // holds now.
    InChanTypeView* inputTypeView() { return cvCast<SignalEdit>(manager(ShellSlots::SignalEdit))->typeView(); }
    CalcVarDefView* constantView() { return cvCast<CalcConstEdit>(manager(ShellSlots::CalcConstEdit))->definitionView(); }
    // The definition group is the first control of the third row; a window with fewer rows gives
    // null.
    VWindow* definitionGroup(int slot) { return window(slot)->getNumRows() > 2 ? window(slot)->controlAt(2, 0) : nullptr; }
    // A missing line gives an empty text, so a comparison with an expected value fails instead of
    // crashing.
    static QString shown(VfyEditLineView* line) { return line ? line->lineEdit()->text() : QString(); }

};

} // namespace

// Each case shows another pair of definition groups, opens the file holding exactly what is on
// screen, and checks widget identity, then repaints, then binding in both directions.
TEST_F(KeptSignalWindowsTest, TheSameFileKeepsEveryControlBoundToTheFileObjectsAndPaintsNone)
{
    struct Case
    {
        const char* name;
        int input;  // the input slot shown (0: the first calculated input's)
        int output; // the output slot shown
        const char16_t* inputName;
        const char* inputGroup;
        const char* outputGroup;
    };
    // The group names are compared with iam()->name() before anything is measured, which proves
    // that the case really shows the kind of signal it is named for.
    const Case cases[] = {
        {"conditioned input, analog bus", 2, 1, u"Load", "InChanCondDefView", "OutSignalAnalogBusView"},
        {"external input, readout", 7, 3, u"Temperature", "InChanExtDefView", "OutSignalReadoutView"},
        {"calculated input, programmable", 0, 4, u"Stress", "InChanCalcDefView", "OutSignalProgView"},
    };
    ASSERT_NO_FATAL_FAILURE(showAll());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calculated inputs follow the hardware inputs: with N of those, the first calculated one
        // is slot N + 1.
        const int input = c.input ? c.input : system().numHardwareInputs + 1;
        ASSERT_NO_FATAL_FAILURE(pick(ShellSlots::SignalEdit, system().inputHardwareList, input));
        ASSERT_NO_FATAL_FAILURE(pick(ShellSlots::OutputSignalEdit, system().outputHardwareList, c.output));
        ASSERT_NO_FATAL_FAILURE(save("same.cvc"));
        ASSERT_NO_FATAL_FAILURE(openFromFileMenu("same.cvc"));
        ASSERT_STREQ(definitionGroup(ShellSlots::SignalEdit)->iam()->name(), c.inputGroup);
        ASSERT_STREQ(definitionGroup(ShellSlots::OutputSignalEdit)->iam()->name(), c.outputGroup);

        // Snapshot and counter start only now, so the paints caused by picking and by the first
        // open are not counted.
        const auto before = rowWidgets();
        PaintCounter counter;
        watchRows(counter);
        System* replaced = &system();
        openFromFileMenu("same.cvc");
        // Without a new System the checks below would pass trivially, since nothing would have
        // been replaced.
        ASSERT_NE(&system(), replaced);

        // The same widgets, all of them, and none painted again.
        const auto after = rowWidgets();
        for (int slot : kWindows) {
            SCOPED_TRACE(slot);
            // Presence and size are asserted first because at() throws on a missing key and the
            // loop indexes both lists by the same i.
            ASSERT_EQ(after.count(slot), 1u);
            ASSERT_EQ(after.at(slot).size(), before.at(slot).size());
            for (size_t i = 0; i < before.at(slot).size(); ++i) {
                // Must come before the comparison: describe() dereferences the widget when that
                // one fails.
                ASSERT_FALSE(before.at(slot)[i].isNull()) << i;
                EXPECT_EQ(after.at(slot)[i], before.at(slot)[i]) << describe(before.at(slot)[i]);
            }
        }
        for (const auto& [widget, paints] : counter.painted)
            ADD_FAILURE() << describe(widget) << " painted " << paints << " times";

        // The kept controls show the file's objects and edit them.
        SystemInputSignal* slot = configslots::slot(system(), input);
        ASSERT_NE(slot, nullptr);
        InputSignal* loaded = slot->getHeldSignal();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(shown(inputTypeView()->nameLine()).toStdU16String(), std::u16string(c.inputName));
        // Equal text could be left over from the replaced configuration; the parameter's address
        // shows that the line is bound to the loaded signal.
        EXPECT_EQ(inputTypeView()->nameLine()->getParameter(), &loaded->getNameParm());
        EXPECT_EQ(shown(constantView()->valueLine()), QStringLiteral("2.5"));
        auto* outputs = cvCast<OutputSignalEdit>(manager(ShellSlots::OutputSignalEdit));
        EXPECT_EQ(outputs->typeView()->typeBox()->getParameter(),
                  &cvCast<SystemOutputSignal>(system().outputHardwareList->getItemAt(c.output - 1))->getTypeList());
        const std::u16string renamed = std::u16string(c.inputName) + u" 2";
        // Typing "Load 2" must reach the loaded signal, and setting "Load" on the signal must come
        // back to the line. This also restores the name before the next case saves.
        ASSERT_TRUE(WindowProbe(window(ShellSlots::SignalEdit)).type(inputTypeView()->nameLine(), Text(renamed)));
        EXPECT_EQ(loaded->getName(), Text(renamed));
        ASSERT_EQ(loaded->getNameParm().puts(Text(c.inputName)), 1);
        EXPECT_EQ(shown(inputTypeView()->nameLine()).toStdU16String(), std::u16string(c.inputName));
    }
}

// Two files differing in three values are prepared from one stand, so that opening the second over
// the first must change the kept controls without replacing them.
TEST_F(KeptSignalWindowsTest, AFileWithOtherValuesShowsThemInTheKeptControls)
{
    ASSERT_NO_FATAL_FAILURE(showAll());
    const int calculated = system().numHardwareInputs + 1;
    ASSERT_NO_FATAL_FAILURE(pick(ShellSlots::SignalEdit, system().inputHardwareList, calculated));
    ASSERT_NO_FATAL_FAILURE(pick(ShellSlots::OutputSignalEdit, system().outputHardwareList, 3));
    // Saved before the values change. Opening it again after after.cvc is written brings the old
    // values back on screen.
    ASSERT_NO_FATAL_FAILURE(save("before.cvc"));
    // The same stand with another constant value, another maximum of the calculation
    // and another readout gain.
    MStatus status;
    ASSERT_EQ(configslots::constant(system(), 1)->valueNumber.setValue(6.75f, &status), 1);
    auto* stress = cvCast<CalculatedInput>(configslots::input(system(), calculated));
    ASSERT_NE(stress, nullptr);
    ASSERT_EQ(stress->maximumNumber.setValue(123.0f, &status), 1) << status.displayText().toUtf8();
    auto* readout = cvCast<Readout>(cvCast<SystemOutputSignal>(system().outputHardwareList->getItemAt(2))->getOutput());
    ASSERT_NE(readout, nullptr);
    ASSERT_EQ(readout->scale.setValue(4.0f, &status), 1) << status.displayText().toUtf8();
    ASSERT_NO_FATAL_FAILURE(save("after.cvc"));
    ASSERT_NO_FATAL_FAILURE(openFromFileMenu("before.cvc"));
    // These pointers are held across the next open and compared with the groups found afterwards.
    auto* calcGroup = cvCast<InChanCalcDefView>(definitionGroup(ShellSlots::SignalEdit));
    auto* readoutGroup = cvCast<OutSignalReadoutView>(definitionGroup(ShellSlots::OutputSignalEdit));
    ASSERT_TRUE(calcGroup && readoutGroup);
    EXPECT_EQ(shown(constantView()->valueLine()), QStringLiteral("2.5"));
    const QString maximumBefore = shown(calcGroup->maximumLine());
    const QString gainBefore = shown(readoutGroup->gainLine());
    // If the maximum already read 123, the later check for 123 would prove nothing.
    ASSERT_NE(maximumBefore, QStringLiteral("123"));

    const auto before = rowWidgets();
    PaintCounter counter;
    counter.watch(constantView()->valueLine());
    ASSERT_NO_FATAL_FAILURE(openFromFileMenu("after.cvc"));
    // Indexing the map gives 0 for a line that was never painted, so the check fails rather than
    // throws. Only the value line was watched, yet the count is read for the line edit inside it.
    EXPECT_GT(counter.painted[constantView()->valueLine()->lineEdit()], 0) << "a value that differs is painted";
    // Compares windows, widget counts and every pointer at once; a widget destroyed by the open
    // would be null in the earlier snapshot.
    EXPECT_EQ(rowWidgets(), before);
    EXPECT_EQ(cvCast<InChanCalcDefView>(definitionGroup(ShellSlots::SignalEdit)), calcGroup);
    EXPECT_EQ(cvCast<OutSignalReadoutView>(definitionGroup(ShellSlots::OutputSignalEdit)), readoutGroup);
    EXPECT_EQ(shown(constantView()->valueLine()), QStringLiteral("6.75"));
    EXPECT_EQ(shown(calcGroup->maximumLine()), QStringLiteral("123"));
    // Only a difference is checked, as the text shown for a gain of 4 is not assumed here.
    EXPECT_NE(shown(readoutGroup->gainLine()), gainBefore);

    // The kept lines edit the file's objects.
    auto* loaded = cvCast<CalculatedInput>(configslots::input(system(), calculated));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(WindowProbe(window(ShellSlots::SignalEdit)).type(calcGroup->maximumLine(), Text(u"250")));
    EXPECT_FLOAT_EQ(static_cast<float>(loaded->maximumNumber.getDisplayValue()), 250.0f);
    ASSERT_TRUE(WindowProbe(window(ShellSlots::CalcConstEdit)).type(constantView()->valueLine(), Text(u"1.5")));
    EXPECT_FLOAT_EQ(configslots::constant(system(), 1)->valueNumber.getValue(), 1.5f);
}
