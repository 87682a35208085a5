/*
 * Checks that list and text controls stay in step with the parameter they are bound to, in both
 * directions. A control's action goes to the parameter, whose callback may refuse it; the control
 * must then show the outcome, and a change made on the parameter itself must reach the control.
 * Refuser supplies the refusing callbacks, and ScriptedModals answers the message box a refusal
 * raises. The answer has to be queued before the action, because the box is run inside it.
 */
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/ManyOfList.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/TextList.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {
// The driver base is complete before scope is built from it, and scope is destroyed before the
// base, so the installed driver is alive for as long as scope is. Whatever the script reports
// fails the test.
struct ScriptedModals : ScriptedModalDriver
{
    ScriptedModals() : scope(*this)
    {
        setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    ScopedModalDriver scope;
};

// Callbacks return 1 to accept and 0 to refuse, with a code in the status if one was passed.
// select obeys the refuse flag; setText ignores it and refuses only empty text.
struct Refuser
{
    bool refuse = false;
    int select(ListItem&, MStatus* status)
    {
        if (refuse && status)
            *status = 1026;
        return refuse ? 0 : 1;
    }
    int setText(Text& t, MStatus* status)
    {
        if (t.isEmpty()) {
            if (status)
                *status = 1026;
            return 0;
        }
        return 1;
    }
};
} // namespace

TEST(ListControls, SelectorBarAndExclusiveGroupFollowTheirChoice)
{
    ScriptedModals modals;
    CtrlContainer parent(VFrame::fromSize(300, 120), nullptr);
    parent.show();
    GenList inputs;
    inputs.addItem(Text(u"Load"), nullptr);
    inputs.addItem(Text(u"Stroke"), nullptr);
    OneOfList choice;
    choice.setList(&inputs);

    auto* bar = new SelectorBar(&choice, Text(u"Signal Selection"), VFrame::fractions(0, 0, 1, 0.2), &parent);
    EXPECT_EQ(bar->titleBox()->getText(), Text(u"Signal Selection"));
    EXPECT_EQ(bar->choiceBox()->comboBox()->count(), 2);
    EXPECT_EQ(bar->choiceBox()->choose(1), 1);
    EXPECT_EQ(choice.getSelectedIndex(), 1);

    TwoState polarity(Text(u"Normal"), Text(u"Inverted"));
    Refuser r;
    polarity.setSelectCB(&r, &Refuser::select);
    auto* group = new ExclusiveListGrp(&polarity, Text(u"Polarity"), VFrame::fractions(0, 0.3, 1, 0.6), &parent);
    group->createListButtons(0.05, 0.3, 0.9, 0.6, 1);
    ASSERT_EQ(group->getNumButtons(), 2);
    EXPECT_EQ(group->buttonAt(1)->text(), QStringLiteral("Inverted"));
    EXPECT_TRUE(group->buttonAt(0)->isChecked());
    // One line: side by side.
    EXPECT_GT(group->buttonAt(1)->parentWidget()->x(), group->buttonAt(0)->parentWidget()->x());
    // The click has to travel through the accepting callback to the parameter before the two
    // buttons change places.
    group->buttonAt(1)->click();
    EXPECT_EQ(polarity.getState(), 1);
    EXPECT_TRUE(group->buttonAt(1)->isChecked());
    EXPECT_FALSE(group->buttonAt(0)->isChecked());

    r.refuse = true;
    // A radio button checks itself when clicked, so after the refusal the group has to set the
    // buttons back to state 1.
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Name too short"));
    group->buttonAt(0)->click();
    EXPECT_EQ(polarity.getState(), 1);
    EXPECT_FALSE(group->buttonAt(0)->isChecked()) << "a refused press shows the state as it is";

    polarity.setStateNames(Text(u"Plus"), Text(u"Minus"));
    EXPECT_EQ(group->buttonAt(0)->text(), QStringLiteral("Plus"));
    polarity.lock(1);
    EXPECT_FALSE(group->buttonAt(0)->isEnabled());
}

TEST(ListControls, TextEntryAndTextList)
{
    ScriptedModals modals;
    CtrlContainer parent(VFrame::fromSize(300, 120), nullptr);
    TextParm description(Text(u"first line"));
    Refuser r;
    description.mapSetTextCB(&r, &Refuser::setText);
    auto* entry = new TextEntry(&description, VFrame::fractions(0, 0, 1, 0.5), &parent);
    EXPECT_EQ(entry->editor()->toPlainText(), QStringLiteral("first line"));
    entry->editor()->setPlainText(QStringLiteral("two\nlines"));
    // Editing alone does not reach the parameter; commit passes the text on and returns whether it
    // was taken.
    EXPECT_EQ(entry->commit(), 1);
    EXPECT_EQ(description.gets(), Text(u"two\nlines"));
    // Given without a text, this answer fits whatever message the refusal shows.
    modals.answerMessage(MessageBoxResult::Ok);
    entry->editor()->setPlainText(QString());
    EXPECT_EQ(entry->commit(), 0);
    EXPECT_EQ(description.gets(), Text(u"two\nlines"));
    EXPECT_TRUE(entry->editor()->toPlainText().isEmpty()) << "the refused entry stays for mending";

    // Made with new so that it can be deleted below while the list is still bound to it.
    auto* faults = new GenList(Text(u"Faults"));
    auto* list = new TextList(faults, VFrame::fractions(0, 0.5, 1, 0.5), &parent);
    EXPECT_TRUE(list->shownNames().empty());
    faults->addItem(Text(u"Emergency Stop InterLock"), nullptr);
    faults->addItem(Text(u"Drp OverRun"), nullptr);
    ASSERT_EQ(list->shownNames().size(), 2u);
    EXPECT_EQ(list->shownNames()[1], Text(u"Drp OverRun"));
    faults->removeAll();
    EXPECT_TRUE(list->shownNames().empty());
    delete faults;
    // The list must let go of a parameter that dies first, or it would keep a dangling pointer.
    EXPECT_EQ(list->getParameter(), nullptr);
}

TEST(ListControls, TransferMovesItemsThroughTheManyOfList)
{
    ScriptedModals modals;
    CtrlContainer parent(VFrame::fromSize(350, 140), nullptr);
    GenList windows;
    Text objects[4]; // a choice of many tells its items apart by their objects
    int i = 0;
    for (const char16_t* n : {u"Open", u"Save", u"Meters", u"Scope"})
        windows.addItem(Text(n), &objects[i++]);
    ManyOfList chosen;
    chosen.setList(&windows);
    // Index 2 is "Meters", so three names start on the available side and one on the selected
    // side.
    chosen.selectIndex(2);
    auto* view = new ListTransferView(&chosen, VFrame::fractions(0, 0, 1, 1), &parent);
    view->setTitles(Text(u"Available Windows"), Text(u"Selected Windows"));
    EXPECT_EQ(view->availableList()->count(), 3);
    ASSERT_EQ(view->selectedList()->count(), 1);
    EXPECT_EQ(view->selectedList()->item(0)->text(), QStringLiteral("Meters"));

    EXPECT_EQ(view->addItem(Text(u"Open")), 1);
    EXPECT_EQ(chosen.getSelectedCount(), 2);
    // "Open" comes first in windows but second here, after "Meters", which was chosen earlier.
    EXPECT_EQ(view->selectedList()->item(1)->text(), QStringLiteral("Open")) << "in the order chosen";
    EXPECT_EQ(view->availableList()->count(), 2);
    // No answer is queued, so this 0 must come without a message box; one would fail the test.
    EXPECT_EQ(view->addItem(Text(u"Open")), 0) << "already selected";
    EXPECT_EQ(view->removeItem(Text(u"Meters")), 1);
    EXPECT_EQ(chosen.getSelectedCount(), 1);

    Refuser r;
    r.refuse = true;
    // Set only now, so the moves above were made without a callback that could refuse them.
    chosen.setSelectCB(&r, &Refuser::select);
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Name too short"));
    EXPECT_EQ(view->addItem(Text(u"Scope")), 0);
    // Still "Save", "Meters" and "Scope": the refused item has not left the available side.
    EXPECT_EQ(view->availableList()->count(), 3);

    windows.removeItemAt(0); // "Open" leaves the list and the selection
    EXPECT_EQ(view->selectedList()->count(), 0);
    // The count stays at three because the removed item stood on the selected side; it must not
    // reappear as available.
    EXPECT_EQ(view->availableList()->count(), 3);
}
