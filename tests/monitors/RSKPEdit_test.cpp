// The hand-held display pane editor: one pane at a time, its lines and display
// switch rebound in place, the pane's own refusals, the window going with the last
// pane, and the record of both versions.

#include "displays/PaneModel.h"
#include "monitors/PodDefinition.h"
#include "monitors/RSKPEdit.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ListTransferView.h"
#include "tests/monitors/MonitorsFixture.h"

#include <QCheckBox>
#include <QListWidget>

namespace {

using windowcheck::ScriptedModals;

// Tests the pane editor on a station with two panes, with the editor made directly on the System
// and no view root. The pane choice selects a pane, and the definition in row 1 is bound to that
// pane's line list and display switch. Edits made through these controls are checked both in the
// pane and in the control. The editor refers to the System, so it is made after it and destroyed
// before it.
class RSKPEditTest : public MonitorsTest
{
protected:
    void SetUp() override
    {
        MonitorsTest::SetUp();
        editor = std::make_unique<RSKPEdit>(system.get(), nullptr, nullptr);
    }
    void TearDown() override
    {
        editor.reset();
        MonitorsTest::TearDown();
    }
    // Panes are counted from 1 here and from 0 in the list, so pane(2) is the item at index 1.
    PaneModel* pane(int n) const { return cvCast<PaneModel>(system->paneList->getItemAt(n - 1)); }
    PodDefinition* definition() { return rowOf<PodDefinition>(*editor, 1); }
    std::unique_ptr<RSKPEdit> editor;
};

TEST_F(RSKPEditTest, SwitchingPanesRebindsWithoutRebuilding)
{
    ASSERT_EQ(system->paneList->getCount(), 2);
    ASSERT_EQ(editor->showWindow(), 1);
    EXPECT_EQ(rows(*editor), 2);
    EXPECT_EQ(editor->paneChoice().getItemNameAt(0).toUtf8(), "Corvanta Pane 1");
    PodDefinition* d = definition();
    ASSERT_NE(d, nullptr);
    // Both controls are remembered so that the checks after the switch can tell rebinding from
    // rebuilding: the same objects, now with pane 2's parameters.
    ListTransferView* transfer = d->transferView();
    CheckBoxView* box = d->displayBox();
    EXPECT_EQ(transfer->getParameter(), &pane(1)->linesList);
    ASSERT_EQ(editor->paneChoice().setSelectedIndex(1), 1);
    EXPECT_EQ(definition(), d);
    EXPECT_EQ(d->transferView(), transfer);
    EXPECT_EQ(d->displayBox(), box);
    EXPECT_EQ(transfer->getParameter(), &pane(2)->linesList);
    EXPECT_EQ(box->getParameter(), &pane(2)->displayList);
    EXPECT_EQ(editor->getCurrentPane(), pane(2));
    // Closed and opened again: both rows anew, for the pane selected.
    editor->closeWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->showWindow(), 1);
    // The row is looked up again, since d belonged to the window that was closed.
    EXPECT_EQ(definition()->getPane(), pane(2));
}

TEST_F(RSKPEditTest, ThirteenLinesAreTakenAndTheFourteenthIsRefused)
{
    // Adds eight named inputs, "In B" to "In I", to have enough signals on offer for fourteen
    // picks.
    for (int n = 1; n <= 8; ++n)
        definedInput(n, (u"In " + std::u16string(1, static_cast<char16_t>(u'A' + n))).c_str());
    ASSERT_EQ(editor->showWindow(), 1);
    ListTransferView* transfer = definition()->transferView();
    // Thirteen picks and one refused pick need fourteen items; with fewer, item(0) would be null
    // at the last one.
    ASSERT_GE(transfer->availableList()->count(), 14) << "items to choose from";
    // A line that is taken leaves the available list, so item 0 is a different one at each turn.
    for (int i = 0; i < 13; ++i)
        ASSERT_EQ(transfer->addItem(Text(transfer->availableList()->item(0)->text().toStdU16String())), 1) << i;
    EXPECT_EQ(pane(1)->linesList.getSelectedCount(), 13);
    ScriptedModals modals;
    modals.answerMessage(0);
    EXPECT_EQ(transfer->addItem(Text(transfer->availableList()->item(0)->text().toStdU16String())), 0);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Too many pane line items"}));
    EXPECT_EQ(pane(1)->linesList.getSelectedCount(), 13);
    // The widget must agree with the pane: the refused line may not stay behind in the selected
    // list.
    EXPECT_EQ(transfer->selectedList()->count(), 13);
}

TEST_F(RSKPEditTest, TheLastPaneGoingTakesTheWindowWithIt)
{
    ASSERT_EQ(editor->showWindow(), 1);
    // The panes go while the window is open, and nothing here closes it: the editor has to notice
    // the empty list itself.
    system->paneList->freeContents();
    EXPECT_EQ(editor->getWindow(), nullptr);
    EXPECT_EQ(editor->isViewValid(), 0);
    EXPECT_EQ(editor->getCurrentPane(), nullptr);
    EXPECT_EQ(editor->showWindow(), 0);
}

TEST_F(RSKPEditTest, RecordsOfBothVersions)
{
    // Index 1 is selected for both records: version 2 has to bring it back, while version 1 starts
    // again at 0 although its stored choice stood at 1.
    editor->paneChoice().setSelectedIndex(1);
    {
        auto back = windowcheck::writtenAndRead(*system, *editor);
        ASSERT_NE(back.manager, nullptr);
        EXPECT_EQ(back.manager->getSystem(), back.system.get());
        EXPECT_EQ(back.manager->paneChoice().getSelectedIndex(), 1) << "version 2 keeps the selection";
        EXPECT_EQ(back.manager->paneChoice().getList(), back.system->paneList);
    }
    {
        // Version 1: the choice is bound to the pane list anew, at its first pane.
        // The System stands before the windows, as in a file; the window only names it.
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(system.get());
        ViewManager().putTo(out);
        out.putLong(1);
        out.putLong(1);
        out.putObject(system.get());
        out.putObject(&editor->paneChoice());
        VArchiver in;
        ASSERT_TRUE(in.openBufferForRead(out.buffer()));
        std::unique_ptr<System> read(in.getObjectAs<System>());
        ASSERT_NE(read, nullptr);
        // Declared after the System that was read, so it is destroyed before it.
        RSKPEdit old;
        old.getFrom(in);
        ASSERT_EQ(old.getSystem(), read.get());
        EXPECT_EQ(old.paneChoice().getList(), read->paneList);
        EXPECT_EQ(old.paneChoice().getSelectedIndex(), 0);
        ASSERT_EQ(old.showWindow(), 1);
        old.destroyWindow();
    }
    ScriptedModals modals;
    modals.answerMessage(0, Text(u"Invalid version of object RSKPEdit."));
    RSKPEdit refused;
    // A refused record leaves the editor without a System, as the check below shows.
    windowcheck::readVersion(refused, 3);
    EXPECT_EQ(refused.getSystem(), nullptr);
}

class RSKPEditRealTest : public RSKPEditTest
{
protected:
    // The fixture builds its station profile from this mode, so the inherited setup runs as with a
    // real controller.
    int runMode() const override { return KRMObject::RealController; }
};

TEST_F(RSKPEditRealTest, TheCheckBoxSwitchesThePaneDisplay)
{
    ASSERT_EQ(editor->showWindow(), 1);
    CheckBoxView* box = definition()->displayBox();
    const long before = pane(1)->enabled;
    box->click();
    EXPECT_NE(pane(1)->enabled, before);
    box->click();
    EXPECT_EQ(pane(1)->enabled, before);
    ScriptedModals modals;
    modals.answerMessage(0);
    // Both controller calls are made to fail, after the two clicks above have shown that the
    // switch works and have brought it back to its first state.
    krm_test::injectStatus("PaneSetEnabled", 1061);
    krm_test::injectStatus("PaneUpdate", 1061);
    box->click();
    EXPECT_EQ(pane(1)->enabled, before);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Error in enabling/disabling pane (controller error 1061)"}));
    // The box had already changed its mark on the click, so it has to be set back along with the
    // pane's value.
    EXPECT_EQ(box->checkBox()->isChecked(), before != 0);
}

} // namespace
