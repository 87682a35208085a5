#pragma once
// TrigButton: a push button that fires a Trigger. A refused press shows the
// model's status. Disabled while the trigger is locked.

#include "platform/viewutil/VControl.h"

class QPushButton;
class Trigger;

class TrigButton : public VControl
{
    CV_CLASS(TrigButton)
public:
    TrigButton();
    TrigButton(Trigger* trigger, const Text& label, const VFrame& frame, QWidget* parent, int style = 0);
    TrigButton(Trigger* trigger, int labelId, const VFrame& frame, QWidget* parent, int style = 0);
    ~TrigButton() override;

    void setup(Trigger* trigger);
    void setButtonText(const Text& text);
    void setButtonText(int textId) { setButtonText(Text::resource(textId)); }
    Text getButtonText() const;
    QPushButton* pushButton() const;
    // Presses the button as the operator would; 1 when the trigger fired.
    int press();

    void refresh() override;
};
