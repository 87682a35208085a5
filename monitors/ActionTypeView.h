#pragma once
// ActionTypeView: the "Action Definition" group of the action editor: the shown
// action's name and its slot's kind. While tests run both show read-only; while
// hydraulics are on the kind does. It asks its editor for what it shows.

#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

class ActionEdit;
class ChoiceBox;
class VfyEditLineView;

class ActionTypeView : public CtrlGroupBox
{
    CV_CLASS(ActionTypeView)
public:
    ActionTypeView();
    ActionTypeView(ActionEdit* owner, QWidget* parent, int width, int height);
    ~ActionTypeView() override;

    void bindModel(ActionEdit* owner);
    void applyLockState();
    // Kept over File > Open: shows what `model`, an action editor, shows.
    bool rebind(VObject* model) override;

    VfyEditLineView* nameLine() const { return nameLine_; }
    ChoiceBox* kindBox() const { return kindBox_; }
    const ReadOnlyTwin& nameTwin() const { return nameTwin_; }
    const ReadOnlyTwin& kindTwin() const { return kindTwin_; }

private:
    ActionEdit* owner_ = nullptr;
    VfyEditLineView* nameLine_ = nullptr;
    ChoiceBox* kindBox_ = nullptr;
    ReadOnlyTwin nameTwin_;
    ReadOnlyTwin kindTwin_;
};
