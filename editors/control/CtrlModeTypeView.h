#pragma once
// CtrlModeTypeView: the "Control Mode Definition" group of the mode editor: "Mode
// Name:", "Mode Type:" and "Mode Label:" with their read-only twins.

#include "editors/control/TypeGroupView.h"

class CtrlModeTypeView : public TypeGroupView
{
    CV_CLASS(CtrlModeTypeView)
public:
    CtrlModeTypeView();
    CtrlModeTypeView(ControlEditor* manager, QWidget* parent, int width, int height);
    ~CtrlModeTypeView() override;
};
