#pragma once
// The values every window manager sets in its initialisation step: the four picture
// names of its toolbar button (the stem with 1, 2, 3 and 3 again), its help number,
// its caption (also the window title), its menu text and the two further texts (both
// the caption's text).

class ViewManager;

namespace WindowValues {

// `stem` is the middle of the picture names: "LPSTIFF" gives CV_LPSTIFF1_BMP ...
void set(ViewManager& manager, const char* stem, int helpId, int captionId, int menuTextId);

} // namespace WindowValues
