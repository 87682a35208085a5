/*
 * Opens the load path stiffness dialog for one System and archives which System that is.
 * createWindow builds the dialog, runs it to its end and destroys it, so this object keeps nothing
 * of it between two openings. putTo and getFrom have to keep the same order: the base part, the
 * version, then the System.
 */
#include "editors/control/LPStiffViewManager.h"

#include "core/system/System.h"
#include "editors/control/LPStiffDialog.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/WindowValues.h"
#include "platform/winkit/VArchiver.h"

#include <memory>

CV_REGISTER(LPStiffViewManager, DialogModel)

namespace {
constexpr long kRecordVersion = 1;
} // namespace

LPStiffViewManager::LPStiffViewManager() { initialize(); }

LPStiffViewManager::LPStiffViewManager(System* system, ApplicationViewManager* views, const VFont* viewFont,
                                       VMenuItem* menuItem, VButton* button)
    : DialogModel(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
}

LPStiffViewManager::~LPStiffViewManager() { destroyWindow(); }

void LPStiffViewManager::initialize()
{
    WindowValues::set(*this, "LPSTIFF", 327, 2150, 2527);
    setFrame(VFrame(100, 100, 100, 100));
}

int LPStiffViewManager::createWindow()
{
    QWidget* main = getAppViewManager() ? getAppViewManager()->getWindow() : nullptr;
    {
        // The inner scope destroys the dialog before the main window is raised. Its destructor
        // disconnects its callbacks and frees the list of sets.
        auto dialog = std::make_unique<LPStiffDialog>(getViewFont(), system_ ? system_->loadPathStiffness : nullptr,
                                                      main, 212, 150);
        dialog->setHelpId(getHelpId());
        dialog->viewDialog();
    }
    if (main) {
        main->raise();
        main->activateWindow();
    }
    return 0;
}

void LPStiffViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    a.putLong(kRecordVersion);
    a.putObject(system_);
}

void LPStiffViewManager::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    // On a version that cannot be read, the reference after it is left unread and system_ keeps
    // its value.
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    // The System is stored before the windows: here it is only named.
    if (auto* s = a.getReferenceAs<System>())
        system_ = s;
}

int LPStiffViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<LPStiffViewManager>(other);
    // The whole && chain is the condition of the ?:, so the result is 1 or 0.
    return o && ViewManager::isEqual(other) && o->system_ == system_ ? 1 : 0;
}
