#include "platform/viewutil/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <tuple>

namespace {
// The decoration of the window last seen framed; none seen yet while its top is 0
// (every window manager's frame has a title bar).
QMargins lastSeen;

QMargins decorationNow(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

bool isFrameless(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return window->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
           type == Qt::SplashScreen || type == Qt::Desktop;
}

QPointer<const QWidget>& keptClear()
{
    static QPointer<const QWidget> window;
    return window;
}

// The offscreen platform frames a window as soon as it is made, with no window
// manager between: nothing is to be expected before.
bool isOffscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
} // namespace

QRect WindowPlacement::onScreen(const QRect& available, const QMargins& decoration, const QRect& wanted)
{
    const QSize least(decoration.left() + decoration.right() + 1, decoration.top() + decoration.bottom() + 1);
    const QSize size = wanted.size().boundedTo(available.size()).expandedTo(least);
    // Past the right or bottom edge: back onto the area; then past the left or top
    // edge: onto it, which wins where the frame is wider or higher than the area.
    const int x = std::max(available.left(), std::min(wanted.left(), available.right() + 1 - size.width()));
    const int y = std::max(available.top(), std::min(wanted.top(), available.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

bool WindowPlacement::isDecorationKnown(const QWidget* window)
{
    return isFrameless(window) || isOffscreen() || !decorationNow(window).isNull();
}

QMargins WindowPlacement::decorationOf(const QWidget* window)
{
    if (isFrameless(window))
        return QMargins();
    const QMargins known = decorationNow(window);
    if (!known.isNull() || isOffscreen())
        return known;
    if (lastSeen.top() > 0)
        return lastSeen;
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}

void WindowPlacement::noteDecoration(const QWidget* window)
{
    if (isFrameless(window))
        return;
    const QMargins known = decorationNow(window);
    if (known.top() > 0)
        lastSeen = known;
}

void WindowPlacement::keepClearOf(const QWidget* window) { keptClear() = window; }

bool WindowPlacement::isKeptClear(const QWidget* window) { return window && keptClear() == window; }

QRect WindowPlacement::keptClearFrame()
{
    const QWidget* window = keptClear();
    if (!window || !window->isVisible() || window->isMinimized())
        return {};
    return QRect(window->geometry().topLeft(), window->size()).marginsAdded(decorationOf(window));
}

int WindowPlacement::titleBarHeight(const QWidget* window)
{
    if (!window)
        return 0;
    const int top = decorationOf(window).top();
    return top > 0 ? top : window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

bool WindowPlacement::titleBarUnderKept(const QRect& frame, int titleBar)
{
    const QRect kept = keptClearFrame();
    return !kept.isEmpty() && titleBarOf(frame, titleBar).intersects(kept);
}

QPoint WindowPlacement::leastOverKept(const QRect& available, const QRect& frame, const QRect& avoid)
{
    const QRect kept = keptClearFrame();
    if (kept.isEmpty() || !frame.intersects(kept))
        return frame.topLeft();
    const int titleBar = titleBarHeight(keptClear());
    const auto covered = [&](const QPoint& p) {
        const QRect over = QRect(p, frame.size()).intersected(kept);
        return over.isEmpty() ? 0LL : static_cast<long long>(over.width()) * over.height();
    };
    // Title bar clear first, then clear of `avoid`, then the least covered, then the
    // nearest.
    using Rank = std::tuple<bool, bool, long long, int>;
    const auto rank = [&](const QPoint& p) {
        const QRect r(p, frame.size());
        return Rank{titleBarUnderKept(r, titleBar), !avoid.isEmpty() && r.intersects(avoid), covered(p),
                    (p - frame.topLeft()).manhattanLength()};
    };
    QPoint best = frame.topLeft();
    Rank bestRank = rank(best);
    // Each of its own column, left of and right of the kept window, with each of its own
    // row, above and below it, and the row that leaves its title bar just above it: a
    // corner of the screen may leave the least covered.
    const int xs[] = {frame.left(), kept.left() - frame.width(), kept.right() + 1};
    const int ys[] = {frame.top(), kept.top() - frame.height(), kept.bottom() + 1, kept.top() - titleBar,
                      avoid.isEmpty() ? frame.top() : avoid.bottom() + 1};
    for (int x : xs)
        for (int y : ys) {
            const QPoint p(std::max(available.left(), std::min(x, available.right() + 1 - frame.width())),
                           std::max(available.top(), std::min(y, available.bottom() + 1 - frame.height())));
            if (const Rank r = rank(p); r < bestRank) {
                best = p;
                bestRank = r;
            }
        }
    return best;
}

QPoint WindowPlacement::clearOfKept(const QRect& available, const QRect& frame)
{
    const QRect kept = keptClearFrame();
    if (kept.isEmpty() || !frame.intersects(kept))
        return frame.topLeft();
    const auto onArea = [&](QPoint p) {
        p.setX(std::max(available.left(), std::min(p.x(), available.right() + 1 - frame.width())));
        p.setY(std::max(available.top(), std::min(p.y(), available.bottom() + 1 - frame.height())));
        return p;
    };
    const QPoint places[] = {QPoint(kept.left() - frame.width(), frame.top()), QPoint(kept.right() + 1, frame.top()),
                             QPoint(frame.left(), kept.bottom() + 1), QPoint(frame.left(), kept.top() - frame.height())};
    QPoint best = frame.topLeft();
    int bestDistance = -1;
    for (const QPoint& wanted : places) {
        const QPoint p = onArea(wanted);
        if (QRect(p, frame.size()).intersects(kept) || !available.contains(QRect(p, frame.size())))
            continue;
        const int distance = (p - frame.topLeft()).manhattanLength();
        if (bestDistance < 0 || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

bool WindowPlacement::moveClearOfKept(QWidget* window)
{
    if (!window || !window->isWindow())
        return true;
    const QRect kept = keptClearFrame();
    const QRect frame(window->pos(), window->size().grownBy(decorationOf(window)));
    if (kept.isEmpty() || !frame.intersects(kept))
        return true;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPoint at = clearOfKept(screen->availableGeometry(), frame);
    if (at == frame.topLeft())
        return false;
    window->move(at);
    return true;
}
