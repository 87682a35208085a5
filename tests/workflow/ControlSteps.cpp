// Steps 2, 3 and 4: control channels and modes, tuning, detectors and actions.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

namespace workflow {

void editControlChannels(OperatorSession& session)
{
    (void)session; // filled by the control steps
}

void tuneModes(OperatorSession& session)
{
    (void)session; // filled by the control steps
}

void setDetectorsAndActions(OperatorSession& session)
{
    (void)session; // filled by the control steps
}

} // namespace workflow
