#pragma once
// The table values of the control editors' and the drive window's managers, set by
// each manager's initialisation step: the four toolbar pictures of one stem, the help
// number, the caption (also the window title and both further texts) and the menu
// text.

class ViewManager;

namespace ControlWindowText {

struct Values
{
    const char16_t* bitmapStem;
    int helpId;
    int captionId;
    int menuTextId;
};

inline constexpr Values kCtrlChanEdit{u"CTRL", 314, 7401, 2509};
inline constexpr Values kCtrlModeEdit{u"MODE", 326, 7414, 2528};
inline constexpr Values kValveAdjust{u"DRIVE", 415, 8401, 2521};

void initialize(ViewManager& manager, const Values& values);

} // namespace ControlWindowText
