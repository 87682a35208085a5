#pragma once
// UpdateRateViewManager: the manager of the "Performance Rate" window (key code
// 8277), which shows the maximum rate and sets the update rate of the System.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/ViewManager.h"

class CorvantaViews;
class System;
class VFont;

class UpdateRateViewManager : public ViewManager
{
    CV_CLASS(UpdateRateViewManager)
public:
    UpdateRateViewManager();
    UpdateRateViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
         VButton* button = nullptr);
    ~UpdateRateViewManager() override;

    int createWindow() override;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    ObjectRef<System> system_;
};
