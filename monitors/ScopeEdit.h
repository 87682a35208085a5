#pragma once
// ScopeEdit: the "Edit Scope" window: a "Scope Selection" bar over the System's
// scopes and the "Define Scope" group of the scope chosen. It follows its choice:
// another scope rebinds the group in place, a change of the scope list rebuilds the
// rows, and the window closes when no scope is left.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class CvScope;
class OrderedView;
class ScopeDefView;
class System;

class ScopeEdit : public ViewManager
{
    CV_CLASS(ScopeEdit)
public:
    ScopeEdit();
    ScopeEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
              VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~ScopeEdit() override;

    int createWindow() override;
    int viewClosed() override;
    int isViewValid() override;
    void adoptModel(VObject* model) override;

    int scopeListChanged(Parameter& choice, MStatus* status);
    int scopeSelected(OneOfList& choice, MStatus* status);
    void buildContents();

    System* getSystem() const { return system_; }
    OneOfList& getScopeChoice() { return scopeChoice_; }
    CvScope* getCurrentScope() const { return currentScope_; }
    int getBuildFlag() const { return buildFlag_; }
    OrderedView* window() const;
    ScopeDefView* defView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void connectCallbacks();
    void disconnectCallbacks();

    long buildFlag_ = 1;
    ObjectRef<System> system_;
    OneOfList scopeChoice_;
    ObjectRef<CvScope> currentScope_;
};
