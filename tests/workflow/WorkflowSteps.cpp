/*
 * Drives the operator's windows for workflow tests and assembles the ordered step lists those
 * tests use. The helpers find a control through the session's probe, act on it, then settle the
 * session before the next lookup. A fatal assertion leaves only the helper it fails in, so a
 * caller carries on unless it checks for the failure itself.
 */
#include "tests/workflow/WorkflowSteps.h"

#include "monitors/PodDefinition.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VWindow.h"

#include <gtest/gtest.h>

namespace workflow {

void pickLabelled(OperatorSession& s, VWindow* window, const Text& label, const Text& item)
{
    VWindow* control = s.probe(window).byLabel(label);
    ASSERT_NE(control, nullptr) << "no control labelled " << label.toUtf8();
    ASSERT_TRUE(s.probe(window).pick(control, item)) << label.toUtf8() << ": " << item.toUtf8();
    s.settle();
}

void typeLabelled(OperatorSession& s, VWindow* window, const Text& label, const Text& text)
{
    VWindow* control = s.probe(window).byLabel(label);
    ASSERT_NE(control, nullptr) << "no entry labelled " << label.toUtf8();
    ASSERT_TRUE(s.probe(window).type(control, text)) << label.toUtf8() << " refuses " << text.toUtf8();
    s.settle();
}

void selectInBar(OperatorSession& s, VWindow* window, const Text& item)
{
    // Several bars may match; the first one found is used, and the emptiness check must precede
    // front().
    const std::vector<SelectorBar*> bars = s.probe(window).all<SelectorBar>();
    ASSERT_FALSE(bars.empty());
    ASSERT_TRUE(s.probe(window).pick(bars.front()->choiceBox(), item)) << item.toUtf8();
    s.settle();
}

void fillFirstPane(OperatorSession& s, const std::vector<Text>& inputs)
{
    VWindow* editor = s.open({u"Edit", u"RSKP Display"}, u"Edit RSKP Display");
    ASSERT_NE(editor, nullptr);
    selectInBar(s, editor, u"Corvanta Pane 1");
    const std::vector<PodDefinition*> pods = s.probe(editor).all<PodDefinition>();
    // Exactly one pod must be found after the pane is selected, otherwise front() could be missing
    // or ambiguous.
    ASSERT_EQ(pods.size(), 1u);
    ListTransferView* lines = pods.front()->transferView();
    // Non-fatal checks let the remaining inputs be tried and the editor still be closed after a
    // refusal; "A" is added as "Input::A".
    for (const Text& input : inputs)
        EXPECT_EQ(lines->addItem(Text(u"Input::") + input), 1) << input.toUtf8();
    EXPECT_TRUE(s.probe(editor).click(s.probe(editor).byLabel(u"Enable Display")));
    s.settle();
    editor->close();
    s.settle();
}

void exitWithoutSaving(OperatorSession& session)
{
    session.exitThroughMenu(MessageBoxResult::No);
}

std::vector<OperatorSession::Step> setUpSteps()
{
    return {editInputSignals, editControlChannels, tuneModes,   setDetectorsAndActions,
            defineOutputs,    runMonitors,         runTheStand, resetAnInterlockInEveryOrder};
}

std::vector<OperatorSession::Step> wholeWorkflow()
{
    // Appends to the eight set-up steps, giving ten, with the exit last.
    std::vector<OperatorSession::Step> steps = setUpSteps();
    steps.push_back(saveReportAndRestart);
    steps.push_back(exitWithoutSaving);
    return steps;
}

} // namespace workflow
