#include "platform/viewutil/VControl.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/ViewsErrorManager.h"
#include "platform/viewutil/VerifyModalDialog.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>

CV_REGISTER_ABSTRACT(VControl, VWindow)

namespace {
// A choice box or scroll bar takes the wheel only with a focus the operator gave it (a
// click, Tab or a shortcut; not the focus a window gives a control as it opens), and
// shows that focus. The property is set while the control holds such a focus.
constexpr const char* kOperatorFocus = "cvOperatorFocus";

bool givenByOperator(Qt::FocusReason reason)
{
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

// The focus leaves only for a while when its window is deactivated or a popup (the
// choice's own list) opens: the control keeps it as it was given.
bool onlyForAWhile(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}
} // namespace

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
    if (watched == widget_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (type == QEvent::FocusIn && givenByOperator(reason)) {
                widget_->setProperty(kOperatorFocus, true);
                // Shown as a keyboard focus is: the style draws the focus frame.
                if (QWidget* top = widget_->window())
                    top->setAttribute(Qt::WA_KeyboardFocusChange);
                widget_->update();
            } else if (!onlyForAWhile(reason)) {
                widget_->setProperty(kOperatorFocus, false);
            }
        } else if (type == QEvent::Wheel &&
                   !(widget_->hasFocus() && widget_->property(kOperatorFocus).toBool())) {
            // A focus the program gave (a window opening on it) does not count.
            event->ignore();
            return true;
        }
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
