// The load-path-stiffness dialog and its manager: the set list rebuilt at each
// opening, the description following the selection, OK and Cancel, refusals told
// once, the choice read-only while tests run, and the manager's record.

#include "core/objects/LoadPathStiffness.h"
#include "core/system/System.h"
#include "editors/control/LPStiffDialog.h"
#include "editors/control/LPStiffViewManager.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextEntry.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/WindowCheck.h"

#include <QPlainTextEdit>

#include <fstream>

namespace {

using windowcheck::ScriptedModals;

// Gives each test a station whose lpk.ini holds sets A and B, and a manager that opens the dialog
// on them. A test changes the available sets by rewriting the file with sets().
class LPStiffTest : public NewConfigurationTest
{
protected:
    void SetUp() override
    {
        NewConfigurationTest::SetUp();
        sets("[A]\nDescription=Set A\n[B]\nDescription=Set B\n");
        // Must name the directory sets() writes to, or the sets would not be found.
        krm_test::setDataDir(station->dir());
        manager = std::make_unique<LPStiffViewManager>(system.get(), nullptr, nullptr);
    }
    void TearDown() override
    {
        // The manager was given a plain pointer to the system, so it goes before the base class
        // takes the system down.
        manager.reset();
        NewConfigurationTest::TearDown();
    }
    // Each call replaces the whole file. The temporary stream closes at the end of the statement,
    // so the text is on disk before the next line of the test runs.
    void sets(const std::string& ini) { std::ofstream(station->dir() / "lpk.ini", std::ios::binary) << ini; }
    LoadPathStiffness& lps() { return *system->loadPathStiffness; }

    // Opens the dialog through the manager and runs `during` on it while it is open;
    // the message boxes it shows meanwhile are answered OK.
    void open(ScriptedModals& modals, std::function<void(LPStiffDialog&)> during, int messages = 0)
    {
        // Queued before showWindow(), which comes back only when the dialog has closed. Every
        // `during` here therefore ends with ok() or cancel(). An ASSERT failing inside it leaves
        // only the lambda.
        modals.runDialog([&](ModalRequest& r) {
            auto* d = dynamic_cast<LPStiffDialog*>(r.dialog);
            ASSERT_NE(d, nullptr);
            during(*d);
        });
        for (int i = 0; i < messages; ++i)
            modals.answerMessage(0);
        manager->showWindow();
        EXPECT_EQ(manager->getWindow(), nullptr) << "no window remains";
        // Fails when fewer message boxes appeared than `messages` announced.
        EXPECT_EQ(modals.pendingSteps(), 0u);
    }
    static std::vector<std::string> names(const OneOfList& c)
    {
        std::vector<std::string> out;
        for (int i = 0; i < c.getCount(); ++i)
            out.push_back(c.getItemNameAt(i).toUtf8());
        return out;
    }
    static std::string description(LPStiffDialog& d) { return d.description().gets().toUtf8(); }
    // Chooses through the box, as a user would, so the description follows as well. The position
    // is looked up by name because it depends on the sets in the file.
    static void pick(LPStiffDialog& d, const char16_t* name)
    {
        OneOfList* c = d.setChoice();
        ASSERT_EQ(d.choiceBox()->choose(c->getList()->getIndexOfName(Text(name))), 1);
    }

    std::unique_ptr<LPStiffViewManager> manager;
};

// An empty file still gives one entry, since the no-correction choice does not come from the file.
TEST_F(LPStiffTest, WithoutSetsOnlyNoCorrectionIsOffered)
{
    sets("");
    ScriptedModals modals;
    open(modals, [&](LPStiffDialog& d) {
        EXPECT_EQ(names(*d.setChoice()), (std::vector<std::string>{"<<No Correction>>"}));
        EXPECT_EQ(description(d), "No Load Path Stiffness Correction");
        EXPECT_TRUE(d.descriptionEntry()->editor()->isReadOnly());
        d.cancel();
    });
}

TEST_F(LPStiffTest, DescriptionFollowsAndCancelKeepsTheAppliedSet)
{
    MStatus status;
    // Applied on the system's object before the dialog opens, so that there is a set for Cancel to
    // keep.
    ASSERT_EQ(lps().setDataSet(Text(u"A"), &status), 1);
    ScriptedModals modals;
    open(modals, [&](LPStiffDialog& d) {
        EXPECT_EQ(names(*d.setChoice()), (std::vector<std::string>{"<<No Correction>>", "A", "B"}));
        EXPECT_EQ(d.setChoice()->getSelectedName().toUtf8(), "A");
        EXPECT_EQ(description(d), "Set A");
        // These picks move only the selection in the dialog. After cancel() the system still
        // reports A.
        pick(d, u"B");
        EXPECT_EQ(description(d), "Set B");
        pick(d, u"<<No Correction>>");
        EXPECT_EQ(description(d), "No Load Path Stiffness Correction");
        d.cancel();
    });
    EXPECT_EQ(lps().getSelectedName().toUtf8(), "A");
    // The next opening shows the applied set again, from a list built anew.
    sets("[A]\nDescription=Set A\n[B]\nDescription=Set B\n[C]\nDescription=Set C\n");
    open(modals, [&](LPStiffDialog& d) {
        EXPECT_EQ(names(*d.setChoice()), (std::vector<std::string>{"<<No Correction>>", "A", "B", "C"}));
        EXPECT_EQ(d.setChoice()->getSelectedName().toUtf8(), "A");
        d.cancel();
    });
    // The list goes with the dialog.
    EXPECT_EQ(lps().getDataSetChoice().getCount(), 0);
}

TEST_F(LPStiffTest, OkAppliesTheSelectedSet)
{
    ScriptedModals modals;
    // B comes first, so that the second round has a correction to switch off.
    for (const char16_t* name : {u"B", u"<<No Correction>>"}) {
        open(modals, [&](LPStiffDialog& d) {
            pick(d, name);
            EXPECT_EQ(d.ok(), 1);
        });
        EXPECT_EQ(lps().getSelectedName(), Text(name));
    }
    const auto applied = krm_test::calls("LpkStiffSetDataSetName");
    ASSERT_GE(applied.size(), 2u);
    // The text shown for no correction is not a set name; the controller gets an empty name
    // instead.
    EXPECT_EQ(applied.back(), "LpkStiffSetDataSetName(\"\")") << "no correction switches it off";
}

TEST_F(LPStiffTest, ARefusedSetIsToldOnceAndTheDialogStays)
{
    ScriptedModals modals;
    open(modals, [&](LPStiffDialog& d) {
        pick(d, u"B");
        // The file changes while the dialog is open. Its list was built at the opening and still
        // offers B, so the refusal comes only when OK tries to apply it.
        sets("[A]\nDescription=Set A\n"); // the controller no longer knows B
        EXPECT_EQ(d.ok(), 0);
        // A refused OK leaves the result open, which is why the test has to cancel to get out.
        EXPECT_EQ(d.result(), VerifyModalDialog::ResultOpen);
        d.cancel();
    }, 1);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Error in setting load path stiffness set"}));
    EXPECT_EQ(lps().getSelectedName().toUtf8(), "<<No Correction>>");
}

TEST_F(LPStiffTest, AnUnreadableDescriptionIsEmptyAndTold)
{
    ScriptedModals modals;
    open(modals, [&](LPStiffDialog& d) {
        // Injected only once the dialog is up, so the failure meets the description read that the
        // pick causes and not one made during the opening.
        krm_test::injectStatus("LpkStiffGetDataSetDesc", 1);
        pick(d, u"A");
        EXPECT_EQ(description(d), "");
        d.cancel();
    }, 1);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Error in retrieing load path stiffness set description"}));
}

// Covers OK during a test in two situations: with the selection unchanged it closes the dialog
// without a call, and with a changed selection it is refused with one message. Event 19 starts the
// running state and event 20 ends it.
TEST_F(LPStiffTest, RunningTestsMakeTheChoiceReadOnlyAndOkSendsNothing)
{
    ScriptedModals modals;
    open(modals, [&](LPStiffDialog& d) {
        EXPECT_FALSE(d.choiceBox()->isHidden());
        EXPECT_TRUE(d.choiceTwin()->isHidden());
        system->onTestApplicationEvent(19);
        EXPECT_TRUE(d.choiceBox()->isHidden());
        EXPECT_FALSE(d.choiceTwin()->isHidden());
        // Drops the calls made while opening, so that the check below sees only those from OK.
        krm_test::clearJournal();
        EXPECT_EQ(d.ok(), 1);
        EXPECT_TRUE(krm_test::calls("LpkStiffSetDataSetName").empty()) << "no set in the middle of a test";
    });
    // A selection moved before the test started is not applied while it runs.
    system->onTestApplicationEvent(20);
    // Here the selection moves to B before the test starts. OK returns 0, the dialog stays until
    // cancelled, and the system keeps no correction.
    open(modals, [&](LPStiffDialog& d) {
        pick(d, u"B");
        system->onTestApplicationEvent(19);
        EXPECT_EQ(d.ok(), 0);
        d.cancel();
    }, 1);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"The load path stiffness set cannot be changed while tests are running."}));
    EXPECT_EQ(lps().getSelectedName().toUtf8(), "<<No Correction>>");
    system->onTestApplicationEvent(20);
}

// scripts/screenshots runs the Screenshots suites of every test program.
class ScreenshotsOfTheStiffnessDialog : public LPStiffTest
{
};

// All font sizes are tried on one open dialog, so it must also lay itself out anew when the font
// changes.
TEST_F(ScreenshotsOfTheStiffnessDialog, LoadPathStiffnessDialogInEachFont)
{
    ScriptedModals modals;
    open(modals, [&](LPStiffDialog& d) {
        EXPECT_EQ(d.getHelpId(), 327);
        for (int points : windowcheck::fontSizes())
            windowcheck::lookAtInFont(&d, points, "lpstiff-dialog");
        d.cancel();
    });
}

TEST_F(LPStiffTest, RecordRoundTripAndRefusedVersion)
{
    auto back = windowcheck::writtenAndRead(*system, *manager);
    ASSERT_NE(back.manager, nullptr);
    ASSERT_NE(back.system, nullptr);
    // The manager read back must belong to the system read with it, not to the one it was written
    // from.
    EXPECT_EQ(back.manager->getSystem(), back.system.get());
    EXPECT_EQ(back.manager->getHelpId(), 327);
    EXPECT_EQ(back.manager->getCaption().toUtf8(), "Edit Load Path Stiffness");
    EXPECT_EQ(back.manager->getMenuText().toUtf8(), "Load &Path Stiffness");

    ScriptedModals modals;
    // The answer is queued first because the box appears while the record is being read.
    modals.answerMessage(0, Text(u"Invalid version of object LPStiffViewManager."));
    LPStiffViewManager refused;
    windowcheck::readVersion(refused, 2);
    EXPECT_EQ(refused.getSystem(), nullptr) << "the view root gives the place a new manager";
}

} // namespace
