/*
 * Shows one compensator's name and its enable choice, and keeps the choice read-only while it may
 * not be changed. Two sources lead to applyLockState: the watch on the states of the compensator's
 * owner, and the setup callback of the enable choice. rebind moves both, and the existing
 * controls, to another compensator.
 */
#include "editors/control/CompensatorEditView.h"

#include "control/Compensator.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(CompensatorEditView, CtrlContainer)

CompensatorEditView::CompensatorEditView() = default;

CompensatorEditView::CompensatorEditView(Compensator* compensator, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), compensator_(compensator)
{
    if (compensator_)
        states_.watch(compensator_->getOwner(), [this] { applyLockState(); });
    nameCaption_ = new StrTextBox(compensator_ ? compensator_->getName() : Text(),
                                  VFrame::fractions(0.01, 0.10, 0.44, 0.825), this);
    enableBox_ = new ChoiceBox(compensator_ ? &compensator_->enableState : nullptr,
                               VFrame::fractions(0.47, 0.10, 0.505, 0.825), this);
    enableTwin_ = ReadOnlyTwin(enableBox_);
    // The compensator's own lock of the choice shows at once, not only with the
    // next change of the System's states.
    if (compensator_)
        compensator_->enableState.conSetupChangeCB(this, &CompensatorEditView::enableChanged);
    applyLockState();
}

CompensatorEditView::~CompensatorEditView()
{
    // The watch's callback captures this view, so it is stopped before the members go.
    states_.stop();
    if (compensator_)
        compensator_->enableState.disconSetupChangeCB(this, &CompensatorEditView::enableChanged);
}

bool CompensatorEditView::rebind(VObject* model)
{
    auto* compensator = cvCast<Compensator>(model);
    if (!compensator)
        return false;
    // The old compensator is disconnected before compensator_ moves on; otherwise its choice would
    // keep calling this view.
    if (compensator_)
        compensator_->enableState.disconSetupChangeCB(this, &CompensatorEditView::enableChanged);
    compensator_ = compensator;
    states_.watch(compensator_->getOwner(), [this] { applyLockState(); });
    nameCaption_->putText(compensator_->getName());
    enableBox_->setup(&compensator_->enableState);
    // The twin belongs to the box, so it follows once the box has its new parameter.
    enableTwin_.rebindTwin();
    compensator_->enableState.conSetupChangeCB(this, &CompensatorEditView::enableChanged);
    applyLockState();
    return true;
}

int CompensatorEditView::enableChanged(Parameter& parm, MStatus*)
{
    // When the choice is being deleted, the view lets go of the compensator. The null pointer then
    // makes the destructor and rebind skip their own disconnect.
    if (parm.isDeleting()) {
        compensator_->enableState.disconSetupChangeCB(this, &CompensatorEditView::enableChanged);
        compensator_ = nullptr;
        return 1;
    }
    applyLockState();
    return 1;
}

void CompensatorEditView::applyLockState()
{
    // The constructor starts the watch before it creates the box, so a call that early finds
    // nothing to lock.
    if (!enableBox_)
        return;
    const bool locked = compensator_ && compensator_->enableState.isLocked();
    enableTwin_.showReadOnly(states_.eitherSet() || locked);
}
