#include "editors/signals/HeldDialog.h"

#include "platform/viewutil/VerifyModalDialog.h"

int HeldDialog::open(QObject* owner, const std::function<VerifyModalDialog*()>& make, int helpId, bool modal,
                     const std::function<void(VerifyModalDialog&)>& again)
{
    // A held dialog that ended since (its operator pressed OK or Cancel) goes now.
    if (dialog_ && dialog_->result() != VerifyModalDialog::ResultOpen)
        end();
    if (dialog_) {
        if (again)
            again(*dialog_);
        dialog_->raise();
        dialog_->activateWindow();
        dialog_->setFocus();
        return 1;
    }
    QPointer<VerifyModalDialog> dialog(make());
    dialog_ = dialog;
    dialog->setHelpId(helpId);
    dialog->modal(modal ? 1 : 0);
    QPointer<QObject> self(owner);
    const int result = dialog->viewDialog();
    // The group may have gone while the dialog ran: its destructor took the dialog
    // with it, and nothing of it is touched here.
    if (!self)
        return 1;
    if (result != VerifyModalDialog::ResultOpen) {
        if (dialog_ == dialog)
            dialog_ = nullptr;
        delete dialog.data();
    }
    return 1;
}

void HeldDialog::end()
{
    QPointer<VerifyModalDialog> dialog = dialog_;
    dialog_ = nullptr;
    if (!dialog)
        return;
    dialog->destructorEndModal();
    delete dialog.data();
}

void HeldDialog::passFont(const VFont* font) const
{
    if (dialog_)
        dialog_->setViewFont(font);
}
