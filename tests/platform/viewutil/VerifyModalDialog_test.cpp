#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VerifyModalDialog.h"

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
