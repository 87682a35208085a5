#include "editors/signals/AdjCalcView.h"

#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "signals/CalculatedInput.h"

CV_REGISTER(AdjCalcView, CtrlGroupBox)

AdjCalcView::AdjCalcView() = default;

AdjCalcView::AdjCalcView(CalculatedInput* input, QWidget* parent, int width, int height)
    : CtrlGroupBox(3418, VFrame::fromSize(width, height), parent), input_(input)
{
    // The output line over the inner group, each as high as a line of text
    // needs in the area below the title.
    outputLabel_ = new StrTextBox(3445, VFrame::fractions(0.50, 0.02, 0.14, 0.25), this);
    outputBox_ = new TextBxView(input_ ? &input_->valueNumber : nullptr, 0,
                                VFrame::fractions(0.65, 0.02, 0.14, 0.25), this);
    // A reading shows the digits its signal's full scale can mean.
    outputBox_->setNumberFormat(1);
    unitBox_ = new TextBxView(input_ ? &input_->unitList : nullptr,
                              VFrame::fractions(0.80, 0.02, 0.14, 0.25), this);
    definitionGroup_ = new CtrlGroupBox(3419, VFrame::fractions(0.02, 0.31, 0.96, 0.67), this);
    equationBox_ = new TextBxView(input_ ? &input_->equationParm : nullptr,
                                  VFrame::fractions(0.02, 0.1, 0.96, 0.8), definitionGroup_);
    definitionGroup_->show();
    equationBox_->show();
}

AdjCalcView::~AdjCalcView() = default;

bool AdjCalcView::rebind(VObject* model)
{
    auto* input = cvCast<CalculatedInput>(model);
    if (model ? !input : input_ != nullptr)
        return false;
    input_ = input;
    outputBox_->setupNumber(input_ ? &input_->valueNumber : nullptr);
    unitBox_->setupOneOfList(input_ ? &input_->unitList : nullptr);
    equationBox_->setupText(input_ ? &input_->equationParm : nullptr);
    return true;
}
