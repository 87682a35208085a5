/*
 * Gives a manager its pictures, help number and texts from one table entry, and reads the version
 * at the head of a manager's own record part.
 */
#include "editors/control/ControlWindowText.h"

#include "platform/viewutil/ViewManager.h"
#include "platform/winkit/VArchiver.h"

namespace ControlWindowText {

void initialize(ViewManager& manager, const Values& values)
{
    // Stem CTRL with look 1 gives CV_CTRL1_BMP.
    auto name = [&](int look) {
        return Text(u"CV_") + Text(values.bitmapStem) + Text::number(static_cast<long>(look)) + Text(u"_BMP");
    };
    manager.setBitmapNames(name(1), name(2), name(3), name(3));
    manager.setHelpId(values.helpId);
    const Text caption = Text::resource(values.captionId);
    manager.setCaption(caption);
    manager.setMenuText(Text::resource(values.menuTextId));
    manager.setTipText(caption);
    manager.setStatusText(caption);
}

long readVersion(VArchiver& a, const VClass& cls, long lowest, long highest)
{
    const long version = a.getLong();
    // Checked before the range, so a failed read is not refused as a wrong version. As 0 means
    // failure, lowest must be at least 1.
    if (!a.ok())
        return 0;
    if (version < lowest || version > highest) {
        ViewManager::refuseRecordVersion(a, cls);
        return 0;
    }
    return version;
}

} // namespace ControlWindowText
