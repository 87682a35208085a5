#pragma once
// LPStiffViewManager: the "Load Path Stiffness" menu entry: runs the dialog that
// chooses the controller's load-path-stiffness correction set; no window remains.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/DialogModel.h"

class System;

class LPStiffViewManager : public DialogModel
{
    CV_CLASS(LPStiffViewManager)
public:
    LPStiffViewManager();
    LPStiffViewManager(System* system, ApplicationViewManager* views, const VFont* viewFont,
                       VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~LPStiffViewManager() override;

    int createWindow() override;

    System* getSystem() const { return system_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();

    ObjectRef<System> system_;
};
