#include "platform/viewutil/KeptWindows.h"

#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ViewManager.h"

#include <QWidget>

#include <algorithm>

namespace {
// A place no manager of a view root has.
constexpr int kNoPlace = -2;
} // namespace

KeptWindows::~KeptWindows()
{
    closeRest();
    deleteRetired();
}

int KeptWindows::placeOf(const ViewManager& manager)
{
    if (dynamic_cast<const ApplicationViewManager*>(&manager))
        return -1;
    const ApplicationViewManager* views = manager.getAppViewManager();
    const int index = views ? views->indexOf(&manager) : -1;
    return index >= 0 ? index : kNoPlace;
}

bool KeptWindows::keep(ViewManager& manager)
{
    auto* window = dynamic_cast<OrderedView*>(manager.getWindow());
    const int place = placeOf(manager);
    if (!window || !window->isVisible() || place < 0)
        return false;
    manager.handOverWindow();
    window->emptyForReuse(*this);
    entries_.push_back({place, std::type_index(typeid(manager)), window, nullptr});
    return true;
}

void KeptWindows::offer(ViewManager& root)
{
    if (dynamic_cast<OrderedView*>(root.getWindow()))
        entries_.push_back({-1, std::type_index(typeid(root)), nullptr, &root});
}

VWindow* KeptWindows::take(const ViewManager& manager, const std::type_info& windowClass)
{
    const int place = placeOf(manager);
    const auto at = std::find_if(entries_.begin(), entries_.end(), [place](const Entry& e) { return e.place == place; });
    // Only a manager of the same class takes the window of a place: it shows the same
    // kind of content; the window of any other is closed with the rest.
    if (place == kNoPlace || at == entries_.end() || at->managerClass != std::type_index(typeid(manager)))
        return nullptr;
    const Entry entry = *at;
    entries_.erase(at);
    if (entry.root) {
        // The view root being replaced gives its window up only now, and only to a
        // window of the class it is.
        auto* window = dynamic_cast<OrderedView*>(entry.root->getWindow());
        if (!window || typeid(*window) != windowClass)
            return nullptr;
        entry.root->handOverWindow();
        window->emptyForReuse(*this);
        return window;
    }
    VWindow* window = entry.window;
    if (window && typeid(*window) != windowClass) {
        retire(window);
        return nullptr;
    }
    return window;
}

void KeptWindows::closeRest()
{
    std::vector<Entry> rest;
    rest.swap(entries_);
    for (const Entry& entry : rest)
        if (entry.window)
            retire(entry.window);
}

void KeptWindows::retire(QObject* object)
{
    if (!object)
        return;
    if (object->isWidgetType())
        static_cast<QWidget*>(object)->hide();
    object->deleteLater();
    retired_.emplace_back(object);
}

std::vector<QPointer<QObject>> KeptWindows::takeRetired()
{
    std::vector<QPointer<QObject>> taken;
    taken.swap(retired_);
    taken.erase(std::remove_if(taken.begin(), taken.end(), [](const QPointer<QObject>& o) { return o.isNull(); }),
                taken.end());
    return taken;
}

void KeptWindows::deleteRetired()
{
    for (const QPointer<QObject>& object : takeRetired())
        delete object.data();
}
