#pragma once
// VerifyModalDialog: a dialog with OK, Cancel and Help that verifies its entries.
// OK runs applyChanges: success closes the dialog with result 0, failure shows
// the status and leaves the dialog open with the entries as they are. Cancel,
// the window frame's close, or an end from outside close it with result 1.
// viewDialog shows it: with a modal loop (the default) it returns when the
// dialog has ended; without one (modal(0)) it returns 2 while the dialog stays open.
// The modal loop runs through the modal driver, so tests drive it from a script.
//
// Controls are placed by fractions of the dialog's area above the button row. A
// dialog opens clear of the window the program keeps clear (the station's panel, which
// stands above the program's windows) where the screen has room, else above it.

#include "platform/viewutil/VWindow.h"

class MStatus;
class VButton;

class VerifyModalDialog : public VWindow
{
    CV_CLASS(VerifyModalDialog)
public:
    enum Result { ResultOk = 0, ResultCancel = 1, ResultOpen = 2 };

    VerifyModalDialog();
    // A dialog at (x, y) with an area of width x height dialog units for its controls.
    VerifyModalDialog(int x, int y, int width, int height, QWidget* parent = nullptr, int style = 0);
    VerifyModalDialog(const VFont* font, int x, int y, int width, int height, QWidget* parent = nullptr,
                      int style = 0);
    // Ends the modal loop when the dialog is still open.
    ~VerifyModalDialog() override;

    void setHelpId(int id) { helpId_ = id; }
    int getHelpId() const { return helpId_; }
    void setInitialFocusObj(QWidget* control) { initialFocus_ = control; }
    // 1 (default): viewDialog runs a modal loop; 0: it shows the dialog and returns 2.
    void modal(int on) { modal_ = on != 0; }
    int isModal() const { return modal_ ? 1 : 0; }

    // Shows the dialog (see above); 0 after OK, 1 after Cancel or an outside end, 2 while open.
    int viewDialog();
    // The buttons.
    virtual int ok();
    virtual int cancel();
    virtual int help();
    int isWindowOpen() const { return result_ == ResultOpen && shown_; }
    // The result so far: 2 while open.
    int result() const { return result_; }
    // Ends the dialog from outside (result 1).
    void destructorEndModal();
    // A control of the dialog refused an entry: the Return that handed it in
    // does not also press the default button, so the dialog stays open.
    void entryRefused();

    VButton* okButton() const { return ok_; }
    VButton* cancelButton() const { return cancel_; }
    VButton* helpButton() const { return help_; }

    QSize childAreaSize() const override;
    void placeChildren() override;

protected:
    // Applies the entries to the model; nonzero on success, else `status` tells why.
    virtual int applyChanges(MStatus* status);
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Return presses the default button (OK unless another was made default),
    // Escape cancels, as in every desktop dialog.
    void keyPressEvent(QKeyEvent* event) override;
    // A dialog's place counts from the client area of the window that owns it, so it
    // comes up over that window wherever it stands.
    QPoint windowOrigin() const override;

private:
    void build(int x, int y, int width, int height);
    // Before the dialog first shows: off the kept window, or above it.
    void openClearOfKept();
    void end(int result);
    int buttonRowHeight() const;

    VButton* ok_ = nullptr;
    VButton* cancel_ = nullptr;
    VButton* help_ = nullptr;
    QWidget* initialFocus_ = nullptr;
    int helpId_ = 0;
    int result_ = ResultOpen;
    bool modal_ = true;
    bool shown_ = false;
    bool inLoop_ = false;
    bool refusedEntry_ = false;
    class QEventLoop* loop_ = nullptr;
};
