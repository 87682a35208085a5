#pragma once
// TypeGroupView: the definition group of the control channel and control mode
// editors: the shown object's name, its type and its label, each an editing control
// with a read-only twin at the same frame. Everything it binds comes through its
// editor. While test applications run all three are read-only; with hydraulics on
// (and no test running) only the type is.

#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

class ChoiceBox;
class ControlEditor;
class StrTextBox;
class VfyEditLineView;

class TypeGroupView : public CtrlGroupBox
{
    CV_CLASS(TypeGroupView)
public:
    // The caption ids of the three rows and their height (a fraction of the group).
    struct Texts
    {
        int title;
        int name;
        int type;
        int label;
        double rowHeight;
    };

    TypeGroupView();
    TypeGroupView(ControlEditor* manager, QWidget* parent, int width, int height, const Texts& texts);
    ~TypeGroupView() override;

    // Rebinds the six value controls to what the editor shows now.
    void bindModel(ControlEditor* manager);
    // Kept over File > Open: shows what `model`, an editor of the class the group was
    // made for, shows.
    bool rebind(VObject* model) override;
    void applyLockState();

    VfyEditLineView* nameLine() const { return nameLine_; }
    ChoiceBox* typeBox() const { return typeBox_; }
    ChoiceBox* labelBox() const { return labelBox_; }
    const ReadOnlyTwin& nameTwin() const { return nameTwin_; }
    const ReadOnlyTwin& typeTwin() const { return typeTwin_; }
    const ReadOnlyTwin& labelTwin() const { return labelTwin_; }

private:
    ControlEditor* manager_ = nullptr;
    const VClass* managerClass_ = nullptr;
    StrTextBox* nameCaption_ = nullptr;
    StrTextBox* typeCaption_ = nullptr;
    StrTextBox* labelCaption_ = nullptr;
    VfyEditLineView* nameLine_ = nullptr;
    ChoiceBox* typeBox_ = nullptr;
    ChoiceBox* labelBox_ = nullptr;
    ReadOnlyTwin nameTwin_;
    ReadOnlyTwin typeTwin_;
    ReadOnlyTwin labelTwin_;
};
