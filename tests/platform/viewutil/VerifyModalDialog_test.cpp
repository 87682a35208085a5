#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "platform/viewutil/WindowPlacement.h"
#include "platform/viewutil/WindowProbe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct ScriptedModals : ScriptedModalDriver
{
    ScriptedModals() : scope(*this)
    {
        setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    ScopedModalDriver scope;
};

class NameDialog : public VerifyModalDialog
{
public:
    NameDialog() : VerifyModalDialog(10, 10, 200, 80) {}
    int applyChanges(MStatus* status) override
    {
        ++applied;
        if (refuse) {
            *status = 1026; // "Name too short"
            return 0;
        }
        return 1;
    }
    int applied = 0;
    bool refuse = false;
};

} // namespace

TEST(VerifyModalDialog, OkAndCancelResults)
{
    ScriptedModals modals;
    NameDialog a;
    modals.runDialog([&](ModalRequest& r) {
        EXPECT_EQ(r.dialog, &a);
        EXPECT_TRUE(a.isWindowOpen());
        a.okButton()->press();
    });
    EXPECT_EQ(a.viewDialog(), VerifyModalDialog::ResultOk);
    EXPECT_EQ(a.applied, 1);
    EXPECT_FALSE(a.isWindowOpen());
    EXPECT_EQ(a.viewDialog(), VerifyModalDialog::ResultOk) << "an ended dialog keeps its result";

    NameDialog b;
    modals.runDialog([&](ModalRequest&) { b.cancelButton()->press(); });
    EXPECT_EQ(b.viewDialog(), VerifyModalDialog::ResultCancel);
    EXPECT_EQ(b.applied, 0);

    // The window frame's close is a cancel.
    NameDialog c;
    modals.runDialog([&](ModalRequest&) { c.close(); });
    EXPECT_EQ(c.viewDialog(), VerifyModalDialog::ResultCancel);
}

TEST(VerifyModalDialog, RefusedApplyShowsTheStatusAndStaysOpen)
{
    ScriptedModals modals;
    NameDialog d;
    d.refuse = true;
    modals.runDialog([&](ModalRequest&) {
        d.okButton()->press();
        EXPECT_TRUE(d.isWindowOpen()) << "a refused OK leaves the dialog open";
        d.refuse = false;
        d.okButton()->press();
    });
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Name too short"));
    // The box is shown from inside the dialog's loop: its step is the second.
    EXPECT_EQ(d.viewDialog(), VerifyModalDialog::ResultOk);
    EXPECT_EQ(d.applied, 2);
    ASSERT_EQ(modals.records().size(), 2u);
    EXPECT_EQ(modals.records()[1].kind, ModalRequest::Kind::MessageBox);
}

TEST(VerifyModalDialog, EndedFromOutsideWhileModal)
{
    ScriptedModals modals;
    auto* d = new NameDialog;
    // A controller event arrives while the dialog is up and its owner ends it.
    modals.runDialog([&](ModalRequest&) { QTimer::singleShot(0, [d] { d->destructorEndModal(); }); });
    EXPECT_EQ(d->viewDialog(), VerifyModalDialog::ResultCancel);
    EXPECT_EQ(d->applied, 0);
    delete d;

    // Deleted from inside its own loop: viewDialog still returns, with 1.
    auto* e = new NameDialog;
    modals.runDialog([&](ModalRequest&) { delete e; });
    EXPECT_EQ(e->viewDialog(), VerifyModalDialog::ResultCancel);
}

TEST(VerifyModalDialog, WithoutModalLoopStaysOpenWithResult2)
{
    NameDialog d;
    d.modal(0);
    EXPECT_EQ(d.viewDialog(), VerifyModalDialog::ResultOpen);
    EXPECT_TRUE(d.isWindowOpen());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.viewDialog(), VerifyModalDialog::ResultOpen) << "a second press brings it forward";
    d.okButton()->press();
    EXPECT_EQ(d.viewDialog(), VerifyModalDialog::ResultOk);
    EXPECT_FALSE(d.isVisible());

    // The controls' area lies above the button row.
    NameDialog f;
    f.modal(0);
    f.viewDialog();
    EXPECT_LT(f.childAreaSize().height(), f.height());
    EXPECT_GE(f.okButton()->y(), f.childAreaSize().height());
    f.cancel();
}

// Return presses the default button and Escape cancels, from the dialog or from
// an edit line in it; a refused Return leaves the dialog open as OK would.
TEST(VerifyModalDialog, ReturnPressesTheDefaultButtonAndEscapeCancels)
{
    struct Case
    {
        const char* name;
        int key;
        bool inEditLine;
        bool refuse;
        int result;
        int applied;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, false, false, VerifyModalDialog::ResultOk, 1},
        {"Enter", Qt::Key_Enter, false, false, VerifyModalDialog::ResultOk, 1},
        {"ReturnInAnEditLine", Qt::Key_Return, true, false, VerifyModalDialog::ResultOk, 1},
        {"RefusedReturn", Qt::Key_Return, false, true, VerifyModalDialog::ResultOpen, 1},
        {"Escape", Qt::Key_Escape, false, false, VerifyModalDialog::ResultCancel, 0},
        {"EscapeInAnEditLine", Qt::Key_Escape, true, false, VerifyModalDialog::ResultCancel, 0},
    };
    for (const Case& c : cases) {
        ScriptedModals modals;
        if (c.refuse)
            modals.answerMessage(MessageBoxResult::Ok);
        NameDialog d;
        d.refuse = c.refuse;
        auto* line = new QLineEdit(&d);
        d.modal(0);
        ASSERT_EQ(d.viewDialog(), VerifyModalDialog::ResultOpen) << c.name;
        QWidget* target = c.inEditLine ? static_cast<QWidget*>(line) : static_cast<QWidget*>(&d);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_EQ(d.result(), c.result) << c.name;
        EXPECT_EQ(d.applied, c.applied) << c.name;
    }
}

// A dialog whose own default button is another one: Return presses that one.
TEST(VerifyModalDialog, ReturnPressesTheButtonMadeDefault)
{
    NameDialog d;
    int pressed = 0;
    auto* apply = new VButton(Text(u"Apply"), VFrame::fractions(0.1, 0.1, 0.4, 0.3), &d);
    apply->setHandler([&] { ++pressed; });
    d.okButton()->setDefault(false);
    apply->setDefault(true);
    d.modal(0);
    d.viewDialog();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&d, &press);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(d.applied, 0);
    EXPECT_EQ(d.result(), VerifyModalDialog::ResultOpen);
}

// A dialog's place counts from the client area of the window that owns it, wherever
// that window stands; a dialog without an owner counts from the screen's corner.
TEST(VerifyModalDialog, ComesUpOverTheWindowThatOwnsIt)
{
    VWindow owner;
    owner.setGeometry(400, 300, 500, 400);
    owner.show();
    const QPoint client = owner.mapToGlobal(QPoint(0, 0));
    VerifyModalDialog owned(10, 50, 120, 40, &owner);
    VerifyModalDialog alone(10, 50, 120, 40);
    const DialogUnits du = owned.dialogUnits();
    const QPoint offset(du.toPixelsX(10), du.toPixelsY(50));
    EXPECT_EQ(owned.framePosition(), client + offset);
    EXPECT_EQ(alone.framePosition(), offset);

    owner.move(100, 120);
    VerifyModalDialog later(10, 50, 120, 40, &owner);
    EXPECT_EQ(later.framePosition(), owner.mapToGlobal(QPoint(0, 0)) + offset) << "the owner was moved";
}

// A dialog that would open over the window kept clear (the station's panel, above the
// program's windows) opens beside it where the screen has room; one the screen has no
// room for beside it opens above it, never hidden under it.
TEST(VerifyModalDialog, OpensClearOfTheKeptWindowOrAboveIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget kept;
    kept.show();
    WindowPlacement::keepClearOf(&kept);
    struct Case
    {
        const char* what;
        int ownerLeft, keptLeft; // from the screen's left edge; the kept window reaches its right edge
        bool beside;
    } cases[] = {{"room left of it", 400, 380, true}, {"no room beside it", 20, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VWindow owner;
        owner.setGeometry(area.left() + c.ownerLeft, area.top() + 30, 300, 200);
        owner.show();
        kept.setGeometry(area.left() + c.keptLeft, area.top(), area.width() - c.keptLeft - 10, area.height() - 40);
        WindowProbe(&owner).settle();
        WindowProbe(&kept).settle();
        // Its owner stands under the kept window, and the dialog opens over its owner.
        ASSERT_TRUE(owner.frameGeometry().intersects(WindowPlacement::keptClearFrame()));
        VerifyModalDialog dialog(0, 0, 80, 40, &owner);
        dialog.modal(0);
        dialog.viewDialog();
        WindowProbe(&dialog).settle();
        const QRect frame = dialog.frameGeometry();
        EXPECT_TRUE(area.contains(frame));
        if (c.beside) {
            EXPECT_FALSE(frame.intersects(WindowPlacement::keptClearFrame()))
                << "over the kept window at " << frame.x() << "," << frame.y();
            EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        } else {
            EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "under the kept window";
        }
        dialog.cancel();
    }
    WindowPlacement::keepClearOf(nullptr);
}
