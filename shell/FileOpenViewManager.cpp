#include "shell/FileOpenViewManager.h"

#include "platform/viewutil/ApplicationClass.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellMessages.h"

#include <QPointer>
#include <QWidget>
#include "shell/ShellRecord.h"
#include "shell/ShellSlots.h"

CV_REGISTER(FileOpenViewManager, DialogModel)

FileOpenViewManager::FileOpenViewManager() { ShellSlots::initialize(*this, ShellSlots::FileOpen); }

FileOpenViewManager::FileOpenViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem, VButton* button)
    : DialogModel(views, menuItem, button), system_(system)
{
    ShellSlots::initialize(*this, ShellSlots::FileOpen);
    storeViewFont(viewFont);
}

FileOpenViewManager::~FileOpenViewManager() { destroyWindow(); }

void FileOpenViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    ShellRecord::putSystem(a, system_);
}

void FileOpenViewManager::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    ShellRecord::getSystem(a, classInfo(), system_);
}

int FileOpenViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<FileOpenViewManager>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ ? 1 : 0;
}

int FileOpenViewManager::createWindow()
{
    openConfiguration();
    return 0;
}

namespace {
// The open command from the choice of a file on. It holds only its own state and
// the application object: once a file has loaded, the configuration that started
// it (this manager among it) is on its way out.
int openWithApplication(ApplicationClass* app, QWidget* mainWindow)
{
    QPointer<QWidget> main(mainWindow);
    const Text filter(u"Corvanta (*.cvc)|*.cvc");
    const Text caption = Text::resource(2041);
    Text path;
    // The save question only when the operator changed something since the file was
    // opened or saved: asked after every save, the operator learns to answer No. Whether
    // anything changed is asked once a file is chosen (a cancelled dialog asks nothing).
    bool saveSettled = false;
    bool changeKnown = false;
    for (;;) {
        if (!Modal::fileDialog(5, caption, path, main, filter)) {
            ShellMessages::activate(main);
            return 0;
        }
        if (!changeKnown) {
            saveSettled = !app->isChanged();
            changeKnown = true;
        }
        while (!saveSettled) {
            const int answer = Modal::yesNoCancel(main, Text::resource(2040), Text::resource(2039));
            if (answer == 0) {
                ShellMessages::activate(main);
                return 0;
            }
            if (answer == 2) {
                saveSettled = true;
                break;
            }
            Text savePath = app->getFileName();
            if (Modal::fileDialog(2, Text::resource(2036), savePath, main, filter)) {
                MStatus status;
                if (app->archiveApplication(savePath, &status))
                    saveSettled = true;
                else
                    ShellMessages::showStatus(main, status);
            }
        }
        MStatus status;
        if (app->restoreApplication(path, &status))
            return 1;
        // The file was read into a configuration of its own, which is gone: the one
        // on screen is untouched. The operator may pick another file.
        ShellMessages::showStatus(main, status);
    }
}
} // namespace

int FileOpenViewManager::openConfiguration()
{
    QWidget* main = getAppViewManager() ? getAppViewManager()->getWindow() : nullptr;
    if (system_ && (system_->runningTestCount > 0 || system_->runState != System::RunStop)) {
        ShellMessages::refuse(main, 2055);
        ShellMessages::activate(main);
        return 0;
    }
    if (system_ && system_->hpsState != System::HpsOff) {
        ShellMessages::refuse(main, 2057);
        ShellMessages::activate(main);
        return 0;
    }
    ApplicationClass* app = ApplicationViewManager::getAppClass();
    if (!app) {
        ShellMessages::noApplication(main);
        return 0;
    }
    return openWithApplication(app, main);
}
