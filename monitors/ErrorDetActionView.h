#pragma once
// ErrorDetActionView: the "Error Actions" group: the actions a channel's error
// detector fires on its maximum-error and minimum-error checks. Rebound in place
// when another channel is shown.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class ErrorDetector;

class ErrorDetActionView : public CtrlGroupBox
{
    CV_CLASS(ErrorDetActionView)
public:
    ErrorDetActionView();
    ErrorDetActionView(ErrorDetector* detector, QWidget* parent, int width, int height);
    ~ErrorDetActionView() override;

    // Shows another error detector (or none) in place, as setDetector does.
    bool rebind(VObject* model) override;
    void setDetector(ErrorDetector* detector);
    ErrorDetector* getDetector() const { return detector_; }
    ChoiceBox* maximumActionBox() const { return maxAction_; }
    ChoiceBox* minimumActionBox() const { return minAction_; }

private:
    ObjectRef<ErrorDetector> detector_;
    ChoiceBox* maxAction_ = nullptr;
    ChoiceBox* minAction_ = nullptr;
};
