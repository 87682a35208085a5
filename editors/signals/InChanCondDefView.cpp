#include "editors/signals/InChanCondDefView.h"

#include "core/system/System.h"
#include "editors/signals/SensorAssignView.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VButton.h"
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
    rangeBox_ = new NumberChoiceBox(model_ ? &model_->rangeList : nullptr, VFrame::fractions(0.35, 0.42, 0.33, 0.25),
                                    this);
    unitBox_ = new TextBxView(model_ ? &model_->unitList : nullptr, VFrame::fractions(0.70, 0.42, 0.281481, 0.25), this);
    assignButton_ = new VButton(Text::resource(3422), VFrame::fractions(0.01, 0.70, 0.40, 0.24), this);
    assignButton_->setHandler([this] { assignSensorPressed(); });
    lockButtons(testsRunningNow());
}

InChanCondDefView::~InChanCondDefView()
{
    endHeld(assignDialog_);
    if (followsSystem_ && model_ && model_->getOwner())
        model_->getOwner()->disconTestsRunningCB(System::StateCB(this, &InChanCondDefView::testsRunningChanged));
    if (assignButton_)
        assignButton_->setHandler(nullptr);
}

int InChanCondDefView::testsRunningNow() const
{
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
    return static_cast<SensorAssignView*>(assignDialog_.data());
}

int InChanCondDefView::assignSensorPressed()
{
    if (!model_)
        return 1;
    return openHeld(assignDialog_,
                    [this] {
                        const VFont groupFont = VFont::fromQFont(font());
                        return new SensorAssignView(model_, parentWidget(), &groupFont, kDialogX, kDialogY);
                    },
                    kAssignHelp);
}

int InChanCondDefView::openHeld(QPointer<VerifyModalDialog>& held, const std::function<VerifyModalDialog*()>& make,
                                int helpId)
{
    // A held dialog that ended since (its operator pressed OK or Cancel) goes now.
    if (held && held->result() != VerifyModalDialog::ResultOpen)
        endHeld(held);
    if (held) {
        held->raise();
        held->activateWindow();
        held->setFocus();
        return 1;
    }
    QPointer<VerifyModalDialog> dialog(make());
    held = dialog;
    dialog->setHelpId(helpId);
    dialog->modal(dialogsModal_ ? 1 : 0);
    QPointer<InChanCondDefView> self(this);
    const int result = dialog->viewDialog();
    // The group may have gone while the dialog ran (its signal was replaced): its
    // destructor took the dialog with it, and nothing of it is touched here.
    if (!self)
        return 1;
    if (result != VerifyModalDialog::ResultOpen) {
        if (held == dialog)
            held = nullptr;
        delete dialog.data();
    }
    return 1;
}

void InChanCondDefView::endHeld(QPointer<VerifyModalDialog>& held)
{
    QPointer<VerifyModalDialog> dialog = held;
    held = nullptr;
    if (!dialog)
        return;
    dialog->destructorEndModal();
    delete dialog.data();
}

void InChanCondDefView::passFont(const QPointer<VerifyModalDialog>& held, const VFont* font)
{
    if (held)
        held->setViewFont(font);
}

void InChanCondDefView::setContainerFont(const VFont* font)
{
    CtrlGroupBox::setContainerFont(font);
    passFont(assignDialog_, font);
}
