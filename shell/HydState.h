#pragma once
// HydState: the first row of the main window: the hydraulic power supply (or
// servomotor) state and the program's run state, each a label and a read-only
// box bound to the System's choice, which it follows by itself.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class System;
class StrTextBox;
class TextBxView;

class HydState : public CtrlContainer
{
    CV_CLASS(HydState)
public:
    HydState();
    HydState(System* system, QWidget* parent, int width, int height);
    ~HydState() override;

    // Kept over File > Open: shows another System, one of the same frame (its label
    // names the same supply).
    bool rebind(VObject* model) override;

    StrTextBox* supplyLabel() const { return supplyLabel_; }
    TextBxView* supplyBox() const { return supplyBox_; }
    StrTextBox* stateLabel() const { return stateLabel_; }
    TextBxView* stateBox() const { return stateBox_; }

private:
    ObjectRef<System> system_;
    StrTextBox* supplyLabel_ = nullptr;
    TextBxView* supplyBox_ = nullptr;
    StrTextBox* stateLabel_ = nullptr;
    TextBxView* stateBox_ = nullptr;
};
