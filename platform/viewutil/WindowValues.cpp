/*
 * Turns one stem and two text resource ids into a window manager's button pictures and texts,
 * passed on through its setters.
 */
#include "platform/viewutil/WindowValues.h"

#include "platform/viewutil/ViewManager.h"

namespace WindowValues {

void set(ViewManager& manager, const char* stem, int helpId, int captionId, int menuTextId)
{
    const Text s = Text::fromLatin1(stem);
    // Look 2 of stem "LPSTIFF" gives CV_LPSTIFF2_BMP; the stem carries no prefix, digit or suffix
    // of its own.
    auto name = [&](int look) { return Text(u"CV_") + s + Text::number(static_cast<long>(look)) + Text(u"_BMP"); };
    manager.setBitmapNames(name(1), name(2), name(3), name(3));
    manager.setHelpId(helpId);
    manager.setCaption(Text::resource(captionId));
    manager.setMenuText(Text::resource(menuTextId));
    manager.setTipText(Text::resource(captionId));
    manager.setStatusText(Text::resource(captionId));
}

} // namespace WindowValues
