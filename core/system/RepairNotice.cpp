#include "core/system/RepairNotice.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/OperatorMessages.h"

#include <QCoreApplication>
#include <QTimer>

namespace RepairNotice {
namespace {
std::vector<Text>& notes()
{
    static std::vector<Text> noted;
    return noted;
}
} // namespace

void add(const Text& objectName, const Text& what)
{
    const bool first = notes().empty();
    notes().push_back(objectName + Text(u": ") + what);
    if (first && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { show(); });
}

Text refusal(const MStatus& why)
{
    // Number 1 is the program's own reason in words (a record it could not read), not
    // a message of the controller's refusal; with no words it has nothing to add.
    const bool ownReason = why.getNumber() == 1;
    const Text text = ownReason ? why.getText() : why.displayText();
    Text out(ownReason ? u"its settings were refused" : u"the controller refused its settings");
    if (!text.isEmpty())
        out = out + Text(u" (") + text + Text(u")");
    return out;
}

std::vector<Text> pending()
{
    return notes();
}

Text take()
{
    if (notes().empty())
        return {};
    Text text(u"These parts of the configuration were reset as it was loaded:");
    for (const Text& line : notes())
        text = text + Text(u"\n") + line;
    notes().clear();
    return text;
}

std::vector<Text> takeLines()
{
    std::vector<Text> lines;
    lines.swap(notes());
    return lines;
}

void show()
{
    const Text text = take();
    if (!text.isEmpty())
        OperatorMessages::show(Text(u"Corvanta"), text, MessageKind::Warning);
}

} // namespace RepairNotice
