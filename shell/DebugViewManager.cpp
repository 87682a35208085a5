/*
 * Runs a DebugDialog from construction to destruction within one createWindow call, with the view
 * font, help id and System the manager holds. The System reference is also what it adds to the
 * base class's record and comparison.
 */
#include "shell/DebugViewManager.h"

#include "shell/CorvantaViews.h"
#include "shell/DebugDialog.h"
#include "shell/ShellMessages.h"
#include "shell/ShellRecord.h"
#include "shell/ShellSlots.h"

#include <memory>

CV_REGISTER(DebugViewManager, DialogModel)

DebugViewManager::DebugViewManager() { ShellSlots::initialize(*this, ShellSlots::Debug); }

DebugViewManager::DebugViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem, VButton* button)
    : DialogModel(views, menuItem, button), system_(system)
{
    ShellSlots::initialize(*this, ShellSlots::Debug);
    storeViewFont(viewFont);
}

DebugViewManager::~DebugViewManager() { destroyWindow(); }

int DebugViewManager::createWindow()
{
    QWidget* main = getAppViewManager() ? getAppViewManager()->getWindow() : nullptr;
    auto dialog = std::make_unique<DebugDialog>(getViewFont(), system_, main, 10, 50);
    dialog->setHelpId(getHelpId());
    dialog->viewDialog();
    // Destroyed here, not at the end of the scope, so that the dialog is gone before the main
    // window is activated.
    dialog.reset();
    ShellMessages::activate(main);
    // No window is left for the manager to hold, hence 0.
    return 0;
}

void DebugViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    ShellRecord::putSystem(a, system_);
}

void DebugViewManager::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    // Must follow the base record, in the order putTo wrote them.
    ShellRecord::getSystem(a, classInfo(), system_);
}

int DebugViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<DebugViewManager>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ ? 1 : 0;
}
