#pragma once
// VControl: base of the controls bound to a parameter. It holds one Qt widget
// that fills it, follows its parameter's setup changes (value, list, lock,
// deletion) through a ParmBinding and redraws itself from the parameter on each.
// An edit goes back through the parameter; a refusal shows the model's status
// and the control shows the parameter's unchanged value again.

#include "platform/viewutil/ParmBinding.h"
#include "platform/viewutil/VWindow.h"

#include <QPointer>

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

protected:
    VControl(QWidget* widget, const VFrame& frame, QWidget* parent);
    void bindParameter(Parameter* parameter) { binding_.bind(parameter); }
    // After an edit the model refused: the status to the operator, the old value back.
    void refused(const MStatus& status);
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
        return 0;
    }
    refresh();
    return 1;
}
