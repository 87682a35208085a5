#include "platform/viewutil/DialogModel.h"

CV_REGISTER(DialogModel, ViewManager)

DialogModel::DialogModel() = default;

DialogModel::DialogModel(ApplicationViewManager* views, VMenuItem* menuItem, VButton* button, int keyCode)
    : ViewManager(views, menuItem, button, keyCode)
{
}

DialogModel::~DialogModel() = default;

int DialogModel::showWindow(VWindow* caller)
{
    // A second press of the menu item or button while the dialog runs (its modal
    // loop still delivers them) does not start the command again.
    if (running_)
        return 0;
    if (getWindow())
        return ViewManager::showWindow(caller);
    running_ = true;
    createWindow();
    running_ = false;
    if (VWindow* w = getWindow()) {
        w->show();
        w->raise();
    }
    return 1;
}
