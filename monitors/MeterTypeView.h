#pragma once
// MeterTypeView: the "Meter Definition" row of the meter editor: the type of the
// meter slot shown and whether its meter is displayed. It asks its editor for the two
// choices, so it follows the editor's slot and the slot's meter without being rebuilt.

#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class MeterEdit;
class StrTextBox;

class MeterTypeView : public CtrlGroupBox
{
    CV_CLASS(MeterTypeView)
public:
    MeterTypeView() = default;
    MeterTypeView(MeterEdit* editor, QWidget* parent, int width, int height);
    ~MeterTypeView() override;

    // Binds the two boxes to the editor's present slot and meter; the type box takes
    // the keyboard focus.
    void setEditor(MeterEdit* editor);
    // Kept over File > Open: shows what `model`, a meter editor, shows.
    bool rebind(VObject* model) override;

    ChoiceBox* typeBox() const { return type_; }
    ChoiceBox* displayBox() const { return display_; }

private:
    MeterEdit* editor_ = nullptr;
    StrTextBox* typeLabel_ = nullptr;
    ChoiceBox* type_ = nullptr;
    StrTextBox* displayLabel_ = nullptr;
    ChoiceBox* display_ = nullptr;
};
