/*
 * Fills a window place from its row of the slot table and stores just the slot number, since
 * caption, help number and pictures can be looked up again. The slot constructor and getFrom both
 * finish through initializeReserved.
 */
#include "shell/ReservedViewManager.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "shell/ShellSlots.h"

CV_REGISTER(ReservedViewManager, DialogModel)

ReservedViewManager::ReservedViewManager() = default;

ReservedViewManager::ReservedViewManager(ApplicationViewManager* views, int slot)
    : DialogModel(views), slot_(slot)
{
    initializeReserved();
}

void ReservedViewManager::initializeReserved()
{
    // This must run first: it sets the caption that the tip is built from.
    ShellSlots::initialize(*this, slot_);
    // Its toolbar button is grey: the tip says why.
    setTipText(getCaption() + Text(u" (not available in this version)"));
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
    // A number outside 0 to 27 becomes -1 and skips the table, because ShellSlots::slot would
    // answer it with row 0.
    slot_ = slot >= 0 && slot < ShellSlots::Count ? static_cast<int>(slot) : -1;
    if (slot_ >= 0) {
        // The table's values, with the window state the record holds.
        const WindowState state = windowState();
        initializeReserved();
        setWindowState(state);
    }
}

int ReservedViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<ReservedViewManager>(other);
    return o && ViewManager::isEqual(other) && o->slot_ == slot_ ? 1 : 0;
}
