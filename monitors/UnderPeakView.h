#pragma once
// UnderPeakView: the "Underpeak Detector Values" group: the input signal an
// underpeak detector watches, its action, and its maximum, minimum and sensitivity.
// The controls are made for the first detector shown and rebound for every later
// one; without a detector the group is disabled.

#include "monitors/NumberRow.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class UnderPeakDetector;

class UnderPeakView : public CtrlGroupBox
{
    CV_CLASS(UnderPeakView)
public:
    UnderPeakView();
    UnderPeakView(UnderPeakDetector* detector, QWidget* parent, int width, int height);
    ~UnderPeakView() override;

    // Shows another underpeak detector (or none) in place, as setDetector does.
    bool rebind(VObject* model) override;
    void setDetector(UnderPeakDetector* detector);
    UnderPeakDetector* getDetector() const { return detector_; }
    bool controlsBuilt() const { return controlsBuilt_; }
    ChoiceBox* inputBox() const { return input_; }
    ChoiceBox* actionBox() const { return action_; }
    const NumberRow& maximumRow() const { return maximum_; }
    const NumberRow& minimumRow() const { return minimum_; }
    const NumberRow& sensitivityRow() const { return sensitivity_; }

private:
    ObjectRef<UnderPeakDetector> detector_;
    bool controlsBuilt_ = false;
    ChoiceBox* input_ = nullptr;
    ChoiceBox* action_ = nullptr;
    NumberRow maximum_;
    NumberRow minimum_;
    NumberRow sensitivity_;
};
