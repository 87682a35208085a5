#pragma once
// WindowPlacement: where a top-level window stands on the screen. A window manager
// frames a window's client area with its decoration (a title bar above, borders
// around); a window's place is the top left of that frame (QWidget::pos) and its size
// the size of the client area (QWidget::size), which is what the window state keeps.
// Until the window manager has framed a window its decoration is not known: the
// decoration last seen on a framed window of the program stands in for it.

#include <QMargins>
#include <QRect>

class QWidget;

class WindowPlacement
{
public:
    // The frame a window takes that wants its frame at `wanted`, on an `available`
    // area of the screen, with `decoration` around its client area: no larger than
    // the area (the client area gives up what the frame must), with at least one
    // pixel of client area, and moved onto the area; a frame that cannot lie wholly
    // on it keeps its top left there, so that the title bar stays within reach.
    static QRect onScreen(const QRect& available, const QMargins& decoration, const QRect& wanted);

    // Whether the decoration of the top-level `window` is known: the window manager
    // has framed it, or it has none (a frameless window, a platform without a window
    // manager's frames).
    static bool isDecorationKnown(const QWidget* window);
    // The decoration of the top-level `window`: the window manager's where known;
    // before, the decoration last seen on a framed window, else a title bar of the
    // window's style above and a thin border around.
    static QMargins decorationOf(const QWidget* window);
    // Keeps the decoration of a framed `window` for the windows not framed yet.
    static void noteDecoration(const QWidget* window);

    // A top-level window that stands for something the operator must always reach
    // (the station's panel beside the program): the program's windows that open
    // without a place of their own open clear of it where the screen has room. None
    // forgets it; a window that goes is forgotten by itself.
    static void keepClearOf(const QWidget* window);
    // Its frame on the screen, title bar included; empty while there is none or it is
    // not shown.
    static QRect keptClearFrame();
    // Whether `window` is the window kept clear.
    static bool isKeptClear(const QWidget* window);
    // Where a window whose frame stands at `frame` goes to be clear of the window kept
    // clear, wholly on `available`: the nearest of the places left of, right of, below
    // and above the kept window; `frame`'s own place where it is clear already or
    // the area has room for none of them.
    static QPoint clearOfKept(const QRect& available, const QRect& frame);
    // Where a window whose frame stands at `frame` covers the least of the window kept
    // clear, wholly on `available`: its own column or one left or right of the kept
    // window, with its own row, one above or below it, or one with only its title bar
    // above it, pushed onto the area (the nearest of those that cover equally little).
    // A place with the title bar clear of the kept window comes before any with it
    // under it (the kept window stands above: a title bar under it, with its close
    // button, is out of reach), then one clear of `avoid` (the main window's menus)
    // before one over it, in its own column just below `avoid` too. For a window too
    // large to stand clear of it.
    static QPoint leastOverKept(const QRect& available, const QRect& frame, const QRect& avoid = QRect());

    // The strip at the top of a frame that must stay within reach: its title bar, with
    // the close button, `height` pixels high.
    static QRect titleBarOf(const QRect& frame, int height) { return QRect(frame.topLeft(), QSize(frame.width(), height)); }
    // The height of that strip for `window`'s frame: its decoration's top; a title bar
    // of its style where it has none (a frame not drawn by a window manager).
    static int titleBarHeight(const QWidget* window);
    // Whether the title bar of a frame at `frame` lies under the window kept clear.
    static bool titleBarUnderKept(const QRect& frame, int titleBar);
    // Moves the top-level `window` (shown, or about to show) clear of the window kept
    // clear where its screen has room; false where it stays over it.
    static bool moveClearOfKept(QWidget* window);
};
