#pragma once
// The table values of the three input-signal windows (editor, adjuster, display):
// pictures, help number, caption, frame and menu text, set by each manager's
// initialisation step as the view root's table has them.

class ViewManager;

namespace SignalWindowText {

enum Window { Edit, Adjust, Display };

void initialize(ViewManager& manager, Window window);

} // namespace SignalWindowText
