// Step 6: meters, panes and the scope.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

namespace workflow {

void runMonitors(OperatorSession& session)
{
    (void)session; // filled by the monitor steps
}

} // namespace workflow
