// Step 7: the configuration file, its report, and the program started again on it.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

namespace workflow {

void saveReportAndRestart(OperatorSession& session)
{
    (void)session;
}

} // namespace workflow
