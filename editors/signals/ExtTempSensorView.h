#pragma once
// ExtTempSensorView: the "Define External Sensor" dialog, where the operator
// defines by hand a sensor of an external input: name, full-scale range, offset
// and polarity. It edits copies of these; only OK hands them to the input. A
// blank name is refused. The dialog ends when the input it edits goes.

#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/VerifyModalDialog.h"

class CheckBoxView;
class ExternalInput;
class Parameter;
class StrTextBox;
class TextBxView;
class VfyEditLineView;

class ExtTempSensorView : public VerifyModalDialog
{
    CV_CLASS(ExtTempSensorView)
public:
    ExtTempSensorView();
    ExtTempSensorView(const VFont* font, ExternalInput* model, QWidget* owner, int x, int y);
    ~ExtTempSensorView() override;

    int checkSensorName(Text& name, MStatus* status);
    int modelChanged(Parameter& changed, MStatus* status);

    VfyEditLineView* nameLine() const { return nameLine_; }
    VfyEditLineView* rangeLine() const { return rangeLine_; }
    VfyEditLineView* offsetLine() const { return offsetLine_; }
    TextBxView* rangeUnit() const { return rangeUnit_; }
    TextBxView* offsetUnit() const { return offsetUnit_; }
    CheckBoxView* polarityBox() const { return polarityBox_; }
    ExternalInput* getModel() const { return model_; }

protected:
    int applyChanges(MStatus* status) override;

private:
    void forgetModel();

    ObjectRef<ExternalInput> model_;
    Number sensorRange_;
    Number offset_;
    TextParm sensorName_;
    TwoState polarity_;
    StrTextBox* nameCaption_ = nullptr;
    VfyEditLineView* nameLine_ = nullptr;
    StrTextBox* rangeCaption_ = nullptr;
    VfyEditLineView* rangeLine_ = nullptr;
    TextBxView* rangeUnit_ = nullptr;
    StrTextBox* offsetCaption_ = nullptr;
    VfyEditLineView* offsetLine_ = nullptr;
    TextBxView* offsetUnit_ = nullptr;
    CheckBoxView* polarityBox_ = nullptr;
};
