#pragma once
// FileOpenViewManager: the File menu's "&Open...": refuses while the test stand
// is busy, lets the operator pick a configuration file, offers to save the one on
// screen first, and reads the chosen file. A file that does not load leaves the
// configuration on screen as it was; the operator may pick another or give up.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/DialogModel.h"

class CorvantaViews;
class System;
class VFont;

class FileOpenViewManager : public DialogModel
{
    CV_CLASS(FileOpenViewManager)
public:
    FileOpenViewManager();
    FileOpenViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
         VButton* button = nullptr);
    ~FileOpenViewManager() override;

    int createWindow() override;
    // The whole command; 1 when a new configuration was loaded.
    int openConfiguration();

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    ObjectRef<System> system_;
};
