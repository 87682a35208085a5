/*
 * Runs the font dialog on a copy of the manager's view font and passes a chosen font to the
 * CorvantaViews, the root that owns the setting for the views. createWindow only starts selectFont
 * and keeps no window.
 */
#include "shell/FontSelectViewManager.h"

#include "platform/viewutil/VFont.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellMessages.h"
#include "shell/ShellRecord.h"
#include "shell/ShellSlots.h"

CV_REGISTER(FontSelectViewManager, DialogModel)

FontSelectViewManager::FontSelectViewManager() { ShellSlots::initialize(*this, ShellSlots::FontSelect); }

FontSelectViewManager::FontSelectViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem, VButton* button)
    : DialogModel(views, menuItem, button), system_(system)
{
    ShellSlots::initialize(*this, ShellSlots::FontSelect);
    storeViewFont(viewFont);
}

FontSelectViewManager::~FontSelectViewManager() { destroyWindow(); }

void FontSelectViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    ShellRecord::putSystem(a, system_);
}

void FontSelectViewManager::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    ShellRecord::getSystem(a, classInfo(), system_);
}

int FontSelectViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<FontSelectViewManager>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ ? 1 : 0;
}

int FontSelectViewManager::createWindow()
{
    selectFont();
    return 0;
}

int FontSelectViewManager::selectFont()
{
    // Anything but a CorvantaViews gives null here; the dialog then runs without a parent and the
    // choice is not passed on.
    auto* views = dynamic_cast<CorvantaViews*>(getAppViewManager());
    QWidget* main = views ? views->getWindow() : nullptr;
    // A copy, so a cancelled dialog leaves the view font as it was. With no view font yet, the
    // dialog starts from a default VFont.
    VFont choice = getViewFont() ? *getViewFont() : VFont();
    const int chosen = Modal::fontDialog(main, choice);
    if (chosen && views)
        views->setViewFont(&choice);
    ShellMessages::activate(main);
    return chosen ? 1 : 0;
}
