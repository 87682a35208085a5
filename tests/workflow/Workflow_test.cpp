// An operator's whole workflow on the program as main starts it: the input signals,
// the control channels and their tuning, detectors and actions, outputs, the
// monitors, then the configuration saved, reported, and read back by a second run.
// The suite of the simulated controller is also the picture book of the program
// (scripts/screenshots runs it).
#include "core/objects/KRMObject.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <gtest/gtest.h>

namespace {

void playWorkflow(int runMode)
{
    OperatorSession session(runMode);
    EXPECT_EQ(session.play(workflow::wholeWorkflow()), 1);
    EXPECT_FALSE(session.isRunning());
}

} // namespace

TEST(ScreenshotsOfTheWorkflow, AnOperatorSetsUpTheStationOnTheControllerSavesAndStartsAgain)
{
    playWorkflow(KRMObject::RealController);
}

TEST(Workflow, AnOperatorSetsUpTheStationInTotalSimulationSavesAndStartsAgain)
{
    playWorkflow(KRMObject::TotalSim);
}
