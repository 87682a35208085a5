#pragma once
// AdjCalcView: the adjust view of a calculated input, the "Calculation" group: the
// live output with its unit and, read-only, the equation the input is calculated
// from. Nothing in it can be changed.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class CalculatedInput;
class StrTextBox;
class TextBxView;

class AdjCalcView : public CtrlGroupBox
{
    CV_CLASS(AdjCalcView)
public:
    AdjCalcView();
    AdjCalcView(CalculatedInput* input, QWidget* parent, int width, int height);
    ~AdjCalcView() override;

    // Shows another calculated input in place (none only for a view made for none).
    bool rebind(VObject* model) override;

    TextBxView* equationBox() const { return equationBox_; }
    TextBxView* outputBox() const { return outputBox_; }

private:
    ObjectRef<CalculatedInput> input_;
    StrTextBox* outputLabel_ = nullptr;
    TextBxView* outputBox_ = nullptr;
    TextBxView* unitBox_ = nullptr;
    CtrlGroupBox* definitionGroup_ = nullptr;
    TextBxView* equationBox_ = nullptr;
};
