// The detector display: the table of the input signals' limit detectors or of the
// channels' detectors, rebuilt from its list, its cells bound to the detectors,
// following its choice and list only while the window exists.

#include "monitors/CtrlChanTitleView.h"
#include "monitors/DetControllerCtrlView.h"
#include "monitors/DetSelectView.h"
#include "monitors/DetSignalView.h"
#include "monitors/DetectorDisplay.h"
#include "monitors/SignalTitleView.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "tests/monitors/MonitorsFixture.h"

#include <QLineEdit>

namespace {

using windowcheck::ScriptedModals;

// The display is made in SetUp but its window is not shown, so a test can define inputs and
// channels first and then choose when the table is built.
class DetectorDisplayTest : public MonitorsTest
{
protected:
    void SetUp() override
    {
        MonitorsTest::SetUp();
        display = std::make_unique<DetectorDisplay>(system.get(), nullptr, nullptr);
    }
    void TearDown() override
    {
        // The display was made with a pointer to the system and follows its lists, so it has to go
        // before the base class takes its part down.
        display.reset();
        MonitorsTest::TearDown();
    }
    // The signals or channels of the rows below the title, in order.
    std::vector<VObject*> shownEntries()
    {
        std::vector<VObject*> out;
        // Rows 0 and 1 are the radio group and the titles. The line of the tripped detectors comes
        // last and is of neither row type, so it adds nothing: with one input there are four rows
        // and one entry.
        for (int r = 2; r < rows(*display); ++r) {
            if (auto* s = rowOf<DetSignalView>(*display, r))
                out.push_back(s->getSignal());
            else if (auto* c = rowOf<DetControllerCtrlView>(*display, r))
                out.push_back(c->getChannel());
        }
        return out;
    }
    std::unique_ptr<DetectorDisplay> display;
};

// With no input defined the table still has its three fixed rows, and the window stays enabled.
// Being empty is not a reason to disable it; a locked list is, as a later test shows.
TEST_F(DetectorDisplayTest, WithoutInputsTheTableHasTheRadioGroupAndTitlesAndIsEnabled)
{
    ASSERT_EQ(display->showWindow(), 1);
    EXPECT_EQ(display->getCaption().toUtf8(), "Display Detector Actions");
    // The radio group, the titles and the line of the tripped detectors.
    EXPECT_EQ(rows(*display), 3);
    // With no entries between them, the tripped line follows the titles directly, at index 2.
    // Every entry moves it one row down.
    EXPECT_EQ(rowOf<TextBxView>(*display, 2), display->trippedLine());
    ASSERT_NE(rowOf<DetSelectView>(*display, 0), nullptr);
    EXPECT_EQ(rowOf<DetSelectView>(*display, 0)->getNumButtons(), 2);
    EXPECT_NE(rowOf<SignalTitleView>(*display, 1), nullptr);
    EXPECT_TRUE(display->getWindow()->isEnabled());
    EXPECT_EQ(display->getShownList(), system->inputValidList);
}

// The window is open while the second input comes and goes, and the test does not call the display
// in between. The rows have to follow the list's own notice.
TEST_F(DetectorDisplayTest, AddingOrRemovingAnEntryRebuildsEveryRowInListOrder)
{
    InputSignal* first = definedInput(1, u"Load");
    ASSERT_EQ(display->showWindow(), 1);
    EXPECT_EQ(shownEntries(), (std::vector<VObject*>{first}));
    InputSignal* second = definedInput(2, u"Stroke");
    std::vector<VObject*> expected;
    // The expected order is read from the list and not from the order of definition, since the
    // list decides where a new signal stands.
    for (int i = 0; i < system->inputValidList->getCount(); ++i)
        expected.push_back(system->inputValidList->getItemAt(i));
    // Makes sure that both signals are in the list; without it, two equally short sequences would
    // also compare as equal.
    EXPECT_EQ(expected.size(), 2u);
    EXPECT_EQ(shownEntries(), expected);
    // Undefined again: its row goes.
    auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(1));
    ASSERT_EQ(slot->getTypeList().setSelectedIndex(0), 1);
    EXPECT_EQ(shownEntries(), (std::vector<VObject*>{first}));
    (void)second;
}

// Which list the table listens to depends on the chosen kind. After the switch to Control, a
// change of the input list must leave the rows alone.
TEST_F(DetectorDisplayTest, ControlFollowsOnlyTheChannelListOnceChosen)
{
    InputSignal* load = definedInput(1, u"Load");
    validChannel(1, load);
    ASSERT_EQ(display->showWindow(), 1);
    auto* radio = rowOf<DetSelectView>(*display, 0);
    // The switch goes through the radio group, as an operator would make it, so the path from the
    // button to the choice and on to the display is covered too.
    ASSERT_EQ(radio->press(DetectorDisplay::Control), 1);
    EXPECT_EQ(display->getShownKind(), DetectorDisplay::Control);
    EXPECT_EQ(display->getShownList(), system->channelValidList);
    EXPECT_NE(rowOf<CtrlChanTitleView>(*display, 1), nullptr);
    EXPECT_EQ(shownEntries(), (std::vector<VObject*>{channel(1)}));
    // Remembered as a mark: if the table were rebuilt, row 1 would be another window and the
    // comparison below would fail.
    VWindow* title = rowOf<VWindow>(*display, 1);
    // The input list's callback went before the channel list's came: a new input
    // does not touch the Control table.
    definedInput(2, u"Stroke");
    EXPECT_EQ(rowOf<VWindow>(*display, 1), title);
    // The channel's cells are its detectors' own choices.
    auto* row = rowOf<DetControllerCtrlView>(*display, 2);
    ASSERT_NE(row, nullptr);
    auto* peaks = cvCast<UnderPeakDetector>(channel(1)->underPeakDetector);
    // The address is compared, so the box has to work on the detector's own action list. A copy
    // with the same entries would not pass.
    EXPECT_EQ(row->underPeakBox()->getChoice(), &peaks->getActionChoice());
}

// The row remembered here must be the same object while the list is locked. Only the window's
// enabled state changes then, and unlocking brings that back.
TEST_F(DetectorDisplayTest, ALockedListOnlyDisablesTheWindow)
{
    definedInput(1, u"Load");
    ASSERT_EQ(display->showWindow(), 1);
    VWindow* row = rowOf<VWindow>(*display, 2);
    GenList* list = system->inputValidList;
    list->lock(1);
    // The callback is called directly after each change of the lock, so the test does not depend
    // on lock() raising it.
    display->signalListChanged(*list, nullptr);
    EXPECT_FALSE(display->getWindow()->isEnabled());
    EXPECT_EQ(rowOf<VWindow>(*display, 2), row) << "the rows stay";
    list->lock(0);
    display->signalListChanged(*list, nullptr);
    EXPECT_TRUE(display->getWindow()->isEnabled());
    EXPECT_EQ(rows(*display), 4) << "the row of the input and the line of the tripped detectors";
}

// A refusal must leave two things as they were, the stored limit and the text in the line. Both
// are noted before the entry, since the line could keep the refused text while the detector keeps
// its value.
TEST_F(DetectorDisplayTest, ARefusedUpperLimitKeepsTheOldValueAndAChosenActionReachesTheDetector)
{
    InputSignal* load = definedInput(1, u"Load");
    auto* detector = DetSignalView::detectorOf(load);
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(display->showWindow(), 1);
    auto* row = rowOf<DetSignalView>(*display, 2);
    ASSERT_NE(row, nullptr);
    const QString before = row->upperLimitLine()->lineEdit()->text();
    const float upperBefore = detector->getUpperValue();
    {
        // The block ends the scripted answers before the actions are chosen, where no message is
        // expected.
        ScriptedModals modals;
        modals.answerMessage(0);
        // Not above the lower limit.
        row->upperLimitLine()->lineEdit()->setText(QString::number(detector->getLowerValue()));
        // The typed value equals the lower limit, so equality is refused as well: the upper limit
        // has to lie strictly above.
        EXPECT_EQ(row->upperLimitLine()->commit(), 0);
        EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Upper limit value must be greater than lower limit"}));
    }
    EXPECT_EQ(row->upperLimitLine()->lineEdit()->text(), before);
    EXPECT_FLOAT_EQ(detector->getUpperValue(), upperBefore);

    // The detector's plain getActionChoice() and getAction() belong to the upper limit; the lower
    // limit has its own pair with "Lower" in the name.
    OneOfList& upper = detector->getActionChoice();
    ASSERT_GE(upper.getCount(), 2);
    const int other = upper.getSelectedIndex() == 0 ? 1 : 0;
    ASSERT_EQ(row->upperActionBox()->choose(other), 1);
    EXPECT_EQ(detector->getAction(), upper.getItemAt(other));
    ASSERT_EQ(row->lowerActionBox()->choose(other), 1);
    EXPECT_EQ(detector->getLowerAction(), detector->getLowerActionChoice().getItemAt(other));
}

TEST_F(DetectorDisplayTest, ASignalWithoutLimitDetectorGivesEmptyDisabledCells)
{
    InputSignal* load = definedInput(1, u"Load");
    // The detector is kept aside and given back as soon as the row exists. The row must stay as it
    // was built, with disabled cells and no parameter, although the signal has its detector again
    // when the checks run.
    KRMSysObject* detector = load->limitDetector;
    load->clearLimitDetector();
    DetSignalView row(load, nullptr, 395, 16);
    load->setLimitDetector(detector);
    EXPECT_FALSE(row.upperLimitLine()->isEnabled());
    EXPECT_FALSE(row.lowerActionBox()->isEnabled());
    EXPECT_EQ(row.upperLimitLine()->getParameter(), nullptr);
}

// The first pass closes the window and the second destroys it. Both ways must end with no window
// and no followed list, and the next pass must be able to show the window again.
TEST_F(DetectorDisplayTest, CallbacksLiveOnlyWithTheWindowOnEitherWayOut)
{
    definedInput(1, u"Load");
    for (int destroy : {0, 1}) {
        ASSERT_EQ(display->showWindow(), 1);
        EXPECT_NE(display->getShownList(), nullptr);
        if (destroy)
            display->destroyWindow();
        else
            display->closeWindow();
        // Lets Qt handle the events posted while closing before the state is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(display->getWindow(), nullptr);
        EXPECT_EQ(display->getShownList(), nullptr) << destroy;
        // Neither the list nor the choice reach the manager now.
        definedInput(2, destroy ? u"Stroke" : u"Strain");
        // The choice goes to 1 and back to 0, so the next pass starts from the Limits table again.
        display->kindChoice().setState(1);
        display->kindChoice().setState(0);
        EXPECT_EQ(display->getShownKind(), DetectorDisplay::Limits);
        // The second input is undefined again, so that both passes begin with Load alone. It is
        // named Strain in the first pass and Stroke in the second.
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(1));
        slot->getTypeList().setSelectedIndex(0);
    }
}

TEST_F(DetectorDisplayTest, RecordKeepsTheShownKindAndARefusedOneIsTold)
{
    validChannel(1, definedInput(1, u"Load"));
    ASSERT_EQ(display->showWindow(), 1);
    rowOf<DetSelectView>(*display, 0)->press(DetectorDisplay::Control);
    // The record is written after the window has closed. The chosen kind must therefore outlast
    // the window, unlike the followed list, which is null by then.
    display->closeWindow();
    auto back = windowcheck::writtenAndRead(*system, *display);
    ASSERT_NE(back.manager, nullptr);
    EXPECT_EQ(back.manager->getSystem(), back.system.get());
    // The kind is already right before the window is shown; the title row further down shows that
    // the table is built from it.
    EXPECT_EQ(back.manager->getShownKind(), DetectorDisplay::Control);
    ASSERT_EQ(back.manager->showWindow(), 1);
    EXPECT_NE(rowOf<CtrlChanTitleView>(*back.manager, 1), nullptr);
    EXPECT_EQ(rows(*back.manager), 4) << "the radio group, the titles, the channel and the tripped detectors";
    back.manager->destroyWindow();

    ScriptedModals modals;
    modals.answerMessage(0, Text(u"Invalid version of object DetectorDisplay."));
    DetectorDisplay refused;
    windowcheck::readVersion(refused, 3);
    // A refused record leaves the display without a system and on the Limits kind.
    EXPECT_EQ(refused.getSystem(), nullptr);
    EXPECT_EQ(refused.getShownKind(), DetectorDisplay::Limits);
}

} // namespace

namespace {

// Below either table a line names every tripped detector, following its trips and
// resets while the window is open.
TEST_F(DetectorDisplayTest, ALineNamesTheTrippedDetectorsUntilTheirReset)
{
    InputSignal* load = definedInput(1, u"Load");
    LimitDetector* limits = DetSignalView::detectorOf(load);
    ASSERT_NE(limits, nullptr);
    ASSERT_EQ(display->showWindow(), 1);
    // The line is fetched anew on every call, since a change of table may replace its view.
    // Without one the text is "none", so a missing line fails the comparison and no null pointer
    // is followed.
    auto line = [&] { return display->trippedLine() ? display->trippedLine()->getText().toUtf8() : std::string("none"); };
    EXPECT_EQ(line(), "No detector is tripped");
    // The controller's upper-limit trip of the input.
    limits->tripCB(load->index + 112);
    // The text is made of the signal's name and the detector's, joined by a dash. No event
    // processing lies between the trip and this check, so the line has to be up to date when
    // tripCB returns.
    EXPECT_EQ(line(), "Tripped: Load - Upper Limit Detector");
    // The other table shows the same line.
    ASSERT_EQ(display->kindChoice().setSelectedIndex(DetectorDisplay::Control), 1);
    EXPECT_EQ(line(), "Tripped: Load - Upper Limit Detector");
    // The interlock reset leaves the trip; the detector reset clears it.
    system->onResetEvent(16);
    EXPECT_EQ(line(), "Tripped: Load - Upper Limit Detector");
    system->onResetEvent(17);
    EXPECT_EQ(line(), "No detector is tripped");
}

} // namespace

namespace {

// A trip taken over from the configuration before (File > Open over a tripped detector)
// is named like the configuration's own: with the file it came from when no input or
// channel here bears its name; the detector reset clears it.
TEST_F(DetectorDisplayTest, ALineNamesTheTripsTakenOverFromTheConfigurationBefore)
{
    definedInput(1, u"Load");
    ASSERT_EQ(display->showWindow(), 1);
    auto line = [&] { return display->trippedLine() ? display->trippedLine()->getText().toUtf8() : std::string("none"); };
    // Counts how often the trips are reset. The lambda refers to this local variable, so it must
    // not be run after the test body has ended; reset event 17 clears both trips before that.
    int resets = 0;
    auto reset = [&resets] {
        ++resets;
        return int16_t(0);
    };
    // Both trips share the key "A/D limits" and the same reset function, so the reset event has to
    // call it once and not twice. Load exists here and keeps its plain name; nothing is called
    // Gone, so that trip gets the file name added.
    system->adoptTrips({LatchedTrip{Text(u"Load - Upper Limit Detector"), "A/D limits", reset, Text()},
                        LatchedTrip{Text(u"Gone - Lower Limit Detector"), "A/D limits", reset, Text()}},
                       Text(u"before.cvc"));
    EXPECT_EQ(line(), "Tripped: Load - Upper Limit Detector; Gone - Lower Limit Detector (from before.cvc)");
    std::vector<std::string> faults;
    // The names are gathered so that the whole fault list is compared at once, order and count
    // included. It must carry the same names as the line, with the same addition for Gone.
    for (int i = 0; i < system->faultList.getCount(); ++i)
        faults.push_back(system->faultList.getItemNameAt(i).toUtf8());
    EXPECT_EQ(faults, (std::vector<std::string>{"Load - Upper Limit Detector",
                                                "Gone - Lower Limit Detector (from before.cvc)"}));
    system->onResetEvent(17);
    EXPECT_EQ(resets, 1) << "one reset arms every A/D limit";
    EXPECT_EQ(line(), "No detector is tripped");
    // Both faults go with the one call, although the second trip's function was not run
    // separately.
    EXPECT_EQ(system->faultList.getCount(), 0);
}

} // namespace
