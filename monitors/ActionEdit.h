#pragma once
// ActionEdit: the "Edit Detector Actions" window: one action slot at a time, its
// action's name and kind and, for the hold and ramp kinds, the kind's settings in a
// third row that the action builds itself. The window follows the shown slot: when
// its action is replaced (a new kind) the settings row is replaced too. While tests
// run nothing can be changed; while hydraulics are on the kind cannot.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class Action;
class ActionTypeView;
class OrderedView;
class System;
class SystemAction;
class TextParm;

class ActionEdit : public ViewManager
{
    CV_CLASS(ActionEdit)
public:
    ActionEdit();
    ActionEdit(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
               VButton* button = nullptr);
    ~ActionEdit() override;

    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;
    int isViewValid() override { return 1; }

    int actionListChanged(Parameter& choice, MStatus* status);
    int actionSelected(OneOfList& choice, MStatus* status);
    int actionReplaced(Action* newAction);
    int testsRunningCB(long running);
    int hydraulicsOnCB(long on);

    bool isTestsRunning() const;
    bool isHydraulicsOn() const;
    TextParm* getNameParm() const;
    OneOfList* getTypeChoice() const;

    System* getSystem() const { return system_; }
    OneOfList& actionChoice() { return actionChoice_; }
    SystemAction* getCurrentSlot() const { return currentSlot_; }
    ActionTypeView* typeView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void connectSystem();
    void disconnectSystem();
    void followSlot(SystemAction* slot);
    int slotChanged(Parameter& slot, MStatus* status);
    void buildContents();
    OrderedView* window() const;

    ObjectRef<System> system_;
    OneOfList actionChoice_;
    ObjectRef<SystemAction> currentSlot_;
    long buildFlag_ = 1;
    bool systemFollowed_ = false;
};
