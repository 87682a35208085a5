#pragma once
// RMaxMinMeterDefView: the "Running Max/Min Definition" row of the meter editor: the
// meter's input signal.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class Meter;
class StrTextBox;

class RMaxMinMeterDefView : public CtrlGroupBox
{
    CV_CLASS(RMaxMinMeterDefView)
public:
    RMaxMinMeterDefView() = default;
    RMaxMinMeterDefView(Meter* meter, QWidget* parent, int width, int height);
    ~RMaxMinMeterDefView() override;

    // Kept over File > Open: shows `model`, a meter of the class the view was made for.
    bool rebind(VObject* model) override;

    ChoiceBox* signalBox() const { return signal_; }

private:
    ObjectRef<Meter> meter_;
    const VClass* meterClass_ = nullptr;
    StrTextBox* label_ = nullptr;
    ChoiceBox* signal_ = nullptr;
};
