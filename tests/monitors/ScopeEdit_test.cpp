// The scope editor: its group bound to the chosen scope, rebound in place when
// another scope is chosen, the times' ranges, and following the scope list.

#include "MonitorFixture.h"

#include "monitors/ScopeDefView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QLineEdit>

using namespace monitortest;

// The tests compare parameter addresses, not shown values: a control is bound to the right scope
// only if it holds that scope's own parameter object. boundTo() and parametersOf() must therefore
// list their nine entries in the same order.
class ScopeEditTest : public MonitorTest
{
protected:
    // The parameters the group's nine bound controls show.
    static std::vector<Parameter*> boundTo(ScopeDefView* v)
    {
        return {v->enableBox()->getParameter(),   v->sweepBox()->getParameter(),
                v->traceLine()->getParameter(),   v->traceUnit()->getParameter(),
                v->refreshLine()->getParameter(), v->refreshUnit()->getParameter(),
                v->channelBox(0)->getParameter(), v->channelBox(1)->getParameter(),
                v->channelBox(2)->getParameter()};
    }
    static std::vector<Parameter*> parametersOf(CvScope* s)
    {
        // Each time appears twice because its value line and its unit box are bound to the same
        // number.
        return {&s->enableState,
                &s->sweepModeList,
                &s->traceTimeNumber,
                &s->traceTimeNumber,
                &s->refreshTimeNumber,
                &s->refreshTimeNumber,
                &s->channelAt(0)->signalList,
                &s->channelAt(1)->signalList,
                &s->channelAt(2)->signalList};
    }
};

TEST_F(ScopeEditTest, SwitchingScopesRebindsTheGroupInPlace)
{
    CvScope* second = addScope();
    makeViews();
    ScopeEdit* e = scopeEdit();
    ASSERT_EQ(e->showWindow(), 1);
    ScopeDefView* view = e->defView();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(cvCast<SelectorBar>(e->window()->controlAt(0, 0)), nullptr);
    EXPECT_EQ(view->getScope(), scope());
    EXPECT_EQ(boundTo(view), parametersOf(scope()));
    EXPECT_EQ(view->channelLabel(0)->getText().toUtf8(), "X Channel:");
    EXPECT_EQ(view->channelLabel(2)->getText().toUtf8(), "Y2 Channel:");
    auto* bar = static_cast<SelectorBar*>(e->window()->controlAt(0, 0));
    // Choosing in the selector bar makes the second scope current and rebinds the existing group,
    // so a pointer to the view stays valid across the switch.
    ASSERT_EQ(bar->choiceBox()->choose(1), 1);
    EXPECT_EQ(e->getCurrentScope(), second);
    EXPECT_EQ(e->defView(), view); // not rebuilt
    EXPECT_EQ(boundTo(view), parametersOf(second));
    // Closed and opened again: the rows are built anew for the chosen scope.
    e->closeWindow();
    QCoreApplication::processEvents();
    // The chosen scope is remembered by the editor and not by its window, so reopening shows the
    // second scope and not the first.
    ASSERT_EQ(e->showWindow(), 1);
    ASSERT_NE(e->defView(), nullptr);
    EXPECT_EQ(e->defView()->getScope(), second);
}

TEST_F(ScopeEditTest, TimesOutsideTheirRangesAreRefused)
{
    makeViews();
    ScopeEdit* e = scopeEdit();
    ASSERT_EQ(e->showWindow(), 1);
    ScopeDefView* view = e->defView();
    struct Case
    {
        VfyEditLineView* line;
        const char* entry;
        bool taken;
    };
    // The limits themselves are accepted: trace time runs from 0.1 to 9000 and refresh time from
    // 0.5 to 30. Each limit is paired with an entry just outside it, such as 9001 or 0.4.
    const Case cases[] = {{view->traceLine(), "0.05", false},  {view->traceLine(), "9001", false},
                          {view->traceLine(), "9000", true},   {view->traceLine(), "0.1", true},
                          {view->refreshLine(), "0.4", false}, {view->refreshLine(), "31", false},
                          {view->refreshLine(), "30", true},   {view->refreshLine(), "0.5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto* number = static_cast<Number*>(c.line->getParameter());
        const float before = number->getValue();
        // Only a refused entry raises a message, so only then is an answer queued. The pending
        // count at the end of the pass shows that it was used.
        if (!c.taken)
            modals->answerMessage(MessageBoxResult::Ok);
        // Setting the text only fills the line. The range is checked by commit(), which answers 0
        // on refusal and leaves the number as it was.
        c.line->lineEdit()->setText(QString::fromLatin1(c.entry));
        EXPECT_EQ(c.line->commit(), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_FLOAT_EQ(number->getValue(), std::stof(c.entry));
        }
        else {
            EXPECT_FLOAT_EQ(number->getValue(), before);
        }
        EXPECT_EQ(modals->pendingSteps(), 0u);
    }
    // "Sweep Type:" offers single and continuous sweeps.
    EXPECT_EQ(view->sweepBox()->getChoice()->getItemNameAt(1).toUtf8(), "Continuous");
}

TEST_F(ScopeEditTest, TheWindowFollowsTheScopeList)
{
    makeViews();
    ScopeEdit* e = scopeEdit();
    ASSERT_EQ(e->showWindow(), 1);
    // The scope is added while the window is open, so the choice has to grow to two entries
    // without reopening.
    CvScope* second = addScope();
    ASSERT_EQ(e->getScopeChoice().getCount(), 2);
    ASSERT_NE(e->defView(), nullptr);
    // Selecting in the choice directly, without the selector bar's box, rebinds the group as well.
    ASSERT_EQ(e->getScopeChoice().setSelectedIndex(1), 1);
    EXPECT_EQ(e->defView()->getScope(), second);
    // No scope left: the window closes and cannot be shown.
    system->scopeList->lock(0);
    // removeItemAt() hands the scope back and the caller deletes it. The loop also removes the
    // scope the editor is showing, and the window must be gone as soon as the list is empty,
    // without a turn of the event loop.
    while (system->scopeList->getCount() > 0)
        delete system->scopeList->removeItemAt(0);
    EXPECT_EQ(e->getWindow(), nullptr);
    EXPECT_EQ(e->isViewValid(), 0);
    EXPECT_EQ(e->showWindow(), 0);
}
