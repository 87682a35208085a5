#pragma once
// MeterDisplay: the "Display Meters" window: one display view per meter of the
// System's "Meter Valid List", in list order, placed in a column, a row or a
// two-by-two box; its Controls menu and toolbar run, stop and reset every meter
// together, its Meters button opens the meter editor. The window exists only while
// the list holds a meter, and closing it stops every meter.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/ViewManager.h"

#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/VMenuItem.h"

#include <QPointer>

class CvPicButton;
class GenList;
class OrderedAppView;
class System;

class MeterDisplay : public ViewManager
{
    CV_CLASS(MeterDisplay)
public:
    enum Alignment : int { Vertical = 0, Horizontal = 1, Box = 2 };

    MeterDisplay();
    MeterDisplay(System* system, ApplicationViewManager* views, const VFont* viewFont,
                 VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~MeterDisplay() override;

    int viewClosed() override;
    int createWindow() override;
    void destroyWindow() override;
    int isViewValid() override;
    void adoptModel(VObject* model) override;

    // Menu commands.
    int stopAll();
    int runAll();
    int resetAll();
    int setVertical() { return setAlignment(Vertical); }
    int setHorizontal() { return setAlignment(Horizontal); }
    int setBox() { return setAlignment(Box); }
    // Toolbar commands.
    int stopButton();
    int runButton();
    int resetButton();
    int editMeters();

    int meterListChanged(GenList& list, MStatus* status);
    int meterListSetupChanged(Parameter& list, MStatus* status);

    System* getSystem() const { return system_; }
    GenList* getMeterList() const { return meterList_; }
    int getAlignment() const { return alignment_; }
    int isStopped() const { return stopped_; }
    OrderedAppView* window() const;
    CvPicButton* button(const char* which) const;
    VMenuItem* menuItem(const char* which) const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void bindSystem(System* system);
    void disconnectList();
    void buildMenus(OrderedAppView* window);
    void buildToolBar(OrderedAppView* window);
    void buildMeterViews(GenList& list);
    void removeMeterViews();
    void removeToolBar();
    void checkAlignment();
    int setAlignment(int alignment);
    void showRunState();
    template <class Op> void forEachMeter(Op op);

    ObjectRef<System> system_;
    ObjectRef<GenList> meterList_;
    int alignment_ = Vertical;
    int stopped_ = 0;
    QPointer<VMenuItem> runItem_, stopItem_, resetItem_;
    QPointer<VMenuItem> verticalItem_, horizontalItem_, boxItem_;
    QPointer<CvPicButton> metersButton_, runButton_, stopButton_, resetButton_;
};
