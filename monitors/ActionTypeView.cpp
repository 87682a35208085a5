/*
 * Lays out two labelled cells, the name and the kind of one action, and pairs each editing control
 * with a read-only twin. bindModel gives a control and its twin the same parameter, and
 * applyLockState then decides which of the two states shows. The constructor and rebind both run
 * them in that order.
 */
#include "monitors/ActionTypeView.h"

#include "monitors/ActionEdit.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

CV_REGISTER(ActionTypeView, CtrlGroupBox)

ActionTypeView::ActionTypeView() = default;

ActionTypeView::ActionTypeView(ActionEdit* owner, QWidget* parent, int width, int height)
    : CtrlGroupBox(6432, VFrame::fromSize(width, height), parent), owner_(owner)
{
    new StrTextBox(6433, VFrame::fractions(0.01, 0.04, 0.295, 0.43), this);
    new StrTextBox(6434, VFrame::fractions(0.01, 0.53, 0.295, 0.43), this);
    nameLine_ = new VfyEditLineView(static_cast<TextParm*>(nullptr), VFrame::fractions(0.35, 0.04, 0.625, 0.43), this);
    kindBox_ = new ChoiceBox(nullptr, VFrame::fractions(0.35, 0.53, 0.625, 0.43), this);
    // The twins are made from finished controls and before bindModel, which reaches through twin()
    // on both.
    nameTwin_ = ReadOnlyTwin(nameLine_);
    kindTwin_ = ReadOnlyTwin(kindBox_);
    bindModel(owner);
    applyLockState();
}

ActionTypeView::~ActionTypeView() = default;

void ActionTypeView::bindModel(ActionEdit* owner)
{
    owner_ = owner;
    TextParm* name = owner ? owner->getNameParm() : nullptr;
    OneOfList* kind = owner ? owner->getTypeChoice() : nullptr;
    nameLine_->setupText(name);
    nameTwin_.twin()->setupText(name);
    kindBox_->setup(kind);
    kindTwin_.twin()->setupOneOfList(kind);
}

bool ActionTypeView::rebind(VObject* model)
{
    auto* owner = cvCast<ActionEdit>(model);
    if (!owner)
        return false;
    // A refused model has returned by now, so the old binding and lock state stay as they were.
    bindModel(owner);
    applyLockState();
    return true;
}

void ActionTypeView::applyLockState()
{
    // Without an owner both flags are false. With hydraulics on and no tests running, the name
    // stays editable and only the kind is locked.
    const bool tests = owner_ && owner_->isTestsRunning();
    const bool hydraulics = owner_ && owner_->isHydraulicsOn();
    nameTwin_.showReadOnly(tests);
    kindTwin_.showReadOnly(tests || hydraulics);
}
