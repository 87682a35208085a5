/*
 * Combines the shared conditioning controls with a shunt calibration list and button for a DC
 * input. The view listens to the input's shunt trigger; when that fires, shuntCalFiredCB opens the
 * dialog or refreshes the one held. The trigger connection must move with the input, so rebind and
 * the destructor both undo it.
 */
#include "editors/signals/AdjDCCondView.h"

#include "editors/signals/ShuntCalView.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VFont.h"
#include "signals/DCInput.h"

CV_REGISTER(AdjDCCondView, CtrlContainer)

namespace {
constexpr int kShuntHelp = 408;
constexpr int kDialogX = 10;
constexpr int kDialogY = 50;
} // namespace

AdjDCCondView::AdjDCCondView() : controls_(nullptr) {}

AdjDCCondView::AdjDCCondView(DCInput* input, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), controls_(input)
{
    if (input) {
        shuntTrigger_ = &input->shuntCalTrigger;
        shuntTrigger_->conTrigFireCB(this, &AdjDCCondView::shuntCalFiredCB);
    }
    controls_.buildZero(this);
    shuntList_ = new ExclusiveListGrp(input ? &input->shuntPolarityChoice : nullptr, 3444,
                                      VFrame::fractions(0.50, 0, 0.50, 0.40), this);
    shuntList_->createListButtons(0.03, 0.05, 0.50, 0.90, 1);
    // The button is a child of the shunt list and sits beside its choices, which end at 0.03 +
    // 0.50 = 0.53.
    shuntButton_ = new TrigButton(shuntTrigger_, shuntTrigger_ ? shuntTrigger_->getParmName() : Text(),
                                  VFrame::fractions(0.54, 0.05, 0.43, 0.90), shuntList_);
    controls_.buildSensor(this);
    shuntList_->show();
    controls_.zeroList->show();
}

bool AdjDCCondView::rebind(VObject* model)
{
    auto* input = cvCast<DCInput>(model);
    if (model ? !input : controls_.input() != nullptr)
        return false;
    // A held dialog was made for the current input, so only a rebind to that same input may go on.
    if (heldDialog() && input != controls_.input())
        return false;
    // Disconnect before shuntTrigger_ changes: the old trigger would otherwise keep calling this
    // view, and a rebind to the same input would connect it twice.
    if (shuntTrigger_ && controls_.input())
        shuntTrigger_->disconTrigFireCB(this, &AdjDCCondView::shuntCalFiredCB);
    shuntTrigger_ = input ? &input->shuntCalTrigger : nullptr;
    if (shuntTrigger_)
        shuntTrigger_->conTrigFireCB(this, &AdjDCCondView::shuntCalFiredCB);
    controls_.rebind(input);
    shuntList_->setup(input ? &input->shuntPolarityChoice : nullptr);
    shuntButton_->setup(shuntTrigger_);
    const Text label = shuntTrigger_ ? shuntTrigger_->getParmName() : Text();
    if (shuntButton_->getButtonText() != label)
        shuntButton_->setButtonText(label);
    return true;
}

AdjDCCondView::~AdjDCCondView()
{
    // The dialog ends first, while the view's members and its input binding are still in place.
    dialog_.end();
    // An input that went first took its trigger with it.
    if (shuntTrigger_ && controls_.input())
        shuntTrigger_->disconTrigFireCB(this, &AdjDCCondView::shuntCalFiredCB);
    shuntTrigger_ = nullptr;
    controls_.release();
}

ShuntCalView* AdjDCCondView::heldDialog() const
{
    return static_cast<ShuntCalView*>(dialog_.get());
}

int AdjDCCondView::shuntCalFiredCB(Trigger&, MStatus*)
{
    // The cast holds because the constructor and rebind give controls_ nothing but a DCInput or
    // null.
    auto* input = static_cast<DCInput*>(controls_.input());
    if (!input)
        return 1;
    // The first lambda makes a new dialog; the second makes one already held take the new
    // readings.
    return dialog_.open(
        this,
        [this, input] {
            const VFont viewFont = VFont::fromQFont(font());
            return new ShuntCalView(&viewFont, input, window(), kDialogX, kDialogY);
        },
        kShuntHelp, dialogModal_,
        [](VerifyModalDialog& held) { static_cast<ShuntCalView&>(held).takeReadings(); });
}

void AdjDCCondView::setContainerFont(const VFont* font)
{
    CtrlContainer::setContainerFont(font);
    dialog_.passFont(font);
}
