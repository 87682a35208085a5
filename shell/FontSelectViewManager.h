#pragma once
// FontSelectViewManager: the File menu's "Se&lect Font...": the font dialog,
// seeded with the view font; a chosen font becomes the view font of every window.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/DialogModel.h"

class CorvantaViews;
class System;
class VFont;

class FontSelectViewManager : public DialogModel
{
    CV_CLASS(FontSelectViewManager)
public:
    FontSelectViewManager();
    FontSelectViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
         VButton* button = nullptr);
    ~FontSelectViewManager() override;

    int createWindow() override;
    // The whole command; 1 when a font was chosen.
    int selectFont();

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    ObjectRef<System> system_;
};
