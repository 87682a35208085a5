/*
 * Drives the signal editor the way an operator does and checks the signals, the bindings of the
 * controls and the label calls that reach the controller. Row 0 of the window holds the slot
 * selector, the type view follows, and row 2 is a definition group that is there only for types
 * that have one. Changing a slot's type replaces the signal it holds, so tests fetch input(n)
 * again after a change and expect each control to be bound anew. Controller calls gather in a
 * journal, which is cleared before the step whose calls are to be counted. Answers to messages are
 * queued before the action that brings the message up.
 */
#include "SignalWindowsFixture.h"

#include "editors/signals/InChanCalcDefView.h"
#include "editors/signals/InChanCondDefView.h"
#include "editors/signals/InChanExtDefView.h"
#include "editors/signals/InChanTypeView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CalculatedInput.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

using namespace sigwin;

namespace {

// choose and chooseSlot go through the boxes in the window instead of the lists behind them, so
// the editor has to be open when they are called.
class SignalEditTest : public SignalWindowsTest
{
protected:
    InChanTypeView* typeView() const { return edit->typeView(); }
    VWindow* row(int r) const
    {
        OrderedView* w = windowOf(*edit);
        // Null when the window is closed or too short, so that a missing row fails an expectation
        // instead of being read past the end. With two rows, row(2) is null because 2 > 2 is
        // false.
        return w && w->getNumRows() > r ? w->controlAt(r, 0) : nullptr;
    }
    // Picks `name` in a choice box as the operator would.
    static void choose(ChoiceBox* box, const Text& name)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on with the box unchanged.
        ASSERT_NE(box, nullptr);
        OneOfList* choice = box->getChoice();
        ASSERT_NE(choice, nullptr);
        // A box without a list yields -1 and so fails the same check as a name that the list does
        // not offer.
        const int index = choice->getList() ? choice->getList()->getIndexOfName(name) : -1;
        ASSERT_GE(index, 0) << name.toUtf8();
        EXPECT_EQ(box->choose(index), 1) << name.toUtf8();
    }
    // Picks slot `number` in the selector bar.
    void chooseSlot(int number)
    {
        auto* bar = cvCast<SelectorBar>(row(0));
        ASSERT_NE(bar, nullptr);
        // Slot numbers count from 1 and list indexes from 0, so slot 8 is at index 7. Looking the
        // slot object up avoids that conversion.
        const int index = edit->signalChoice().getList()->getIndexOfItem(slot(number));
        ASSERT_GE(index, 0);
        EXPECT_EQ(bar->choiceBox()->choose(index), 1);
    }
    // Every control of the definition group is bound to the chosen slot and its signal.
    void expectBoundTo(InputSignal* signal)
    {
        InChanTypeView* v = typeView();
        ASSERT_NE(v, nullptr);
        // Addresses are compared, not contents: a control left on the parameter of a replaced
        // signal could still show the same text.
        EXPECT_EQ(v->nameLine()->getParameter(), &signal->getNameParm());
        EXPECT_EQ(v->nameTwin().twin()->getParameter(), &signal->getNameParm());
        EXPECT_EQ(v->dimensionBox()->getParameter(), &signal->dimensionList);
        EXPECT_EQ(v->dimensionTwin().twin()->getParameter(), &signal->dimensionList);
        EXPECT_EQ(v->unitBox()->getParameter(), &signal->unitList);
        // The type list belongs to the slot and the label list to the editor, so these two are not
        // looked for in the signal.
        EXPECT_EQ(v->typeBox()->getParameter(), &edit->getCurrentSlot()->getTypeList());
        EXPECT_EQ(v->labelBox()->getParameter(), edit->getLabelList());
    }
};

class SignalEditRealTest : public SignalEditTest
{
protected:
    void SetUp() override { start(KRMObject::RealController); }
};

class SignalEditDefinitionTest : public SignalEditTest
{
protected:
    // Takes the place of the base SetUp, so the test body begins on a ControllerDefSim System.
    void SetUp() override { start(KRMObject::ControllerDefSim); }
};

} // namespace

TEST_F(SignalEditRealTest, TheOperatorDefinesASignalAndPicksItsLabelWhichAloneIsSent)
{
    makeManagers();
    // Bound to the first slot before it is ever shown.
    EXPECT_EQ(edit->getCurrentSlot(), slot(1));
    ASSERT_EQ(edit->showWindow(), 1);
    ASSERT_NE(windowOf(*edit), nullptr);
    EXPECT_NE(cvCast<SelectorBar>(row(0)), nullptr);
    EXPECT_NE(typeView(), nullptr);
    EXPECT_EQ(windowOf(*edit)->getNumRows(), 2); // slot 1 holds None: no definition group
    // The controller's cards decide which slot takes a DC input.
    const int dc = firstSlotOffering(kDC);
    ASSERT_GT(dc, 0);
    chooseSlot(dc);

    choose(typeView()->typeBox(), kDC);
    ASSERT_EQ(windowOf(*edit)->getNumRows(), 3);
    EXPECT_NE(cvCast<InChanCondDefView>(row(2)), nullptr);
    expectBoundTo(input(dc));
    // The new input's definition (with its empty label) is the input's own; the
    // window adds no label of its own to it.
    EXPECT_EQ(labelsSent(), std::vector<std::string>{""});
    // Drops what defining the input has sent, so that the single call counted below can only come
    // from the operator's pick.
    krm_test::clearJournal();

    const Text pick = edit->getLabelList()->getItemNameAt(1);
    choose(typeView()->labelBox(), pick);
    EXPECT_EQ(callCount("CdSetInputLabelW"), 1u);
    EXPECT_EQ(input(dc)->label, pick);

    // Closing, reopening and choosing slots again write no label.
    edit->closeWindow();
    QCoreApplication::processEvents();
    // Closing leaves the contents marked stale. Reopening must nevertheless return to the same
    // slot, with its three rows and every binding in place.
    EXPECT_EQ(edit->isContentsStale(), 1);
    ASSERT_EQ(edit->showWindow(), 1);
    EXPECT_EQ(edit->getCurrentSlot(), slot(dc));
    EXPECT_EQ(windowOf(*edit)->getNumRows(), 3);
    expectBoundTo(input(dc));
    // Moves to some other slot first, to 2 if dc is 1 and to 1 otherwise, so that choosing dc
    // afterwards is a real change.
    chooseSlot(dc == 1 ? 2 : 1);
    chooseSlot(dc);
    EXPECT_EQ(edit->getLabelList()->getSelectedName(), pick);
    // The journal has not been cleared since the pick, so a label written by closing, reopening or
    // changing slots would raise this count above 1.
    EXPECT_EQ(callCount("CdSetInputLabelW"), 1u);
}

TEST_F(SignalEditTest, AnEmptyOrUsedNameIsRefusedAndTheOldNameStays)
{
    // Takes the name that the third case below tries to use a second time.
    make(2, kDC, u"Other");
    makeManagers();
    make(1, kDC, u"Load");
    ASSERT_EQ(edit->showWindow(), 1);
    VfyEditLineView* line = typeView()->nameLine();
    // The cases are an empty name, one of blanks only, and one that slot 2 already has.
    for (const char16_t* refused : {u"", u"   ", u"Other"}) {
        SCOPED_TRACE(Text(refused).toUtf8());
        modals->answerMessage(MessageBoxResult::Ok);
        EXPECT_FALSE(WindowProbe(windowOf(*edit)).type(line, Text(refused)));
        EXPECT_EQ(input(1)->getName(), Text(u"Load"));
        EXPECT_EQ(modals->pendingSteps(), 0u) << "the refusal was shown";
    }
    ASSERT_GE(modals->records().size(), 2u);
    // Index 0 is the refusal of the empty name, because the loop tries that one first.
    EXPECT_EQ(modals->records()[0].text, Text::resource(1026));
    // Blanks around the name are dropped and the one inside is kept, so the entry is accepted and
    // stored as "Force A".
    EXPECT_TRUE(WindowProbe(windowOf(*edit)).type(line, Text(u"  Force A ")));
    EXPECT_EQ(input(1)->getName(), Text(u"Force A"));
}

TEST_F(SignalEditTest, TheDefinitionRowsFollowTestsAndHydraulics)
{
    makeManagers();
    make(1, kDC, u"Load");
    ASSERT_EQ(edit->showWindow(), 1);
    struct Case
    {
        long tests, hydraulics;
        bool name, type, dimension, label; // read-only
    };
    // A tests state of 1 locks all four rows, whatever the hydraulics do. Hydraulics alone lock
    // type and dimension but leave name and label open, and with both at 0 everything can be
    // edited. The last case repeats the third one, so that rows are also seen to lock again after
    // having been free.
    const Case cases[] = {
        {1, 0, true, true, true, true},   {1, 1, true, true, true, true},
        {0, 1, false, true, true, false}, {0, 0, false, false, false, false},
        {0, 1, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tests " << c.tests << " hydraulics " << c.hydraulics);
        // Each state reaches the window the moment the System reports it.
        setSystemStates(c.tests, c.hydraulics);
        InChanTypeView* v = typeView();
        EXPECT_EQ(v->nameTwin().isReadOnly(), c.name);
        EXPECT_EQ(v->typeTwin().isReadOnly(), c.type);
        EXPECT_EQ(v->dimensionTwin().isReadOnly(), c.dimension);
        EXPECT_EQ(v->labelTwin().isReadOnly(), c.label);
        // isVisibleTo asks whether the control would show once v is shown, so the result does not
        // depend on the state of the windows above it. Of the edit line and its twin exactly one
        // shows, and the twin is the read-only one.
        EXPECT_EQ(v->nameLine()->isVisibleTo(v), !c.name);
        EXPECT_EQ(v->nameTwin().twin()->isVisibleTo(v), c.name);
        // The unit choice has no locked state here: it must show in all five cases.
        EXPECT_TRUE(v->unitBox()->isVisibleTo(v));
    }
}

TEST_F(SignalEditTest, TypeChangesSwapTheDefinitionGroupAndRebindEveryControl)
{
    makeManagers();
    ASSERT_EQ(edit->showWindow(), 1);
    chooseSlot(7);
    struct Step
    {
        Text type;
        const VClass* group; // none: no row 2
    };
    // Each step starts from the type the one before it left, so the order covers a group exchanged
    // for another one and then a group removed.
    const Step steps[] = {{kDC, &InChanCondDefView::classInfo()},
                          {kExternal, &InChanExtDefView::classInfo()},
                          {kNone, nullptr}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.type.toUtf8());
        // Read before the change, because the signal that holds the name is replaced by it; the
        // new signal must have taken the name over.
        const Text name = input(7)->getName();
        choose(typeView()->typeBox(), s.type);
        EXPECT_EQ(input(7)->typeName, s.type);
        EXPECT_EQ(edit->getCurrentSignal(), input(7));
        EXPECT_EQ(input(7)->getName(), name);
        expectBoundTo(input(7));
        if (s.group) {
            ASSERT_EQ(windowOf(*edit)->getNumRows(), 3);
            EXPECT_EQ(row(2)->iam(), s.group);
        } else {
            EXPECT_EQ(windowOf(*edit)->getNumRows(), 2);
        }
    }

    const int calc = firstSlotOffering(kCalculation);
    ASSERT_GT(calc, 0);
    chooseSlot(calc);
    // The calculation slot has no type yet, so there is no group below the type view.
    EXPECT_EQ(windowOf(*edit)->getNumRows(), 2);
    choose(typeView()->typeBox(), kCalculation);
    ASSERT_EQ(windowOf(*edit)->getNumRows(), 3);
    EXPECT_NE(cvCast<InChanCalcDefView>(row(2)), nullptr);
    expectBoundTo(input(calc));
    expectLooksRight(*edit, "editor");
}

TEST_F(SignalEditDefinitionTest, ATypeChangeCarriesAFreeLabelToTheNewSignalOnce)
{
    makeManagers();
    int dc = 0;
    // The type is changed in place from DC to external, so the slot must offer both. The search
    // ends at the first one that does.
    for (int n = 1; n <= 14 && !dc; ++n)
        if (slot(n)->getTypeList().getList()->includes(kDC) &&
            slot(n)->getTypeList().getList()->includes(kExternal))
            dc = n;
    ASSERT_GT(dc, 0) << "a slot for DC and external inputs";
    make(dc, kDC, u"Load", u"Force");
    // The label list acts on the editor's current signal, so the slot has to be chosen before the
    // label is set.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(dc)), 1);
    ASSERT_EQ(edit->getLabelList()->setSelectedName(Text(u"Force 4")), 1);
    ASSERT_EQ(input(dc)->label, Text(u"Force 4"));
    krm_test::clearJournal();
    ASSERT_EQ(slot(dc)->getTypeList().setSelectedName(kExternal), 1);
    EXPECT_EQ(input(dc)->label, Text(u"Force 4"));
    // The new input's definition, then the label carried over, once.
    EXPECT_EQ(labelsSent(), (std::vector<std::string>{"", "Force 4"}));
    // None takes no label.
    krm_test::clearJournal();
    ASSERT_EQ(slot(dc)->getTypeList().setSelectedName(kNone), 1);
    EXPECT_TRUE(input(dc)->label.isEmpty());
    // One empty label and nothing after it: the label the external input had is not sent on for
    // None.
    EXPECT_EQ(labelsSent(), std::vector<std::string>{""});
}

TEST_F(SignalEditTest, TheLabelChoiceOffersTheDimensionsLabelsOtherSignalsLeaveFree)
{
    InputSignal* first = make(1, kDC, u"First", u"Force");
    InputSignal* third = make(3, kDC, u"Third", u"Force");
    make(4, kDC, u"Fourth", u"Force"); // no label: removes nothing
    make(5, kDC, u"Pressure", u"Pressure");
    ListItem force1(Text(u"Force 1"), nullptr), force3(Text(u"Force 3"), nullptr),
        force2(Text(u"Force 2"), nullptr);
    // The labels are given before the editor exists, so it has to find the ones in use by asking
    // the signals, not by having watched them change.
    first->setLabel(force1, nullptr);
    third->setLabel(force3, nullptr);
    input(5)->setLabel(force2, nullptr); // another dimension's signal: removes nothing
    makeManagers();
    ASSERT_EQ(edit->getCurrentSignal(), first);
    std::vector<std::string> expected;
    // Only "Force 3" is missing, which leaves 19 names. "Force 1" stays because it is the label of
    // the shown signal itself, and "Force 2" stays because its holder measures pressure.
    for (int n = 1; n <= 20; ++n)
        if (n != 3)
            expected.push_back("Force " + std::to_string(n));
    EXPECT_EQ(labelNames(*edit->getLabelList()), expected);
    EXPECT_EQ(edit->getLabelList()->getSelectedName(), Text(u"Force 1"));

    // A signal whose label is not offered shows no entry chosen.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(4)), 1);
    // The signal in slot 4 has an empty label, which matches no entry, so the index is negative.
    EXPECT_LT(edit->getLabelList()->getSelectedIndex(), 0);

    // Another dimension: its own labels, nothing of the old one, nothing stored.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(1)), 1);
    MStatus status;
    ASSERT_EQ(first->dimensionList.setSelectedName(Text(u"Pressure"), &status), 1);
    expected.clear();
    // All 20 are expected: the other pressure signal, in slot 5, holds a Force label and so takes
    // none of these away.
    for (int n = 1; n <= 20; ++n)
        expected.push_back("Pressure " + std::to_string(n));
    EXPECT_EQ(labelNames(*edit->getLabelList()), expected);
    EXPECT_EQ(first->label, Text(u"Force 1"));
}

TEST_F(SignalEditTest, TabGoesDownTheRowsAndTheWheelPassingOverAChoiceChangesNothing)
{
    InputSignal* load = make(1, kDC, u"Load", u"Force");
    makeManagers();
    ASSERT_EQ(edit->showWindow(), 1);
    chooseSlot(1);
    InChanTypeView* v = typeView();
    ASSERT_NE(v, nullptr);
    WindowProbe probe(edit->getWindow());
    // Keyboard focus can only be followed in an active window, so the Tab checks below depend on
    // this step.
    ASSERT_TRUE(probe.activate());
    v->nameLine()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(probe.focused(), v->nameLine()->lineEdit());

    // Tab follows the rows as they stand: name, type, dimension, units, label, then
    // on into the sensor group below; no group title takes the focus.
    const std::vector<QWidget*> rows{v->typeBox()->widget(), v->dimensionBox()->widget(), v->unitBox()->widget(),
                                     v->labelBox()->widget()};
    for (QWidget* expected : rows) {
        probe.pressKey(Qt::Key_Tab);
        EXPECT_EQ(probe.focused(), expected);
    }
    probe.pressKey(Qt::Key_Tab);
    ASSERT_NE(probe.focused(), nullptr);
    // Only the group is checked, not which of its controls is first to take the focus.
    EXPECT_TRUE(row(2)->isAncestorOf(probe.focused())) << "the sensor group comes next";
    probe.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(probe.focused(), v->labelBox()->widget());
    for (QWidget* w : edit->getWindow()->tabStops())
        EXPECT_EQ(qobject_cast<QGroupBox*>(w), nullptr);

    // The wheel turned over the type and dimension boxes on the way down the window.
    probe.turnWheel(v->typeBox(), -1);
    probe.turnWheel(v->dimensionBox(), -1);
    // The pointer is compared as well as the type, because a type that was changed and then
    // changed back would leave a new signal in the slot.
    EXPECT_EQ(input(1), load) << "the signal was not replaced";
    EXPECT_EQ(input(1)->typeName, kDC);
    EXPECT_EQ(input(1)->dimensionName, Text(u"Force"));
}

TEST_F(SignalEditTest, ATypeChangeNamesTheCalculationsItWouldEmptyAndCancelKeepsThem)
{
    InputSignal* load = make(1, kDC, u"Load", u"Force");
    const int first = firstSlotOffering(kCalculation);
    ASSERT_GT(first, 0);
    auto* sum = cvCast<CalculatedInput>(make(first, kCalculation, u"Sum"));
    auto* twice = cvCast<CalculatedInput>(make(first + 1, kCalculation, u"Twice"));
    ASSERT_TRUE(sum && twice);
    ASSERT_EQ(sum->equationParm.puts(Text(u"{Load} * 2")), 1);
    // This equation reaches Load only through Sum, so the question must follow the chain of
    // equations to name Twice as well.
    ASSERT_EQ(twice->equationParm.puts(Text(u"{Sum} + 1")), 1);
    const Text equation = sum->equationParm.gets();
    makeManagers();
    ASSERT_EQ(edit->showWindow(), 1);
    chooseSlot(1);

    // The whole text is matched: both names, one to a line with Sum first, stand between the two
    // resource texts.
    const Text question = Text::resource(3429) + Text(u"\n\nSum\nTwice\n\n") + Text::resource(3436);
    modals->answerMessage(MessageBoxResult::Cancel, question);
    const int ac = typeView()->typeBox()->getChoice()->getList()->getIndexOfName(kAC);
    ASSERT_GE(ac, 0);
    EXPECT_EQ(typeView()->typeBox()->choose(ac), 0);
    EXPECT_EQ(input(1), load);
    // The combo box is checked apart from the signal, because after a cancelled pick it could
    // still show AC over an input that is DC.
    EXPECT_EQ(typeView()->typeBox()->comboBox()->currentText().toStdU16String(), kDC.str());
    EXPECT_EQ(sum->equationParm.gets(), equation);
    EXPECT_EQ(twice->isDefined(), 1);

    modals->answerMessage(MessageBoxResult::Ok, question);
    EXPECT_EQ(typeView()->typeBox()->choose(ac), 1);
    EXPECT_EQ(input(1)->typeName, kAC);
    // Ok empties both: Sum loses the input it names, and Twice loses Sum.
    EXPECT_EQ(sum->isDefined(), 0);
    EXPECT_EQ(twice->isDefined(), 0);

    // Nothing depends on the new signal: its type changes without a question.
    choose(typeView()->typeBox(), kDC);
    EXPECT_EQ(input(1)->typeName, kDC);
    // Both queued answers have been used, one for each attempt to pick AC.
    EXPECT_EQ(modals->pendingSteps(), 0u);
}
