#pragma once
// CtrlChanTitleView: the column titles of the Control table: channel, underpeak, minimum and maximum error.

#include "platform/viewutil/CtrlContainer.h"

class CtrlChanTitleView : public CtrlContainer
{
    CV_CLASS(CtrlChanTitleView)
public:
    CtrlChanTitleView();
    CtrlChanTitleView(QWidget* parent, int width, int height);
    ~CtrlChanTitleView() override;

    // The titles are bound to nothing: kept for none.
    bool rebind(VObject* model) override { return model == nullptr; }
};
