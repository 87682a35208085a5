#pragma once
// InChanCalcDefView: the "Calculation" group of a calculated input: its maximum and
// minimum with the display unit, and the text of its calculation. Every control is
// bound to the input's own parameters, which check and send what is typed.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class CalculatedInput;
class StrTextBox;
class TextBxView;
class TextEntry;
class TextLine;

class InChanCalcDefView : public CtrlGroupBox
{
    CV_CLASS(InChanCalcDefView)
public:
    InChanCalcDefView();
    InChanCalcDefView(CalculatedInput* model, QWidget* parent, int width, int height);
    ~InChanCalcDefView() override;

    // Kept over File > Open: binds every control to `model`, a calculated input;
    // anything else is refused.
    bool rebind(VObject* model) override;

    TextLine* maximumLine() const { return maximumLine_; }
    TextLine* minimumLine() const { return minimumLine_; }
    TextEntry* equationEntry() const { return equationEntry_; }
    TextBxView* maximumUnit() const { return maximumUnit_; }
    TextBxView* minimumUnit() const { return minimumUnit_; }

private:
    ObjectRef<CalculatedInput> model_;
    StrTextBox* minimumCaption_ = nullptr;
    StrTextBox* maximumCaption_ = nullptr;
    TextBxView* maximumUnit_ = nullptr;
    TextBxView* minimumUnit_ = nullptr;
    TextLine* minimumLine_ = nullptr;
    TextLine* maximumLine_ = nullptr;
    CtrlGroupBox* definitionGroup_ = nullptr;
    TextEntry* equationEntry_ = nullptr;
};
