#pragma once
// FileSaveViewManager: the File menu's "&Save...": lets the operator choose a
// file and writes the configuration to it. The exit question runs the same
// command and learns whether the configuration was saved.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/DialogModel.h"

class CorvantaViews;
class System;
class VFont;

class FileSaveViewManager : public DialogModel
{
    CV_CLASS(FileSaveViewManager)
public:
    FileSaveViewManager();
    FileSaveViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
         VButton* button = nullptr);
    ~FileSaveViewManager() override;

    int createWindow() override;
    // The whole command; 1 when the configuration was written.
    int saveConfiguration();

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    ObjectRef<System> system_;
};
