#pragma once
// DebugDialog: the "Debug Options" dialog: the controller's message-log viewer
// window, a message-log file with its name, and the program's periodic window
// updates. Each opening reads the present settings; OK applies all three.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/Text.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/VerifyModalDialog.h"

class CheckBoxView;
class StrTextBox;
class System;
class VButton;

class DebugDialog : public VerifyModalDialog
{
    CV_CLASS(DebugDialog)
public:
    DebugDialog();
    DebugDialog(const VFont* font, System* system, QWidget* parent, int x, int y);
    DebugDialog(System* system, QWidget* parent, int x, int y);
    ~DebugDialog() override;

    // Applies the switches; a refused log call leaves its message in the status and
    // answers 0, so the operator reads it and the dialog stays open.
    int applyChanges(MStatus* status) override;
    int selectLogFile();

    TwoState& logWindowSwitch() { return logWindowSwitch_; }
    TwoState& logFileSwitch() { return logFileSwitch_; }
    TwoState& disableUpdatesSwitch() { return disableUpdatesSwitch_; }
    const Text& logFileName() const { return logFileName_; }
    VButton* selectFileButton() const { return selectButton_; }

private:
    void buildControls();

    ObjectRef<System> system_;
    TwoState logWindowSwitch_;
    TwoState logFileSwitch_;
    TwoState disableUpdatesSwitch_;
    Text logFileName_;
    CheckBoxView* updatesBox_ = nullptr;
    CheckBoxView* windowBox_ = nullptr;
    CheckBoxView* fileBox_ = nullptr;
    VButton* selectButton_ = nullptr;
    StrTextBox* nameBox_ = nullptr;
};
