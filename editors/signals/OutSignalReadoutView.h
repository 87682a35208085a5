#pragma once
// OutSignalReadoutView: the "Readout" group of a readout output: the signal it
// shows, the gain (its value, the signal's unit and " / V") and the offset.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class Readout;
class StrTextBox;
class TextBxView;
class VfyEditLineView;

class OutSignalReadoutView : public CtrlGroupBox
{
    CV_CLASS(OutSignalReadoutView)
public:
    OutSignalReadoutView();
    OutSignalReadoutView(Readout* output, QWidget* parent, int width, int height);
    ~OutSignalReadoutView() override;

    // Kept over File > Open: binds every control to `model`, a readout output;
    // anything else is refused.
    bool rebind(VObject* model) override;

    ChoiceBox* signalBox() const { return signalBox_; }
    VfyEditLineView* gainLine() const { return gainLine_; }
    TextBxView* gainUnit() const { return gainUnit_; }
    StrTextBox* perVolt() const { return perVolt_; }
    VfyEditLineView* offsetLine() const { return offsetLine_; }

private:
    ObjectRef<Readout> output_;
    StrTextBox* signalCaption_ = nullptr;
    ChoiceBox* signalBox_ = nullptr;
    StrTextBox* gainCaption_ = nullptr;
    VfyEditLineView* gainLine_ = nullptr;
    TextBxView* gainUnit_ = nullptr;
    StrTextBox* perVolt_ = nullptr;
    StrTextBox* offsetCaption_ = nullptr;
    VfyEditLineView* offsetLine_ = nullptr;
    TextBxView* offsetUnit_ = nullptr;
};
