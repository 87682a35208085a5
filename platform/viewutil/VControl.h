#pragma once
// VControl: base of the controls bound to a parameter. It holds one Qt widget
// that fills it, follows its parameter's setup changes (value, list, lock,
// deletion) through a ParmBinding and redraws itself from the parameter on each.
// An edit goes back through the parameter; a refusal shows the model's status
// and the control shows the parameter's unchanged value again. A locked
// parameter's control looks locked (greyed or read-only).

#include "platform/viewutil/ParmBinding.h"
#include "platform/viewutil/VWindow.h"

#include <QPointer>

#include <functional>

class MStatus;

class VControl : public VWindow
{
    CV_CLASS(VControl)
public:
    ~VControl() override;

    Parameter* getParameter() const { return binding_.get(); }
    QWidget* widget() const { return widget_; }

    // Shows the parameter's present value, list and lock state.
    virtual void refresh() = 0;

    void placeChildren() override;

    // Binds the control to `parameter` (of the kind it was made for) in place of the
    // one it shows, as a kept view does over File > Open; it shows the new parameter at
    // once. A control that holds more than its parameter (a unit, a second parameter)
    // binds those again too.
    virtual void rebindParameter(Parameter* parameter) { bindParameter(parameter); }

protected:
    // Makes the control's widget as a child of the given parent. The widget is born
    // inside the control, so it takes the control's font at once: a widget moved into
    // its parent afterwards is told of a font change, which makes a choice box build
    // its whole drop-down list for nothing.
    using WidgetMaker = std::function<QWidget*(QWidget* parent)>;
    template <class W> static WidgetMaker child()
    {
        return [](QWidget* parent) -> QWidget* { return new W(parent); };
    }
    VControl(const WidgetMaker& make, const VFrame& frame, QWidget* parent);
    // A choice box or scroll bar takes the mouse wheel only while it has the keyboard
    // focus: a wheel turned to scroll the window past it changes nothing. The wheel
    // then goes on to the window around it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void bindParameter(Parameter* parameter) { binding_.bind(parameter); }
    // After an edit the model refused: the status to the operator, the old value back.
    virtual void refused(const MStatus& status);
    // Writes an edit back through the parameter: `write(status)` sets it and answers
    // nonzero when the model took it. A refusal shows the model's status and the old
    // value; an accepted edit is shown as the model keeps it. The write may delete this
    // control (a model that rebuilds its window): then nothing more is touched.
    // Returns what the model answered.
    template <class Write> int writeBack(Write&& write);
    // True while the control itself writes to the parameter (its own change comes
    // back as a setup change and must not disturb the edit in progress).
    bool writing() const { return writing_ > 0; }
    // Marks the control as writing for a scope. The write may delete the control
    // (a model that rebuilds the window the control is in): alive() tells.
    struct Writing
    {
        explicit Writing(VControl& c) : c_(&c) { ++c.writing_; }
        ~Writing()
        {
            if (c_)
                --c_->writing_;
        }
        bool alive() const { return !c_.isNull(); }
        QPointer<VControl> c_;
    };

private:
    // The dialog this control is in learns that an entry was refused.
    void tellDialogOfRefusal();
    QWidget* widget_;
    ParmBinding binding_;
    int writing_ = 0;
};

#include "platform/parameters/MStatus.h"

template <class Write> int VControl::writeBack(Write&& write)
{
    MStatus status;
    int taken = 0;
    bool alive = true;
    {
        Writing w(*this);
        taken = write(status);
        alive = w.alive();
    }
    if (!alive)
        return taken;
    if (!taken) {
        refused(status);
        tellDialogOfRefusal();
        return 0;
    }
    refresh();
    return 1;
}
