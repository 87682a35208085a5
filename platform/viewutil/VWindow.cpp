#include "platform/viewutil/VWindow.h"

#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/WindowPlacement.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QApplication>
#include <QGroupBox>
#include <QScrollArea>
#include <QScreen>
#include <QWindow>

#include <algorithm>

CV_REGISTER(VWindow, VObject)

namespace {
// The smallest top-level window a frame gives, in dialog units.
constexpr int kMinimumWidth = 40;
constexpr int kMinimumHeight = 20;
// The frame a top-level window stood at when it was last kept on the screen.
constexpr const char* kLastFrame = "cvLastFrame";
} // namespace

VWindow::VWindow(QWidget* parent) : QWidget(parent) {}

VWindow::VWindow(const VFrame& frame, QWidget* parent) : QWidget(parent) { setFrame(frame); }

VWindow::~VWindow() = default;

void VWindow::setFrame(const VFrame& frame)
{
    frame_ = frame;
    framed_ = true;
    // A shown top-level window that stands at the frame already, to the dialog unit
    // (a window kept over File > Open, given the frame it was saved at), stays as it
    // stands: placed again it would move and resize by the units' rounding, and be
    // painted whole.
    if (isWindow() && isVisible() && frame.units() == VFrame::DialogUnitsKind) {
        const DialogUnits du = dialogUnits();
        const QPoint p = framePosition();
        if (frame == VFrame(du.fromPixelsX(p.x()), du.fromPixelsY(p.y()), du.fromPixelsX(width()),
                            du.fromPixelsY(height())))
            return;
    }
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
    r.translate(isWindow() ? windowOrigin() : origin);
    if (isWindow()) {
        // A frame from a file may hold any size: nothing below a usable minimum,
        // nothing beyond the screen (keepOnScreen, through fitWindow).
        // The frame's position is the window's, its size the client area's.
        const DialogUnits du = dialogUnits();
        const QSize wanted(std::max(r.width(), du.toPixelsX(kMinimumWidth)),
                           std::max(r.height(), du.toPixelsY(kMinimumHeight)));
        // A shown window as large as the frame to the dialog unit keeps its size: a
        // frame saved in dialog units gives it back rounded, and a pixel's resize
        // repaints the whole window.
        const bool sameUnits = du.fromPixelsX(width()) == du.fromPixelsX(wanted.width()) &&
                               du.fromPixelsY(height()) == du.fromPixelsY(wanted.height());
        frameSize_.reset();
        if (isVisible() && sizeFollowsContents())
            frameSize_ = wanted;
        else if (!(isVisible() && sameUnits))
            resize(wanted);
        moveFrameTo(r.topLeft());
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

void VWindow::keepOnScreen(QWidget* window, bool placedAfresh)
{
    if (!window || !window->isWindow())
        return;
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    auto* framed = dynamic_cast<VWindow*>(window);
    const QPoint at = framed ? framed->framePosition() : window->pos();
    const QMargins decoration = WindowPlacement::decorationOf(window);
    const QRect area = screen->availableGeometry();
    const QRect before(at, window->size().grownBy(decoration));
    QRect placed = WindowPlacement::onScreen(area, decoration, before);
    // A window the screen's edge pushes back (one grown wider or higher) does not land
    // on the main window's title bar, menus and toolbar: it goes below them where the
    // screen has room.
    const QRect menus = ApplicationViewManager::mainWindowMenus();
    if (placed.topLeft() != at) {
        if (!menus.isEmpty() && placed.intersects(menus) && !before.intersects(menus) &&
            menus.bottom() + 1 + placed.height() <= area.bottom() + 1)
            placed.moveTop(menus.bottom() + 1);
    }
    // Nor does a window that grows stay under the window kept clear (the station's
    // panel, above the program's windows): it moves beside it, below the main window's
    // menus where that leaves it clear too. So does a window the program has just
    // placed. A window that stood over it before, where the operator or its record put
    // it, stays.
    // A window too large to stand clear of it anywhere on the screen covers as little of
    // it as the screen allows.
    const QRect kept = WindowPlacement::keptClearFrame();
    const QVariant last = window->property(kLastFrame);
    const bool grewIntoKept = last.isValid() && last.toRect().topLeft() == at && last.toRect().size() != before.size() &&
                              !last.toRect().intersects(kept);
    window->setProperty(kLastFrame, placed);
    if (!WindowPlacement::isKeptClear(window) && placed.intersects(kept) && (placedAfresh || grewIntoKept)) {
        QRect clear(WindowPlacement::clearOfKept(area, placed), placed.size());
        if (clear.intersects(kept))
            clear.moveTopLeft(WindowPlacement::leastOverKept(area, placed, menus));
        if (!menus.isEmpty() && clear.intersects(menus)) {
            QRect below = clear;
            below.moveTop(menus.bottom() + 1);
            const auto covered = [&](const QRect& r) {
                const QRect over = r.intersected(kept);
                return over.isEmpty() ? 0LL : static_cast<long long>(over.width()) * over.height();
            };
            // Never so that its title bar goes under the kept window.
            const int titleBar = WindowPlacement::titleBarHeight(window);
            const bool titleClear = !WindowPlacement::titleBarUnderKept(below, titleBar);
            if (area.contains(below) && (titleClear || WindowPlacement::titleBarUnderKept(clear, titleBar)) &&
                covered(below) <= covered(clear))
                clear = below;
        }
        // Not where another window of the program stands (two windows too large for the
        // screen find the same place): down and right of it, a title bar at a time, as
        // long as that keeps it on the screen, its title bar clear of the kept window and
        // the menus no more covered than they were.
        const int titleBar = WindowPlacement::titleBarHeight(window);
        const int step = std::max(16, titleBar);
        const auto taken = [&](const QPoint& p) {
            const QWidgetList others = QApplication::topLevelWidgets();
            return std::any_of(others.begin(), others.end(), [&](const QWidget* other) {
                if (other == window || !other->isVisible() || WindowPlacement::isKeptClear(other))
                    return false;
                const auto* v = dynamic_cast<const VWindow*>(other);
                const QPoint at = v ? v->framePosition() : other->pos();
                return std::abs(at.x() - p.x()) < step / 2 && std::abs(at.y() - p.y()) < step / 2;
            });
        };
        const bool overMenus = !menus.isEmpty() && clear.intersects(menus);
        for (QRect next = clear.translated(step, step); taken(clear.topLeft()) && area.contains(next) &&
                                                        !WindowPlacement::titleBarUnderKept(next, titleBar) &&
                                                        (overMenus || !next.intersects(menus));
             next.translate(step, step))
            clear = next;
        placed = clear;
        window->setProperty(kLastFrame, placed);
    }
    const QSize client = placed.size().shrunkBy(decoration);
    if (client != window->size())
        window->resize(client);
    if (placed.topLeft() == at)
        return;
    if (framed)
        framed->moveFrameTo(placed.topLeft());
    else
        window->move(placed.topLeft());
}

QPoint VWindow::framePosition() const { return framePending_ ? *framePending_ : pos(); }

void VWindow::moveFrameTo(const QPoint& at)
{
    if (!isWindow() || WindowPlacement::isDecorationKnown(this)) {
        framePending_.reset();
        move(at);
        return;
    }
    // Until the window manager frames it, the window system places a window by its
    // client area (Qt's move() keeps to the frame only for a window not yet made, and
    // not past a resize once made): the client area goes where the decoration will
    // put it, and once framed the frame is put where it belongs.
    framePending_ = at;
    const QMargins decoration = WindowPlacement::decorationOf(this);
    setGeometry(QRect(at + QPoint(decoration.left(), decoration.top()), size()));
}

bool VWindow::eventFilter(QObject* watched, QEvent* event)
{
    QWindow* handle = windowHandle();
    if (watched != handle || !isWindow())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    const bool known = WindowPlacement::isDecorationKnown(this);
    if (known)
        WindowPlacement::noteDecoration(this);
    // A window shown on the screen without a frame around it has none: the window
    // system has no window manager that frames windows.
    if (framePending_ && (known || (type == QEvent::Expose && handle->isExposed()))) {
        const QPoint at = *framePending_;
        framePending_.reset();
        if (pos() != at)
            move(at);
        // The real decoration may be larger than the one expected.
        keepOnScreen(this);
        // The window system may answer the framing with a size the window had on its
        // way to this one (sizes asked for before the frame was there): the window
        // keeps the size it was last given.
        const QSize wanted = size();
        QMetaObject::invokeMethod(
            this,
            [this, wanted] {
                if (isVisible() && size() != wanted)
                    resize(wanted);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// A group box that orders its controls as one (an untitled frame does not).
bool isGroup(const QWidget* w)
{
    if (dynamic_cast<const CtrlGroupBox*>(w))
        return true;
    const auto* group = qobject_cast<const QGroupBox*>(w);
    return group && !group->isCheckable();
}

// A Qt group box, which takes no focus itself.
bool isQtGroup(const QWidget* w)
{
    const auto* group = qobject_cast<const QGroupBox*>(w);
    return group && !group->isCheckable();
}

// Orders `stops` (controls inside `container`) as the operator reads them: row by row
// from the top, left to right in a row. A group box is read as one, where its title
// stands, and its own controls in their order inside it, so Tab finishes a group
// before it goes on to the group beside it.
void orderStops(const std::vector<QWidget*>& stops, const QWidget* container, const QWidget* window,
                std::vector<QWidget*>& out)
{
    struct Unit
    {
        QWidget* widget;
        QRect at; // in the window: a control's place, or a group's title row
        std::vector<QWidget*> members;
    };
    std::vector<Unit> units;
    for (QWidget* w : stops) {
        QWidget* unit = w;
        for (QWidget* p = w->parentWidget(); p && p != container; p = p->parentWidget())
            if (isGroup(p))
                unit = p;
        auto it = std::find_if(units.begin(), units.end(), [unit](const Unit& u) { return u.widget == unit; });
        if (it == units.end()) {
            QRect at(unit->mapTo(window, QPoint(0, 0)), unit->size());
            if (unit != w)
                at.setHeight(std::min(at.height(), unit->fontMetrics().height() * 3 / 2));
            units.push_back({unit, at, {}});
            it = units.end() - 1;
        }
        it->members.push_back(w);
    }
    // Rows: a unit whose middle lies within the height of a row's first unit stands in
    // that row.
    std::stable_sort(units.begin(), units.end(),
                     [](const Unit& a, const Unit& b) { return a.at.center().y() < b.at.center().y(); });
    for (size_t first = 0; first < units.size();) {
        size_t end = first + 1;
        while (end < units.size() && units[end].at.center().y() <= units[first].at.bottom())
            ++end;
        std::stable_sort(units.begin() + static_cast<long>(first), units.begin() + static_cast<long>(end),
                         [](const Unit& a, const Unit& b) { return a.at.left() < b.at.left(); });
        for (size_t i = first; i < end; ++i) {
            if (units[i].members.size() == 1 && units[i].members.front() == units[i].widget)
                out.push_back(units[i].widget);
            else
                orderStops(units[i].members, units[i].widget, window, out);
        }
        first = end;
    }
}
} // namespace

std::vector<QWidget*> VWindow::tabStops() const
{
    std::vector<QWidget*> stops;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->window() != this || w->focusProxy() || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || qobject_cast<QScrollArea*>(w))
            continue;
        if (isQtGroup(w))
            continue;
        stops.push_back(w);
    }
    std::vector<QWidget*> out;
    orderStops(stops, this, this, out);
    return out;
}

bool VWindow::focusNextPrevChild(bool next)
{
    if (!isWindow())
        return QWidget::focusNextPrevChild(next);
    const std::vector<QWidget*> stops = tabStops();
    if (stops.empty())
        return QWidget::focusNextPrevChild(next);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        focus = focusWidget();
    const int count = static_cast<int>(stops.size());
    int at = -1;
    for (int i = 0; focus && i < count && at < 0; ++i)
        if (stops[i] == focus || stops[i]->isAncestorOf(focus))
            at = i;
    int target = 0;
    if (at >= 0)
        target = (at + (next ? 1 : count - 1)) % count;
    else
        target = next ? 0 : count - 1;
    stops[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void VWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!isWindow() || event->spontaneous())
        return;
    // The window manager frames a shown window in its own time: the window follows
    // its window system's window until then, and is kept whole on the screen.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    keepOnScreen(this);
}

void VWindow::setTitle(const Text& title) { setWindowTitle(QString::fromStdU16String(title.str())); }

Text VWindow::title() const { return Text(windowTitle().toStdU16String()); }

void VWindow::setViewFont(const VFont* font) { setFont(font ? font->toQFont() : QFont()); }

void VWindow::enableCloseItem(bool enabled)
{
    if (closeEnabled_ == enabled)
        return;
    closeEnabled_ = enabled;
    if (!isWindow())
        return;
    Qt::WindowFlags flags;
    if (!enabled) {
        flagsBeforeGrey_ = windowFlags();
        // Only the close button goes: the window's other decorations are named, as a
        // window that names none gets every default one, the close button included.
        flags = flagsBeforeGrey_;
        if (!flags.testFlag(Qt::CustomizeWindowHint)) {
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
            if (windowType() == Qt::Window)
                flags |= Qt::WindowMinMaxButtonsHint;
        }
        flags.setFlag(Qt::WindowCloseButtonHint, false);
    } else {
        flags = flagsBeforeGrey_;
    }
    if (!isVisible() || !windowHandle()) {
        setWindowFlags(flags);
        return;
    }
    // A shown window keeps standing: setWindowFlags would hide it (Qt re-parents a
    // window whose flags change). The new flags go to the shown window itself.
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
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
