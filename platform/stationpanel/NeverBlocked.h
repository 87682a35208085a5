#pragma once
// NeverBlocked: keeps one top-level window answering whatever modal windows of the
// process come and go.
//
// Qt blocks every window of the process but a modal window's own (transient) children,
// and it asks twice: the window system's input is dropped for a window it has marked
// blocked (a mark it sets only as modal windows are shown and hidden, telling the window
// by a WindowBlocked event), and a widget's input is refused when, asked afresh, a modal
// window blocks it. The window watched here stands as a transient child of the modal
// window on top, and is put there again at each of the moments either answer can change:
// - the window is told it is blocked (a modal window shown over it, its transient parent
//   changed): at once, so the mark is cleared before any input can meet it;
// - before each input event reaches it (a mouse button, a key, the wheel, a touch): so
//   the fresh question finds it a child of the modal window on top, whatever modal windows
//   came, went or were destroyed since (a box destroyed clears a transient link without a
//   word to anyone);
// - the modal window it follows hidden or destroyed, and while it is shown, at each tick
//   of its owner's refresh (through follow()), so that it does not stand as the child of a
//   window that has gone.
// Where the modal window on top is a transient child of the watched window itself (a box
// that took the watched window as its owner because it was the active one), that link is
// cut first: nothing of the program belongs to the window kept answering, and a transient
// cycle would make Qt's ancestry walk endless.

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

class NeverBlocked : public QObject
{
public:
    // Watches `window` (a top-level widget) for its life; a child of it.
    explicit NeverBlocked(QWidget& window);

    // Makes the window a transient child of the modal window on top, or of none when no
    // modal window is shown. Cheap when nothing changed.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchHandle();
    void setFollowed(QWindow* modal);

    QWidget& window_;
    QPointer<QWindow> handle_;
    QPointer<QWindow> followed_;
};
