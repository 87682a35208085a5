/*
 * Drives the mode editor window, and in one test the channel editor, against a configuration built
 * by the shared fixture. A test first makes its channels, signals and modes, then calls
 * makeManagers(), then brings up a slot with show() and reads or works the controls. Results are
 * checked on both sides: in the window's rows and choices, and in the mode objects or the journal
 * of controller calls. Message boxes open inside the action that causes them, so their answers are
 * queued before that action.
 */
#include "ControlWindowsFixture.h"

#include "control/CASC.h"
#include "control/CLC.h"
#include "editors/control/CascEditView.h"
#include "editors/control/ClcEditView.h"
#include "editors/control/CtrlCtrlEditView.h"
#include "editors/control/CtrlModeTypeView.h"
#include "editors/control/PidfEditView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QLineEdit>

using namespace ctrledit;

namespace {

class CtrlModeEditTest : public ControlWindowsTest
{
protected:
    // Row 2 holds name, type and label, whatever the mode. Row 3 is there only for a mode with a
    // definition view, so a None mode leaves the window at three rows.
    CtrlModeTypeView* typeView() { return rowOf<CtrlModeTypeView>(*modeEdit, 2); }
    ModeDefinitionView* definitionView() { return rowOf<ModeDefinitionView>(*modeEdit, 3); }
    // Selects through the editor's own choices, channel before mode, because a newly chosen
    // channel moves the editor to its first mode slot and would undo an earlier mode selection.
    // The window is opened on the first call and reused after that. A failed ASSERT leaves only
    // this helper, not the calling test.
    void show(int n, int m)
    {
        ASSERT_EQ(modeEdit->channelChoice().setSelectedObject(channelSlot(n)), 1);
        ASSERT_EQ(modeEdit->modeChoice().setSelectedObject(modeSlot(n, m)), 1);
        if (!modeEdit->getWindow()) {
            ASSERT_EQ(modeEdit->showWindow(), 1);
        }
    }
    // A defined PIDF mode m of a Controller channel n, fed back by `in`.
    PIDF* pidf(int n, int m, InputSignal* in)
    {
        auto* p = cvCast<PIDF>(makeMode(n, m, ControlMode::TypePIDF));
        // With a null `in` the mode stays without a feedback, and a failed cast is returned as
        // null instead of being defined.
        if (p && in)
            define(p, in);
        return p;
    }
    // Builds the full list of labels in the order the editor offers them: dimension, letter, type.
    // For type "PIDF" the first ends in " A PIDF" and the twentieth in " T PIDF".
    static std::vector<std::string> lettered(const std::string& dimension, const std::string& type)
    {
        std::vector<std::string> out;
        for (char c = 'A'; c <= 'T'; ++c)
            out.push_back(dimension + " " + c + " " + type);
        return out;
    }
};

} // namespace

// Both modes take the same load signal and so compete for the same labels. The second takes letter
// B, which must vanish from the first mode's list but stay in its own.
TEST_F(CtrlModeEditTest, OffersTheLettersAToTWithoutThoseOfTheChannelsOtherModes)
{
    makeController(1);
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    PIDF* first = pidf(1, 1, load);
    PIDF* second = pidf(1, 2, load);
    ASSERT_FALSE(first->feedbackDimension.isEmpty());
    const std::string dim = first->feedbackDimension.toUtf8();
    MStatus status;
    // The label has to match an offered name exactly, so it is put together from the dimension the
    // mode really has, not from a fixed text.
    ASSERT_EQ(second->setLabel(ListItem(Text::fromUtf8(dim + " B PIDF"), nullptr), &status), 1);
    makeManagers();

    show(1, 1);
    auto expected = lettered(dim, "PIDF");
    EXPECT_EQ(names(*modeEdit->getLabelChoice()).size(), 20u - 1u);
    // Index 1 is letter B, the one held by mode 2. The remaining 19 names keep their order, A, C,
    // D and so on to T.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(names(*modeEdit->getLabelChoice()), expected);
    EXPECT_EQ(modeEdit->getLabelChoice()->getSelectedIndex(), -1) << "the mode has no label";
    EXPECT_FALSE(modeEdit->getLabelChoice()->isLocked());

    show(1, 2);
    // A mode's own label does not count as taken: all 20 letters are offered and B is the selected
    // one.
    EXPECT_EQ(names(*modeEdit->getLabelChoice()), lettered(dim, "PIDF"));
    EXPECT_EQ(modeEdit->getLabelChoice()->getSelectedName().toUtf8(), dim + " B PIDF");
    EXPECT_NE(cvCast<PidfEditView>(definitionView()), nullptr);
}

TEST_F(CtrlModeEditTest, ModesWithoutAFeedbackGetAnEmptyLockedLabelChoiceAndNoDefinitionRow)
{
    // A None mode of a Controller channel, of a None channel, and a PIDF mode before its
    // feedback is set (the definition row is there; the label waits for a dimension).
    makeController(1);
    makeMode(1, 2, ControlMode::TypePIDF);
    makeManagers();
    struct Case
    {
        int channel, slot, rows;
    };
    // The rows tell the cases apart: three for the two None modes, four for the PIDF mode in slot
    // 2, whose definition view exists before any feedback does.
    for (const Case c : {Case{1, 1, 3}, Case{2, 1, 3}, Case{1, 2, 4}}) {
        SCOPED_TRACE(std::to_string(c.channel) + "/" + std::to_string(c.slot));
        show(c.channel, c.slot);
        EXPECT_EQ(modeEdit->getLabelChoice()->getCount(), 0);
        EXPECT_TRUE(modeEdit->getLabelChoice()->isLocked());
        EXPECT_EQ(rowsOf(*modeEdit), c.rows);
    }
}

// Showing a mode fills the label list and selects in it, which must not be mistaken for a user's
// pick and sent to the controller. The test counts the label calls while moving between modes and
// around one real pick.
TEST_F(CtrlModeEditTest, ViewingNeverWritesALabelOnlyThePickDoes)
{
    start(KRMObject::RealController);
    makeController(1);
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    pidf(1, 1, load);
    // Cleared after the mode is set up, so that the counts below cover only what the managers and
    // the window do.
    krm_test::clearJournal();
    makeManagers();
    show(1, 1);
    show(2, 1);
    show(1, 1);
    EXPECT_EQ(callCount("CdSetCtrlModeLabelW"), 0u);
    ASSERT_TRUE(WindowProbe(windowOf(*modeEdit))
                    .pick(typeView()->labelBox(), modeEdit->getLabelChoice()->getItemNameAt(3)));
    // No other mode holds a label, so index 3 is letter D. The pick makes exactly one call, and
    // the mode object carries the same text.
    EXPECT_EQ(callCount("CdSetCtrlModeLabelW"), 1u);
    EXPECT_EQ(mode(1, 1)->label, modeEdit->getLabelChoice()->getItemNameAt(3));
    // Coming back to a mode that now has a label selects it in the list again; the count must stay
    // at one.
    show(1, 2);
    show(1, 1);
    EXPECT_EQ(callCount("CdSetCtrlModeLabelW"), 1u);
}

TEST_F(CtrlModeEditTest, ANewChannelShowsItsFirstModeSlot)
{
    makeController(1);
    makeController(2);
    makeManagers();
    show(1, 3);
    EXPECT_EQ(modeEdit->getSelectedModeHolder(), modeSlot(1, 3));
    // The channel choice is set directly, since show() would also select a mode slot and hide
    // which one the editor picks by itself. Slot 3 was shown before, so arriving at slot 1 proves
    // a reset.
    ASSERT_EQ(modeEdit->channelChoice().setSelectedObject(channelSlot(2)), 1);
    EXPECT_EQ(modeEdit->getSelectedModeHolder(), modeSlot(2, 1));
    EXPECT_EQ(modeEdit->getShownMode(), mode(2, 1));
    // The channel's type changes under the editor: the new channel's first slot.
    ASSERT_EQ(channelSlot(2)->getTypeChoice().setSelectedName(Text::resource(7000)), 1);
    EXPECT_EQ(modeEdit->getShownChannel(), channel(2));
    EXPECT_EQ(modeEdit->getSelectedModeHolder(), modeSlot(2, 1));
}

// Runs one slot through PIDF, CASC, CLC and back to None in the same open window. Each step must
// replace the previous definition view, and the last must take the row away.
TEST_F(CtrlModeEditTest, ATypeChangeShowsTheNewModesDefinitionView)
{
    makeController(1);
    makeManagers();
    show(1, 1);
    struct Case
    {
        int type;
        const VClass* view;
    };
    const Case cases[] = {{ControlMode::TypePIDF, &PidfEditView::classInfo()},
                          {ControlMode::TypeCASC, &CascEditView::classInfo()},
                          {ControlMode::TypeCLC, &ClcEditView::classInfo()},
                          {ControlMode::TypeNone, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(
            WindowProbe(windowOf(*modeEdit)).pick(typeView()->typeBox(), Text::resource(7020 + c.type)));
        // The mode is looked up afresh after each pick, because a type change can put another
        // object in the slot; a pointer kept from before would not do.
        EXPECT_EQ(modeEdit->getShownMode(), mode(1, 1));
        EXPECT_EQ(typeView()->nameLine()->lineEdit()->text().toStdString(), mode(1, 1)->getName().toUtf8());
        if (c.view) {
            // The row count is asserted first because controlAt(3, 0) below relies on the fourth
            // row.
            ASSERT_EQ(rowsOf(*modeEdit), 4);
            EXPECT_EQ(windowOf(*modeEdit)->controlAt(3, 0)->iam(), c.view);
            expectLooksRight(*modeEdit, "mode editor");
        } else {
            EXPECT_EQ(rowsOf(*modeEdit), 3);
        }
    }
}

// Name and label are read-only only while tests run; type and definition are read-only while
// either tests or hydraulics are on. The rows run in order on one window, so each also checks the
// change from the state before it.
TEST_F(CtrlModeEditTest, TheGroupsFollowTestsAndHydraulics)
{
    makeController(1);
    makeMode(1, 1, ControlMode::TypePIDF);
    makeManagers();
    show(1, 1);
    struct Case
    {
        bool tests, hydraulics;
        bool name, type, label, definition;
    };
    const Case cases[] = {
        {true, false, true, true, true, true},
        {true, true, true, true, true, true},
        {false, true, false, true, false, true}, // one flag cleared: still read-only
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tests) + " " + std::to_string(c.hydraulics));
        setStates(c.tests, c.hydraulics);
        EXPECT_EQ(typeView()->nameTwin().isReadOnly(), c.name);
        EXPECT_EQ(typeView()->typeTwin().isReadOnly(), c.type);
        EXPECT_EQ(typeView()->labelTwin().isReadOnly(), c.label);
        ASSERT_NE(definitionView(), nullptr);
        for (auto row :
             {ModeDefinitionView::Feedback, ModeDefinitionView::CommandSource, ModeDefinitionView::Third})
            EXPECT_EQ(definitionView()->valueBox(row).isReadOnly(), c.definition);
    }
    // Built with hydraulics on, a definition view opens read-only.
    hydraulics(true);
    show(1, 2);
    // The type is set on the slot, since the type box is read-only under hydraulics. By the 7020 +
    // type rule used above, 7023 is CASC. The new view has seen no change of state and must take
    // the current one when it is made.
    ASSERT_EQ(modeSlot(1, 2)->getTypeChoice().setSelectedName(Text::resource(7023)), 1);
    ASSERT_NE(cvCast<CascEditView>(definitionView()), nullptr);
    EXPECT_TRUE(definitionView()->valueBox(ModeDefinitionView::Feedback).isReadOnly());
}

// Each refusal is checked twice: the object keeps its value, and the control goes back to showing
// it.
TEST_F(CtrlModeEditTest, RefusalsAreShownAndTheControlsKeepTheirValues)
{
    makeDefined(1);
    InputSignal* other = definedInput(4, u"Other Load");
    ASSERT_NE(other, nullptr);
    makeMode(1, 2, ControlMode::TypePIDF);
    ASSERT_EQ(mode(1, 2)->getNameParm().puts(Text(u"Taken")), 1);
    makeManagers();
    show(1, 1);
    const Text name = mode(1, 1)->getName();
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1280));
    EXPECT_FALSE(WindowProbe(windowOf(*modeEdit)).type(typeView()->nameLine(), Text(u"Taken")));
    EXPECT_EQ(mode(1, 1)->getName(), name);
    EXPECT_EQ(typeView()->nameLine()->lineEdit()->text().toStdString(), name.toUtf8());

    // The current mode under hydraulics: neither its type nor its feedback changes.
    controller(1)->setCurrentMode(mode(1, 1)->modeNumber);
    ASSERT_EQ(controller(1)->currentMode, mode(1, 1));
    hydraulics(true);
    ControlMode* before = mode(1, 1);
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1285));
    EXPECT_EQ(typeView()->typeBox()->choose(0), 0);
    // The same pointer shows that the mode was not replaced. The text is read from the read-only
    // twin, which stands in for the box while hydraulics are on.
    EXPECT_EQ(mode(1, 1), before);
    EXPECT_EQ(typeView()->typeTwin().twin()->getText(), Text::resource(7021));

    auto* view = definitionView();
    ASSERT_NE(view, nullptr);
    const Text feedback = before->feedbackChoice.getSelectedName();
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1286));
    EXPECT_EQ(view->choiceBox(ModeDefinitionView::Feedback)
                  ->choose(before->feedbackChoice.getList()->getIndexOfItem(other)),
              0);
    EXPECT_EQ(before->feedbackChoice.getSelectedName(), feedback);
    EXPECT_EQ(view->valueBox(ModeDefinitionView::Feedback).twin()->getText(), feedback);
    // Nothing left over means that all three queued boxes, for name, type and feedback, really
    // appeared.
    EXPECT_EQ(modals->pendingSteps(), 0u);
}

TEST_F(CtrlModeEditTest, AFeedbackChangeOffersTheNewDimensionsLabels)
{
    makeController(1);
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    makeMode(1, 1, ControlMode::TypePIDF);
    makeManagers();
    show(1, 1);
    EXPECT_TRUE(modeEdit->getLabelChoice()->isLocked()) << "no feedback yet";
    // The feedback is set on the mode itself while the window is open, without another show(), so
    // the editor must notice the change and fill and unlock the list on its own.
    define(mode(1, 1), load);
    EXPECT_FALSE(modeEdit->getLabelChoice()->isLocked());
    EXPECT_EQ(names(*modeEdit->getLabelChoice()), lettered(mode(1, 1)->feedbackDimension.toUtf8(), "PIDF"));
}

TEST_F(CtrlModeEditTest, TheAutoTuningModeRefusesAModeThatIsNotPidf)
{
    makeDefined(1);
    InputSignal* inner = definedInput(4, u"Inner");
    ASSERT_NE(inner, nullptr);
    auto* casc = cvCast<CASC>(makeMode(1, 2, ControlMode::TypeCASC));
    ASSERT_NE(casc, nullptr);
    // The CASC mode shares its outer feedback with the PIDF mode and takes the second signal as
    // its inner one.
    define(casc, cvCast<InputSignal>(mode(1, 1)->feedback));
    MStatus status;
    casc->getInnerFeedbackList()->setSelectedObject(inner, &status);
    makeManagers();
    ASSERT_EQ(chanEdit->channelChoice().setSelectedObject(channelSlot(1)), 1);
    ASSERT_EQ(chanEdit->showWindow(), 1);
    auto* view = rowOf<CtrlCtrlEditView>(*chanEdit, 2);
    ASSERT_NE(view, nullptr);
    OneOfList& choice = controller(1)->autoTuneModeChoice;
    const int at = choice.getList()->getIndexOfItem(casc);
    // Without the mode in the list there is nothing to choose, and the refusal cannot be tried.
    if (at < 0)
        GTEST_SKIP() << "the CASC mode is not offered for auto tuning";
    const Text before = choice.getSelectedName();
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1408));
    EXPECT_EQ(view->autoTuneBox()->choose(at), 0);
    EXPECT_EQ(choice.getSelectedName(), before);
    EXPECT_EQ(modals->pendingSteps(), 0u);
}
