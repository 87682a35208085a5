#include "platform/viewutil/VControl.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/ViewsErrorManager.h"

CV_REGISTER_ABSTRACT(VControl, VWindow)

VControl::VControl(QWidget* widget, const VFrame& frame, QWidget* parent)
    : VWindow(parent), widget_(widget), binding_([this] { refresh(); })
{
    widget_->setParent(this);
    setFocusProxy(widget_);
    if (!frame.isEmpty())
        setFrame(frame);
}

VControl::~VControl() { binding_.release(); }

void VControl::placeChildren()
{
    widget_->setGeometry(rect());
    VWindow::placeChildren();
}

void VControl::refused(const MStatus& status)
{
    refresh();
    if (!status.isOk())
        ViewsErrorManager::displayWinModal(this, status);
    refresh();
}
