#include "platform/viewutil/VControl.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/ViewsErrorManager.h"
#include "platform/viewutil/VerifyModalDialog.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>

CV_REGISTER_ABSTRACT(VControl, VWindow)

VControl::VControl(const WidgetMaker& make, const VFrame& frame, QWidget* parent)
    : VWindow(parent), widget_(make(this)), binding_([this] { refresh(); })
{
    setFocusProxy(widget_);
    if (qobject_cast<QComboBox*>(widget_) || qobject_cast<QAbstractSlider*>(widget_)) {
        // Focus by click or Tab, never by the wheel; the wheel acts only with the focus.
        widget_->setFocusPolicy(Qt::StrongFocus);
        widget_->installEventFilter(this);
    }
    if (!frame.isEmpty())
        setFrame(frame);
}

VControl::~VControl() { binding_.release(); }

void VControl::placeChildren()
{
    widget_->setGeometry(rect());
    VWindow::placeChildren();
}

bool VControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && event->type() == QEvent::Wheel && !widget_->hasFocus()) {
        event->ignore();
        return true;
    }
    return VWindow::eventFilter(watched, event);
}

void VControl::tellDialogOfRefusal()
{
    if (auto* dialog = dynamic_cast<VerifyModalDialog*>(window()))
        dialog->entryRefused();
}

void VControl::refused(const MStatus& status)
{
    refresh();
    if (!status.isOk())
        ViewsErrorManager::displayWinModal(this, status);
    refresh();
}
