#pragma once
// CtrlChanTypeView: the "Control Channel Definition" group of the channel editor:
// "Channel Name:", "Channel Type:" and "Channel Label:" with their read-only twins.

#include "editors/control/TypeGroupView.h"

class CtrlChanTypeView : public TypeGroupView
{
    CV_CLASS(CtrlChanTypeView)
public:
    CtrlChanTypeView();
    CtrlChanTypeView(ControlEditor* manager, QWidget* parent, int width, int height);
    ~CtrlChanTypeView() override;
};
