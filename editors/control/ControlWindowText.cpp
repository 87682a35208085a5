#include "editors/control/ControlWindowText.h"

#include "platform/viewutil/ViewManager.h"

namespace ControlWindowText {

void initialize(ViewManager& manager, const Values& values)
{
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

} // namespace ControlWindowText
