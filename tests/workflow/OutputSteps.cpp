// Step 5: the outputs.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

namespace workflow {

void defineOutputs(OperatorSession& session)
{
    (void)session;
}

} // namespace workflow
