/*
 * Shows an external input as a single line: a range choice the user can set, then the live output
 * and its unit. All three are bound to parameters of the same input, and rebind moves them
 * together to another one.
 */
#include "editors/signals/AdjExtView.h"

#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "signals/ExternalInput.h"

CV_REGISTER(AdjExtView, CtrlGroupBox)

AdjExtView::AdjExtView() = default;

AdjExtView::AdjExtView(ExternalInput* input, QWidget* parent, int width, int height)
    : CtrlGroupBox(Text(), VFrame::fromSize(width, height), parent), input_(input)
{
    // From left to right the controls span 0.02 to 0.17, 0.18 to 0.43, 0.55 to 0.69, 0.70 to 0.84
    // and 0.85 to 0.99.
    rangeLabel_ = new StrTextBox(3447, VFrame::fractions(0.02, 0.30, 0.15, 0.625), this);
    rangeChoice_ = new NumberChoiceBox(input_ ? &input_->rangeList : nullptr,
                                       VFrame::fractions(0.18, 0.28, 0.25, 0.625), this);
    outputLabel_ = new StrTextBox(3445, VFrame::fractions(0.55, 0.30, 0.14, 0.625), this);
    outputBox_ = new TextBxView(input_ ? &input_->valueNumber : nullptr, 0,
                                VFrame::fractions(0.70, 0.30, 0.14, 0.625), this);
    // A reading shows the digits its signal's full scale can mean.
    outputBox_->setNumberFormat(1);
    unitBox_ = new TextBxView(input_ ? &input_->unitList : nullptr,
                              VFrame::fractions(0.85, 0.30, 0.14, 0.625), this);
}

AdjExtView::~AdjExtView() = default;

bool AdjExtView::rebind(VObject* model)
{
    auto* input = cvCast<ExternalInput>(model);
    // The check comes before any change, so a refused model leaves every control on the present
    // input.
    if (model ? !input : input_ != nullptr)
        return false;
    input_ = input;
    rangeChoice_->setup(input_ ? &input_->rangeList : nullptr);
    outputBox_->setupNumber(input_ ? &input_->valueNumber : nullptr);
    unitBox_->setupOneOfList(input_ ? &input_->unitList : nullptr);
    return true;
}
