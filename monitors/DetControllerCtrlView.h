#pragma once
// DetControllerCtrlView: one row of the Control table: the channel's name, the
// action of its underpeak detector and the minimum-error and maximum-error actions
// of its error detector, each the detector's own choice. Kept over File > Open, the row
// binds itself to another channel.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class ControlChannel;
class TextBxView;

class DetControllerCtrlView : public CtrlContainer
{
    CV_CLASS(DetControllerCtrlView)
public:
    DetControllerCtrlView();
    DetControllerCtrlView(ControlChannel* channel, QWidget* parent, int width, int height);
    ~DetControllerCtrlView() override;

    bool rebind(VObject* model) override;

    ControlChannel* getChannel() const { return channel_; }
    ChoiceBox* underPeakBox() const { return underPeak_; }
    ChoiceBox* minimumErrorBox() const { return minError_; }
    ChoiceBox* maximumErrorBox() const { return maxError_; }

private:
    ObjectRef<ControlChannel> channel_;
    TextBxView* name_ = nullptr;
    ChoiceBox* underPeak_ = nullptr;
    ChoiceBox* minError_ = nullptr;
    ChoiceBox* maxError_ = nullptr;
};
