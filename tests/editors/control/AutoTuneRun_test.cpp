// Auto tuning from the tuning group: the whole run through its three dialogs on the
// simulated controller, the start checks of the start dialog, the ways a run is
// aborted, the blinking progress text and taking the tuned gains.
#include "tests/editors/control/TuningFixture.h"

#include "core/objects/ControllerRefusal.h"
#include "core/system/SystemDispatch.h"
#include "editors/control/AutoTuneInitView.h"
#include "editors/control/AutoTuneProgressView.h"
#include "editors/control/AutoTuneResultView.h"
#include "editors/control/CtrlChanAdjust.h"
#include "editors/control/PidfSGTuneView.h"
#include "platform/viewutil/HelpTable.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/winkit/VTestClock.h"

#include <QLineEdit>

#include <algorithm>
#include <map>

namespace {

const Text kCaption(u"Auto Tuning");

bool logged(const std::string& line)
{
    for (const std::string& l : krm_test::logLines())
        if (l.find(line) != std::string::npos)
            return true;
    return false;
}

class AutoTuneRunTest : public tunetest::TuningTest
{
protected:
    void start(int runMode)
    {
        build(runMode);
        pidf = definedPidf(1, 1);
        ASSERT_NE(pidf, nullptr);
        ASSERT_EQ(pidf->isDefined(), 1);
        window = std::make_unique<VWindow>();
        view = new PidfSGTuneView(pidf, window.get(), 260, 128);
        window->resize(400, 300);
        // The tuning window stands on the screen through every run.
        window->show();
        krm_test::clearJournal();
        countBaseline();
    }
    void chooseAutoTuneMode()
    {
        MStatus status;
        ASSERT_EQ(controller(1)->autoTuneModeChoice.setSelectedObject(pidf, &status), 1)
            << status.displayText().toUtf8();
        ASSERT_EQ(controller(1)->autoTuneMode, pidf);
    }
    // Types the end levels into the start dialog.
    static void typeLevels(AutoTuneInitView& d, const char* first, const char* second)
    {
        d.endLevelLine(1)->lineEdit()->setText(QString::fromLatin1(first));
        d.endLevelLine(1)->commit();
        d.endLevelLine(2)->lineEdit()->setText(QString::fromLatin1(second));
        d.endLevelLine(2)->commit();
    }
    // The start dialog pressed "Start Auto Tuning" with levels that may start (a mode
    // chosen: typed in first).
    void pressStart(tunetest::ScriptedModals& modals, const char16_t* warning)
    {
        modals.runDialog([this, warning, &modals](ModalRequest& r) {
            auto* d = cvCast<AutoTuneInitView>(static_cast<VWindow*>(r.dialog));
            ASSERT_NE(d, nullptr);
            checkDialog(d, "auto-tuning-start");
            EXPECT_TRUE(tunetest::runUntil([this] { return system->testsRunning == 1; }));
            EXPECT_FALSE(window->isCloseItemEnabled());
            EXPECT_TRUE(window->isVisible()) << "greying the close item keeps the window";
            typeLevels(*d, "-1", "1");
            (void)modals;
            (void)warning;
            d->ok();
        });
        modals.answerMessage(MessageBoxResult::Ok, Text(warning));
    }
    // The running tuner ends with an error: 1401, and no result dialog.
    void endsWithAnError(tunetest::ScriptedModals& modals)
    {
        modals.runDialog([this](ModalRequest& r) {
            krm_test::injectStatus("ATGetAutoTuneValues", 4);
            system->dispatch->dispatchEvent(283);
            EXPECT_FALSE(r.isOpen());
        });
        modals.answerMessage(MessageBoxResult::Ok, Text::resource(1401));
    }
    void endRun()
    {
        EXPECT_TRUE(tunetest::runUntil([this] { return system->testsRunning == 0; }));
        EXPECT_TRUE(window->isCloseItemEnabled());
        EXPECT_TRUE(window->isVisible()) << "the tuning window stays after the run";
        EXPECT_FALSE(view->isRunning());
        const auto inserted = krm_test::calls("MciInsMessage");
        EXPECT_EQ(std::count(inserted.begin(), inserted.end(), "MciInsMessage(19)"), 1);
        EXPECT_EQ(std::count(inserted.begin(), inserted.end(), "MciInsMessage(20)"), 1)
            << "the test application ends once";
        for (int id : {1, 5, 18, 283})
            EXPECT_EQ(system->dispatch->getEventCallbackCount(id), baseline[id]) << id;
    }
    // On the controller, the auto-tuning mode chosen and the manifold high: ready to
    // start a run; the journal from here on.
    void readyOnTheStand()
    {
        start(KRMObject::RealController);
        chooseAutoTuneMode();
        setManifold(1, HydSM::StateHigh);
        countBaseline();
        krm_test::clearJournal();
    }
    static constexpr const char16_t* kInsertSpecimen =
        u"Insert specimen(not necessary in displacement mode) and make sure to disable APC knob";

    void countBaseline()
    {
        for (int id : {1, 5, 18, 283})
            baseline[id] = system->dispatch->getEventCallbackCount(id);
    }

    PIDF* pidf = nullptr;
    std::unique_ptr<VWindow> window;
    PidfSGTuneView* view = nullptr;
    std::map<int, int> baseline;
};

TEST_F(AutoTuneRunTest, ARunInTheDefinitionSimulationOffersPPlusAThousandth)
{
    start(KRMObject::ControllerDefSim);
    countBaseline();
    tunetest::ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Ok, Text::resource(7495));
    pressStart(modals,
               u"Remove Specimen and move crosshead out of the way to allow for full actuator movement");
    modals.runDialog([&](ModalRequest& r) {
        auto* d = cvCast<AutoTuneProgressView>(static_cast<VWindow*>(r.dialog));
        ASSERT_NE(d, nullptr);
        checkDialog(d, "auto-tuning-progress");
        EXPECT_FALSE(d->isCloseItemEnabled());
        EXPECT_EQ(system->testsRunning, 1);
        // The completion the start queued ends the dialog.
        EXPECT_TRUE(tunetest::runUntil([&] { return !r.isOpen(); }));
    });
    modals.runDialog([&](ModalRequest& r) {
        auto* d = cvCast<AutoTuneResultView>(static_cast<VWindow*>(r.dialog));
        ASSERT_NE(d, nullptr);
        checkDialog(d, "auto-tuning-result");
        EXPECT_FLOAT_EQ(d->newGain(PIDF::GainP).getValue(), 1.001f);
        EXPECT_FLOAT_EQ(d->newGain(PIDF::GainI).getValue(), 0.0f);
        EXPECT_EQ(d->record().code, 0);
        d->ok();
    });
    view->autoTuneButton()->press();
    EXPECT_EQ(modals.pendingSteps(), 0u);
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 1.001f);
    EXPECT_TRUE(logged("Auto Tuning Complete Message Received"));
    EXPECT_EQ(controller(1)->autoTuneMode, pidf->getNoneObject()) << "a zero flag chooses no mode";
    endRun();
}

TEST_F(AutoTuneRunTest, TheStartDialogsChecksKeepItOpen)
{
    start(KRMObject::ControllerDefSim);
    chooseAutoTuneMode();
    tunetest::ScriptedModals modals;
    // No warning before the start dialog: a mode is chosen.
    modals.runDialog([&](ModalRequest& r) {
        auto* d = cvCast<AutoTuneInitView>(static_cast<VWindow*>(r.dialog));
        ASSERT_NE(d, nullptr);
        const Range& range = d->endLevelRange();
        EXPECT_FLOAT_EQ(d->endLevel1().getValue(), (range.getMinimum() + range.getMaximum()) / 2);
        // Equal levels: 1405, the dialog stays.
        modals.answerMessage(MessageBoxResult::Ok, Text::resource(1405));
        EXPECT_EQ(d->ok(), 0);
        EXPECT_TRUE(r.isOpen());
        // The warning cancelled: 7493, the dialog stays.
        typeLevels(*d, "-1", "1");
        modals.answerMessage(MessageBoxResult::Cancel, Text::resource(7491));
        modals.answerMessage(MessageBoxResult::Ok, Text::resource(7493));
        EXPECT_EQ(d->ok(), 0);
        EXPECT_TRUE(r.isOpen());
        d->cancel();
    });
    const float before = pidf->gain(PIDF::GainP);
    view->autoTuneButton()->press();
    EXPECT_EQ(modals.pendingSteps(), 0u);
    const auto inserted = krm_test::calls("MciInsMessage");
    EXPECT_EQ(std::count(inserted.begin(), inserted.end(), "MciInsMessage(283)"), 0) << "no start";
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), before);
    endRun();
}

// The end levels are shown and typed in the feedback's unit and reach the mode in
// its storage unit: 224.809 lbf is 1 kN.
TEST_F(AutoTuneRunTest, TheEndLevelsAreInTheFeedbacksUnit)
{
    start(KRMObject::ControllerDefSim);
    chooseAutoTuneMode();
    ASSERT_EQ(pidf->feedback, load());
    ASSERT_EQ(load()->unitList.setSelectedName(Text(u"lbf")), 1);
    tunetest::ScriptedModals modals;
    modals.runDialog([&](ModalRequest& r) {
        auto* d = cvCast<AutoTuneInitView>(static_cast<VWindow*>(r.dialog));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->endLevel1().getUnit(), Text(u"lbf"));
        typeLevels(*d, "-224.809", "224.809");
        EXPECT_NEAR(d->endLevel1().getValue(), -1.0f, 1e-4f) << "kN";
        EXPECT_NEAR(d->endLevel2().getValue(), 1.0f, 1e-4f) << "kN";
        EXPECT_EQ(d->endLevelLine(2)->lineEdit()->text(), QStringLiteral("224.809")) << "shown as typed";
        d->cancel();
    });
    view->autoTuneButton()->press();
    EXPECT_EQ(modals.pendingSteps(), 0u);
    endRun();
}

TEST_F(AutoTuneRunTest, EveryAbortEndsTheRunWithoutResults)
{
    struct Case
    {
        const char* what;
        std::function<void(AutoTuneProgressView&)> act;
        const char* logLine;
        long message; // 0: no box
    };
    const Case cases[] = {
        {"manifold low", [this](auto&) { setManifold(1, HydSM::StateLow); }, "Auto Tuning - Hydraulics Off",
         1263},
        {"manifold off", [this](auto&) { setManifold(1, HydSM::StateOff); }, "Auto Tuning - Hydraulics Off",
         1263},
        {"program interlock", [this](auto&) { system->dispatch->dispatchEvent(5); },
         "Auto Tuning - ProgInterlock Tripped", 1267},
        {"detector action", [this](auto&) { system->dispatch->dispatchEvent(18); },
         "Auto Tuning - Action Fired", 1266},
        {"emergency stop", [this](auto&) { system->dispatch->dispatchEvent(1); },
         "Auto Tuning - EStop Tripped", 0},
        // The operator's button, as the help names it: no box comes, the gains stay.
        {"stop pressed",
         [](AutoTuneProgressView& d) {
             ASSERT_EQ(d.okButton()->label(), Text(u"Stop Auto Tuning"));
             d.okButton()->press();
         },
         "Auto Tuning - Stopped By User", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readyOnTheStand();
        tunetest::ScriptedModals modals;
        pressStart(modals, kInsertSpecimen);
        modals.runDialog([&](ModalRequest& r) {
            auto* d = cvCast<AutoTuneProgressView>(static_cast<VWindow*>(r.dialog));
            ASSERT_NE(d, nullptr);
            // Low to High is no abort.
            view->hydraulicsStateCB(HydSM::StateHigh);
            EXPECT_TRUE(r.isOpen());
            if (c.message)
                modals.answerMessage(MessageBoxResult::Ok, Text::resource(static_cast<int>(c.message)));
            c.act(*d);
            EXPECT_FALSE(r.isOpen());
        });
        view->autoTuneButton()->press();
        EXPECT_EQ(modals.pendingSteps(), 0u);
        EXPECT_EQ(krm_test::calls("ATStartAutoTune").size(), 1u);
        EXPECT_GE(krm_test::calls("ATStopAutoTune").size(), 1u) << "the tuner is stopped";
        EXPECT_TRUE(krm_test::calls("ATGetAutoTuneValues").empty()) << "no results";
        EXPECT_TRUE(logged(c.logLine));
        EXPECT_TRUE(logged("Stop Auto Tuning - Before ATStopAutoTune"));
        EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 1.0f);
        endRun();
        krm_test::clearJournal();
    }
}

// A stop the controller refuses leaves its tuner running: whichever way the run was to
// end, the progress dialog stays open with its Stop button and the operator is told;
// a stop the controller takes then ends the run without results.
TEST_F(AutoTuneRunTest, ARefusedStopLeavesTheRunGoingAndIsTold)
{
    struct Case
    {
        const char* what;
        std::function<void(AutoTuneProgressView&)> act;
        long message; // 0: no box before the refusal's
    };
    const Case cases[] = {
        {"manifold low", [this](auto&) { setManifold(1, HydSM::StateLow); }, 1263},
        {"program interlock", [this](auto&) { system->dispatch->dispatchEvent(5); }, 1267},
        {"emergency stop", [this](auto&) { system->dispatch->dispatchEvent(1); }, 0},
        {"stop pressed", [](AutoTuneProgressView& d) { EXPECT_EQ(d.ok(), 0); }, 0},
    };
    const Text refused = ControllerRefusal::status(1406, 1061).displayText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readyOnTheStand();
        tunetest::ScriptedModals modals;
        pressStart(modals, kInsertSpecimen);
        modals.runDialog([&](ModalRequest& r) {
            auto* d = cvCast<AutoTuneProgressView>(static_cast<VWindow*>(r.dialog));
            ASSERT_NE(d, nullptr);
            if (c.message)
                modals.answerMessage(MessageBoxResult::Ok, Text::resource(static_cast<int>(c.message)));
            modals.answerMessage(MessageBoxResult::Ok, refused);
            krm_test::injectStatus("ATStopAutoTune", 1061);
            c.act(*d);
            EXPECT_TRUE(r.isOpen()) << "the tuner runs: its progress stays";
            EXPECT_TRUE(view->isRunning());
            EXPECT_EQ(system->testsRunning, 1);
            EXPECT_EQ(krm_test::calls("ATStopAutoTune").size(), 1u);
            // Stop again, taken this time.
            EXPECT_EQ(d->ok(), 1);
            EXPECT_FALSE(r.isOpen());
        });
        view->autoTuneButton()->press();
        EXPECT_EQ(modals.pendingSteps(), 0u);
        EXPECT_EQ(krm_test::calls("ATStopAutoTune").size(), 2u);
        EXPECT_TRUE(krm_test::calls("ATGetAutoTuneValues").empty()) << "no results";
        endRun();
        krm_test::clearJournal();
    }
}

TEST_F(AutoTuneRunTest, OnTheRealControllerTheStartChecksAndResultErrorsAreShown)
{
    start(KRMObject::RealController);
    chooseAutoTuneMode();
    tunetest::ScriptedModals modals;
    // The start refused in the model's order while the channel's state is wrong; a
    // question the controller does not answer is told as such, with its error, not as
    // an interlock to reset.
    auto unanswered = [](int text) { return Text::resource(text) + Text(u" (controller error 1061)"); };
    const struct
    {
        std::function<void()> arrange;
        int message;
        Text shown;
    } refusals[] = {{[] { krm_test::setProperty("ActFired", {}, {1}); }, 1266, Text::resource(1266)},
                    {[] {
                         krm_test::setProperty("ActFired", {}, {0});
                         krm_test::injectStatus("ActGetFiredState", 1061);
                     },
                     1266, unanswered(1442)},
                    {[] {}, 1264, Text::resource(1264)},
                    {[&] {
                         setManifold(1, HydSM::StateHigh);
                         krm_test::setProperty("Interlock", {4}, {1});
                     },
                     1267, Text::resource(1267)},
                    {[] {
                         krm_test::setProperty("Interlock", {4}, {0});
                         krm_test::injectStatus("HioInterlockState", 1061);
                     },
                     1267, unanswered(1443)},
                    {[&] { channel(1)->podActive = 1; }, 1265, Text::resource(1265)}};
    modals.runDialog([&](ModalRequest& r) {
        auto* d = cvCast<AutoTuneInitView>(static_cast<VWindow*>(r.dialog));
        ASSERT_NE(d, nullptr);
        typeLevels(*d, "-1", "1");
        for (const auto& refusal : refusals) {
            refusal.arrange();
            EXPECT_EQ(d->ok(), 0) << refusal.message;
            EXPECT_TRUE(r.isOpen());
        }
        channel(1)->podActive = 0;
        EXPECT_EQ(d->ok(), 1);
    });
    for (const auto& refusal : refusals) {
        modals.answerMessage(MessageBoxResult::Ok, Text::resource(7491));
        modals.answerMessage(MessageBoxResult::Ok, refusal.shown);
    }
    modals.answerMessage(MessageBoxResult::Ok, Text::resource(7491));
    endsWithAnError(modals);
    view->autoTuneButton()->press();
    EXPECT_EQ(modals.pendingSteps(), 0u);
    EXPECT_EQ(krm_test::calls("ATStartAutoTune").size(), 1u);
    endRun();
}

// Without a chosen auto-tuning mode the run goes only between the end levels the
// operator types: the notice says where the mode is chosen, the levels start at the
// middle (a start at once is refused), and the controller receives the levels shown.
TEST_F(AutoTuneRunTest, WithoutAChosenModeTheControllerRunsBetweenTheLevelsTyped)
{
    start(KRMObject::RealController);
    setManifold(1, HydSM::StateHigh);
    ASSERT_EQ(controller(1)->autoTuneMode, pidf->getNoneObject());
    tunetest::ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Ok, Text::resource(7495));
    QString shown1, shown2;
    modals.runDialog([&](ModalRequest& r) {
        auto* d = cvCast<AutoTuneInitView>(static_cast<VWindow*>(r.dialog));
        ASSERT_NE(d, nullptr);
        checkDialog(d, "auto-tuning-start");
        const Range& range = d->endLevelRange();
        EXPECT_FLOAT_EQ(d->endLevel1().getValue(), (range.getMinimum() + range.getMaximum()) / 2);
        EXPECT_FLOAT_EQ(d->endLevel2().getValue(), d->endLevel1().getValue());
        EXPECT_TRUE(d->endLevelLine(1)->isVisible() && d->endLevelLine(2)->isVisible()) << "both are typed";
        EXPECT_EQ(d->ok(), 0) << "no run over the whole range on its own";
        typeLevels(*d, "-2", "3");
        shown1 = d->endLevelLine(1)->lineEdit()->text();
        shown2 = d->endLevelLine(2)->lineEdit()->text();
        EXPECT_EQ(d->ok(), 1);
    });
    modals.answerMessage(MessageBoxResult::Ok, Text::resource(1405));
    modals.answerMessage(MessageBoxResult::Ok, Text::resource(7490));
    endsWithAnError(modals);
    view->autoTuneButton()->press();
    EXPECT_EQ(modals.pendingSteps(), 0u);
    EXPECT_EQ(shown1, QStringLiteral("-2"));
    EXPECT_EQ(shown2, QStringLiteral("3"));
    const std::vector<std::string> started = krm_test::calls("ATStartAutoTune");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].rfind("ATStartAutoTune(-2, 3, 1, 0, ", 0), 0u) << started[0] << ": the levels shown, the None mode";
    endRun();
}

// What the help says of a run's start is what the program does, with and without an
// auto-tuning mode chosen: the box before the run is the one the start dialog's topic
// quotes for the channel as it stands, and either way the controller runs between the
// end levels typed, as the tuning window's topic says.
class AutoTuneHelpClaims : public AutoTuneRunTest
{
protected:
    void check(bool modeChosen, const QString& condition)
    {
        start(KRMObject::RealController);
        if (modeChosen)
            chooseAutoTuneMode();
        setManifold(1, HydSM::StateHigh);
        tunetest::ScriptedModals modals;
        if (!modeChosen)
            modals.answerMessage(MessageBoxResult::Ok, Text::resource(7495));
        modals.runDialog([&](ModalRequest& r) {
            auto* d = cvCast<AutoTuneInitView>(static_cast<VWindow*>(r.dialog));
            ASSERT_NE(d, nullptr);
            typeLevels(*d, "-2", "3");
            d->ok();
        });
        modals.answerMessage(MessageBoxResult::Ok); // the box before the run, as it comes
        endsWithAnError(modals);
        view->autoTuneButton()->press();
        EXPECT_EQ(modals.pendingSteps(), 0u);
        const std::vector<std::string> shown = modals.messages();
        ASSERT_GE(shown.size(), 2u);
        const QString box = QString::fromStdString(shown[shown.size() - 2]); // the last is the run's error

        // The start dialog's topic quotes that box in the item that names the case.
        const QString page = HelpTable::cv().pageText(QStringLiteral("auto-tune-start.html")).simplified();
        const qsizetype at = page.indexOf(QStringLiteral("<em>\"") + box + QStringLiteral("\"</em>"));
        ASSERT_GE(at, 0) << "the topic does not quote the box shown: " << box.toStdString();
        const qsizetype from = page.lastIndexOf(QStringLiteral("<li>"), at);
        ASSERT_GE(from, 0);
        EXPECT_TRUE(page.mid(from, at - from).contains(condition))
            << "the box is quoted for another case: " << page.mid(from, at - from).toStdString();

        // The run goes between the levels typed, whatever the mode.
        const QString tuning = HelpTable::cv().pageText(QStringLiteral("adjust-tuning.html")).simplified();
        EXPECT_TRUE(tuning.contains(QStringLiteral("the run moves only between the end levels typed")));
        const std::vector<std::string> started = krm_test::calls("ATStartAutoTune");
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].rfind("ATStartAutoTune(-2, 3, ", 0), 0u) << started[0];
        endRun();
    }
};

TEST_F(AutoTuneHelpClaims, WithNoAutoTuningMode) { check(false, QStringLiteral("with no Auto Tuning Control Mode chosen")); }

TEST_F(AutoTuneHelpClaims, WithAnAutoTuningMode) { check(true, QStringLiteral("with one chosen")); }

TEST_F(AutoTuneRunTest, TheTuningWindowKeepsAGroupWhileItsRunIsOnTheStack)
{
    build(KRMObject::ControllerDefSim);
    PIDF* first = definedPidf(1, 1);
    PIDF* second = definedPidf(1, 2);
    ASSERT_TRUE(first && second);
    CtrlChanAdjust tuning(system.get(), views.get(), nullptr);
    ASSERT_EQ(tuning.showWindow(), 1);
    MStatus status;
    ASSERT_EQ(tuning.modeChoice().setSelectedObject(first, &status), 1);
    auto* group = cvCast<PidfSGTuneView>(tuning.group());
    ASSERT_NE(group, nullptr);
    QPointer<PidfSGTuneView> alive(group);
    tunetest::ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Ok, Text::resource(7495));
    modals.runDialog([&](ModalRequest& r) {
        // Another mode chosen while the start dialog is up: the group stays until the run ends.
        ASSERT_EQ(tuning.modeChoice().setSelectedObject(second, &status), 1);
        EXPECT_EQ(tuning.group(), group);
        EXPECT_FALSE(tuning.getWindow()->isCloseItemEnabled());
        cvCast<AutoTuneInitView>(static_cast<VWindow*>(r.dialog))->cancel();
    });
    group->autoTuneButton()->press();
    EXPECT_TRUE(tunetest::runUntil([&] { return alive.isNull(); }));
    auto* rebuilt = cvCast<PidfSGTuneView>(tuning.group());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->mode(), second);
    EXPECT_TRUE(tuning.getWindow()->isCloseItemEnabled());
}

TEST_F(AutoTuneRunTest, TheEndLevelRangeOfTheRealControllerIsSymmetric)
{
    start(KRMObject::RealController);
    krm_test::setProperty("ADScale", {int32_t(load()->channel)}, {100.0f, 0.5f});
    float minimum = 0, maximum = 0;
    AutoTuneInitView::endLevelRange(*load(), KRMObject::RealController, minimum, maximum);
    EXPECT_FLOAT_EQ(maximum, 950.0f);
    EXPECT_FLOAT_EQ(minimum, -950.0f);
    // A failed scale, or a negative one: the feedback's full-scale range.
    for (const std::function<void()>& spoil : std::vector<std::function<void()>>{
             [] { krm_test::injectStatus("AioGetADScale", 1061); },
             [&] {
                 krm_test::setProperty("ADScale", {int32_t(load()->channel)}, {-100.0f, 0.5f});
             }}) {
        spoil();
        AutoTuneInitView::endLevelRange(*load(), KRMObject::RealController, minimum, maximum);
        EXPECT_FLOAT_EQ(minimum, load()->fullScaleRange.getMinimum());
        EXPECT_FLOAT_EQ(maximum, load()->fullScaleRange.getMaximum());
        EXPECT_LE(minimum, maximum);
    }
    AutoTuneInitView::endLevelRange(*load(), KRMObject::ControllerDefSim, minimum, maximum);
    EXPECT_FLOAT_EQ(maximum, load()->fullScaleRange.getMaximum());
}

TEST_F(AutoTuneRunTest, TheProgressTextBlinksEveryTwoSeconds)
{
    start(KRMObject::ControllerDefSim);
    VTestClock clock;
    AutoTuneProgressView d(nullptr, pidf, window.get(), 0, 20);
    EXPECT_EQ(d.text()->getText(), Text::resource(7481));
    clock.advance(1999);
    EXPECT_EQ(d.text()->getText(), Text::resource(7481));
    clock.advance(1);
    EXPECT_EQ(d.text()->getText(), Text::resource(7483));
    clock.advance(2000);
    EXPECT_EQ(d.text()->getText(), Text::resource(7481));
    EXPECT_FALSE(d.isCloseItemEnabled());
}

TEST_F(AutoTuneRunTest, AcceptingTakesAllGainsOrNoneAndSetsTheFlaggedMode)
{
    start(KRMObject::RealController);
    PIDF::AutoTuneResult record;
    record.gains[PIDF::GainP] = 12.0f;
    record.gains[PIDF::GainI] = 0.5f;
    record.code = 1;
    {
        // Refused by the controller: nothing changes, the dialog stays with 1281.
        AutoTuneResultView d(nullptr, pidf, window.get(), record, 0, 20);
        // The integral's line: an offset falls with the time constant P / I = 24 s, to
        // a tenth in ln 10 of them.
        ASSERT_NE(d.integralLine(), nullptr);
        EXPECT_EQ(d.integralLine()->getText().toUtf8(), "Integral: an offset falls to a tenth in 55.3 s");
        tunetest::ScriptedModals modals;
        modals.answerMessage(MessageBoxResult::Ok, Text::resource(1281));
        krm_test::injectStatus("SgcSetPidfGains", 1061);
        EXPECT_EQ(d.ok(), 0);
        EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 1.0f);
        EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainP).getMaximum(), 10.0f);
        EXPECT_EQ(controller(1)->autoTuneMode, pidf->getNoneObject());
        // Accepted: P 12 widens 0.1-10 to 12; the flag makes it the auto-tuning mode.
        EXPECT_EQ(d.ok(), 1);
        EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 12.0f);
        EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainP).getMinimum(), 0.1f);
        EXPECT_FLOAT_EQ(pidf->gainSubRange(PIDF::GainP).getMaximum(), 12.0f);
        EXPECT_EQ(controller(1)->autoTuneMode, pidf);
    }
    {
        // Cancel changes nothing. Without an integral nothing takes an offset out.
        record.gains[PIDF::GainP] = 3.0f;
        record.gains[PIDF::GainI] = 0.0f;
        AutoTuneResultView d(nullptr, pidf, window.get(), record, 0, 20);
        EXPECT_EQ(d.integralLine()->getText(), Text::resource(7506));
        d.cancel();
        EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainP), 12.0f);
    }
}

} // namespace
