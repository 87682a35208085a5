// An Interlock limit on the controller, tripped and reset as an operator would at the
// station's panel, in every order: it never leaves the hydraulics on with a detector
// that no longer watches, and the fault window names the trip as long as it holds.
#include "core/objects/KRMObject.h"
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
