/*
 * Hands the shared group base four integers and the fraction 0.24, leaving layout and behaviour to
 * that base.
 */
#include "editors/control/CtrlChanTypeView.h"

CV_REGISTER(CtrlChanTypeView, TypeGroupView)

CtrlChanTypeView::CtrlChanTypeView() = default;

CtrlChanTypeView::CtrlChanTypeView(ControlEditor* manager, QWidget* parent, int width, int height)
    : TypeGroupView(manager, parent, width, height, {7404, 7405, 7407, 7406, 0.24})
{
}

CtrlChanTypeView::~CtrlChanTypeView() = default;
