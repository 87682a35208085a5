/*
 * Lets the user pick five scope colours in copies and writes them back on acceptance.
 * buildControls() loads working_ from the scope and binds one choice box to each copy, and
 * applyChanges() carries the differences to the scope. ok() and cancel() let the base class settle
 * the result, then ended() tells the owner.
 */
#include "monitors/ScopeColorDialog.h"

#include "displays/CvScope.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VButton.h"

CV_REGISTER(ScopeColorDialog, VerifyModalDialog)

namespace {
// The dialog's area above its button row, in dialog units.
constexpr int kWidth = 230;
constexpr int kHeight = 92;
} // namespace

ScopeColorDialog::ScopeColorDialog() : VerifyModalDialog(0, 0, kWidth, kHeight) {}

ScopeColorDialog::ScopeColorDialog(const VFont* font, CvScope* scope, QWidget* parent, int x, int y)
    : VerifyModalDialog(font, x, y, kWidth, kHeight, parent), scope_(scope)
{
    hideWindow(1);
    buildControls();
}

ScopeColorDialog::~ScopeColorDialog()
{
    // Dropped first, so ending the modal state from the destructor cannot call the owner back.
    onEnded_ = nullptr;
    destructorEndModal();
    // The boxes are bound to working_, a member destroyed before the base class is, so they let go
    // of it here.
    for (ChoiceBox* box : boxes_)
        if (box)
            box->setup(nullptr);
}

void ScopeColorDialog::buildControls()
{
    for (int i = 0; i < 5; ++i)
        if (scope_) {
            OneOfList& colour = scope_->colorChoices[static_cast<size_t>(i)];
            working_[static_cast<size_t>(i)].setList(colour.getList(), colour.getSelectedIndex());
        }
    setTitle(Text::resource(10425));
    okButton()->setLabel(Text::resource(9046));
    cancelButton()->setLabel(Text::resource(9047));
    helpButton()->hide();
    // The rows fill the area above the buttons, one fifth each.
    for (int i = 0; i < 5; ++i) {
        // The last row, i = 4, starts at 0.02 + 0.78 = 0.80 and ends at 0.98, inside the area.
        const double y = 0.02 + i * 0.195;
        labels_[static_cast<size_t>(i)] =
            new StrTextBox(10426 + i, VFrame::fractions(0.015, y, 0.5, 0.18), this);
        boxes_[static_cast<size_t>(i)] =
            new ChoiceBox(&working_[static_cast<size_t>(i)], VFrame::fractions(0.54, y, 0.44, 0.18), this);
    }
    setInitialFocusObj(boxes_[0]);
}

int ScopeColorDialog::applyChanges(MStatus* status)
{
    if (!scope_)
        return 1;
    for (int i = 0; i < 5; ++i) {
        OneOfList& colour = scope_->colorChoices[static_cast<size_t>(i)];
        const int chosen = working_[static_cast<size_t>(i)].getSelectedIndex();
        // An unchanged colour is not set again: the scope hears only of real changes.
        if (chosen != colour.getSelectedIndex() && !colour.setSelectedIndex(chosen, status))
            return 0;
    }
    return 1;
}

void ScopeColorDialog::ended()
{
    // A result still open, as after an OK that did not end the dialog, keeps the handler for a
    // later attempt.
    if (result() != ResultOpen && onEnded_) {
        // Moved to a local so that onEnded_ is empty before the call: ending again from inside the
        // handler does not run it twice.
        auto onEnded = std::move(onEnded_);
        onEnded_ = nullptr;
        onEnded();
    }
}

int ScopeColorDialog::ok()
{
    const int r = VerifyModalDialog::ok();
    ended();
    return r;
}

int ScopeColorDialog::cancel()
{
    const int r = VerifyModalDialog::cancel();
    ended();
    return r;
}
