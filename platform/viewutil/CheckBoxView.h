#pragma once
// CheckBoxView: a check box over a TwoState: checked is state 1. Clicking asks
// the TwoState for the other state; a refusal leaves the box as the state is.

#include "platform/viewutil/VControl.h"

class QCheckBox;
class TwoState;

class CheckBoxView : public VControl
{
    CV_CLASS(CheckBoxView)
public:
    CheckBoxView();
    CheckBoxView(TwoState* state, const Text& label, const VFrame& frame, QWidget* parent, int style = 0);
    CheckBoxView(TwoState* state, int labelId, const VFrame& frame, QWidget* parent, int style = 0);
    ~CheckBoxView() override;

    void setup(TwoState* state);
    QCheckBox* checkBox() const;
    // Clicks the box as the operator would.
    void click();

    void refresh() override;
};
