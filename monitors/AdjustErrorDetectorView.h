#pragma once
// AdjustErrorDetectorView: the "Error Detector Values" group: the maximum and
// minimum error limits of one error-based control mode, each an edit line, a unit
// box and a scroll bar. Rebound in place when another mode is shown.

#include "monitors/NumberRow.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ErrorCtrlMode;

class AdjustErrorDetectorView : public CtrlGroupBox
{
    CV_CLASS(AdjustErrorDetectorView)
public:
    AdjustErrorDetectorView();
    AdjustErrorDetectorView(ErrorCtrlMode* mode, QWidget* parent, int width, int height);
    ~AdjustErrorDetectorView() override;

    // Shows another error-based mode (or none) in place, as setMode does.
    bool rebind(VObject* model) override;
    void setMode(ErrorCtrlMode* mode);
    ErrorCtrlMode* getMode() const { return mode_; }
    const NumberRow& maximumRow() const { return maximum_; }
    const NumberRow& minimumRow() const { return minimum_; }

private:
    ObjectRef<ErrorCtrlMode> mode_;
    NumberRow maximum_;
    NumberRow minimum_;
};
