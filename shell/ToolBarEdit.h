#pragma once
// ToolBarEdit: the "Edit Toolbar" window: two lists, the windows available and
// the windows selected for the main window's toolbar. Moving an entry changes the
// view root's toolbar selection, and the toolbar is made anew from it.

#include "platform/parameters/GenList.h"
#include "platform/parameters/ManyOfList.h"
#include "platform/viewutil/ViewManager.h"

class CorvantaViews;
class MStatus;
class VFont;

class ToolBarEdit : public ViewManager
{
    CV_CLASS(ToolBarEdit)
public:
    ToolBarEdit();
    ToolBarEdit(CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
                VButton* button = nullptr);
    ~ToolBarEdit() override;

    int createWindow() override;
    int viewClosed() override;

    // The choice the window shows: every window that can have a button, chosen
    // when it has one, in the order of the toolbar.
    ManyOfList& choice() { return choice_; }
    void fillChoice();

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    int selectionChanged(ManyOfList& choice, MStatus* status);

    GenList managers_;
    ManyOfList choice_;
    bool filling_ = false;
};
