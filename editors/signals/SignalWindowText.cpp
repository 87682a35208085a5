#include "editors/signals/SignalWindowText.h"

#include "platform/viewutil/ViewManager.h"

namespace SignalWindowText {

namespace {
struct Row
{
    const char16_t* stem;
    int helpId;
    int captionId;
    int menuTextId;
    VFrame frame;
};

Row rowOf(Window window)
{
    switch (window) {
    case Adjust: return {u"INA", 401, 3430, 2517, VFrame()};
    case Display: return {u"IND", 501, 5401, 2523, VFrame(100, 100, 450, 206)};
    case Edit:
    default: return {u"IN", 301, 3400, 2507, VFrame()};
    }
}
} // namespace

void initialize(ViewManager& manager, Window window)
{
    const Row row = rowOf(window);
    auto name = [&](int look) {
        return Text(u"CV_") + Text(row.stem) + Text::number(static_cast<long>(look)) + Text(u"_BMP");
    };
    manager.setBitmapNames(name(1), name(2), name(3), name(3));
    manager.setHelpId(row.helpId);
    manager.setCaption(Text::resource(row.captionId));
    if (!row.frame.isEmpty())
        manager.setFrame(row.frame);
    manager.setMenuText(Text::resource(row.menuTextId));
    manager.setTipText(Text::resource(row.captionId));
    manager.setStatusText(Text::resource(row.captionId));
}

} // namespace SignalWindowText
