#pragma once
// PeakValleyMeterDefView: the "Peak / Valley Definition" row of the meter editor: the
// meter's input signal and its detection sensitivity with the sensitivity's unit.
// The span/mean meter's row is the same under its own caption.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class Meter;
class StrTextBox;
class TextBxView;
class VfyEditLineView;

class PeakValleyMeterDefView : public CtrlGroupBox
{
    CV_CLASS(PeakValleyMeterDefView)
public:
    PeakValleyMeterDefView() = default;
    PeakValleyMeterDefView(Meter* meter, QWidget* parent, int width, int height);
    ~PeakValleyMeterDefView() override;

    // Kept over File > Open: shows `model`, a meter of the class the view was made for.
    bool rebind(VObject* model) override;

    ChoiceBox* signalBox() const { return signal_; }
    VfyEditLineView* sensitivityLine() const { return sensitivity_; }
    TextBxView* unitBox() const { return unit_; }

protected:
    PeakValleyMeterDefView(int captionId, Meter* meter, QWidget* parent, int width, int height);

private:
    ObjectRef<Meter> meter_;
    const VClass* meterClass_ = nullptr;
    StrTextBox* signalLabel_ = nullptr;
    ChoiceBox* signal_ = nullptr;
    StrTextBox* sensitivityLabel_ = nullptr;
    TextBxView* unit_ = nullptr;
    VfyEditLineView* sensitivity_ = nullptr;
};
