#include "ShellFixture.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "shell/FileSaveViewManager.h"
#include "shell/HydState.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"

#include <QMenuBar>

using shelltest::ScriptedModals;
using shelltest::ShellTest;

namespace {
std::vector<Text> itemLabels(VPopupMenu* menu)
{
    std::vector<Text> labels;
    for (QAction* a : menu->actions())
        labels.push_back(a->isSeparator() ? Text(u"-") : Text(a->text().toStdU16String()));
    return labels;
}
} // namespace

TEST_F(ShellTest, TheViewRootHoldsTwentyEightManagersInTheirFixedPlaces)
{
    ASSERT_EQ(views()->getNumViewManagers(), 28);
    for (const ShellSlots::Slot& row : ShellSlots::table()) {
        ViewManager* m = views()->viewModelAt(row.index);
        ASSERT_NE(m, nullptr) << row.className;
        if (auto* reserved = cvCast<ReservedViewManager>(m)) {
            EXPECT_EQ(reserved->getSlot(), row.index) << row.className;
        } else {
            EXPECT_STREQ(m->iam()->name(), row.className);
        }
        EXPECT_EQ(m->getCaption(), Text::resource(row.captionId)) << row.className;
        EXPECT_EQ(m->getHelpId(), row.helpId) << row.className;
        EXPECT_EQ(m->getMenuText(), Text::resource(row.menuTextId)) << row.className;
    }
    // The pictures: stem 1, 2, 3 and 3 again.
    const auto& fault = views()->viewModelAt(ShellSlots::Fault)->getBitmapNames();
    EXPECT_EQ(fault[0], Text(u"CV_FAULT1_BMP"));
    EXPECT_EQ(fault[2], Text(u"CV_FAULT3_BMP"));
    EXPECT_EQ(fault[3], Text(u"CV_FAULT3_BMP"));
    EXPECT_EQ(views()->getToolbarSelection(), (std::vector<int>{0, 1, 10, 11, 18, 19, 20, 21, 23}));
    EXPECT_EQ(views()->getCaption(), Text(u"KRM Corvanta"));
    ASSERT_NE(views()->getMainWindow(), nullptr);
    EXPECT_EQ(views()->getMainWindow()->getToolBar()->getNumControls(), 9);
}

TEST_F(ShellTest, TheMainWindowHasItsMenusKeyCodesAndRows)
{
    OrderedAppView* main = views()->getMainWindow();
    ASSERT_NE(main, nullptr);
    const auto popups = main->popups();
    ASSERT_GE(popups.size(), 2u);
    EXPECT_EQ(popups.front()->title().toStdU16String(), u"&File");
    std::vector<Text> file = itemLabels(popups.front());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.front(), Text(u"&Open..."));
    EXPECT_EQ(file.back(), Text(u"E&xit"));
    EXPECT_NE(std::find(file.begin(), file.end(), Text(u"&Save...")), file.end());
    EXPECT_NE(std::find(file.begin(), file.end(), Text(u"Se&lect Font...")), file.end());
    // No separator opens a menu, ends it or follows another.
    for (VPopupMenu* p : popups) {
        const auto labels = itemLabels(p);
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == Text(u"-")) {
                EXPECT_TRUE(i > 0 && i + 1 < labels.size() && !(labels[i + 1] == Text(u"-")));
            }
    }
    // Edit holds the toolbar editor; a menu none of whose windows exists is absent.
    EXPECT_EQ(popups[1]->title().toStdU16String(), u"&Edit");
    const auto edit = itemLabels(popups[1]);
    EXPECT_NE(std::find(edit.begin(), edit.end(), Text(u"&Toolbar")), edit.end());

    // The rows: the hydraulic-state row alone while no channel is defined.
    ASSERT_EQ(main->getNumRows(), 1);
    auto* hyd = cvCast<HydState>(main->controlAt(0, 0));
    ASSERT_NE(hyd, nullptr);

    // Key codes: the fault window and the rate window open from theirs.
    system()->faultList.addItem(Text(u"Emergency Stop InterLock"), nullptr);
    ASSERT_NE(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);
    EXPECT_TRUE(views()->pressKeyCode(ShellSlots::kUpdateRateKey));
    EXPECT_NE(views()->viewModelAt(ShellSlots::UpdateRate)->getWindow(), nullptr);
}

TEST_F(ShellTest, OverrunKeyTogglesTheEventForTheProcess)
{
    EXPECT_EQ(CorvantaViews::isOverrunEventEnabled(), 0);
    EXPECT_TRUE(views()->pressKeyCode(ShellSlots::kOverrunKey));
    EXPECT_EQ(CorvantaViews::isOverrunEventEnabled(), 1);
    EXPECT_TRUE(views()->pressKeyCode(ShellSlots::kOverrunKey));
    EXPECT_EQ(CorvantaViews::isOverrunEventEnabled(), 0);
}

TEST(CorvantaViewsFont, DefaultsFollowLanguageAndDesktopHeight)
{
    EXPECT_EQ(CorvantaViews::fontDefaults(Text(u"English"), 600).pointSize, 10);
    EXPECT_EQ(CorvantaViews::fontDefaults(Text(u"English"), 601).pointSize, 8);
    EXPECT_EQ(CorvantaViews::fontDefaults(Text(u"English"), 601).charSet, 0);
    const auto japan = CorvantaViews::fontDefaults(Text(u"Japan"), 400);
    EXPECT_EQ(japan.pointSize, 9);
    EXPECT_EQ(japan.charSet, 128);
    // The Gothic face by its text ("MS Gothic" in full-width letters), not its bytes.
    EXPECT_EQ(japan.faceName, Text(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"));
    // Japanese whatever the screen.
    EXPECT_EQ(CorvantaViews::fontDefaults(Text(u"Japan"), 1200).pointSize, 9);
}

// ---- Exit questions ----

struct ExitCase
{
    const char* name;
    short runningTests;
    long hps;
    std::vector<std::pair<int, int>> answers; // (message number, box answer)
    bool saveDialogAccepts;                   // when Yes to the save question
    int expected;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name << " (exit " << c.expected << ")"; }

class ExitQuestions : public ShellTest, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitQuestions, AskInOrderAndRefuseWhenTheOperatorDoes)
{
    const ExitCase& c = GetParam();
    system()->runningTestCount = c.runningTests;
    system()->hpsState = c.hps;
    ScriptedModals modals;
    for (auto [number, answer] : c.answers) {
        // The exit refused names what a test application is and what ends it.
        const Text text = number == 2042 ? Text::resource(2042) + Text(u"\n\n") + Text::resource(2047)
                                         : Text::resource(number);
        ScriptedModalDriver::Step& step = modals.answerMessage(answer, text);
        // The hydraulics question is one of yes or no: No keeps the program running.
        if (number == 2038)
            step.during = [](ModalRequest& r) {
                EXPECT_EQ(r.flags & MessageBoxFlags::ButtonMask, unsigned(MessageBoxFlags::YesNo));
            };
        if (number == 2040 && answer == MessageBoxResult::Yes) {
            if (c.saveDialogAccepts)
                modals.chooseFile(ModalRequest::Kind::SaveFile, file("exit.cvc"));
            else
                modals.cancelFile(ModalRequest::Kind::SaveFile);
        }
    }
    EXPECT_EQ(views()->closeRequest(), c.expected);
    EXPECT_EQ(modals.pendingSteps(), 0u);
    EXPECT_EQ(app->shutdowns, c.expected);
    EXPECT_EQ(std::filesystem::exists(dir / "exit.cvc"), c.saveDialogAccepts && c.expected == 1);
}

constexpr int Yes = MessageBoxResult::Yes;
constexpr int No = MessageBoxResult::No;
constexpr int Cancel = MessageBoxResult::Cancel;
constexpr int Ok = MessageBoxResult::Ok;

INSTANTIATE_TEST_SUITE_P(
    Shell, ExitQuestions,
    ::testing::Values(ExitCase{"TestsRunning", 1, System::HpsHigh, {{2042, Ok}}, false, 0},
                      ExitCase{"PumpOffNoSave", 0, System::HpsOff, {{2040, No}}, false, 1},
                      ExitCase{"PumpOnRefused", 0, System::HpsLow, {{2038, No}}, false, 0},
                      ExitCase{"PumpOnCancelSave", 0, System::HpsHigh, {{2038, Yes}, {2040, Cancel}}, false, 0},
                      ExitCase{"SaveCancelledRefuses", 0, System::HpsOff, {{2040, Yes}}, false, 0},
                      ExitCase{"SavedThenExit", 0, System::HpsOff, {{2040, Yes}}, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, AFailedSaveRefusesTheExit)
{
    app->failWrite = true;
    ScriptedModals modals;
    modals.answerMessage(Yes, Text::resource(2040));
    modals.chooseFile(ModalRequest::Kind::SaveFile, file("fail.cvc"));
    modals.answerMessage(Ok, Text::resource(1324));
    EXPECT_EQ(views()->closeRequest(), 0);
    EXPECT_EQ(app->shutdowns, 0);
}

// The save question is asked only when the configuration differs from what was last
// saved; the hydraulics question still comes first.
TEST_F(ShellTest, ExitAsksToSaveOnlyAfterAChange)
{
    MStatus status;
    ASSERT_EQ(app->archiveApplication(file("kept.cvc"), &status), 1);
    {
        ScriptedModals modals; // no answer scripted: any question fails
        EXPECT_EQ(views()->closeRequest(), 1);
        EXPECT_EQ(app->shutdowns, 1);
    }
    // A change of the model: asked again, and Cancel keeps the program.
    ASSERT_EQ(system()->updateRate.setValue(1000.0f, &status), 1);
    {
        ScriptedModals modals;
        modals.answerMessage(Cancel, Text::resource(2040));
        EXPECT_EQ(views()->closeRequest(), 0);
        EXPECT_EQ(modals.pendingSteps(), 0u);
    }
    // Saved again: with the hydraulics on only their question is asked.
    ASSERT_EQ(app->archiveApplication(file("kept.cvc"), &status), 1);
    system()->hpsState = System::HpsLow;
    {
        ScriptedModals modals;
        modals.answerMessage(Yes, Text::resource(2038));
        EXPECT_EQ(views()->closeRequest(), 1);
        EXPECT_EQ(modals.pendingSteps(), 0u);
    }
    // Moving a window is no change to save.
    if (QWidget* main = views()->getWindow())
        main->move(main->pos() + QPoint(30, 20));
    system()->hpsState = System::HpsOff;
    ScriptedModals modals;
    EXPECT_EQ(views()->closeRequest(), 1);
}

// On the real controller the exit switches the hydraulics off before the configuration
// goes; a switch-off the controller refuses is told with its error, and the operator
// decides whether the program stays or leaves the stand as it is.
TEST_F(ShellTest, ARefusedSwitchOffAtExitIsToldAndTheOperatorDecides)
{
    Text refused = Text::resource(1427);
    refused += Text(u" (controller error 1061)\n");
    refused += Text::resource(1428);
    for (auto [answer, expected] : {std::pair{No, 0}, std::pair{Yes, 1}}) {
        SCOPED_TRACE(answer == Yes ? "leave" : "stay");
        KRMObject::programRunMode = KRMObject::RealController;
        krm_test::clearJournal();
        krm_test::injectStatus("HioHydOff", 1061, true);
        ScriptedModals modals;
        modals.answerMessage(No, Text::resource(2040));
        modals.answerMessage(answer, refused);
        const int left = views()->closeRequest();
        krm_test::clearInjections();
        KRMObject::programRunMode = KRMObject::TotalSim;
        EXPECT_EQ(left, expected);
        EXPECT_EQ(modals.pendingSteps(), 0u);
        EXPECT_EQ(app->shutdowns, expected);
        EXPECT_FALSE(krm_test::calls("HioHydOff").empty());
    }
}

TEST_F(ShellTest, RecordRoundTripsAndRefusesUnknownVersions)
{
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(system(), 1);
    out.putObject(views(), 1);
    const std::string bytes = out.buffer();

    ApplicationViewManager::setAppClass(nullptr); // read without building windows
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(bytes));
    std::unique_ptr<VObject> s(in.getObject());
    std::unique_ptr<VObject> v(in.getObject());
    ApplicationViewManager::setAppClass(app.get());
    auto* read = cvCast<CorvantaViews>(v.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getNumViewManagers(), 28);
    EXPECT_EQ(read->getSystem(), s.get());
    EXPECT_EQ(read->getToolbarSelection(), views()->getToolbarSelection());
    ASSERT_NE(read->viewFont(), nullptr);
    EXPECT_EQ(*read->viewFont(), *views()->viewFont());
    v.reset();
    s.reset();

    // The same record under a version this program does not know: refused by name.
    // The version stands right before the reference to the System written first, after
    // the managers the record holds (the last such place in the stream).
    const std::string version{'L', 4, 0, 0, 0, 'R', 0, 0, 0, 0};
    const auto at = bytes.rfind(version);
    ASSERT_NE(at, std::string::npos);
    for (char unknown : {char(0), char(5)}) {
        std::string future = bytes;
        future[at + 1] = unknown;
        ScriptedModals modals;
        modals.answerMessage(MessageBoxResult::Ok, Text(u"Invalid version of object CorvantaViews."));
        ApplicationViewManager::setAppClass(nullptr);
        VArchiver again;
        ASSERT_TRUE(again.openBufferForRead(future));
        std::unique_ptr<VObject> system(again.getObject());
        std::unique_ptr<VObject> refused(again.getObject());
        ApplicationViewManager::setAppClass(app.get());
        EXPECT_EQ(modals.pendingSteps(), 0u) << int(unknown);
        auto* root = cvCast<CorvantaViews>(refused.get());
        ASSERT_NE(root, nullptr);
        // Nothing after the version is taken: the root names no System.
        EXPECT_EQ(root->getSystem(), nullptr) << int(unknown);
    }
}
