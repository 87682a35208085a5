#pragma once
// DetectorDisplay: the "Display Detector Actions" window: one table of every
// detector setting. The radio group at its top chooses the table: Limits (one row
// per defined input signal: its limits and their actions) or Control (one row per
// defined control channel: its underpeak, minimum-error and maximum-error actions).
// The rows follow the shown list: any change of it rebuilds them in list order,
// and while the list is locked the window is disabled. Below them a line names every
// tripped detector (of either table), following the fault list: a tripped detector
// watches no more until it is reset. The window follows its choice and its lists
// only while it exists.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/ViewManager.h"

class GenList;
class System;
class TextBxView;

class DetectorDisplay : public ViewManager
{
    CV_CLASS(DetectorDisplay)
public:
    enum Kind { Limits = 0, Control = 1 };

    DetectorDisplay();
    DetectorDisplay(System* system, ApplicationViewManager* views, const VFont* viewFont,
                    VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~DetectorDisplay() override;

    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;

    int detectorKindChanged(OneOfList& choice, MStatus* status);
    int signalListChanged(GenList& list, MStatus* status);
    int channelListChanged(GenList& list, MStatus* status);
    int faultListChanged(GenList& list, MStatus* status);
    // The line of the tripped detectors ("Tripped: ..."), none while no rows are built.
    TextBxView* trippedLine() const { return tripped_; }

    System* getSystem() const { return system_; }
    TwoState& kindChoice() { return detectorKindChoice_; }
    int getShownKind() const { return shownKind_; }
    GenList* getShownList() const { return shownList_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void disconnectList();
    // What a close and a destruction of the window both do first.
    void windowGoing();
    int listChanged(GenList& list);
    void buildRows();
    void removeRows();
    void showTripped();

    ObjectRef<System> system_;
    TwoState detectorKindChoice_;
    int shownKind_ = Limits;
    ObjectRef<GenList> shownList_;
    bool choiceFollowed_ = false;
    bool faultsFollowed_ = false;
    TextBxView* tripped_ = nullptr;
};
