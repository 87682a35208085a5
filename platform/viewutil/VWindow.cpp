#include "platform/viewutil/VWindow.h"

#include "platform/viewutil/VFont.h"
#include "platform/viewutil/ViewManager.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

CV_REGISTER(VWindow, VObject)

VWindow::VWindow(QWidget* parent) : QWidget(parent) {}

VWindow::VWindow(const VFrame& frame, QWidget* parent) : QWidget(parent) { setFrame(frame); }

VWindow::~VWindow() = default;

void VWindow::setFrame(const VFrame& frame)
{
    frame_ = frame;
    framed_ = true;
    placeInParent();
}

void VWindow::placeInParent()
{
    if (!framed_)
        return;
    QSize parentSize;
    if (auto* vp = dynamic_cast<VWindow*>(parentWidget()))
        parentSize = vp->childAreaSize();
    else if (QWidget* p = parentWidget())
        parentSize = p->size();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        parentSize = screen->availableGeometry().size();
    const QRect r = frame_.place(parentSize, dialogUnits());
    if (isWindow()) {
        move(r.topLeft());
        resize(r.size());
    } else {
        setGeometry(r);
    }
    // A hidden window gets its resize event only when shown; its children are
    // placed now so that a window is complete before it first appears.
    if (!isVisible())
        placeChildren();
}

void VWindow::placeChildren()
{
    for (QObject* child : children())
        if (auto* w = dynamic_cast<VWindow*>(child); w && !w->isWindow())
            w->placeInParent();
}

void VWindow::setTitle(const Text& title) { setWindowTitle(QString::fromStdU16String(title.str())); }

Text VWindow::title() const { return Text(windowTitle().toStdU16String()); }

void VWindow::setViewFont(const VFont* font) { setFont(font ? font->toQFont() : QFont()); }

void VWindow::enableCloseItem(bool enabled)
{
    closeEnabled_ = enabled;
    if (isWindow())
        setWindowFlag(Qt::WindowCloseButtonHint, enabled);
}

void VWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void VWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Lengths in dialog units follow the font: re-place this window by its
        // frame; a resize then re-places the children, else do it here.
        if (!isWindow() && framed_)
            placeInParent();
        placeChildren();
    }
}

void VWindow::closeEvent(QCloseEvent* event)
{
    if (!closeEnabled_ || (manager_ && !manager_->closeRequest())) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (ViewManager* m = manager_) {
        // The window goes (it was made to delete itself on close); the manager forgets it.
        manager_ = nullptr;
        m->viewClosed();
    }
}
