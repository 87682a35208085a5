/*
 * Collects the names of repaired detectors in one list and shows them together in a single warning
 * from the event loop.
 */
#include "outputs/detectors/DetectorRepairNotice.h"

#include "platform/parameters/OperatorMessages.h"

#include <QCoreApplication>
#include <QTimer>

namespace DetectorRepairNotice {
namespace {
std::vector<Text>& names()
{
    static std::vector<Text> noted;
    return noted;
}
} // namespace

void add(const Text& detectorName)
{
    // Read before the name is added, so only the first name starts the timer and later ones join
    // its message.
    const bool first = names().empty();
    names().push_back(detectorName);
    if (first && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { show(); });
}

std::vector<Text> pending()
{
    return names();
}

void show()
{
    // A direct call may have shown the names before the timer fires.
    if (names().empty())
        return;
    Text text(u"The controller refused the settings of these detectors while the configuration was loaded. "
              u"They were set back to the Disabled action and no input signal:");
    for (const Text& name : names())
        text = text + Text(u"\n") + name;
    // Cleared before the message appears, so names added while it is open start a new batch.
    names().clear();
    OperatorMessages::show(Text(u"Corvanta"), text, MessageKind::Warning);
}

} // namespace DetectorRepairNotice
