#include "shell/ReservedViewManager.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "shell/ShellSlots.h"

CV_REGISTER(ReservedViewManager, DialogModel)

ReservedViewManager::ReservedViewManager() = default;

ReservedViewManager::ReservedViewManager(ApplicationViewManager* views, int slot)
    : DialogModel(views), slot_(slot)
{
    ShellSlots::initialize(*this, slot);
}

ReservedViewManager::~ReservedViewManager() { destroyWindow(); }

void ReservedViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    a.putLong(1);
    a.putLong(slot_);
}

void ReservedViewManager::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), 1))
        return;
    const long slot = a.getLong();
    slot_ = slot >= 0 && slot < ShellSlots::Count ? static_cast<int>(slot) : -1;
    if (slot_ >= 0)
        ShellSlots::initialize(*this, slot_);
}

int ReservedViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<ReservedViewManager>(other);
    return o && ViewManager::isEqual(other) && o->slot_ == slot_ ? 1 : 0;
}
