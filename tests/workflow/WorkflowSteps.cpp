#include "tests/workflow/WorkflowSteps.h"

#include "platform/viewutil/ModalDriver.h"

namespace workflow {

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
