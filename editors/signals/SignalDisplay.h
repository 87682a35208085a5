#pragma once
// SignalDisplay: the manager of the "Display Input Signals" window: one row per
// defined input signal (name button, reading, unit, zero button and range choice
// where the input has them) under a title strip. The rows are rebuilt whole when
// the list of defined signals changes; the readings move by themselves, bound to
// each signal's current value. The scroll position survives closing the window.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/ViewManager.h"

class ApplicationViewManager;
class GenList;
class MStatus;
class System;

class SignalDisplay : public ViewManager
{
    CV_CLASS(SignalDisplay)
public:
    SignalDisplay();
    SignalDisplay(System* system, ApplicationViewManager* views, const VFont* viewFont,
                  VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~SignalDisplay() override;

    void initialize();
    int signalListChanged(GenList& list, MStatus* status);

    int createWindow() override;
    int viewClosed() override;
    int isViewValid() override;

    GenList* getSignalList() const { return signalList_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void followSignalList();
    void disconnectSignalList();
    void rebuildRows();

    ObjectRef<System> system_;
    ObjectRef<GenList> signalList_;
};
