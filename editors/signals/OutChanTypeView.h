#pragma once
// OutChanTypeView: the "Signal Definition" group of the output editor: the name of
// the selected slot's output (plain text while test applications run) and the
// slot's kind choice. Re-bound to the output after every selection and every
// replacement of the output.

#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

class ChoiceBox;
class OutputSignalEdit;
class StrTextBox;
class VfyEditLineView;

class OutChanTypeView : public CtrlGroupBox
{
    CV_CLASS(OutChanTypeView)
public:
    OutChanTypeView();
    OutChanTypeView(OutputSignalEdit* host, QWidget* parent, int width, int height);
    ~OutChanTypeView() override;

    void bindOutput(OutputSignalEdit* host);
    // Kept over File > Open: binds to `model`, the window's new editor, and shows
    // what it holds; anything but an output editor is refused.
    bool rebind(VObject* model) override;
    void updateEditState(int unused = 0);

    VfyEditLineView* nameLine() const { return nameLine_; }
    ChoiceBox* typeBox() const { return typeBox_; }
    const ReadOnlyTwin& nameTwin() const { return nameTwin_; }

private:
    OutputSignalEdit* host_ = nullptr;
    StrTextBox* nameCaption_ = nullptr;
    VfyEditLineView* nameLine_ = nullptr;
    StrTextBox* typeCaption_ = nullptr;
    ChoiceBox* typeBox_ = nullptr;
    ReadOnlyTwin nameTwin_;
};
