/*
 * Drives the definition group of the input-signal editor and the two dialogs its buttons open,
 * then compares the signal's stored values with what the windows show. A test makes a signal, gets
 * the group for its slot through openOn, queues its dialog steps and message answers on modals,
 * and presses a button. With modal dialogs the queued callback runs inside that press, so results
 * are carried out in captured variables and checked afterwards. With dialogs set non-modal the
 * press returns at once and the group holds the dialog. Checks on pendingSteps and records show
 * that the expected boxes came up and no others.
 */
#include "SignalWindowsFixture.h"

#include "editors/signals/ExtTempSensorView.h"
#include "editors/signals/InChanCalcDefView.h"
#include "editors/signals/InChanCondDefView.h"
#include "editors/signals/InChanExtDefView.h"
#include "editors/signals/SensorAssignView.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CalculatedInput.h"
#include "signals/ExternalInput.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>

using namespace sigwin;

namespace {

// Shared helpers for the tests below. They work on the group at row 2 of the editor window, whose
// class depends on the type of the selected slot.
class SensorGroupTest : public SignalWindowsTest
{
protected:
    // The editor open on slot `number`; its definition group.
    template <class G> G* openOn(int number)
    {
        // The managers are built at the first call, which lets a test make its signals beforehand
        // and call this again later without replacing the open window.
        if (!edit)
            makeManagers();
        EXPECT_EQ(edit->signalChoice().setSelectedObject(slot(number)), 1);
        if (!edit->getWindow()) {
            EXPECT_EQ(edit->showWindow(), 1);
        }
        OrderedView* w = windowOf(*edit);
        // Null when the window has fewer than three rows or the group is of another class than G,
        // so callers assert the result before using it.
        return w && w->getNumRows() > 2 ? cvCast<G>(w->controlAt(2, 0)) : nullptr;
    }
    // Reads the names from the choice behind the box without changing the selection. A missing
    // choice gives an empty list.
    static std::vector<std::string> offered(SensorAssignView* d)
    {
        std::vector<std::string> out;
        OneOfList* choice = d->sensorBox()->getChoice();
        for (int i = 0; choice && i < choice->getCount(); ++i)
            out.push_back(choice->getItemNameAt(i).toUtf8());
        return out;
    }
    // Defines the external input's sensor by hand through "Define External Sensor".
    void defineTemporarySensor(InChanExtDefView* group, const char16_t* name, const char16_t* range)
    {
        // The callback captures the parameters by reference. That holds because the dialog is
        // modal here, so the press at the end runs the callback before this function returns.
        modals->runDialog([&](ModalRequest& r) {
            auto* d = dynamic_cast<ExtTempSensorView*>(r.dialog);
            ASSERT_NE(d, nullptr);
            WindowProbe probe(d);
            probe.type(d->nameLine(), Text(name));
            probe.type(d->rangeLine(), Text(range));
            d->okButton()->press();
        });
        group->temporaryButton()->press();
    }
    static bool contains(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

class SensorGroupRealTest : public SensorGroupTest
{
protected:
    // Calls start in place of the fixture's own SetUp, so the tests of this class run in the real
    // controller mode from the beginning.
    void SetUp() override { start(KRMObject::RealController); }
};

} // namespace

TEST_F(SensorGroupTest, AssignSensorOffersFreeSensorsShowsTheirCalibrationAndCancelChangesNothing)
{
    make(2, kDC, u"Other Load", u"Force");
    auto* other = cvCast<SensorInputSignal>(input(2));
    ASSERT_FALSE(other->sensorName.isEmpty());
    // Made with false as the last argument, this input starts without a sensor, so the name kept
    // in "before" is empty and a cancelled dialog must leave it so.
    auto* in = cvCast<SensorInputSignal>(make(1, kDC, u"Load", u"Force", false));
    auto* group = openOn<InChanCondDefView>(1);
    ASSERT_NE(group, nullptr);
    const Text before = in->sensorName;

    std::vector<std::string> names;
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<SensorAssignView*>(r.dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getHelpId(), 306);
        // Its Help button opens the help at the dialog's own topic.
        d->helpButton()->press();
        ASSERT_NE(HelpWindow::current(), nullptr);
        EXPECT_EQ(HelpWindow::current()->currentPage(), QStringLiteral("assign-sensor.html"));
        names = offered(d);
        // The information of a shipped sensor, then of "Sensor Calibration".
        ASSERT_GE(names.size(), 2u);
        // At least two names are needed for the first and last entries to differ. The last one is
        // the "Sensor Calibration" entry, which is confirmed after the dialog has ended.
        d->sensorBox()->choose(0);
        d->calibrationButton()->press();
        d->sensorBox()->choose(static_cast<int>(names.size()) - 1);
        d->calibrationButton()->press();
        d->cancelButton()->press();
    });
    // One answer for each press of the calibration button. They are queued after the dialog step
    // because the dialog comes up first and the boxes appear while it runs.
    modals->answerMessage(MessageBoxResult::Ok);
    modals->answerMessage(MessageBoxResult::Ok);
    group->assignButton()->press();
    EXPECT_EQ(modals->pendingSteps(), 0u);
    EXPECT_FALSE(contains(names, other->sensorName.toUtf8())) << "a sensor of another input is offered";
    EXPECT_EQ(names.back(), Text::resource(3019).toUtf8());
    const auto& boxes = modals->records();
    // Record 0 is the dialog itself, so the two information boxes are records 1 and 2.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].caption.toUtf8(), names.front());
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // asks whether the text begins with resource 3115.
    EXPECT_EQ(boxes[1].text.str().rfind(Text::resource(3115).str(), 0), 0u) << boxes[1].text.toUtf8();
    EXPECT_NE(boxes[1].text.str().find(Text::resource(3116).str()), std::u16string::npos);
    EXPECT_EQ(boxes[2].caption, Text::resource(3019));
    EXPECT_EQ(boxes[2].text, Text::resource(3118));
    EXPECT_EQ(in->sensorName, before);
    EXPECT_EQ(group->heldAssignDialog(), nullptr) << "the ended dialog is not held";

    // OK assigns the pick; the list is built afresh at the next opening.
    modals->runDialog([&](ModalRequest& r) {
        // The names gathered in the first opening still apply, since Cancel changed nothing and
        // the same free sensors are offered again.
        auto* d = dynamic_cast<SensorAssignView*>(r.dialog);
        ASSERT_NE(d, nullptr);
        d->sensorBox()->choose(0);
        d->okButton()->press();
    });
    group->assignButton()->press();
    EXPECT_EQ(in->sensorName.toUtf8(), names.front());
    // The text box in the group is found through the parameter it is bound to, which shows that
    // the assignment reached the window as well as the signal.
    EXPECT_EQ(cvCast<TextBxView>(WindowProbe(group).byParameter(&in->sensorNameParm))->getText().toUtf8(),
              names.front());
}

TEST_F(SensorGroupRealTest, AnAssignmentTheControllerRefusesKeepsTheDialogOpenAndTheSensor)
{
    int dc = firstSlotOffering(kDC);
    ASSERT_GT(dc, 0);
    auto* in = cvCast<SensorInputSignal>(make(dc, kDC, u"Load", u"Force"));
    const Text before = in->sensorName;
    auto* group = openOn<InChanCondDefView>(dc);
    ASSERT_NE(group, nullptr);
    bool stayedOpen = false;
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<SensorAssignView*>(r.dialog);
        ASSERT_NE(d, nullptr);
        ASSERT_GE(d->sensorBox()->getChoice()->getCount(), 2);
        d->sensorBox()->choose(1);
        // Injected once the input is defined and the dialog is open, so that nothing before the OK
        // below can meet the failure.
        krm_test::injectStatus("AioConnectADChannel", 7);
        d->okButton()->press();
        // Read right after the press has returned, when the refusal message has already been
        // answered. The Cancel that follows is needed to let the modal dialog end.
        stayedOpen = r.isOpen();
        d->cancelButton()->press();
    });
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1232));
    group->assignButton()->press();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(in->sensorName, before);
}

TEST_F(SensorGroupTest, DefineExternalSensorRefusesABlankNameAndNoRangeAndCancelLeavesTheInput)
{
    auto* in = cvCast<ExternalInput>(make(7, kExternal, u"Extern", nullptr, false));
    ASSERT_NE(in, nullptr);
    auto* group = openOn<InChanExtDefView>(7);
    ASSERT_NE(group, nullptr);
    const Text name = in->sensorName;
    const float fullScale = in->tempFullScale.getValue();
    const float offset = in->tempOffset.getValue();
    const long polarity = in->polarityChoice.getState();

    // Collects the dialog's state after each of the three presses: open after the empty name, open
    // after the range of 0, closed after Cancel. The two queued messages belong to the first two,
    // in that order.
    std::vector<bool> open;
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<ExtTempSensorView*>(r.dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getHelpId(), 307);
        d->helpButton()->press();
        ASSERT_NE(HelpWindow::current(), nullptr);
        EXPECT_EQ(HelpWindow::current()->currentPage(), QStringLiteral("external-sensor.html"));
        EXPECT_TRUE(d->nameLine()->lineEdit()->text().isEmpty());
        d->okButton()->press(); // the untouched empty name
        open.push_back(r.isOpen());
        WindowProbe probe(d);
        probe.type(d->nameLine(), Text(u"Temp Sensor"));
        probe.type(d->rangeLine(), Text(u"0"));
        d->okButton()->press();
        // The name is valid by now, so what keeps the dialog open this time is the range of 0.
        open.push_back(r.isOpen());
        // Every field edited, then Cancel.
        probe.type(d->rangeLine(), Text(u"25"));
        probe.type(d->offsetLine(), Text(u"0.5"));
        d->polarityBox()->click();
        d->cancelButton()->press();
        open.push_back(r.isOpen());
    });
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(9032));
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1236));
    group->temporaryButton()->press();
    EXPECT_EQ(open, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(in->sensorName, name);
    EXPECT_EQ(in->tempFullScale.getValue(), fullScale);
    EXPECT_EQ(in->tempOffset.getValue(), offset);
    EXPECT_EQ(in->polarityChoice.getState(), polarity);

    // A defined sensor shows when the dialog opens again.
    defineTemporarySensor(group, u"Temp Sensor", u"40");
    EXPECT_EQ(in->sensorName, Text(u"Temp Sensor"));
    EXPECT_EQ(in->tempFullScale.getValue(), 40.0f);
    // Filled inside the callback, because the dialog and its entry fields are gone by the time the
    // check runs.
    Text shown;
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<ExtTempSensorView*>(r.dialog);
        shown = Text(d->nameLine()->lineEdit()->text().toStdU16String());
        d->cancelButton()->press();
    });
    group->temporaryButton()->press();
    EXPECT_EQ(shown, Text(u"Temp Sensor"));
}

// The sensor range is in the signal's unit; the offset is in volts whatever the signal
// measures.
TEST_F(SensorGroupTest, DefineExternalSensorShowsTheRangeInTheSignalsUnitAndTheOffsetInVolts)
{
    auto* in = cvCast<ExternalInput>(make(7, kExternal, u"Extern", u"Force", false));
    ASSERT_NE(in, nullptr);
    // The signal's unit must differ from volts, or the two unit checks at the end could not tell
    // the range's unit from the offset's.
    ASSERT_NE(in->unitSymbol, Text(u"V"));
    auto* group = openOn<InChanExtDefView>(7);
    ASSERT_NE(group, nullptr);
    Text rangeUnit, offsetUnit;
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<ExtTempSensorView*>(r.dialog);
        ASSERT_NE(d, nullptr);
        rangeUnit = d->rangeUnit()->getText();
        offsetUnit = d->offsetUnit()->getText();
        d->cancelButton()->press();
    });
    group->temporaryButton()->press();
    EXPECT_EQ(rangeUnit, in->unitSymbol);
    EXPECT_EQ(offsetUnit, Text(u"V"));
}

TEST_F(SensorGroupTest, AnInputWithoutSensorIsOfferedTheFirstEntryByItsName)
{
    auto* in = cvCast<SensorInputSignal>(make(1, kDC, u"Load", u"Force", false));
    ASSERT_TRUE(in->sensorName.isEmpty());
    auto* group = openOn<InChanCondDefView>(1);
    ASSERT_NE(group, nullptr);
    std::vector<std::string> names;
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<SensorAssignView*>(r.dialog);
        ASSERT_NE(d, nullptr);
        names = offered(d);
        ASSERT_FALSE(names.empty());
        // The box shows entry 0 although the input has no sensor name. The buttons below must act
        // on that shown entry and not look up the empty name.
        EXPECT_EQ(d->sensorBox()->comboBox()->currentIndex(), 0);
        // Untouched: the information and OK are those of the first entry.
        d->calibrationButton()->press();
        d->okButton()->press();
    });
    modals->answerMessage(MessageBoxResult::Ok);
    group->assignButton()->press();
    EXPECT_EQ(modals->pendingSteps(), 0u);
    const auto& boxes = modals->records();
    // One record for the dialog and one for the calibration information; an error box would have
    // made a third.
    ASSERT_EQ(boxes.size(), 2u) << "no \"Sensor Not Found\"";
    EXPECT_EQ(boxes[1].caption.toUtf8(), names.front());
    EXPECT_EQ(in->sensorName.toUtf8(), names.front());
}

TEST_F(SensorGroupTest, ReturnOnARefusedEntryKeepsTheDialogOpenAndAppliesNothing)
{
    auto* in = cvCast<ExternalInput>(make(7, kExternal, u"Extern", nullptr, false));
    ASSERT_NE(in, nullptr);
    auto* group = openOn<InChanExtDefView>(7);
    ASSERT_NE(group, nullptr);
    defineTemporarySensor(group, u"Temp Sensor", u"40");
    ASSERT_EQ(in->sensorName, Text(u"Temp Sensor"));

    bool open = false;
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<ExtTempSensorView*>(r.dialog);
        WindowProbe probe(d);
        // A valid new range next to a name that will be refused. The stored range must stay at 40,
        // which shows that the dialog applies all its fields or none.
        probe.type(d->rangeLine(), Text(u"25"));
        // Cleared directly in the line edit, because typing through the probe would hand the entry
        // in at once and the refusal would come before the Return key being tested.
        d->nameLine()->lineEdit()->clear();
        probe.pressKey(Qt::Key_Return, Qt::NoModifier, d->nameLine()->lineEdit());
        open = r.isOpen();
        d->cancelButton()->press();
    });
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(9032));
    group->temporaryButton()->press();
    EXPECT_TRUE(open) << "the refused name keeps the dialog open";
    EXPECT_EQ(in->sensorName, Text(u"Temp Sensor"));
    EXPECT_EQ(in->tempFullScale.getValue(), 40.0f);

    // An accepted entry handed in by Return presses OK as before.
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<ExtTempSensorView*>(r.dialog);
        WindowProbe probe(d);
        probe.type(d->rangeLine(), Text(u"25"));
        // Set directly for the same reason: the name is still unaccepted when Return arrives, so
        // that one key has to hand it in and press OK.
        d->nameLine()->lineEdit()->setText(QStringLiteral("Other Sensor"));
        probe.pressKey(Qt::Key_Return, Qt::NoModifier, d->nameLine()->lineEdit());
        open = r.isOpen();
    });
    group->temporaryButton()->press();
    EXPECT_FALSE(open);
    EXPECT_EQ(in->sensorName, Text(u"Other Sensor"));
    EXPECT_EQ(in->tempFullScale.getValue(), 25.0f);
}

TEST_F(SensorGroupTest, HeldDialogsComeForwardFollowTheFontAndEndWithTheirSignal)
{
    make(7, kExternal, u"Extern", nullptr, false);
    auto* group = openOn<InChanExtDefView>(7);
    ASSERT_NE(group, nullptr);
    // Non-modal dialogs let each press return with the dialog still open, so no step is queued on
    // modals and the test can work with both at once.
    group->setDialogsModal(0);
    group->assignButton()->press();
    group->temporaryButton()->press();
    // QPointer turns null when its object is deleted, so the later isNull checks show that the
    // dialogs were destroyed and not merely hidden.
    QPointer<SensorAssignView> assign = group->heldAssignDialog();
    QPointer<ExtTempSensorView> temporary = group->heldTemporaryDialog();
    ASSERT_TRUE(assign && temporary);
    EXPECT_TRUE(assign->isWindowOpen());

    // A second press brings the held dialog forward and opens none.
    group->assignButton()->press();
    EXPECT_EQ(group->heldAssignDialog(), assign.data());
    EXPECT_EQ(WindowProbe(windowOf(*edit)).all<SensorAssignView>().size(), 1u);

    // A font change of the group reaches both dialogs.
    const VFont big(VFont().faceName(), 14);
    group->setContainerFont(&big);
    EXPECT_EQ(assign->font().pointSize(), 14);
    EXPECT_EQ(temporary->font().pointSize(), 14);

    // Another slot: the group goes and its dialogs end with it.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(1)), 1);
    EXPECT_TRUE(assign.isNull());
    EXPECT_TRUE(temporary.isNull());

    // A type change with a dialog held.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(7)), 1);
    group = cvCast<InChanExtDefView>(windowOf(*edit)->controlAt(2, 0));
    ASSERT_NE(group, nullptr);
    // The group is a new object and needs the setting again, or the next press would wait for a
    // modal dialog to end.
    group->setDialogsModal(0);
    group->temporaryButton()->press();
    temporary = group->heldTemporaryDialog();
    ASSERT_FALSE(temporary.isNull());
    ASSERT_EQ(slot(7)->getTypeList().setSelectedName(kDC), 1);
    EXPECT_TRUE(temporary.isNull());
    EXPECT_NE(cvCast<InChanCondDefView>(windowOf(*edit)->controlAt(2, 0)), nullptr);
}

TEST_F(SensorGroupTest, AModalDialogWhoseSignalIsReplacedEndsAndItsOpenerTouchesNothing)
{
    make(7, kDC, u"Load", u"Force", false);
    auto* group = openOn<InChanCondDefView>(7);
    ASSERT_NE(group, nullptr);
    // The callback presses no button of the dialog: changing the slot's type has to end it. The
    // type goes from DC to external, so the group that opened the dialog is replaced while its
    // button press is still running.
    modals->runDialog([&](ModalRequest& r) {
        // While the dialog runs, the operator's other window changes the type.
        ASSERT_EQ(slot(7)->getTypeList().setSelectedName(kExternal), 1);
        EXPECT_FALSE(r.isOpen());
    });
    // From here on the old group is not touched again; the control is fetched from the window to
    // see that the external group has taken its place.
    group->assignButton()->press();
    EXPECT_NE(cvCast<InChanExtDefView>(windowOf(*edit)->controlAt(2, 0)), nullptr);
}

TEST_F(SensorGroupTest, TheButtonsWaitForRunningTestsToEnd)
{
    make(7, kExternal, u"Extern", nullptr, false);
    // Set before the group is built, so the first two checks cover a group opened while tests run.
    // The later ones cover a group that is already open when the state changes.
    system->testsRunning = 1;
    auto* group = openOn<InChanExtDefView>(7);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->assignButton()->isEnabled());
    EXPECT_FALSE(group->temporaryButton()->isEnabled());
    // The value is set before the notice goes out, so anything that reads it in response finds the
    // new state.
    system->testsRunning = 0;
    system->notifyTestsRunning(0);
    EXPECT_TRUE(group->assignButton()->isEnabled());
    EXPECT_TRUE(group->temporaryButton()->isEnabled());
    system->testsRunning = 1;
    system->notifyTestsRunning(1);
    EXPECT_FALSE(group->assignButton()->isEnabled());
    EXPECT_FALSE(group->temporaryButton()->isEnabled());
}

TEST_F(SensorGroupTest, TheCalculationGroupRefusesBadValuesAndShowsTheChosenUnit)
{
    const int calc = firstSlotOffering(kCalculation);
    ASSERT_GT(calc, 0);
    auto* in = cvCast<CalculatedInput>(make(calc, kCalculation, u"Sum"));
    ASSERT_NE(in, nullptr);
    auto* group = openOn<InChanCalcDefView>(calc);
    ASSERT_NE(group, nullptr);
    const float maximum = in->maximumNumber.getValue();
    const Text equation = in->equationParm.gets();

    // Answers the refusal of a maximum equal to the minimum, which the next typing enters; the
    // range must not be empty.
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1072));
    WindowProbe probe(group);
    EXPECT_FALSE(probe.type(group->maximumLine(), Text::number(double(in->minimumNumber.getValue()))));
    EXPECT_EQ(in->maximumNumber.getValue(), maximum);

    // A refused equation stays as typed, the cursor at the unknown name, which the
    // message names; handing the same text in again (leaving the entry) asks nothing.
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1064) + Text(u": {NoSuchSignal}"));
    QPlainTextEdit* editor = group->equationEntry()->editor();
    const QString typed = QStringLiteral("2 * {NoSuchSignal} + 1");
    editor->setPlainText(typed);
    EXPECT_EQ(group->equationEntry()->commit(), 0);
    EXPECT_EQ(in->equationParm.gets(), equation);
    EXPECT_EQ(editor->toPlainText(), typed);
    // In "2 * {NoSuchSignal} + 1" the characters 2, space, star and space take positions 0 to 3,
    // so position 4 is just before the opening brace.
    EXPECT_EQ(editor->textCursor().position(), 4);
    EXPECT_EQ(group->equationEntry()->commit(), 0);
    // Tab leaves the entry as in every control, typing nothing into it.
    ASSERT_TRUE(probe.activate());
    editor->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(probe.focused(), editor);
    probe.pressKey(Qt::Key_Tab);
    EXPECT_NE(probe.focused(), editor);
    EXPECT_EQ(editor->toPlainText(), typed);

    // Goes through the whole unit list, so that both unit labels are seen to follow each change
    // and not just to be right when the group is built.
    for (int i = 0; i < in->unitList.getCount(); ++i) {
        MStatus status;
        ASSERT_EQ(in->unitList.setSelectedIndex(i, &status), 1);
        EXPECT_EQ(group->maximumUnit()->getText(), in->unitList.getSelectedName());
        EXPECT_EQ(group->minimumUnit()->getText(), in->unitList.getSelectedName());
    }
    EXPECT_EQ(modals->pendingSteps(), 0u);
}

TEST_F(SensorGroupTest, TheRangeChoiceShowsTheRangesInTheUnitPickedForTheSignal)
{
    // The shipped 100 kN load cell's ranges (100, 50, 25 and 10 kN, as the database
    // names them) read in the unit picked for the signal in "Edit Input Signals" and
    // "Adjust Input Signals", converted by a factor the test computes; a pick still
    // takes the database's range.
    const int dc = firstSlotOffering(kDC);
    ASSERT_GT(dc, 0);
    auto* in = cvCast<SensorInputSignal>(make(dc, kDC, u"Load", u"Force"));
    // The expected ranges below are those of this load cell, so the test stops here if the input
    // was given another sensor.
    ASSERT_EQ(in->sensorName, Text(u"Load Cell 100 kN"));
    ASSERT_NE(openOn<InChanCondDefView>(dc), nullptr);
    ASSERT_EQ(adjust->showWindow(), 1);
    ASSERT_EQ(adjust->signalChoice().setSelectedObject(in), 1);
    // Finds the choice boxes of a window by the parameter they are bound to, independent of their
    // place in it. The callers expect exactly one each.
    auto boundTo = [&](VWindow* window, Parameter* parameter) {
        std::vector<ChoiceBox*> boxes;
        for (ChoiceBox* box : WindowProbe(window).all<ChoiceBox>())
            if (box->getParameter() == parameter)
                boxes.push_back(box);
        return boxes;
    };
    // The unit as the operator picks it, in the input's definition.
    const std::vector<ChoiceBox*> unitBoxes = boundTo(edit->getWindow(), &in->unitList);
    ASSERT_EQ(unitBoxes.size(), 1u);
    std::vector<ChoiceBox*> rangeBoxes = boundTo(edit->getWindow(), &in->rangeList);
    const std::vector<ChoiceBox*> adjustBoxes = boundTo(adjust->getWindow(), &in->rangeList);
    ASSERT_EQ(rangeBoxes.size(), 1u) << "Edit Input Signals";
    ASSERT_EQ(adjustBoxes.size(), 1u) << "Adjust Input Signals";
    // After this, front() is the box in the edit window and back() the one in the adjust window;
    // the last checks rely on that order.
    rangeBoxes.push_back(adjustBoxes.front());

    const double kNPerLbf = 4.4482216152605e-3;
    // Each factor turns kN into the unit named. With %g keeping six significant digits, 100 kN
    // must read "100000 N", "22480.9 lbf" and "22.4809 kip".
    const struct
    {
        const char16_t* unit;
        double perKN;
    } cases[] = {{u"kN", 1.0}, {u"N", 1000.0}, {u"lbf", 1.0 / kNPerLbf}, {u"kip", 1.0 / (1000.0 * kNPerLbf)}};
    const double ranges[] = {100.0, 50.0, 25.0, 10.0}; // kN
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.unit).toUtf8());
        const int unit = in->unitList.getList()->getIndexOfName(Text(c.unit));
        ASSERT_GE(unit, 0);
        // The unit is picked in the edit window alone, and the range boxes of both windows have to
        // follow it.
        ASSERT_EQ(unitBoxes.front()->choose(unit), 1);
        for (ChoiceBox* box : rangeBoxes) {
            QComboBox* combo = box->comboBox();
            ASSERT_EQ(combo->count(), 4);
            for (int i = 0; i < 4; ++i) {
                char expected[32];
                std::snprintf(expected, sizeof expected, "%g %s", ranges[i] * c.perKN, Text(c.unit).toUtf8().c_str());
                EXPECT_EQ(combo->itemText(i).toStdString(), expected) << "range " << i + 1;
            }
        }
    }
    // A range picked under kip is the database's range, as the controller knows it.
    ASSERT_EQ(rangeBoxes.back()->choose(1), 1);
    EXPECT_EQ(in->rangeList.getSelectedName(), Text(u"50 kN"));
    EXPECT_EQ(in->currentRangeNumber, 2);
    EXPECT_FLOAT_EQ(in->currentRangeValue, 50.0f);
    EXPECT_EQ(rangeBoxes.front()->comboBox()->currentIndex(), 1);
    EXPECT_EQ(modals->pendingSteps(), 0u);
}
