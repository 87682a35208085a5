#pragma once
// DialogModel: the manager of a menu entry that runs a modal dialog or an
// operation and keeps no window: showing it runs createWindow, which does the
// whole command and returns 0.

#include "platform/viewutil/ViewManager.h"

class DialogModel : public ViewManager
{
    CV_CLASS(DialogModel)
public:
    DialogModel();
    DialogModel(ApplicationViewManager* views, VMenuItem* menuItem = nullptr, VButton* button = nullptr,
                int keyCode = 0);
    ~DialogModel() override;

    // Runs createWindow; a window it leaves behind is shown like any other.
    int showWindow(VWindow* caller = nullptr) override;
    int restoreDisplay() override { return 1; }

private:
    bool running_ = false;
};
