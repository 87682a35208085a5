#pragma once
// AdjustUnderPeak: the "Adjust Underpeak Detectors" window: the underpeak detector
// of one control channel at a time. The group is rebound in place when another
// channel is chosen. The window is valid while a control channel is defined and
// closes when the last one goes.

#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class ControlChannel;
class OrderedView;
class System;
class UnderPeakDetector;
class UnderPeakView;

class AdjustUnderPeak : public ViewManager
{
    CV_CLASS(AdjustUnderPeak)
public:
    AdjustUnderPeak();
    AdjustUnderPeak(System* system, ApplicationViewManager* views, const VFont* viewFont,
                    VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~AdjustUnderPeak() override;

    int isViewValid() override;
    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;

    int channelListChanged(Parameter& choice, MStatus* status);
    int channelSelected(OneOfList& choice, MStatus* status);

    System* getSystem() const { return system_; }
    OneOfList& channelChoice() { return channelChoice_; }
    ControlChannel* getSelectedChannel() const { return selectedChannel_; }
    UnderPeakDetector* getShownDetector() const { return shownDetector_; }
    UnderPeakView* valuesView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    OrderedView* window() const;
    void buildRows();

    System* system_ = nullptr;
    OneOfList channelChoice_;
    ControlChannel* selectedChannel_ = nullptr;
    UnderPeakDetector* shownDetector_ = nullptr;
    int rowsPending_ = 1;
};
