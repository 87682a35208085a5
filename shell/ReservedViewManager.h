#pragma once
// ReservedViewManager: holds the fixed place of a window whose manager the
// program does not have yet, so every other manager keeps its index. It carries
// the window's table values (caption, help number, pictures) but offers no
// window: it is never valid, gets no menu item, and showing it does nothing.

#include "platform/viewutil/DialogModel.h"

class ReservedViewManager : public DialogModel
{
    CV_CLASS(ReservedViewManager)
public:
    ReservedViewManager();
    ReservedViewManager(ApplicationViewManager* views, int slot);
    ~ReservedViewManager() override;

    int getSlot() const { return slot_; }
    int createWindow() override { return 0; }
    int isViewValid() override { return 0; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initializeReserved();

    int slot_ = -1;
};
