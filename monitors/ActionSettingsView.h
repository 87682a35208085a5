#pragma once
// ActionSettingsView: the common part of the hold and ramp settings rows of the
// action editor: while test applications run, every setting shows as its read-only
// twin (the channel selector bar and the unit boxes stay). It follows the System's
// tests-running state from its construction to its destruction.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

#include <vector>

class System;
class VControl;

class ActionSettingsView : public CtrlContainer
{
    CV_CLASS(ActionSettingsView)
public:
    ActionSettingsView();
    ~ActionSettingsView() override;

    int testsRunningCB(long running);
    const std::vector<ReadOnlyTwin>& twins() const { return twins_; }

protected:
    ActionSettingsView(System* system, QWidget* parent, int width, int height);
    // An editing control that turns read-only while tests run.
    void addTwin(VControl* editor) { twins_.emplace_back(editor); }
    // Connects the tests-running callback and shows the present state.
    void followTests();
    // After the editing controls were bound to another action of `system` (a view kept
    // over File > Open): the twins show the new parameters and the view follows that
    // System's tests-running state in place of the one it followed.
    void rebindSettings(System* system);

private:
    ObjectRef<System> system_;
    std::vector<ReadOnlyTwin> twins_;
    bool following_ = false;
};
