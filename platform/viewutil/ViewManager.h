#pragma once
// ViewManager: the model side of one window. It lives as long as the application,
// is archived with the views, and builds its window only when the window is first
// shown (createWindow); when the window closes the manager forgets it (viewClosed)
// and keeps its state (place, size, scroll position) for the next showing and for
// the configuration file. It owns the link to its menu item, toolbar button and
// key accelerator, which open the window, and enables them by isViewValid.

#include "platform/parameters/Parameter.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VFrame.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VWindow.h"

#include <QPointer>

#include <array>
#include <optional>
#include <vector>

class ApplicationViewManager;
class QAction;
class VFont;

class ViewManager : public Parameter
{
    CV_CLASS(ViewManager)
public:
    // The window-state record: where the window was, whether it was open and where
    // it was scrolled to. Positions and sizes are in dialog units of the view font.
    struct WindowState
    {
        VFrame frame;
        int open = 0;
        int scrollX = 0;
        int scrollY = 0;
        friend bool operator==(const WindowState&, const WindowState&) = default;
    };

    ViewManager();
    ViewManager(ApplicationViewManager* views, VMenuItem* menuItem = nullptr, VButton* button = nullptr,
                int keyCode = 0);
    // Destroys the window; the menu item and button stay with their menus.
    ~ViewManager() override;

    // Window manager operations, in slot order.
    virtual int viewClosed();
    virtual int closeRequest();
    virtual void setViewFont(const VFont* font);
    virtual int createWindow();
    virtual void destroyWindow();
    virtual int restoreDisplay();
    // Shows the window, building it first while there is none; a window already shown
    // or minimised comes back to the front, active, as from its menu item.
    virtual int showWindow(VWindow* caller = nullptr);
    virtual int closeWindow();
    // Lets go of the window as when it closes (viewClosed), without closing it: the
    // window stays on the screen for the manager that takes this one's place (File >
    // Open keeping the windows). Answers the window, none while closed.
    VWindow* handOverWindow();
    virtual int isViewValid();
    virtual void connectToMenuItem(VMenuItem* item);
    virtual void connectToButton(VButton* button);
    virtual void connectToKeyAccel(int keyCode);
    // The view root read its model root after this manager's record: a manager that
    // its record did not give a model (a refused record) takes this one, so it works.
    virtual void adoptModel(VObject*) {}

    // Brings a top-level window to the front with the focus, restored first when the
    // operator had minimised it.
    static void bringForward(QWidget* window);

    // Re-asks isViewValid and enables or disables the menu item and the button.
    void setValidity();

    // The window, none while closed.
    VWindow* getWindow() const { return window_; }
    // Makes `window` this manager's window: closing it asks closeRequest, then
    // viewClosed. createWindow calls it with the window it built.
    void setWindow(VWindow* window);

    ApplicationViewManager* getAppViewManager() const { return views_; }
    void setAppViewManager(ApplicationViewManager* views) { views_ = views; }
    VMenuItem* getMenuItem() const;
    VButton* getButton() const;
    int getKeyCode() const { return keyCode_; }

    // Members the managers set in their initialisation step.
    void setBitmapNames(const Text& up, const Text& down, const Text& disabled, const Text& disabledDown);
    void setBitmapNames(const std::array<Text, 4>& names) { bitmaps_ = names; }
    const std::array<Text, 4>& getBitmapNames() const { return bitmaps_; }
    void setHelpId(int id) { helpId_ = id; }
    int getHelpId() const { return helpId_; }
    void setCaption(const Text& caption);
    const Text& getCaption() const { return caption_; }
    void setMenuText(const Text& text) { menuText_ = text; }
    const Text& getMenuText() const { return menuText_; }
    // The two further texts: the toolbar button's tip and the status text.
    void setTipText(const Text& text) { tipText_ = text; }
    const Text& getTipText() const { return tipText_; }
    void setStatusText(const Text& text) { statusText_ = text; }
    const Text& getStatusText() const { return statusText_; }
    // The window's frame (position and size; fractions are of the screen): the
    // frame's top left (title bar included) and the size of the client area. A frame
    // set here is the manager's own, where its window opens until it has a place.
    void setFrame(const VFrame& frame)
    {
        state_.frame = frame;
        ownFrame_ = frame;
    }
    const VFrame& getFrame() const { return state_.frame; }
    // Whether the window has a place of its own: its window stood somewhere (in this
    // run, or open when its record was written), or its record holds a frame other
    // than the manager's own. A window with none opens clear of the others, and so does
    // one that last stood where the program put it (the operator did not move it): the
    // main window and the other windows may stand elsewhere by now.
    bool hasSavedPlace() const
    {
        return !programsPlace_ && (placeTaken_ || state_.open || !(state_.frame == ownFrame_));
    }
    // Where the window's frame last stood in this run, in pixels (the record's frame is
    // in dialog units, which change with the font); none before it stood anywhere.
    const std::optional<QPoint>& placeThisRun() const { return placeThisRun_; }
    // The view font is kept as a copy: whoever made the font may release it (a
    // view root replaces its font while a file is read) without leaving this
    // manager or its window a font that is gone.
    const VFont* getViewFont() const { return viewFont_ ? &*viewFont_ : nullptr; }
    void storeViewFont(const VFont* font);

    // Scroll position kept while the window is closed.
    void keepScrollPosition(int x, int y);
    void getKeptScrollPosition(int& x, int& y) const;

    // The window-state record as it stands now (taken from the window while it is open).
    WindowState windowState() const;
    void setWindowState(const WindowState& state) { state_ = state; }
    // The state a manager taking this one's place carries on: the window's while it is
    // open, otherwise the kept one, which after reading is the record's (whether the
    // window was open included) until the window is shown.
    WindowState keptWindowState() const { return window_ ? windowState() : state_; }

    // Applies the kept window parameters to a new window: frame, font, title; through
    // the application view manager when there is one.
    void initWindowParms();

    // The library's record of the manager: the window-state record.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    // Same class and equal window-state records, help id and texts.
    int isEqual(const VObject* other) const override;

    // Refuses a manager record (or the part of one) of a version its reader does not
    // take: the rest of the record is skipped and the operator is told "Invalid
    // version of object <class>.".
    static void refuseRecordVersion(VArchiver& archiver, const VClass& cls);
    // Reads an object the record no longer uses and releases it when the read made it
    // (a reference to an object the stream had already belongs to its owner).
    static void readAndDrop(VArchiver& archiver);

protected:
    // Settings of what the window shows, kept with its place in the record (a graph's
    // zoom): written as the record is written, left out of the image compared for
    // changes, and given back as it is read (then in keptShownSettings).
    virtual std::vector<double> shownSettings() const { return {}; }
    const std::vector<double>& keptShownSettings() const { return keptShown_; }

private:
    void captureWindowState();

    ApplicationViewManager* views_ = nullptr;
    QPointer<VMenuItem> menuItem_;
    QPointer<VButton> button_;
    QAction* keyAction_ = nullptr;
    int keyCode_ = 0;
    std::array<Text, 4> bitmaps_;
    int helpId_ = 0;
    Text caption_;
    Text menuText_;
    Text tipText_;
    Text statusText_;
    std::optional<VFont> viewFont_;
    QPointer<VWindow> window_;
    WindowState state_;
    VFrame ownFrame_;
    bool placeTaken_ = false;
    bool closing_ = false;
    std::optional<QPoint> placeThisRun_;
    // Where the program last placed the window (none: where its record put it), and
    // whether it still stood there when it closed.
    std::optional<QPoint> placedAt_;
    bool programsPlace_ = false;
    std::vector<double> keptShown_;
};
