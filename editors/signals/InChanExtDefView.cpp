/*
 * Adds a second button with its own held dialog to the base group and reuses the base's model,
 * System callback and way of opening dialogs. The base reaches this class through two virtual
 * methods: lockButtons, so that one callback sets both buttons, and showsKind, so that its rebind
 * takes external inputs.
 */
#include "editors/signals/InChanExtDefView.h"

#include "editors/signals/ExtTempSensorView.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VFont.h"
#include "signals/ExternalInput.h"

CV_REGISTER(InChanExtDefView, InChanCondDefView)

namespace {
constexpr int kTemporaryHelp = 307;
} // namespace

InChanExtDefView::InChanExtDefView() = default;

InChanExtDefView::InChanExtDefView(ExternalInput* model, QWidget* parent, int width, int height)
    : InChanCondDefView(model, parent, width, height)
{
    temporaryButton_ = new VButton(Text::resource(3423), VFrame::fractions(0.59, 0.70, 0.40, 0.24), this);
    temporaryButton_->setHandler([this] { assignTemporaryPressed(); });
    // The base constructor's own call could not reach this override, so the new button gets its
    // first state here.
    lockButtons(testsRunningNow());
}

InChanExtDefView::~InChanExtDefView()
{
    temporaryDialog_.end();
    if (temporaryButton_)
        temporaryButton_->setHandler(nullptr);
}

int InChanExtDefView::lockButtons(int locked)
{
    InChanCondDefView::lockButtons(locked);
    if (temporaryButton_)
        temporaryButton_->setEnabled(locked == 0);
    return 1;
}

ExtTempSensorView* InChanExtDefView::heldTemporaryDialog() const
{
    return static_cast<ExtTempSensorView*>(temporaryDialog_.get());
}

int InChanExtDefView::assignTemporaryPressed()
{
    auto* input = cvCast<ExternalInput>(model_);
    if (!input)
        return 1;
    return openHeld(
        temporaryDialog_,
        [this, input] {
            const VFont groupFont = VFont::fromQFont(font());
            return new ExtTempSensorView(&groupFont, input, parentWidget(), kDialogX, kDialogY);
        },
        kTemporaryHelp);
}

void InChanExtDefView::setContainerFont(const VFont* font)
{
    InChanCondDefView::setContainerFont(font);
    temporaryDialog_.passFont(font);
}

bool InChanExtDefView::rebind(VObject* model)
{
    // The kind is tested before the dialog ends, so a model of the wrong kind leaves an open
    // dialog alone.
    if (!showsKind(model) || !temporaryButton_)
        return false;
    temporaryDialog_.end();
    return InChanCondDefView::rebind(model);
}

bool InChanExtDefView::showsKind(VObject* model) const
{
    // This replaces the base's test for a conditioned input and does not add to it.
    return cvCast<ExternalInput>(model) != nullptr;
}
