#pragma once
// AdjustUnderPeak: the "Adjust Underpeak Detectors" window: the underpeak detector
// of one control channel at a time. The group is rebound in place when another
// channel is chosen. The window is valid while a control channel is defined and
// closes when the last one goes.

#include "monitors/ChannelWindow.h"
#include "platform/parameters/ObjectRef.h"

class UnderPeakDetector;
class UnderPeakView;

class AdjustUnderPeak : public ChannelWindow
{
    CV_CLASS(AdjustUnderPeak)
public:
    AdjustUnderPeak();
    AdjustUnderPeak(System* system, ApplicationViewManager* views, const VFont* viewFont,
                    VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~AdjustUnderPeak() override;

    int channelSelected(OneOfList& choice, MStatus* status) override;

    UnderPeakDetector* getShownDetector() const { return shownDetector_; }
    UnderPeakView* valuesView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    void setRowsPending() override { rowsPending_ = 1; }
    void buildChannelRows() override;
    void forgetSelection() override;

private:
    ObjectRef<UnderPeakDetector> shownDetector_;
    int rowsPending_ = 1;
};
