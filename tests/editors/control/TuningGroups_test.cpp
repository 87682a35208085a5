// The tuning groups of the modes: what an edit of a gain or limit does in each run
// mode, refusals, the range button widening the scroll bar, two groups of one mode
// in step, and nothing locked while hydraulics are on and tests run.
#include "tests/editors/control/TuningFixture.h"

#include "core/system/SystemDispatch.h"
#include "editors/control/CascTuneView.h"
#include "editors/control/ClcTuneView.h"
#include "editors/control/PidfSGTuneView.h"
#include "editors/control/PidfTuneView.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/RangeButton.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"

#include <QLineEdit>

namespace {

// The tests reach a group's parts by position in controls(). In the PIDF and CASC groups a row is
// a range button, an edit line and a scroll bar, so row r (from 0) has its edit line at 3 * r + 1:
// index 1 is the first row, 4 the second and 10 the fourth.
class TuningGroupsTest : public tunetest::TuningTest
{
protected:
    // Types `text` into the edit line as the operator would and presses Return.
    static int typeInto(VWindow* line, const char* text)
    {
        // A control that is no edit line gives 0, the same result as a refused value. Tests that
        // expect a refusal therefore also check the text shown.
        auto* edit = cvCast<VfyEditLineView>(line);
        if (!edit)
            return 0;
        // Setting the text alone changes nothing in the mode; commit() does what Return does and
        // tells whether the value was taken.
        edit->lineEdit()->setText(QString::fromLatin1(text));
        return edit->commit();
    }
    // Only for controls known to be edit lines, since the result of the cast is used directly.
    static QString shown(VWindow* line) { return cvCast<VfyEditLineView>(line)->lineEdit()->text(); }
};

TEST_F(TuningGroupsTest, AGainEditIsSentOnlyToTheRealController)
{
    for (int runMode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
        SCOPED_TRACE(runMode);
        // Each pass starts from a new station and system. The view and its parent are locals of
        // the loop body, so they are gone before the next build takes away the mode they show.
        build(runMode);
        PIDF* pidf = definedPidf(1, 1, u"Pod");
        ASSERT_NE(pidf, nullptr);
        QWidget parent;
        PidfTuneView view(pidf, &parent, 260, 108);
        ASSERT_EQ(view.controls().size(), 12u);
        // Cleared after the mode is defined and the view built, so that only calls caused by the
        // edit are counted.
        krm_test::clearJournal();
        // The I row's edit line.
        EXPECT_EQ(typeInto(view.controls()[4], "0.25"), 1);
        // The gain changes in the mode in all three run modes; only the call to the controller
        // depends on the run mode.
        EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainI), 0.25f);
        const auto sent = krm_test::calls("SgcSetPidfGains");
        if (runMode == KRMObject::RealController) {
            // Exactly one call is expected for one edit, with the new value among its arguments.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_NE(sent[0].find("0.25"), std::string::npos) << sent[0];
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

TEST_F(TuningGroupsTest, ARefusedGainShowsItsMessageAndKeepsTheOldValue)
{
    build(KRMObject::RealController);
    CASC* casc = definedCasc(1, 1);
    ASSERT_NE(casc, nullptr);
    ASSERT_EQ(casc->isDefined(), 1);
    QWidget parent;
    CascTuneView view(casc, &parent, 260, 108);
    tunetest::ScriptedModals modals;
    // The answer has to be scripted before the edit, because the message appears while the edit is
    // being committed and an unexpected one fails the test.
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Error in setting SGC gains"));
    // Makes the controller call report a failure, so the refusal comes from the controller and not
    // from a check of the typed text.
    krm_test::injectStatus("SgcSetCascGains", 1061);
    EXPECT_EQ(typeInto(view.controls()[1], "2.5"), 0);
    // The gain was 1 before the edit. Both the mode and the edit line must be back at 1, or the
    // operator would see a gain that is not in force.
    EXPECT_FLOAT_EQ(casc->gains.parm(0).getValue(), 1.0f);
    EXPECT_EQ(shown(view.controls()[1]), QStringLiteral("1"));
}

TEST_F(TuningGroupsTest, ClcLimitsThatCrossAreRefused)
{
    build(KRMObject::TotalSim);
    CLC* clc = definedClc(1, 1);
    ASSERT_NE(clc, nullptr);
    QWidget parent;
    ClcTuneView view(clc, &parent, 260, 108);
    ASSERT_EQ(view.controls().size(), 14u);
    VWindow* upper = view.controls()[7];
    VWindow* lower = view.controls()[11];
    // Sets the limits to 5 and -5 first, so that each case below has a limit to cross and an old
    // value to return to.
    ASSERT_EQ(typeInto(upper, "5"), 1);
    ASSERT_EQ(typeInto(lower, "-5"), 1);
    const struct
    {
        VWindow* line;
        const char* text;
        const char16_t* message;
        // Upper -6 would fall below the lower limit of -5, and lower 6 would rise above the upper
        // limit of 5. Each has its own message, and the line must return to the value in `kept`.
        QString kept;
    } cases[] = {{upper, "-6", u"Upper limit value must be greater than lower limit", QStringLiteral("5")},
                 {lower, "6", u"Lower limit value must be less than upper limit", QStringLiteral("-5")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new script for each case, so an answer meant for one limit can't serve the other.
        tunetest::ScriptedModals modals;
        modals.answerMessage(MessageBoxResult::Ok, Text(c.message));
        EXPECT_EQ(typeInto(c.line, c.text), 0);
        EXPECT_EQ(shown(c.line), c.kept);
    }
    EXPECT_FLOAT_EQ(clc->upperLimit(), 5.0f);
    EXPECT_FLOAT_EQ(clc->lowerLimit(), -5.0f);
}

TEST_F(TuningGroupsTest, AWiderSubRangeWidensTheScrollBarAndTwoGroupsKeepInStep)
{
    build(KRMObject::TotalSim);
    PIDF* pidf = definedPidf(1, 1);
    ASSERT_NE(pidf, nullptr);
    QWidget parent;
    // Two different kinds of group on the same mode, so any agreement between them has to come
    // through the mode itself.
    PidfSGTuneView first(pidf, &parent, 260, 128);
    PidfTuneView second(pidf, &parent, 260, 108);
    auto* range = cvCast<RangeButton>(first.controls()[0]);
    auto* bar = cvCast<NumberScrollBar>(first.controls()[2]);
    ASSERT_TRUE(range && bar);
    float low = 0, high = 0;
    // Writes the ends of the bar's range into both arguments. With P at 1 the bar ends at 10
    // before a wider range is chosen.
    bar->span(low, high);
    EXPECT_FLOAT_EQ(high, 10.0f);
    // The widest choice for P at 1: two decades up, never the gains' whole range.
    ASSERT_EQ(range->chooseSpan(range->choices().back()), 1);
    bar->span(low, high);
    EXPECT_FLOAT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(high, 100.0f);

    // The edits go both ways: P is typed in the first group and read in the second, then F (index
    // 10, the fourth row) is typed in the second and read in the first.
    ASSERT_EQ(typeInto(first.controls()[1], "3.5"), 1);
    EXPECT_EQ(shown(second.controls()[1]), QStringLiteral("3.5"));
    ASSERT_EQ(typeInto(second.controls()[10], "0.5"), 1);
    EXPECT_EQ(shown(first.controls()[10]), QStringLiteral("0.5"));
}

TEST_F(TuningGroupsTest, NothingIsLockedWhileHydraulicsAreOnAndTestsRun)
{
    build(KRMObject::ControllerDefSim);
    PIDF* pidf = definedPidf(1, 1);
    CASC* casc = definedCasc(1, 2);
    CLC* clc = definedClc(1, 3);
    ASSERT_TRUE(pidf && casc && clc);
    // The two events together bring the system to hydraulics on and tests running, as the
    // assertions confirm. The groups are built only afterwards, so a lock applied while a group is
    // being built would be seen too.
    system->dispatch->dispatchEvent(22);
    system->dispatch->dispatchEvent(19);
    ASSERT_EQ(system->hydraulicsOn, 1);
    ASSERT_EQ(system->testsRunning, 1);
    QWidget parent;
    PidfSGTuneView sg(pidf, &parent, 260, 128);
    CascTuneView cascView(casc, &parent, 260, 108);
    ClcTuneView clcView(clc, &parent, 260, 108);
    for (const std::vector<VWindow*>* controls : {&sg.controls(), &cascView.controls(), &clcView.controls()})
        for (VWindow* c : *controls)
            EXPECT_TRUE(c->isEnabled()) << c->iam()->name();
    EXPECT_TRUE(sg.autoTuneButton()->isEnabled());
    // Being enabled is not enough: an edit must also be accepted and reach the mode in this state.
    EXPECT_EQ(typeInto(sg.controls()[1], "2"), 1);
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 2.0f);
    system->dispatch->dispatchEvent(20);
}

TEST_F(TuningGroupsTest, AutoTuningIsOfferedOnlyWhereItCanRun)
{
    build(KRMObject::TotalSim);
    PIDF* pidf = definedPidf(1, 1);
    ASSERT_NE(pidf, nullptr);
    QWidget parent;
    PidfSGTuneView inTotalSimulation(pidf, &parent, 260, 128);
    EXPECT_FALSE(inTotalSimulation.autoTuneButton()->isEnabled());
    // Changes the run mode without a new build, so the same mode can be shown again. A second
    // group is made because the button is judged on a group built in the new run mode.
    KRMObject::programRunMode = KRMObject::ControllerDefSim;
    PidfSGTuneView inDefinitionSimulation(pidf, &parent, 260, 128);
    EXPECT_TRUE(inDefinitionSimulation.autoTuneButton()->isEnabled());
    // A mode without a controller channel (none) offers no run.
    PIDF loose;
    PidfSGTuneView withoutChannel(&loose, &parent, 260, 128);
    EXPECT_FALSE(withoutChannel.autoTuneButton()->isEnabled());
    EXPECT_EQ(withoutChannel.runAutoTune(), 1);
    // The run mode is static and outlives this test's fixture, so it is put back.
    KRMObject::programRunMode = KRMObject::TotalSim;
}

TEST_F(TuningGroupsTest, EachRowNamesItsGainAndTabFollowsTheRows)
{
    build(KRMObject::TotalSim);
    PIDF* pidf = definedPidf(1, 1);
    CASC* casc = definedCasc(1, 2);
    ASSERT_TRUE(pidf && casc);
    VWindow window;
    window.resize(600, 400);
    // Created with new and never deleted here: the window owns its children and deletes them when
    // it goes out of scope.
    auto* pidfView = new PidfTuneView(pidf, &window, 260, 108);
    auto* cascView = new CascTuneView(casc, &window, 260, 108);
    cascView->setFrame(VFrame(0, 120, 260, 108)); // below the PIDF group
    // Collects the button texts in control order and skips edit lines and scroll bars, so the
    // comparison covers the order of the rows as well as their wording.
    auto faces = [](const std::vector<VWindow*>& controls) {
        std::vector<std::string> out;
        for (VWindow* c : controls)
            if (auto* b = cvCast<RangeButton>(c))
                out.push_back(b->shownText().toUtf8());
        return out;
    };
    EXPECT_EQ(faces(pidfView->controls()),
              (std::vector<std::string>{"P: 0.1 .. 10", "I: 0 .. 1", "D: 0 .. 0.1", "F: 0 .. 1"}));
    EXPECT_EQ(faces(cascView->controls()), (std::vector<std::string>{"Outer Loop P: 0 .. 10", "Outer Loop D: 0 .. 0.1",
                                                                     "Inner Loop P: 0 .. 10", "Inner Loop I: 0 .. 1"}));

    // Tab: each row's range button, edit line and scroll bar, row after row.
    WindowProbe probe(&window);
    // Key presses move the focus only in an active window, so the rest makes no sense if this
    // fails.
    ASSERT_TRUE(probe.activate());
    const std::vector<VWindow*>& c = pidfView->controls();
    // Puts the focus on the first control; the loop then needs one Tab for each of the other
    // eleven.
    cvCast<VControl>(c[0])->widget()->setFocus(Qt::MouseFocusReason);
    for (size_t i = 1; i < c.size(); ++i) {
        probe.pressKey(Qt::Key_Tab);
        EXPECT_EQ(probe.focused(), cvCast<VControl>(c[i])->widget()) << i;
    }
    probe.pressKey(Qt::Key_Tab);
    EXPECT_EQ(probe.focused(), cvCast<VControl>(cascView->controls()[0])->widget()) << "then the group below";
}

TEST_F(TuningGroupsTest, AClcWithoutALimitChannelShowsEmptyUnitBoxes)
{
    build(KRMObject::TotalSim);
    // Made with makeMode and not definedClc, which would select a limit channel.
    CLC* clc = makeMode<CLC>(1, 1, u"Channel Limited Channel");
    ASSERT_NE(clc, nullptr);
    ASSERT_EQ(clc->getLimitChannel(), nullptr);
    QWidget parent;
    ClcTuneView view(clc, &parent, 260, 108);
    // The box exists even though it has no unit to show, so the group must cope with a null
    // parameter.
    EXPECT_EQ(view.upperUnitBox()->getParameter(), nullptr);
    EXPECT_TRUE(view.upperUnitBox()->getText().isEmpty());
}

} // namespace
