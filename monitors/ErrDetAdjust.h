#pragma once
// ErrDetAdjust: the "Adjust Error Detectors" window: for one control channel at a
// time the actions of its error detector, and for one of its error-based modes
// (PIDF, CASC) at a time the mode's minimum and maximum error limits. The mode rows
// are shown only while the channel has such a mode and the mode choice is unlocked.
// The window is valid while a control channel is defined and closes when the last
// one goes.

#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class AdjustErrorDetectorView;
class ControlChannel;
class ErrorCtrlMode;
class ErrorDetActionView;
class OrderedView;
class System;

class ErrDetAdjust : public ViewManager
{
    CV_CLASS(ErrDetAdjust)
public:
    ErrDetAdjust();
    ErrDetAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
                 VButton* button = nullptr);
    ~ErrDetAdjust() override;

    int isViewValid() override;
    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;

    int channelListChanged(Parameter& choice, MStatus* status);
    int channelSelected(OneOfList& choice, MStatus* status);
    int modeListChanged(Parameter& choice, MStatus* status);
    int modeSelected(OneOfList& choice, MStatus* status);

    System* getSystem() const { return system_; }
    OneOfList& channelChoice() { return channelChoice_; }
    OneOfList& modeChoice() { return modeChoice_; }
    ControlChannel* getSelectedChannel() const { return selectedChannel_; }
    ErrorCtrlMode* getSelectedMode() const { return selectedMode_; }
    ErrorDetActionView* actionView() const;
    AdjustErrorDetectorView* valuesView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void bindLists();
    OrderedView* window() const;
    void buildChannelRows();
    void buildModeRows();
    void removeModeRows();

    System* system_ = nullptr;
    OneOfList channelChoice_;
    OneOfList modeChoice_;
    ControlChannel* selectedChannel_ = nullptr;
    ErrorCtrlMode* selectedMode_ = nullptr;
    int channelRowsPending_ = 1;
    int modeRowsPending_ = 1;
};
