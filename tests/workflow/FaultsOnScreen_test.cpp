// What the operator sees of a fault on the controller: the Fault Status Window comes
// above whatever dialog is modal, a trip the controller still holds when the program
// starts is named, and the screen says what the station holds after a reset.
#include "core/objects/KRMObject.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <gtest/gtest.h>

// Assign Sensor over Edit Input Signals, then the Auto Tuning dialog: the emergency
// stop pressed at the panel brings the Fault Status Window above the dialog.
TEST(FaultsOnScreen, TheFaultWindowComesAboveEveryModalDialogAtANewFault)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::showTheFaultWindowAboveModalDialogs,
                            workflow::exitWithoutSaving}),
              1);
}

// The program started over a latched emergency stop and a detector's interlock, on a
// file and on none: both are named.
TEST(FaultsOnScreen, AStartOverAHeldTripNamesIt)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(
        session.play({workflow::editControlChannels, workflow::startOverAHeldTrip,
                      workflow::exitWithoutSaving, workflow::exitWithoutSaving, workflow::exitWithoutSaving}),
        1);
    EXPECT_EQ(session.runNumber(), 3);
}

// A refused interlock reset at the emergency stop's release is told with its error,
// and the fault list follows the station, which has the emergency stop clear.
TEST(FaultsOnScreen, ARefusedResetLeavesNoEmergencyStopTheStationHasClear)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::clearTheEmergencyStopOverARefusedReset,
                            workflow::exitWithoutSaving}),
              1);
}
