#pragma once
// PanelCalculationView: one row of the "Display Input Signals" window: the
// signal's name button (which opens the adjust window on it), its present reading
// and its display unit. It is the whole row of a calculated input and the first
// part of the sensor inputs' rows. The row keeps nothing of its own: every control
// is bound to a parameter of the signal.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class InputSignal;
class MStatus;
class Parameter;
class TextBxView;
class TrigButton;

class PanelCalculationView : public CtrlContainer
{
    CV_CLASS(PanelCalculationView)
public:
    PanelCalculationView();
    PanelCalculationView(InputSignal* signal, QWidget* parent, int width, int height);
    ~PanelCalculationView() override;

    InputSignal* getSignal() const { return signal_; }
    TrigButton* nameButton() const { return nameButton_; }
    TextBxView* valueBox() const { return valueBox_; }
    TextBxView* unitBox() const { return unitBox_; }
    // The name trigger was renamed with its signal: the button's caption follows.
    int nameChanged(Parameter& trigger, MStatus* status);

    // Kept over File > Open: the row shows `model`, an input of the kind it was made
    // for (with the same controls), in place of its signal. A row made for none stays
    // for none only.
    bool rebind(VObject* model) override;

protected:
    // An input whose row this view's kind is, with the controls the view was made with.
    virtual bool shows(InputSignal& signal);
    // Binds the row's controls to `signal` in place of the one they show.
    virtual void bindControls(InputSignal& signal);

    static constexpr double kZeroX = 0.655, kZeroY = 0.1, kZeroWidth = 0.05, kZeroHeight = 0.8;
    static constexpr double kRangeX = 0.735, kRangeY = 0.1, kRangeWidth = 0.255, kRangeHeight = 0.8;

    // The caption the name button shows for `signal`.
    static Text nameOf(InputSignal* signal);

    ObjectRef<InputSignal> signal_;
    TrigButton* nameButton_ = nullptr;
    TextBxView* valueBox_ = nullptr;
    TextBxView* unitBox_ = nullptr;
};
