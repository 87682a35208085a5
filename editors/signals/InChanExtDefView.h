#pragma once
// InChanExtDefView: the "Sensor" group of an external input: the conditioned
// inputs' group plus "Assign Temporary", which opens the dialog that defines a
// sensor by hand. Both buttons lock and unlock together.

#include "editors/signals/InChanCondDefView.h"

class ExtTempSensorView;
class ExternalInput;

class InChanExtDefView : public InChanCondDefView
{
    CV_CLASS(InChanExtDefView)
public:
    InChanExtDefView();
    InChanExtDefView(ExternalInput* model, QWidget* parent, int width, int height);
    ~InChanExtDefView() override;

    int lockButtons(int locked) override;
    // Kept over File > Open: binds to `model`, an external input (see the base);
    // anything else is refused.
    bool rebind(VObject* model) override;
    int assignTemporaryPressed();
    void setContainerFont(const VFont* font) override;

    ExtTempSensorView* heldTemporaryDialog() const;
    VButton* temporaryButton() const { return temporaryButton_; }

protected:
    // An external input.
    bool showsKind(VObject* model) const override;

private:
    VButton* temporaryButton_ = nullptr;
    HeldDialog temporaryDialog_;
};
