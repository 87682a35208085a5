/*
 * Keeps a table from view class name to maker, which registerMaker fills and make reads; a name
 * without a maker gives a null widget.
 */
#include "control/valves/ValveViewFactory.h"

#include <map>

namespace ValveViewFactory {
namespace {
std::map<std::string, Maker>& makers()
{
    // Built on first use, so a maker may register during static initialisation.
    static std::map<std::string, Maker> table;
    return table;
}
} // namespace

void registerMaker(const std::string& viewClass, Maker maker)
{
    if (maker)
        makers()[viewClass] = std::move(maker);
    else
        makers().erase(viewClass);
}

QWidget* make(const std::string& viewClass, ValveDriver* driver, QWidget* parent, int width, int height)
{
    auto it = makers().find(viewClass);
    if (it == makers().end() || !it->second)
        return nullptr;
    return it->second(driver, parent, width, height);
}

} // namespace ValveViewFactory
