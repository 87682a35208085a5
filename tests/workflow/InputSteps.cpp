// Step 1: the input signals.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

namespace workflow {

void editInputSignals(OperatorSession& session)
{
    (void)session;
}

} // namespace workflow
