#include "platform/viewutil/VWindow.h"

#include "platform/viewutil/VFont.h"
#include "platform/viewutil/ViewManager.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

CV_REGISTER(VWindow, VObject)

namespace {
// The smallest top-level window a frame gives, in dialog units.
constexpr int kMinimumWidth = 40;
constexpr int kMinimumHeight = 20;
} // namespace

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
    QPoint origin;
    if (auto* vp = dynamic_cast<VWindow*>(parentWidget())) {
        parentSize = vp->childAreaSize();
        origin = vp->childAreaOrigin();
    } else if (QWidget* p = parentWidget()) {
        parentSize = p->size();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        parentSize = screen->availableGeometry().size();
    }
    QRect r = frame_.place(parentSize, dialogUnits());
    if (!isWindow())
        r.translate(origin);
    if (isWindow()) {
        // A frame from a file may hold any size: nothing below a usable minimum,
        // nothing beyond the screen (keepOnScreen, through fitWindow).
        const DialogUnits du = dialogUnits();
        move(r.topLeft());
        resize(std::max(r.width(), du.toPixelsX(kMinimumWidth)), std::max(r.height(), du.toPixelsY(kMinimumHeight)));
        fitWindow();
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

void VWindow::fitWindow()
{
    if (isWindow())
        keepOnScreen(this);
}

void VWindow::keepOnScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // The decoration around the window: known once the window manager framed it,
    // else a title bar's height above and a thin border around.
    QMargins deco(window->geometry().left() - window->frameGeometry().left(),
                  window->geometry().top() - window->frameGeometry().top(),
                  window->frameGeometry().right() - window->geometry().right(),
                  window->frameGeometry().bottom() - window->geometry().bottom());
    if (deco.isNull() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        deco = QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
    }
    const QSize room(std::max(1, avail.width() - deco.left() - deco.right()),
                     std::max(1, avail.height() - deco.top() - deco.bottom()));
    const QSize size = window->size().boundedTo(room);
    if (size != window->size())
        window->resize(size);
    QPoint pos = window->pos(); // the decoration's top left for a window that has one
    const int minX = avail.left();
    const int minY = avail.top();
    const int maxX = avail.right() + 1 - (size.width() + deco.left() + deco.right());
    const int maxY = avail.bottom() + 1 - (size.height() + deco.top() + deco.bottom());
    pos.setX(std::clamp(pos.x(), minX, std::max(minX, maxX)));
    pos.setY(std::clamp(pos.y(), minY, std::max(minY, maxY)));
    if (pos != window->pos())
        window->move(pos);
}

void VWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown, a window knows its decoration: it is kept whole on the screen again.
    if (isWindow() && !event->spontaneous())
        keepOnScreen(this);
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
        // frame (a top-level window takes the frame's size in the new units where
        // it stands); a resize then re-places the children, else do it here.
        if (!isWindow() && framed_) {
            placeInParent();
        } else if (isWindow() && framed_) {
            QSize parentSize;
            if (QScreen* screen = QGuiApplication::primaryScreen())
                parentSize = screen->availableGeometry().size();
            const DialogUnits du = dialogUnits();
            const QRect r = frame_.place(parentSize, du);
            resize(std::max(r.width(), du.toPixelsX(kMinimumWidth)), std::max(r.height(), du.toPixelsY(kMinimumHeight)));
            fitWindow();
        }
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
