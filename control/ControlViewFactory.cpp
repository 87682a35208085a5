#include "control/ControlViewFactory.h"

#include "core/objects/KRMValidObject.h"
#include "core/objects/ViewMakers.h"

#include <map>

namespace ControlViewFactory {
namespace {
std::map<std::string, Maker>& makers()
{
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

QWidget* make(const std::string& viewClass, KRMValidObject* model, QWidget* parent, int width, int height)
{
    auto it = makers().find(viewClass);
    if (it == makers().end() || !it->second)
        return nullptr;
    // A view the window kept on the screen over File > Open, bound to the model, first.
    if (KeptViewFinder find = keptViewFinder())
        if (QWidget* kept = find(viewClass.c_str(), model, parent))
            return kept;
    return it->second(model, parent, width, height);
}

} // namespace ControlViewFactory
