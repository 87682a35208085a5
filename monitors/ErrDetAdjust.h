#pragma once
// ErrDetAdjust: the "Adjust Error Detectors" window: for one control channel at a
// time the actions of its error detector, and for one of its error-based modes
// (PIDF, CASC) at a time the mode's minimum and maximum error limits. The mode rows
// are shown only while the channel has such a mode and the mode choice is unlocked.
// The window is valid while a control channel is defined and closes when the last
// one goes.

#include "monitors/ChannelWindow.h"
#include "platform/parameters/ObjectRef.h"

class AdjustErrorDetectorView;
class ControlChannel;
class ErrorCtrlMode;
class ErrorDetActionView;

class ErrDetAdjust : public ChannelWindow
{
    CV_CLASS(ErrDetAdjust)
public:
    ErrDetAdjust();
    ErrDetAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
                 VButton* button = nullptr);
    ~ErrDetAdjust() override;

    int channelSelected(OneOfList& choice, MStatus* status) override;
    int modeListChanged(Parameter& choice, MStatus* status);
    int modeSelected(OneOfList& choice, MStatus* status);

    OneOfList& modeChoice() { return modeChoice_; }
    ErrorCtrlMode* getSelectedMode() const { return selectedMode_; }
    ErrorDetActionView* actionView() const;
    AdjustErrorDetectorView* valuesView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    void setRowsPending() override;
    void buildChannelRows() override;
    void forgetSelection() override;

private:
    void initialize();
    void buildModeRows();
    void removeModeRows();

    OneOfList modeChoice_;
    ObjectRef<ErrorCtrlMode> selectedMode_;
    int channelRowsPending_ = 1;
    int modeRowsPending_ = 1;
};
