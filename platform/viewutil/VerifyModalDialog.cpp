/*
 * Runs a dialog, modal or modeless, whose own buttons stand in a row below its controls. The
 * constructors end in build(), which makes the buttons and sets the frame; viewDialog() then shows
 * the window and, when modal, hands the current ModalDriver a request whose callbacks run and end
 * a local event loop. result_ is the shared state: it stays ResultOpen until end() stores another
 * value, hides the window and quits the loop. An accepted OK, a cancel, a close from the window
 * frame and the destructor lead to end(), and the first result stands.
 */
#include "platform/viewutil/VerifyModalDialog.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/ViewsErrorManager.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowPlacement.h"

#include <algorithm>

#include <QCloseEvent>
#include <QAbstractButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>

CV_REGISTER(VerifyModalDialog, VWindow)

namespace {
// The button row below the controls, in dialog units.
constexpr int kRowHeight = 20;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
} // namespace

// nullptr picks the overload that takes a font, as it does not convert to the int x of the other
// one.
VerifyModalDialog::VerifyModalDialog() : VerifyModalDialog(nullptr, 0, 0, 200, 100) {}

VerifyModalDialog::VerifyModalDialog(int x, int y, int width, int height, QWidget* parent, int style)
    : VerifyModalDialog(nullptr, x, y, width, height, parent, style)
{
}

VerifyModalDialog::VerifyModalDialog(const VFont* font, int x, int y, int width, int height, QWidget* parent, int)
    : VWindow(parent)
{
    // A dialog is a window of its own over its parent, hidden until its controls exist.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    hide();
    if (font)
        setViewFont(font);
    // The font is set before this, as build() turns the frame's dialog units into pixels with it.
    build(x, y, width, height);
}

VerifyModalDialog::~VerifyModalDialog() { destructorEndModal(); }

// The height given is that of the controls alone: 100 units make a frame of 120, and
// childAreaSize() takes the row off again. The buttons are made before setFrame(), which places
// the children at once.
void VerifyModalDialog::build(int x, int y, int width, int height)
{
    ok_ = new VButton(Text::resource(9046), VFrame(), this);
    cancel_ = new VButton(Text::resource(9047), VFrame(), this);
    help_ = new VButton(Text::resource(2538), VFrame(), this);
    ok_->setDefault(true);
    ok_->setHandler([this] { ok(); });
    cancel_->setHandler([this] { cancel(); });
    help_->setHandler([this] { help(); });
    setFrame(VFrame(x, y, width, height + kRowHeight));
}

// A frame at 0, 0 thus opens at the corner of the owner's child area, not of the screen.
QPoint VerifyModalDialog::windowOrigin() const
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return VWindow::windowOrigin();
    if (auto* framed = dynamic_cast<VWindow*>(owner))
        return framed->mapToGlobal(framed->childAreaOrigin());
    return owner->mapToGlobal(QPoint(0, 0));
}

int VerifyModalDialog::buttonRowHeight() const { return dialogUnits().toPixelsY(kRowHeight); }

// Controls framed in fractions are measured without the button row, so they do not reach into it.
// A window lower than the row gives a height of 0.
QSize VerifyModalDialog::childAreaSize() const
{
    return QSize(width(), std::max(0, height() - buttonRowHeight()));
}

void VerifyModalDialog::placeChildren()
{
    VWindow::placeChildren();
    // The constructor sets the font before the buttons exist, and the font change can already lead
    // here.
    if (!ok_)
        return;
    const DialogUnits du = dialogUnits();
    const int bw = du.toPixelsX(kButtonWidth);
    const int bh = du.toPixelsY(kButtonHeight);
    const int gap = du.toPixelsX(6);
    // Centred in the row: 14 units of button in 20 units of row leave about 3 above and 3 below.
    const int y = height() - buttonRowHeight() + (buttonRowHeight() - bh) / 2;
    // Right-aligned, the hidden ones left out; a button is widened to its label.
    int widths[3] = {0, 0, 0};
    VButton* const buttons[3] = {ok_, cancel_, help_};
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        // isHidden() asks for the button's own state; isVisible() would be false for each of them
        // while the dialog is not shown yet.
        if (buttons[i]->isHidden())
            continue;
        const QAbstractButton* face = buttons[i]->button();
        const int text = face ? face->fontMetrics().horizontalAdvance(face->text()) + 2 * gap : 0;
        widths[i] = std::max(bw, text);
        total += widths[i] + gap;
    }
    // Each width counts with a gap after it. Three buttons of 100 pixels with gaps of 12 make 336;
    // in a window 400 wide they start at 64 and the last ends at 388, one gap from the edge.
    int x = width() - total;
    for (int i = 0; i < 3; ++i) {
        if (!widths[i])
            continue;
        buttons[i]->setGeometry(x, y, widths[i], bh);
        x += widths[i] + gap;
    }
}

int VerifyModalDialog::applyChanges(MStatus*) { return 1; }

// Once the dialog has ended this returns 0 without applying again. A refusal whose status is still
// ok gets 1320, so that an error is there to display.
int VerifyModalDialog::ok()
{
    if (result_ != ResultOpen)
        return 0;
    MStatus status;
    if (applyChanges(&status)) {
        end(ResultOk);
        return 1;
    }
    // Refused: the operator reads why and the dialog stays with its entries.
    if (status.isOk())
        status = 1320;
    ViewsErrorManager::displayWinModal(this, status);
    return 0;
}

int VerifyModalDialog::cancel()
{
    if (result_ == ResultOpen)
        end(ResultCancel);
    return 1;
}

int VerifyModalDialog::help()
{
    HelpWindow::showTopic(helpId_, this);
    return 1;
}

// Ends an open dialog as cancelled without calling cancel(); the destructor and the driver's
// endFromOutside use it.
void VerifyModalDialog::destructorEndModal()
{
    if (result_ == ResultOpen)
        end(ResultCancel);
}

void VerifyModalDialog::entryRefused()
{
    // Only the key being handled now is meant: the mark goes with the next turn of
    // the event loop (after the refusal's message box has closed).
    refusedEntry_ = true;
    // With the dialog as its context, the timer is dropped if the dialog is deleted first.
    QTimer::singleShot(0, this, [this] { refusedEntry_ = false; });
}

void VerifyModalDialog::end(int result)
{
    result_ = result;
    hide();
    if (loop_)
        loop_->quit();
}

void VerifyModalDialog::closeEvent(QCloseEvent* event)
{
    // The window frame's close is a Cancel; the window itself stays for its owner to delete.
    event->ignore();
    cancel();
}

void VerifyModalDialog::showEvent(QShowEvent* event)
{
    VWindow::showEvent(event);
    if (initialFocus_)
        initialFocus_->setFocus(Qt::OtherFocusReason);
}

void VerifyModalDialog::keyPressEvent(QKeyEvent* event)
{
    // Shift and the keypad's Enter count as plain keys; Ctrl+Return, for one, goes to the base
    // class.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        VWindow::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (refusedEntry_) {
            // The focused entry was refused on this Return: the dialog stays open.
            refusedEntry_ = false;
            event->accept();
            return;
        }
        // The default button among the dialog's own buttons, OK when none is marked.
        VButton* target = nullptr;
        // The search runs to the end, so the last match counts. With no match and OK disabled,
        // Return is accepted but presses nothing.
        for (QWidget* w : findChildren<QWidget*>()) {
            auto* b = dynamic_cast<VButton*>(w);
            auto* push = b ? qobject_cast<QPushButton*>(b->button()) : nullptr;
            if (push && push->isDefault() && b->isVisible() && b->isEnabled())
                target = b;
        }
        if (!target && ok_ && ok_->isEnabled())
            target = ok_;
        event->accept();
        if (target)
            target->press();
        return;
    }
    default:
        VWindow::keyPressEvent(event);
    }
}

void VerifyModalDialog::openClearOfKept()
{
    const QRect kept = WindowPlacement::keptClearFrame();
    if (!isWindow() || kept.isEmpty())
        return;
    // Not shown yet, the dialog will take the frame its owner has.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QMargins decoration = WindowPlacement::decorationOf(!isVisible() && owner ? owner : this);
    const QRect frame(framePosition(), size().grownBy(decoration));
    if (!frame.intersects(kept))
        return;
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QPoint at = shown ? WindowPlacement::clearOfKept(shown->availableGeometry(), frame) : frame.topLeft();
    // An unchanged place means that no clear one was found.
    if (at != frame.topLeft()) {
        moveFrameTo(at);
        return;
    }
    // No room beside the kept window: the dialog comes above it while it is open.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Qt re-parents a window whose flags change, so its place is given again.
    moveFrameTo(frame.topLeft());
}

int VerifyModalDialog::viewDialog()
{
    if (result_ != ResultOpen)
        return result_;
    // Done on the first call only, so a modeless dialog shown again stays where the operator moved
    // it.
    if (!shown_) {
        shown_ = true;
        placeChildren();
        openClearOfKept();
    }
    if (!modal_) {
        show();
        raise();
        return result_;
    }
    if (inLoop_)
        return ResultOpen;

    // The dialog may be deleted while the loop runs, so the callbacks test this pointer before
    // each use.
    QPointer<VerifyModalDialog> self(this);
    ModalRequest request;
    request.kind = ModalRequest::Kind::Dialog;
    request.parent = parentWidget();
    request.caption = title();
    request.dialog = this;
    request.isOpen = [self] { return self && self->isWindowOpen(); };
    request.endFromOutside = [self] {
        if (self)
            self->destructorEndModal();
    };
    request.runLoop = [self]() -> int {
        if (!self)
            return ResultCancel;
        QEventLoop loop;
        self->loop_ = &loop;
        // Qt applies a change of modality only when the window is next shown, so it comes before
        // show().
        self->setWindowModality(Qt::ApplicationModal);
        self->show();
        self->raise();
        self->activateWindow();
        // Showing may already have ended the dialog; a quit() before exec() is lost, and the loop
        // would wait on.
        if (self->result_ == ResultOpen)
            loop.exec(QEventLoop::DialogExec);
        if (!self)
            return ResultCancel;
        // The loop lives on this stack frame; a later end() must not reach it.
        self->loop_ = nullptr;
        return self->result_;
    };
    inLoop_ = true;
    ModalDriver::current().run(request);
    if (!self)
        return ResultCancel; // deleted while modal: it ended from outside
    inLoop_ = false;
    // A driver that returns with the dialog still open has it cancelled.
    if (result_ == ResultOpen)
        end(ResultCancel);
    return result_;
}
