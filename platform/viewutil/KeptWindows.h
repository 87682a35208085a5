#pragma once
// KeptWindows: the top-level windows of the configuration on screen that a File > Open
// keeps. Each window an operator has open stands on the screen as it is while the
// file is read; the file's manager in the same place of the view root, of the same
// class, takes the window over and builds only its content for the file's objects, so
// the window system's window is neither unmapped nor made and decorated again. The
// windows no manager of the file takes are closed once the file's windows are shown.
//
// A window given to the pool has been let go by its manager (as when it closes) and its
// content has been taken out of it: every control, menu, toolbar and child object of
// the replaced manager is hidden at once and deleted before the replaced configuration
// is released (the application class deletes what takeRetired gives it first), so that
// nothing on screen stays bound to an object that goes. The view root's own window (the main window) is handed over only when the
// file's view root asks for it: until then it stays as it is, bound to the
// configuration on screen.

#include <QObject>
#include <QPointer>

#include <typeindex>
#include <vector>

class ViewManager;
class VWindow;

class KeptWindows
{
public:
    KeptWindows() = default;
    ~KeptWindows();
    KeptWindows(const KeptWindows&) = delete;
    KeptWindows& operator=(const KeptWindows&) = delete;

    // The place of `manager` in its view root: its index, -1 for the view root itself.
    static int placeOf(const ViewManager& manager);

    // `manager`'s open window, to be kept: the manager lets go of it as when it closes
    // and its content is retired. False (nothing done) for a window whose content
    // cannot be built anew in place; the caller closes that one.
    bool keep(ViewManager& manager);
    // The window of `root` (a view root) is kept for the file's view root, handed over
    // only when asked for.
    void offer(ViewManager& root);

    // The window kept in `manager`'s place for a manager of its class, given to the
    // caller, or none. A window of another class than `windowClass` is closed.
    VWindow* take(const ViewManager& manager, const std::type_info& windowClass);

    // Closes every window no manager took, and forgets what was offered.
    void closeRest();
    bool isEmpty() const { return entries_.empty(); }

    // Hides `object` (a widget) and deletes it once the present event is handled, or
    // at deleteRetired, whichever comes first.
    void retire(QObject* object);
    // What was retired and is still there, handed to the caller to delete (before the
    // objects it was bound to go).
    std::vector<QPointer<QObject>> takeRetired();
    // Deletes what was retired and is still there.
    void deleteRetired();

private:
    struct Entry
    {
        int place = 0;
        std::type_index managerClass;
        QPointer<VWindow> window;
        ViewManager* root = nullptr; // an offered view root, whose window is taken on demand
    };
    std::vector<Entry> entries_;
    std::vector<QPointer<QObject>> retired_;
};
