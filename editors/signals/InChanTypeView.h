#pragma once
// InChanTypeView: the "Signal Definition" group of the input signal editor: the
// signal's name, type, dimension, display units and label. It owns no model
// object: everything comes through the editor that built it (the chosen slot, its
// signal, the editor's label choice). While test applications run, or hydraulics
// are on, editors give way to read-only twins of the same parameters.

#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

class ChoiceBox;
class SignalEdit;
class StrTextBox;
class VfyEditLineView;

class InChanTypeView : public CtrlGroupBox
{
    CV_CLASS(InChanTypeView)
public:
    InChanTypeView();
    InChanTypeView(SignalEdit* host, QWidget* parent, int width, int height);
    ~InChanTypeView() override;

    // Rebinds every control to what the host holds now.
    void bindSignal(SignalEdit* host);
    // Kept over File > Open: binds to `model`, the window's new editor, and shows
    // what it holds; anything but an input signal editor is refused.
    bool rebind(VObject* model) override;
    // Shows editors or twins by the System's states, read through the host.
    void updateEditState(int unused = 0);

    VfyEditLineView* nameLine() const { return nameLine_; }
    ChoiceBox* dimensionBox() const { return dimensionBox_; }
    ChoiceBox* labelBox() const { return labelBox_; }
    ChoiceBox* typeBox() const { return typeBox_; }
    ChoiceBox* unitBox() const { return unitBox_; }
    const ReadOnlyTwin& nameTwin() const { return nameTwin_; }
    const ReadOnlyTwin& dimensionTwin() const { return dimensionTwin_; }
    const ReadOnlyTwin& labelTwin() const { return labelTwin_; }
    const ReadOnlyTwin& typeTwin() const { return typeTwin_; }

private:
    // Before a type change that takes equations from calculated inputs: names them
    // and asks; false when the operator cancels (nothing changes then).
    bool confirmTypeChange();

    SignalEdit* host_ = nullptr;
    StrTextBox* nameCaption_ = nullptr;
    StrTextBox* dimensionCaption_ = nullptr;
    StrTextBox* labelCaption_ = nullptr;
    StrTextBox* typeCaption_ = nullptr;
    StrTextBox* unitCaption_ = nullptr;
    VfyEditLineView* nameLine_ = nullptr;
    ChoiceBox* dimensionBox_ = nullptr;
    ChoiceBox* labelBox_ = nullptr;
    ChoiceBox* typeBox_ = nullptr;
    ChoiceBox* unitBox_ = nullptr;
    ReadOnlyTwin nameTwin_;
    ReadOnlyTwin dimensionTwin_;
    ReadOnlyTwin labelTwin_;
    ReadOnlyTwin typeTwin_;
};
