#pragma once
// The table values of the control editors' and the drive window's managers, set by
// each manager's initialisation step: the four toolbar pictures of one stem, the help
// number, the caption (also the window title and both further texts) and the menu
// text.

class VArchiver;
class VClass;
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

// Reads the version of a manager's record: the version when it lies in [lowest,
// highest], else 0 after refusing the rest of the record with "Invalid version of
// object <class>." (also 0 when the stream failed).
long readVersion(VArchiver& archiver, const VClass& cls, long lowest, long highest);

} // namespace ControlWindowText
