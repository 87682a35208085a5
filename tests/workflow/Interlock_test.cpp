// The station on the controller as the operator meets it at its panel: an Interlock
// limit tripped and reset in every order never leaves the hydraulics on with a
// detector that no longer watches, and the fault window names the trip as long as it
// holds; the panel cannot be closed away while the station runs.
#include "core/objects/KRMObject.h"
#include "platform/stationpanel/StationPanel.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <gtest/gtest.h>

TEST(Interlock, EveryResetOrderLeavesTheHydraulicsOffOrTheLimitWatching)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::resetAnInterlockInEveryOrder,
                            workflow::exitWithoutSaving}),
              1);
}

// A trip is never armed again behind the operator's back: File > Save and File > Open
// leave the tripped limits latched, shown and holding the hydraulics.
TEST(Interlock, ATripHoldsOverFileSaveAndFileOpenUntilTheDetectorReset)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::keepATripOverSaveAndOpen,
                            workflow::exitWithoutSaving}),
              1);
}

// A trip holds as it held when it tripped until Reset Detectors, whatever action the
// file opened over it gives its limit, and whether that file has its input at all.
TEST(Interlock, ATripHoldsOverFileOpenWhateverTheFileGivesItsLimit)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::saveWithoutTheLoad, workflow::editControlChannels,
                            workflow::holdATripOverEveryFileAction, workflow::exitWithoutSaving}),
              1);
}

// One driver at a time: auto tuning does not start over a command of the panel.
TEST(Interlock, AutoTuningIsRefusedWhileAPanelCommandDrivesTheChannel)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::refuseATuneUnderAPanelCommand,
                            workflow::exitWithoutSaving}),
              1);
}

// The panel stands for the station's hardware: a modal dialog of the program (Auto
// Tuning here) never blocks its Emergency Stop.
TEST(Interlock, TheEmergencyStopStopsTheStandWithAutoTuningOpen)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::stopTheStandUnderAutoTuning,
                            workflow::exitWithoutSaving}),
              1);
}

// An emergency stop under an auto-tuning run: told where the actuator was left and
// why, and nothing moves once the hydraulics come back.
TEST(Interlock, AnEmergencyStopUnderAnAutoTuningRunIsToldAndNothingMovesAfter)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::stopTheStandUnderAnAutoTuningRun,
                            workflow::exitWithoutSaving}),
              1);
}

// The station's panel cannot be closed away while the station runs, comes back when
// closed at rest, and goes with the program's end.
TEST(Interlock, TheStationPanelCannotBeClosedAwayAndGoesWithTheProgram)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::closeThePanelWhileTheStationRuns,
                            workflow::exitWithoutSaving}),
              1);
    EXPECT_EQ(StationPanel::programPanel(), nullptr) << "the program's end closed it";
}
