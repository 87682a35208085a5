#pragma once
// InChanCondDefView: the "Sensor" group of an input on a conditioner card (and the
// base of the external inputs' group): the assigned sensor, its range choice and
// units, and the "Assign Sensor" button, which opens the sensor assignment dialog.
// The buttons are disabled while test applications run.
//
// A dialog the group opens is held while it stays open (a dialog without a modal
// loop): a second press brings it forward, a font change reaches it, and it ends
// and goes with the group. The held pointer never outlives its dialog.

#include "editors/signals/HeldDialog.h"

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/VerifyModalDialog.h"

class NumberChoiceBox;
class SensorAssignView;
class SensorInputSignal;
class StrTextBox;
class TextBxView;
class VButton;

class InChanCondDefView : public CtrlGroupBox
{
    CV_CLASS(InChanCondDefView)
public:
    InChanCondDefView();
    InChanCondDefView(SensorInputSignal* model, QWidget* parent, int width, int height);
    ~InChanCondDefView() override;

    // Disables (nonzero) or enables the assignment buttons; returns 1.
    virtual int lockButtons(int locked);
    int assignSensorPressed();
    void setContainerFont(const VFont* font) override;
    int testsRunningChanged(long running);
    // Kept over File > Open: binds to `model`, an input of the kind the group shows
    // (see showsKind), and follows its System; a dialog the group holds open ends (it
    // edits the input shown before). Anything else is refused.
    bool rebind(VObject* model) override;

    // Whether the dialogs run a modal loop (the default) or stay open without one.
    void setDialogsModal(int on) { dialogsModal_ = on != 0; }
    SensorAssignView* heldAssignDialog() const;
    VButton* assignButton() const { return assignButton_; }
    SensorInputSignal* getModel() const { return model_; }

protected:
    // Where the group's dialogs open, in dialog units.
    static constexpr int kDialogX = 10;
    static constexpr int kDialogY = 100;

    // Opens the dialog that `make` builds, or brings the one `held` holds forward.
    int openHeld(HeldDialog& held, const std::function<VerifyModalDialog*()>& make, int helpId);
    int testsRunningNow() const;
    // Whether `model` is an input of the kind this group is made for: a conditioned
    // input here.
    virtual bool showsKind(VObject* model) const;

    ObjectRef<SensorInputSignal> model_;
    NumberChoiceBox* rangeBox_ = nullptr;
    StrTextBox* rangeCaption_ = nullptr;
    TextBxView* sensorBox_ = nullptr;
    TextBxView* unitBox_ = nullptr;
    VButton* assignButton_ = nullptr;
    HeldDialog assignDialog_;

private:
    bool dialogsModal_ = true;
    bool followsSystem_ = false;
};
