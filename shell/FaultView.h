#pragma once
// FaultView: the pane of the fault status window: the heading "Detector Faults
// Generated" and the list of the System's fault texts, which it follows.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class StrTextBox;
class System;
class TextList;

class FaultView : public CtrlContainer
{
    CV_CLASS(FaultView)
public:
    FaultView();
    FaultView(System* system, QWidget* parent, int width, int height);
    ~FaultView() override;

    // Kept over File > Open: follows the fault list of `model`, a System (none only
    // for a pane made for none); anything else is refused.
    bool rebind(VObject* model) override;

    TextList* list() const { return list_; }
    StrTextBox* heading() const { return heading_; }

private:
    ObjectRef<System> system_;
    TextList* list_ = nullptr;
    StrTextBox* heading_ = nullptr;
};
