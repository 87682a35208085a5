#pragma once
// SignalTitleView: the column titles of the Limits table: signal, upper limit, lower limit.

#include "platform/viewutil/CtrlContainer.h"

class SignalTitleView : public CtrlContainer
{
    CV_CLASS(SignalTitleView)
public:
    SignalTitleView();
    SignalTitleView(QWidget* parent, int width, int height);
    ~SignalTitleView() override;

    // The titles are bound to nothing: kept for none.
    bool rebind(VObject* model) override { return model == nullptr; }
};
