#pragma once
// TimedMeterDefView: the "Timed Definition" row of the meter editor: the meter's two
// input signals.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class Meter;
class StrTextBox;

class TimedMeterDefView : public CtrlGroupBox
{
    CV_CLASS(TimedMeterDefView)
public:
    TimedMeterDefView() = default;
    TimedMeterDefView(Meter* meter, QWidget* parent, int width, int height);
    ~TimedMeterDefView() override;

    // Kept over File > Open: shows `model`, a meter of the class the view was made for.
    bool rebind(VObject* model) override;

    ChoiceBox* signalBox(int which) const { return which == 0 ? signal1_ : signal2_; }

private:
    ObjectRef<Meter> meter_;
    const VClass* meterClass_ = nullptr;
    StrTextBox* label1_ = nullptr;
    ChoiceBox* signal1_ = nullptr;
    StrTextBox* label2_ = nullptr;
    ChoiceBox* signal2_ = nullptr;
};
