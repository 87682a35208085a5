/*
 * Runs the save command: checks the run state, asks for a path, archives the application there and
 * shows the status if that fails. The work sits in saveConfiguration, which answers whether a file
 * was written; createWindow is a way into it that drops the answer.
 */
#include "shell/FileSaveViewManager.h"

#include "platform/viewutil/ApplicationClass.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellMessages.h"
#include "shell/ShellRecord.h"
#include "shell/ShellSlots.h"

CV_REGISTER(FileSaveViewManager, DialogModel)

FileSaveViewManager::FileSaveViewManager() { ShellSlots::initialize(*this, ShellSlots::FileSave); }

FileSaveViewManager::FileSaveViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem, VButton* button)
    : DialogModel(views, menuItem, button), system_(system)
{
    ShellSlots::initialize(*this, ShellSlots::FileSave);
    storeViewFont(viewFont);
}

FileSaveViewManager::~FileSaveViewManager() { destroyWindow(); }

void FileSaveViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    ShellRecord::putSystem(a, system_);
}

void FileSaveViewManager::getFrom(VArchiver& a)
{
    // The base record comes first and the System second, matching putTo.
    ViewManager::getFrom(a);
    ShellRecord::getSystem(a, classInfo(), system_);
}

int FileSaveViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<FileSaveViewManager>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ ? 1 : 0;
}

int FileSaveViewManager::createWindow()
{
    saveConfiguration();
    // The command is over by now and leaves no window, so the answer is 0 even after a successful
    // save.
    return 0;
}

int FileSaveViewManager::saveConfiguration()
{
    QWidget* main = getAppViewManager() ? getAppViewManager()->getWindow() : nullptr;
    // Stays 0 through a refusal, a missing application, a cancelled dialog and a failed write.
    int saved = 0;
    // Saving waits for the stand to stop; a test application counted as running
    // while the run state is Stop does not hold it up.
    if (system_ && system_->runState != System::RunStop) {
        ShellMessages::refuse(main, 2056);
    } else if (ApplicationClass* app = ApplicationViewManager::getAppClass(); !app) {
        ShellMessages::noApplication(main);
    } else {
        // Seeds the dialog with the application's current file name; the path to write is then
        // taken from this same variable.
        Text path = app->getFileName();
        if (Modal::fileDialog(10, Text::resource(2036), path, main, Text(u"Corvanta (*.cvc)|*.cvc"))) {
            MStatus status;
            if (app->archiveApplication(path, &status))
                saved = 1;
            else
                ShellMessages::showStatus(main, status);
        }
    }
    // Each branch above ends here, so the main window is activated whatever the outcome.
    ShellMessages::activate(main);
    return saved;
}
