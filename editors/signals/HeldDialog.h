#pragma once
// HeldDialog: a dialog that a group opens and keeps while it stays open (a dialog
// run without a modal loop answers "still open"). A second press brings the held
// dialog forward instead of making another; a dialog that ended since goes first.
// The held pointer never outlives its dialog, and ending the holder (its group
// goes) ends the dialog (result 1) and deletes it.

#include <QPointer>

#include <functional>

class QObject;
class VFont;
#include "platform/viewutil/VerifyModalDialog.h"

class HeldDialog
{
public:
    HeldDialog() = default;
    ~HeldDialog() { end(); }
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;

    // Opens the dialog that `make` builds, with the help number and the modal mode,
    // or brings the held one forward after `again` (when given) has run on it.
    // `owner` is the group that holds this: when it goes while the dialog runs,
    // nothing of it is touched afterwards. Returns 1.
    int open(QObject* owner, const std::function<VerifyModalDialog*()>& make, int helpId, bool modal,
             const std::function<void(VerifyModalDialog&)>& again = {});
    // Ends and deletes a held dialog.
    void end();
    // A held dialog follows the group's font.
    void passFont(const VFont* font) const;
    VerifyModalDialog* get() const { return dialog_.data(); }

private:
    QPointer<VerifyModalDialog> dialog_;
};
