#pragma once
// AdjExtView: the adjust view of an external (unconditioned) input: one untitled
// row with the sensor range choice and the live output with its unit.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ExternalInput;
class NumberChoiceBox;
class StrTextBox;
class TextBxView;

class AdjExtView : public CtrlGroupBox
{
    CV_CLASS(AdjExtView)
public:
    AdjExtView();
    AdjExtView(ExternalInput* input, QWidget* parent, int width, int height);
    ~AdjExtView() override;

    // Shows another external input in place (none only for a view made for none).
    bool rebind(VObject* model) override;

    NumberChoiceBox* rangeChoice() const { return rangeChoice_; }
    TextBxView* outputBox() const { return outputBox_; }

private:
    ObjectRef<ExternalInput> input_;
    StrTextBox* outputLabel_ = nullptr;
    TextBxView* outputBox_ = nullptr;
    TextBxView* unitBox_ = nullptr;
    StrTextBox* rangeLabel_ = nullptr;
    NumberChoiceBox* rangeChoice_ = nullptr;
};
