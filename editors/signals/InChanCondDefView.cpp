/*
 * Shows the sensor, range and unit parameters of one input and opens a held dialog that assigns
 * its sensor. The group registers a callback with the System that owns the input, and that
 * callback locks or unlocks the button as tests start and stop. followsSystem_ records the
 * registration, so that it is undone only where it was made. The virtual lockButtons and showsKind
 * let a derived group add buttons and take another kind of input.
 */
#include "editors/signals/InChanCondDefView.h"

#include "core/system/System.h"
#include "editors/signals/SensorAssignView.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "signals/CondInputSignal.h"
#include "signals/SensorInputSignal.h"

CV_REGISTER(InChanCondDefView, CtrlGroupBox)

namespace {
constexpr int kAssignHelp = 306;
} // namespace

InChanCondDefView::InChanCondDefView() = default;

InChanCondDefView::InChanCondDefView(SensorInputSignal* model, QWidget* parent, int width, int height)
    : CtrlGroupBox(3420, VFrame::fromSize(width, height), parent), model_(model)
{
    if (System* system = model_ ? model_->getOwner() : nullptr) {
        system->conTestsRunningCB(System::StateCB(this, &InChanCondDefView::testsRunningChanged));
        followsSystem_ = true;
    }
    sensorBox_ = new TextBxView(model_ ? &model_->sensorNameParm : nullptr,
                                VFrame::fractions(0.35, 0.15, 0.625, 0.25), this);
    rangeCaption_ = new StrTextBox(3421, VFrame::fractions(0.01, 0.42, 0.315, 0.25), this);
    rangeBox_ = new NumberChoiceBox(model_ ? &model_->rangeList : nullptr,
                                    VFrame::fractions(0.35, 0.42, 0.33, 0.25), this);
    unitBox_ = new TextBxView(model_ ? &model_->unitList : nullptr,
                              VFrame::fractions(0.70, 0.42, 0.281481, 0.25), this);
    assignButton_ = new VButton(Text::resource(3422), VFrame::fractions(0.01, 0.70, 0.40, 0.24), this);
    assignButton_->setHandler([this] { assignSensorPressed(); });
    lockButtons(testsRunningNow());
}

InChanCondDefView::~InChanCondDefView()
{
    // The dialog ends while the group is still whole, instead of later when the member is
    // destroyed.
    assignDialog_.end();
    // The callback carries this object's address, so it has to leave the System before the group
    // is gone.
    if (followsSystem_ && model_ && model_->getOwner())
        model_->getOwner()->disconTestsRunningCB(
            System::StateCB(this, &InChanCondDefView::testsRunningChanged));
    // The button is a child widget that is deleted after this body has run, and its handler
    // captures this.
    if (assignButton_)
        assignButton_->setHandler(nullptr);
}

int InChanCondDefView::testsRunningNow() const
{
    // No model or no System counts as no tests running, which leaves the button enabled; a press
    // without a model then does nothing.
    System* system = model_ ? model_->getOwner() : nullptr;
    return system && system->testsRunning ? 1 : 0;
}

int InChanCondDefView::testsRunningChanged(long running)
{
    return lockButtons(running ? 1 : 0);
}

int InChanCondDefView::lockButtons(int locked)
{
    if (assignButton_)
        assignButton_->setEnabled(locked == 0);
    return 1;
}

SensorAssignView* InChanCondDefView::heldAssignDialog() const
{
    return static_cast<SensorAssignView*>(assignDialog_.get());
}

int InChanCondDefView::assignSensorPressed()
{
    if (!model_)
        return 1;
    return openHeld(
        assignDialog_,
        [this] {
            // This runs only when no open dialog is held, so the font is the one in use at that
            // moment. Later font changes reach the dialog through setContainerFont.
            const VFont groupFont = VFont::fromQFont(font());
            return new SensorAssignView(model_, parentWidget(), &groupFont, kDialogX, kDialogY);
        },
        kAssignHelp);
}

int InChanCondDefView::openHeld(HeldDialog& held, const std::function<VerifyModalDialog*()>& make, int helpId)
{
    // The group may be destroyed while the dialog runs, so no member may be touched after this
    // call returns.
    return held.open(this, make, helpId, dialogsModal_);
}

void InChanCondDefView::setContainerFont(const VFont* font)
{
    CtrlGroupBox::setContainerFont(font);
    assignDialog_.passFont(font);
}

bool InChanCondDefView::rebind(VObject* model)
{
    auto* input = cvCast<SensorInputSignal>(model);
    if (!input || !showsKind(model) || !model_ || !sensorBox_)
        return false;
    assignDialog_.end();
    // The old System is reached through the old model, so its callback is removed before model_
    // changes.
    System* was = followsSystem_ && model_ ? model_->getOwner() : nullptr;
    if (was)
        was->disconTestsRunningCB(System::StateCB(this, &InChanCondDefView::testsRunningChanged));
    // Cleared first, so that it stays false when the new input has no System.
    followsSystem_ = false;
    model_ = input;
    if (System* system = model_->getOwner()) {
        system->conTestsRunningCB(System::StateCB(this, &InChanCondDefView::testsRunningChanged));
        followsSystem_ = true;
    }
    sensorBox_->rebindParameter(&model_->sensorNameParm);
    rangeBox_->rebindParameter(&model_->rangeList);
    unitBox_->rebindParameter(&model_->unitList);
    // The new System's tests may be in another state than the old one's, so the button is set from
    // it at once.
    lockButtons(testsRunningNow());
    return true;
}

bool InChanCondDefView::showsKind(VObject* model) const
{
    return cvCast<CondInputSignal>(model) != nullptr;
}
