#pragma once
// CalcConstEdit: the manager of the "Edit Calculation Constants" window: the
// selector bar over the System's constant slots (row 0) and the "Constant
// Definition" group of the selected constant (row 1), re-bound in place on every
// selection. Without constant slots (a board without calculation constants) the
// window cannot open and its menu item is disabled.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class ApplicationViewManager;
class CalcVarDefView;
class MStatus;
class Parameter;
class System;
class SystemCalculatedConstant;

class CalcConstEdit : public ViewManager
{
    CV_CLASS(CalcConstEdit)
public:
    CalcConstEdit();
    CalcConstEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                  VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~CalcConstEdit() override;

    int constantSelected(OneOfList& choice, MStatus* status);
    int constantListChanged(Parameter& changed, MStatus* status);
    int testsRunningChanged(long state);
    int hydraulicsOnChanged(long state);
    int hasItems() const;

    int createWindow() override;
    int viewClosed() override;
    int isViewValid() override { return hasItems(); }

    OneOfList& constantChoice() { return constantChoice_; }
    SystemCalculatedConstant* getCurrentSlot() const { return currentSlot_; }
    int isContentsStale() const { return contentsStale_; }
    CalcVarDefView* definitionView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void connectSystem();
    void buildContents();

    int contentsStale_ = 1;
    ObjectRef<System> system_;
    OneOfList constantChoice_;
    ObjectRef<SystemCalculatedConstant> currentSlot_;
    bool systemCallbacks_ = false;
};
