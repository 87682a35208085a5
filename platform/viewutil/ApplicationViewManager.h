#pragma once
// ApplicationViewManager: the view root of one configuration. It owns the ordered
// list of view managers (a manager's index is its position), the toolbar
// selection (which managers have a toolbar button), the main window, the view font
// handed to every manager, and the key codes of the application. It archives the
// managers and re-opens the windows that were open.

#include "platform/viewutil/ViewManager.h"

#include <functional>
#include <memory>
#include <vector>

class ApplicationClass;
class KeptWindows;
class OrderedAppView;

class ApplicationViewManager : public ViewManager
{
    CV_CLASS(ApplicationViewManager)
public:
    ApplicationViewManager();
    explicit ApplicationViewManager(ApplicationClass* application);
    // Deletes the managers (after closing their windows) and the main window.
    ~ApplicationViewManager() override;

    // The application object of the library (none until one registers).
    static ApplicationClass* getAppClass();
    static void setAppClass(ApplicationClass* application);

    // Managers. The list owns them.
    void addViewManager(ViewManager* manager);
    // Puts `manager` at `index` in place of the manager there, which is deleted.
    void replaceViewManager(int index, ViewManager* manager);
    ViewManager* viewModelAt(int index) const;
    int getNumViewManagers() const { return static_cast<int>(managers_.size()); }
    int indexOf(const ViewManager* manager) const;

    // Toolbar selection: the managers, by index, that have a toolbar button, in the
    // order selected.
    void selectToolbarItem(int index);
    void deselectToolbarItem(int index);
    bool isToolbarItemSelected(int index) const;
    const std::vector<int>& getToolbarSelection() const { return toolbar_; }
    // The toolbar entries of the record last read that name no manager of it (below 0,
    // or past the last): left out of the selection, for the reader to tell.
    const std::vector<long>& refusedToolbarEntries() const { return refusedToolbar_; }
    void setToolbarSelection(std::vector<int> indices) { toolbar_ = std::move(indices); }
    // Makes the main window's toolbar anew: one picture button per selected manager,
    // from its bitmap names and tip text, connected to the manager.
    void rebuildToolbar();

    // The main window (the manager's own window).
    OrderedAppView* getMainWindow() const;

    // Applies a manager's kept window parameters (frame, font, title, scroll
    // position) to its new window. A window with a place of its own opens there
    // (kept on the screen); one without, that would open exactly where another
    // window of the application stands, opens down and right of it (cascaded).
    void initWindowParms(ViewManager* manager);
    using ViewManager::initWindowParms;
    // A window without a place of its own, just built and filled, at the size it shows
    // at: placed again as initWindowParms placed it, now that its size is known.
    void placeBuiltWindow(VWindow* window) const { cascade(window); }

    // Keeps `font` as the view font and hands it to every manager and window.
    void setViewFont(const VFont* font) override;
    // Re-opens the windows that were open when the record was written.
    void displayViewManagers();
    // Closes every manager's window (the main window stays).
    void closeViews();
    // Closes every manager's open window as the operator closes it (each manager
    // lets go of what its window held; the window itself goes once the present event
    // is handled); the main window stays. Answers the managers whose window was open.
    // Given `keep`, the windows whose content can be built anew in place stay on the
    // screen, emptied, for the managers of the file read next, and so does the main
    // window until the file's view root asks for it.
    std::vector<ViewManager*> closeOpenViews(KeptWindows* keep = nullptr);
    // Hides every window, the main window too.
    void hideViews();

    // Key codes of the application: `handler` runs when the key is pressed in any
    // window of the application. The returned action identifies the registration.
    QAction* addKeyCode(int keyCode, std::function<void()> handler);
    void removeKeyCode(QAction* action);
    int getNumKeyCodes() const { return static_cast<int>(keys_.size()); }
    // Fires the key code's handler as a key press would; false when none is registered.
    bool pressKeyCode(int keyCode);

    virtual int showAbout() { return 1; }

    // The main window's title bar, menu bar and toolbar on the screen: its frame down
    // to where its rows begin. The program's windows stay clear of them where the
    // screen has room.
    static QRect menusOf(const VWindow& main);
    // The same of the main window of the running application; empty while it has none
    // shown.
    static QRect mainWindowMenus();

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    // Deletes every manager (a record whose windows are not taken) and the selection.
    void removeViewManagers();
    // The main window was made: it gets the key codes.
    void attachKeyCodes();
    // Moves `window` down and right, a title bar at a time, while another shown
    // window of the application stands at its place; it stays on its screen.
    void cascade(VWindow* window) const;
    // Where the frame (of size `frame`) of a window without a place opens beside the
    // main window `main`, within `avail`: at the first place for which `taken` is
    // false (no other window stands there), cascading by `step` pixels.
    static QPoint openingPlace(const VWindow& main, const QSize& frame, const QRect& avail,
                               const std::function<bool(const QPoint&)>& taken, int step);

private:
    std::vector<std::unique_ptr<ViewManager>> managers_;
    std::vector<int> toolbar_;
    std::vector<long> refusedToolbar_;
    std::vector<std::unique_ptr<QAction>> keys_;
};
