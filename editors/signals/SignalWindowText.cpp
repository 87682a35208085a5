/*
 * Gives each signal window its fixed looks and texts from one table and writes and reads the
 * common head of the editors' records. A manager passes itself and its window kind to initialize,
 * which looks up the row and sets the values. putRecordHead and getRecordHead must keep the same
 * field order.
 */
#include "editors/signals/SignalWindowText.h"

#include "core/system/System.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/winkit/VArchiver.h"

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
    case Adjust:
        return {u"INA", 401, 3430, 2517, VFrame()};
    case Display:
        return {u"IND", 501, 5401, 2523, VFrame(100, 100, 450, 206)};
    case OutputEdit:
        return {u"OUT", 308, 4400, 2508, VFrame()};
    case ConstantEdit:
        return {u"CONST", 318, 3410, 2510, VFrame()};
    case Edit:
    default:
        return {u"IN", 301, 3400, 2507, VFrame()};
    }
}
} // namespace

void initialize(ViewManager& manager, Window window)
{
    const Row row = rowOf(window);
    // The stem and a number make the name: for Edit, look 1 gives CV_IN1_BMP. Look 3 serves the
    // last two pictures.
    auto name = [&](int look) {
        return Text(u"CV_") + Text(row.stem) + Text::number(static_cast<long>(look)) + Text(u"_BMP");
    };
    manager.setBitmapNames(name(1), name(2), name(3), name(3));
    manager.setHelpId(row.helpId);
    manager.setCaption(Text::resource(row.captionId));
    // Only Display has a frame of its own; for the others the manager's frame stays as it was.
    if (!row.frame.isEmpty())
        manager.setFrame(row.frame);
    manager.setMenuText(Text::resource(row.menuTextId));
    manager.setTipText(Text::resource(row.captionId));
    manager.setStatusText(Text::resource(row.captionId));
}

void putRecordHead(VArchiver& a, int contentsStale, System* system)
{
    a.putLong(1);
    a.putLong(contentsStale);
    a.putObject(system);
}

bool getRecordHead(VArchiver& a, const VClass& cls, int& contentsStale, System*& system)
{
    if (!MStatus::readVersion(a, cls, 1))
        return false;
    // Any non-zero stored flag becomes 1.
    contentsStale = a.getLong() ? 1 : 0;
    system = a.getReferenceAs<System>();
    return a.ok();
}

} // namespace SignalWindowText
