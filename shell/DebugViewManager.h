#pragma once
// DebugViewManager: opens the "Debug Options" dialog (key code 8260) over the
// main window and keeps no window of its own.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/DialogModel.h"

class CorvantaViews;
class System;
class VFont;

class DebugViewManager : public DialogModel
{
    CV_CLASS(DebugViewManager)
public:
    DebugViewManager();
    DebugViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
         VButton* button = nullptr);
    ~DebugViewManager() override;

    int createWindow() override;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    ObjectRef<System> system_;
};
