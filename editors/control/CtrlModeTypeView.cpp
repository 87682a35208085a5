/*
 * Supplies the shared group base with four integers and the fraction 0.23; that base does the
 * rest.
 */
#include "editors/control/CtrlModeTypeView.h"

CV_REGISTER(CtrlModeTypeView, TypeGroupView)

CtrlModeTypeView::CtrlModeTypeView() = default;

CtrlModeTypeView::CtrlModeTypeView(ControlEditor* manager, QWidget* parent, int width, int height)
    : TypeGroupView(manager, parent, width, height, {7410, 7411, 7412, 7413, 0.23})
{
}

CtrlModeTypeView::~CtrlModeTypeView() = default;
