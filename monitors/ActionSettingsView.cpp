/*
 * Common base of the action settings rows: it keeps the registered twins read-only while the
 * System's tests run. A derived view adds its twins first and then calls followTests, which
 * connects the callback and applies the current state.
 */
#include "monitors/ActionSettingsView.h"

#include "core/system/System.h"

CV_REGISTER(ActionSettingsView, CtrlContainer)

ActionSettingsView::ActionSettingsView() = default;

ActionSettingsView::ActionSettingsView(System* system, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), system_(system)
{
}

ActionSettingsView::~ActionSettingsView()
{
    if (following_ && system_)
        system_->disconTestsRunningCB(System::StateCB(this, &ActionSettingsView::testsRunningCB));
}

void ActionSettingsView::followTests()
{
    if (!system_)
        return;
    system_->conTestsRunningCB(System::StateCB(this, &ActionSettingsView::testsRunningCB));
    following_ = true;
    testsRunningCB(system_->testsRunning);
}

// The callback must leave the old System before system_ changes; afterwards the old one could no
// longer be reached. A null System leaves the view following nothing.
void ActionSettingsView::rebindSettings(System* system)
{
    if (following_ && system_)
        system_->disconTestsRunningCB(System::StateCB(this, &ActionSettingsView::testsRunningCB));
    following_ = false;
    system_ = system;
    for (ReadOnlyTwin& t : twins_)
        t.rebindTwin();
    followTests();
}

int ActionSettingsView::testsRunningCB(long running)
{
    for (ReadOnlyTwin& t : twins_)
        t.showReadOnly(running != 0);
    return 1;
}
