#pragma once
// VWindow: every window and control of the window layer. A Qt widget that is
// also a registered object, placed in its parent by a VFrame; whenever the
// window is resized or its font changes it re-places its framed children, so
// controls framed in fractions follow their group and groups framed in dialog
// units follow the font.

#include "platform/parameters/Text.h"
#include "platform/viewutil/DialogUnits.h"
#include "platform/viewutil/VFrame.h"
#include "platform/winkit/VObject.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class VFont;
class ViewManager;

class VWindow : public QWidget, public VObject
{
    CV_CLASS(VWindow)
public:
    explicit VWindow(QWidget* parent = nullptr);
    VWindow(const VFrame& frame, QWidget* parent);
    ~VWindow() override;

    const VFrame& frame() const { return frame_; }
    bool hasFrame() const { return framed_; }
    // Sets the frame and places the window by it at once.
    void setFrame(const VFrame& frame);
    // Drops the frame: the window is then placed by whoever holds it (a grid).
    void clearFrame() { framed_ = false; }

    // The dialog units of this window's font.
    DialogUnits dialogUnits() const { return DialogUnits(font()); }

    // Places this window in its parent by its frame (the screen for a top-level window).
    void placeInParent();
    // Places every framed child window in this window.
    virtual void placeChildren();
    // A top-level window after it was placed or its contents changed: it is made to
    // show what it holds (windows of rows grow to them) and kept whole on the
    // available screen, with its size at most that of the screen.
    virtual void fitWindow();
    // Moves and, if need be, shrinks a top-level window so that it lies wholly
    // within the available area of its screen, title bar included. A window placed
    // afresh (`placedAfresh`: the program chose its place just now), or one that grows
    // where it stands until it covers the window kept clear (the station's panel), moves
    // clear of that; a window that stood over it already stays where it was put (by the
    // operator, or by the record it was read from).
    static void keepOnScreen(QWidget* window, bool placedAfresh = false);
    // Where the frame of this top-level window stands (its top left, title bar
    // included): pos(), or, while the window manager has not framed the window yet,
    // where the frame was put.
    QPoint framePosition() const;
    // Puts the top left of this top-level window's frame at `at`: before the window
    // manager frames the window too (the client area then goes where the decoration
    // is expected to put it, and the window is put right once framed).
    void moveFrameTo(const QPoint& at);
    // The area that framed children are placed in (fractions are of its size), and
    // where it begins in the window.
    virtual QSize childAreaSize() const { return size(); }
    virtual QPoint childAreaOrigin() const { return QPoint(0, 0); }
    // Where the frame of a top-level window counts from, on the screen: its corner,
    // or for a dialog the client area of the window that owns it.
    virtual QPoint windowOrigin() const { return QPoint(0, 0); }
    void setTitle(const Text& title);
    Text title() const;

    // The view font of this window and its children; none restores the parent's font.
    virtual void setViewFont(const VFont* font);

    // A view kept on the screen over File > Open binds itself to `model`, the object of
    // the file's configuration that stands where the one it shows stood, and then shows
    // it as a new view of `model` would, repainting only what differs. False when it
    // cannot (another kind of object, another layout): nothing has changed, and a new
    // view is made in its place. A view that answers true holds nothing of the object
    // it showed before (no pointer, no callback), nor do its controls.
    virtual bool rebind(VObject* model)
    {
        (void)model;
        return false;
    }

    // The kit's enable and hide operations.
    void enable(int on) { setEnabled(on != 0); }
    void hideWindow(int hide) { setVisible(hide == 0); }

    // Greys or restores the close item of a top-level window (its title-bar close
    // button); while greyed a close request from the window frame is refused. A shown
    // window stays shown.
    void enableCloseItem(bool enabled);
    bool isCloseItemEnabled() const { return closeEnabled_; }

    // The manager whose window this is (top-level windows): a close from the window
    // frame asks its closeRequest, and once closed tells its viewClosed.
    void setManager(ViewManager* manager) { manager_ = manager; }
    ViewManager* getManager() const { return manager_; }

    // Scroll position of a scrolling window; 0, 0 for the others.
    virtual void getScrollPosition(int& x, int& y) const
    {
        x = 0;
        y = 0;
    }
    virtual void setScrollPosition(int, int) {}

    // The controls Tab stops at in this top-level window, in the order Tab visits
    // them: row by row from the top, left to right in a row, as the operator reads
    // the window. Hidden, disabled and untabbable widgets (labels, group titles) are
    // left out.
    std::vector<QWidget*> tabStops() const;

protected:
    // A shown window whose size follows what it holds once it is filled again (a
    // window kept over File > Open while its rows are built anew): a frame only moves
    // it, and the size the frame gives waits until the window is filled (takeFrameSize),
    // so that the window is not resized to the frame and straight back to its rows,
    // and painted whole twice.
    virtual bool sizeFollowsContents() const { return false; }
    // The size the last frame gave while the size followed the contents (none when the
    // frame gave none since), and forgets it.
    std::optional<QSize> takeFrameSize() { return std::exchange(frameSize_, std::nullopt); }

    // Tab and Shift+Tab in a top-level window follow tabStops().
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Follows the window system's window of a top-level window until the window
    // manager has framed it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VFrame frame_;
    bool framed_ = false;
    bool closeEnabled_ = true;
    Qt::WindowFlags flagsBeforeGrey_;
    ViewManager* manager_ = nullptr;
    // Where the frame is to stand once the window manager has framed the window.
    std::optional<QPoint> framePending_;
    std::optional<QSize> frameSize_;
};
