#pragma once
// The pieces the monitoring windows share: their managers' table values, their own
// toolbars of picture buttons, and the emptying of their rows.

#include "platform/parameters/Text.h"
#include "platform/viewutil/VFrame.h"

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>

class CVToolBar;
class CvPicButton;
class OrderedView;
class QWidget;
class VButton;
class ViewManager;

namespace MonitorWindow {

// The manager's bitmap names (stem 1, 2, 3 and 3 again), help number, caption, menu
// text and the two further texts (both the caption); the frame when one is given.
void initialize(ViewManager& manager, const char* bitmapStem, int helpId, int captionId, int menuTextId,
                const VFrame& frame = VFrame());

// The four bitmap names of a stem: CV_<stem>1_BMP, 2, 3 and 3 again.
std::array<Text, 4> bitmapNames(const char* stem);

// Appends a picture button to a window's own toolbar; `handler` runs when it is pressed.
CvPicButton* addButton(CVToolBar* bar, const char* bitmapStem, const Text& tip,
                       std::function<void()> handler);

// A command that ran without changing the button's state shows it was pressed.
void blink(VButton* button);

// Takes every control out of the window, from the last row to the first and from the
// last column to the first, and deletes it.
void removeAllControls(OrderedView* window);

// Takes the buttons off the window's toolbar (last first), deletes them and removes
// the toolbar; the window keeps the keyboard focus.
void removeToolBar(OrderedView* window);

// Moves the keyboard focus from the window's child controls to the window itself.
void clearChildFocus(QWidget* window);

// The status text of the application's manager at `index` (a button's tip), or the
// string-table text `fallbackId` when there is none.
Text statusTextOf(const ViewManager& caller, int index, int fallbackId);
// Shows the window of the application's manager at `index`, `caller` asking.
void showManager(ViewManager& caller, int index);

// The entry of `named` whose name is `which` (the windows' buttons and items, for
// tests and the toolbar); none when there is none.
template <class T> T* byName(std::initializer_list<std::pair<const char*, T*>> named, const char* which)
{
    for (const auto& [name, entry] : named)
        if (std::strcmp(name, which) == 0)
            return entry;
    return nullptr;
}

} // namespace MonitorWindow
