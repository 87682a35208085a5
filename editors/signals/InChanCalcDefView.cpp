/*
 * Binds a set of controls straight to the parameters of one calculated input, so the group keeps
 * no copy of any value. The full constructor builds the controls once, and rebind later points
 * those same controls at another input's parameters.
 */
#include "editors/signals/InChanCalcDefView.h"

#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/TextLine.h"
#include "signals/CalculatedInput.h"

CV_REGISTER(InChanCalcDefView, CtrlGroupBox)

InChanCalcDefView::InChanCalcDefView() = default;

InChanCalcDefView::InChanCalcDefView(CalculatedInput* model, QWidget* parent, int width, int height)
    : CtrlGroupBox(3425, VFrame::fromSize(width, height), parent), model_(model)
{
    // Both limits show their unit from this one list. Without a model every bound control gets a
    // null parameter, so the layout is still complete.
    OneOfList* units = model_ ? &model_->unitList : nullptr;
    maximumCaption_ = new StrTextBox(3426, VFrame::fractions(0.01, 0.11, 0.315, 0.13), this);
    maximumUnit_ = new TextBxView(units, VFrame::fractions(0.76, 0.11, 0.23, 0.13), this);
    minimumCaption_ = new StrTextBox(3427, VFrame::fractions(0.01, 0.27, 0.315, 0.13), this);
    minimumUnit_ = new TextBxView(units, VFrame::fractions(0.76, 0.27, 0.23, 0.13), this);
    maximumLine_ = new TextLine(model_ ? &model_->maximumNumber : nullptr,
                                VFrame::fractions(0.35, 0.10, 0.30, 0.15), this);
    minimumLine_ = new TextLine(model_ ? &model_->minimumNumber : nullptr,
                                VFrame::fractions(0.35, 0.26, 0.30, 0.15), this);
    definitionGroup_ = new CtrlGroupBox(3419, VFrame::fractions(0.05, 0.43, 0.90, 0.54), this);
    equationEntry_ = new TextEntry(model_ ? &model_->equationParm : nullptr,
                                   VFrame::fractions(0.02, 0.20, 0.96, 0.75), definitionGroup_);
    definitionGroup_->show();
}

InChanCalcDefView::~InChanCalcDefView() = default;

bool InChanCalcDefView::rebind(VObject* model)
{
    auto* input = cvCast<CalculatedInput>(model);
    // A group made by the default constructor has no controls, and one made without a model has a
    // null model_. Both are refused here before anything changes, so the lines below can use every
    // control unchecked.
    if (!input || !model_ || !maximumLine_)
        return false;
    model_ = input;
    maximumUnit_->rebindParameter(&model_->unitList);
    minimumUnit_->rebindParameter(&model_->unitList);
    maximumLine_->rebindParameter(&model_->maximumNumber);
    minimumLine_->rebindParameter(&model_->minimumNumber);
    equationEntry_->rebindParameter(&model_->equationParm);
    return true;
}
