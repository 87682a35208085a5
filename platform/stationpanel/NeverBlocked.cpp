#include "platform/stationpanel/NeverBlocked.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
// Input Qt refuses a blocked window: the watched window is put under the modal window on
// top before any of it is delivered.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The longest chain of transient parents walked: a chain is a few windows long; the bound
// only keeps a cycle made elsewhere from holding the program.
constexpr int kLongestChain = 64;
} // namespace

NeverBlocked::NeverBlocked(QWidget& window) : QObject(&window), window_(window)
{
    window_.installEventFilter(this);
    watchHandle();
}

void NeverBlocked::watchHandle()
{
    QWindow* own = window_.windowHandle();
    if (own == handle_)
        return;
    if (handle_)
        handle_->removeEventFilter(this);
    handle_ = own;
    if (own)
        own->installEventFilter(this);
}

void NeverBlocked::follow()
{
    watchHandle();
    QWindow* own = handle_;
    if (!own)
        return;
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal == own)
        modal = nullptr;
    if (modal) {
        // A modal window that took the watched window as its owner: the link is cut, so
        // that it neither blocks the watched window nor makes a transient cycle.
        QWindow* link = modal;
        for (int i = 0; link && i < kLongestChain; ++i) {
            QWindow* up = link->transientParent();
            if (up == own) {
                link->setTransientParent(nullptr);
                break;
            }
            link = up;
        }
    }
    if (own->transientParent() != modal)
        own->setTransientParent(modal);
    setFollowed(modal);
}

void NeverBlocked::setFollowed(QWindow* modal)
{
    if (followed_ == modal)
        return;
    if (followed_)
        disconnect(followed_, nullptr, this, nullptr);
    followed_ = modal;
    if (!modal)
        return;
    // The followed window going: followed again once Qt has taken it off its modal
    // windows (a window hidden is taken off after it says so; one destroyed, before).
    connect(modal, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            QTimer::singleShot(0, this, [this] { follow(); });
    });
    connect(modal, &QObject::destroyed, this, [this] {
        followed_ = nullptr;
        follow();
    });
}

bool NeverBlocked::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &window_) {
        // A window handle made anew, the window shown (its handle may be made then and
        // told it is blocked before it was watched).
        if (type == QEvent::WinIdChange || type == QEvent::Show || type == QEvent::WindowBlocked)
            follow();
    } else if (watched == handle_ && type == QEvent::WindowBlocked) {
        follow();
        // Unblocked again at once (Qt told the window so meanwhile): the stale news goes
        // no further, so its widgets are not told they are blocked after they were told
        // they are not.
        if (handle_ && handle_->transientParent() == QGuiApplication::modalWindow())
            return true;
    } else if (watched == handle_ && isInput(type)) {
        follow();
    }
    return QObject::eventFilter(watched, event);
}
