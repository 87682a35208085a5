#include "tests/workflow/WorkflowSteps.h"

#include "platform/viewutil/ModalDriver.h"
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
    std::vector<OperatorSession::Step> steps = setUpSteps();
    steps.push_back(saveReportAndRestart);
    steps.push_back(exitWithoutSaving);
    return steps;
}

} // namespace workflow
