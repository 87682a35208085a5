/*
 * Drives the shell's windows through their view managers: the fault window, opening and saving
 * files, the font choice, the configuration report and its printing, the toolbar editor, the
 * update rate and the placing of editors. A typical test fetches a manager by its slot, scripts
 * the dialogs and boxes the next call will raise, makes the call, then checks its result, the
 * System, the windows or the files on disk. The script has to be in place before the call that
 * raises a box. Opening a file puts a new System and view root in the application object, so
 * managers are fetched again after it.
 */
#include "ShellFixture.h"

#include "platform/parameters/ManyOfList.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/TextList.h"
#include "platform/viewutil/TextView.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VPrinter.h"
#include "shell/CVConfigPreview.h"
#include "shell/FaultModel.h"
#include "shell/FaultView.h"
#include "shell/FileOpenViewManager.h"
#include "shell/FileSaveViewManager.h"
#include "shell/FontSelectViewManager.h"
#include "shell/ShellSlots.h"
#include "shell/ToolBarEdit.h"
#include "shell/UpdateRateView.h"
#include "shell/UpdateRateViewManager.h"

#include <QScreen>

#include <fstream>
#include <sstream>

using shelltest::ScriptedModals;
using shelltest::ShellTest;

namespace {
constexpr int Ok = MessageBoxResult::Ok;
constexpr int Yes = MessageBoxResult::Yes;
constexpr int No = MessageBoxResult::No;
constexpr int Cancel = MessageBoxResult::Cancel;

// Looks a manager up by slot and checks its type; the result is null when the slot holds another
// type. The pointer is the view root's, so it must not be used once another file has been opened.
template <class T> T* manager(CorvantaViews* views, int index)
{
    return cvCast<T>(views->viewModelAt(index));
}

int faultViews(OrderedView* window)
{
    // Rows may hold different numbers of controls, so the count is asked for row by row. Controls
    // of other types add nothing.
    int n = 0;
    for (int r = 0; r < window->getNumRows(); ++r)
        for (int c = 0; c < window->getNumControls(r); ++c)
            n += cvCast<FaultView>(window->controlAt(r, c)) ? 1 : 0;
    return n;
}

std::vector<Text> lines(const KRMPort& port)
{
    // Each line is taken in the form ReportWriter::indented gives it, so that lines from a port
    // can be compared with plain text and with the lines of a written file.
    std::vector<Text> out;
    for (const auto& l : port.lines())
        out.push_back(ReportWriter::indented(l));
    return out;
}
} // namespace

TEST_F(ShellTest, TheFirstFaultOpensTheFaultWindowWithOnePane)
{
    auto* fault = manager<FaultModel>(views(), ShellSlots::Fault);
    ASSERT_NE(fault, nullptr);
    // No window exists yet, so the one found after addItem was opened by the fault itself.
    EXPECT_EQ(fault->getWindow(), nullptr);
    system()->faultList.addItem(Text(u"Emergency Stop InterLock"), nullptr);
    auto* window = dynamic_cast<OrderedView*>(fault->getWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(faultViews(window), 1);
    auto* pane = cvCast<FaultView>(window->controlAt(0, 0));
    EXPECT_EQ(pane->heading()->getText(), Text(u"Detector Faults Generated"));
    // A second fault while the window stands must not add a second pane.
    system()->faultList.addItem(Text(u"Drp OverRun"), nullptr);
    EXPECT_EQ(faultViews(window), 1);

    // Closed and opened again by its key: one fresh pane.
    window->close();
    EXPECT_EQ(fault->getWindow(), nullptr);
    EXPECT_TRUE(views()->pressKeyCode(ShellSlots::kFaultKey));
    // Closing left the manager without a window, so the old pointer is dead and the new window has
    // to be fetched.
    window = dynamic_cast<OrderedView*>(fault->getWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(faultViews(window), 1);

    // Cleared with the window closed: it stays closed.
    window->close();
    system()->faultList.removeAll();
    EXPECT_EQ(fault->getWindow(), nullptr);
}

// One busy state of the stand and the number of the message that must refuse opening in it.
struct OpenRefusal
{
    const char* name;
    short tests;
    long runState;
    long hps;
    int message;
};

// Google Test finds this by its name and prints the case readably when a test fails.
void PrintTo(const OpenRefusal& c, std::ostream* os) { *os << c.name << " (message " << c.message << ")"; }

class OpenRefused : public ShellTest, public ::testing::WithParamInterface<OpenRefusal>
{
};

// Only the message is scripted, with no file choice, so the refusal has to come before the file
// dialog. The single record shows that nothing else was asked.
TEST_P(OpenRefused, WhileTheStandIsBusy)
{
    const OpenRefusal& c = GetParam();
    system()->runningTestCount = c.tests;
    system()->runState = c.runState;
    system()->hpsState = c.hps;
    ScriptedModals modals;
    modals.answerMessage(Ok, Text::resource(c.message));
    EXPECT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 0);
    EXPECT_EQ(modals.records().size(), 1u);
}

// HoldAndPumpOn meets both conditions and expects 2055, the run state's message, not 2057, which
// belongs to the pump alone. The last argument takes the test names from the cases, so a name must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Shell, OpenRefused,
    ::testing::Values(OpenRefusal{"TestsRunning", 1, System::RunStop, System::HpsOff, 2055},
                      OpenRefusal{"Hold", 0, System::RunHold, System::HpsOff, 2055},
                      OpenRefusal{"HoldAndPumpOn", 0, System::RunHold, System::HpsLow, 2055},
                      OpenRefusal{"PumpOn", 0, System::RunStop, System::HpsLow, 2057}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, AFileThatFailsToLoadLeavesTheConfigurationOnScreen)
{
    {
        std::ofstream(dir / "bad.cvc", std::ios::binary) << "not a configuration";
    }
    // Kept to compare addresses at the end: a failed load must leave these very objects in place,
    // not equal copies.
    CorvantaViews* before = views();
    System* systemBefore = system();
    ScriptedModals modals;
    // First the plain case: the operator cancels the file dialog, and opening returns 0 with no
    // further box.
    modals.cancelFile(ModalRequest::Kind::OpenFile).path = std::nullopt;
    EXPECT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 0);

    ScriptedModals again;
    // The steps follow the order in which the operator meets them: choose the file, decline to
    // save a pending change if there is one, acknowledge the failure, then cancel the file dialog
    // that comes up again. Without that last step the second dialog would have no answer.
    again.chooseFile(ModalRequest::Kind::OpenFile, file("bad.cvc"));
    if (app->isChanged())
        again.answerMessage(No, Text::resource(2040));
    again.answerMessage(Ok);                        // the load's failure
    again.cancelFile(ModalRequest::Kind::OpenFile); // no other file
    EXPECT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 0);
    // Work put off by the load runs now, so a late replacement of the objects would show in the
    // comparisons below.
    QCoreApplication::processEvents();
    EXPECT_EQ(views(), before);
    EXPECT_EQ(system(), systemBefore);
    EXPECT_NE(views()->getMainWindow(), nullptr);
}

// A file just opened is what the file holds: leaving it asks nothing until it is changed.
TEST_F(ShellTest, AFileJustOpenedIsNoChangeToSave)
{
    MStatus status;
    // The file is written at 1000 Hz and the rate then set to 500, so finding 1000 after opening
    // proves that the value came from the file.
    ASSERT_EQ(system()->updateRate.setValue(1000.0f, &status), 1);
    ASSERT_EQ(app->archiveApplication(file("opened.cvc"), &status), 1);
    ASSERT_EQ(system()->updateRate.setValue(500.0f, &status), 1);
    {
        // Opening over a change asks about that change first.
        ScriptedModals modals;
        modals.chooseFile(ModalRequest::Kind::OpenFile, file("opened.cvc"));
        if (app->isChanged())
            modals.answerMessage(No, Text::resource(2040));
        ASSERT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 1);
        // No step may be left over: a scripted question that was never asked would otherwise pass
        // unnoticed.
        EXPECT_EQ(modals.pendingSteps(), 0u);
    }
    QCoreApplication::processEvents();
    ASSERT_FLOAT_EQ(system()->updateRate.getValue(), 1000.0f) << "the file's rate was not read";
    {
        // Opened again with nothing changed: no question.
        ScriptedModals modals; // no answer scripted: any question fails
        modals.chooseFile(ModalRequest::Kind::OpenFile, file("opened.cvc"));
        ASSERT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 1);
        EXPECT_EQ(modals.pendingSteps(), 0u);
    }
    QCoreApplication::processEvents();
    {
        ScriptedModals modals; // no answer scripted: any question fails
        ASSERT_NE(views(), nullptr);
        // The request is granted without a question, and the application object counts one
        // shutdown. That object outlives the opened files, which replace only its System and view
        // root.
        EXPECT_EQ(views()->closeRequest(), 1);
        EXPECT_EQ(app->shutdowns, 1);
    }
}

TEST_F(ShellTest, SaveThenOpenRestoresTheOpenWindowsAndTheirPlaces)
{
    // The performance-rate window is open at a place of its own when saved.
    auto* rate = manager<UpdateRateViewManager>(views(), ShellSlots::UpdateRate);
    ASSERT_EQ(rate->showWindow(), 1);
    rate->getWindow()->move(140, 120);
    // The place is read back instead of taken as 140, 120, because the window system may put a
    // window somewhat off the point asked for.
    const QPoint place = rate->getWindow()->pos();
    {
        ScriptedModals modals;
        modals.chooseFile(ModalRequest::Kind::SaveFile, file("saved.cvc"));
        EXPECT_EQ(manager<FileSaveViewManager>(views(), ShellSlots::FileSave)->saveConfiguration(), 1);
    }
    // Closed after saving, so that an open window later on can only come from the file.
    rate->closeWindow();
    ASSERT_EQ(rate->getWindow(), nullptr);

    ScriptedModals modals;
    modals.chooseFile(ModalRequest::Kind::OpenFile, file("saved.cvc"));
    if (app->isChanged())
        modals.answerMessage(No, Text::resource(2040));
    EXPECT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 1);
    QCoreApplication::processEvents();
    auto* reopened = manager<UpdateRateViewManager>(views(), ShellSlots::UpdateRate);
    // A different address shows that the managers were read anew. The old pointer is only compared
    // here, not followed.
    ASSERT_NE(reopened, rate);
    ASSERT_NE(reopened->getWindow(), nullptr);
    EXPECT_EQ(reopened->getWindow()->pos(), place);
    EXPECT_NE(views()->getMainWindow(), nullptr);
}

// One state of the stand and whether saving is allowed in it.
struct SaveRule
{
    const char* name;
    short tests;
    long runState;
    bool saves;
};

void PrintTo(const SaveRule& c, std::ostream* os) { *os << c.name << (c.saves ? " (saves)" : " (refused)"); }

class SaveWhileBusy : public ShellTest, public ::testing::WithParamInterface<SaveRule>
{
};

// Saving follows the run state alone: refused at Hold and Run (message 2056),
// allowed at Stop even while a test application is counted as running.
TEST_P(SaveWhileBusy, FollowsTheRunState)
{
    const SaveRule& c = GetParam();
    system()->runningTestCount = c.tests;
    // The flag is kept in step with the count, so a case with one test counted looks running in
    // both places.
    system()->testsRunning = c.tests > 0 ? 1 : 0;
    system()->runState = c.runState;
    ScriptedModals modals;
    if (c.saves)
        modals.chooseFile(ModalRequest::Kind::SaveFile, file("busy.cvc"));
    else
        modals.answerMessage(Ok, Text::resource(2056));
    // The return value and the file on disk must agree: 1 with a file, 0 without one.
    EXPECT_EQ(manager<FileSaveViewManager>(views(), ShellSlots::FileSave)->saveConfiguration(),
              c.saves ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(dir / "busy.cvc"), c.saves);
    // One record in either case: the file dialog when saving goes ahead, or the refusal, which
    // must come without a dialog before it.
    EXPECT_EQ(modals.records().size(), 1u);
}

// StopWithTestsRunning saves with a test counted, while Hold is refused with none, so the count
// cannot be what decides.
INSTANTIATE_TEST_SUITE_P(Shell, SaveWhileBusy,
                         ::testing::Values(SaveRule{"StopWithTestsRunning", 1, System::RunStop, true},
                                           SaveRule{"Hold", 0, System::RunHold, false},
                                           SaveRule{"Run", 0, System::RunRun, false},
                                           SaveRule{"RunWithTestsRunning", 1, System::RunRun, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, FontSelectionChangesTheViewFontOnlyWhenAFontIsChosen)
{
    auto* fonts = manager<FontSelectViewManager>(views(), ShellSlots::FontSelect);
    // A copy, not a pointer, so it still holds the old font after the view font has been changed.
    const VFont before = *views()->viewFont();
    {
        ScriptedModals modals;
        modals.cancelFont();
        // A cancelled dialog returns 0 and must leave the font alone.
        EXPECT_EQ(fonts->selectFont(), 0);
    }
    EXPECT_EQ(*views()->viewFont(), before);
    const VFont chosen(Text(u"Serif"), 14);
    ScriptedModals modals;
    modals.chooseFont(chosen);
    EXPECT_EQ(fonts->selectFont(), 1);
    EXPECT_EQ(views()->viewFont()->pointSize(), 14);
    EXPECT_EQ(views()->viewFont()->faceName(), Text(u"Serif"));
    // The manager's own font has to follow the view root's, or its next window would open in the
    // old one.
    EXPECT_EQ(*fonts->getViewFont(), *views()->viewFont());
}

// ---- Configuration report ----

TEST_F(ShellTest, TheReportIsTheSameOnScreenAndInTheFile)
{
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_NE(preview, nullptr);
    // With the sections switched off only the heading is printed: six lines, which fixes where the
    // first section starts below.
    for (int i = 0; i < CVConfigPreview::kSections; ++i)
        preview->setSectionEnabled(i, 0);
    KRMPort heading;
    preview->printReport(heading);
    const auto head = lines(heading);
    ASSERT_EQ(head.size(), 6u);
    EXPECT_EQ(head[0], Text(u"Corvanta Configuration File"));
    EXPECT_TRUE(head[1].isEmpty());
    // The name is empty because this configuration has been neither saved nor opened. Labels are
    // padded by the same labelLine call the test expects, at width 27.
    EXPECT_EQ(head[2], ReportWriter::labelLine(27, Text(u"Configuration File Name"), Text()));
    EXPECT_EQ(head[3], ReportWriter::labelLine(27, Text(u"Software Version"), Text(u"4.0C")));
    EXPECT_TRUE(head[5].isEmpty());

    preview->setSectionEnabled(0, 1);
    preview->setSectionEnabled(1, 1);
    KRMPort port;
    preview->printReport(port);
    const auto screen = lines(port);
    ASSERT_GE(screen.size(), 9u);
    EXPECT_EQ(screen[6], Text(u"System Information"));
    EXPECT_NE(std::find(screen.begin(), screen.end(), Text(u"Input Signal Display Section")), screen.end());

    KRMFile out;
    // The same printReport call serves screen and file, and the file must be closed before it is
    // read back so that its last lines are written out.
    ASSERT_TRUE(out.open(file("report.txt")));
    preview->printReport(out);
    ASSERT_TRUE(out.close());
    std::ifstream in(dir / "report.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected;
    // Each line is expected to end in a line feed, the last one included.
    for (const Text& l : screen)
        expected += l.toUtf8() + "\n";
    std::string got = text.str();
    // The file is read in binary, so carriage returns from CR LF line ends would show. They are
    // dropped to make the comparison independent of the line-end style.
    got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
    EXPECT_EQ(got, expected);
}

// A file saved with the preview open reopens it, and the preview opens again after
// File > Open: the managers read from a file hold a font that outlives the
// reading (the view root replaces its own font while it reads).
TEST_F(ShellTest, ThePreviewOpensAfterAFileIsOpened)
{
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    // Left open on purpose: the saved file then records an open preview.
    ASSERT_EQ(preview->showWindow(), 1);
    {
        ScriptedModals modals;
        modals.chooseFile(ModalRequest::Kind::SaveFile, file("preview.cvc"));
        ASSERT_EQ(manager<FileSaveViewManager>(views(), ShellSlots::FileSave)->saveConfiguration(), 1);
    }
    // The first round opens the file over the configuration the fixture made, the second over one
    // that was itself read from a file.
    for (int round = 0; round < 2; ++round) {
        ScriptedModals modals;
        modals.chooseFile(ModalRequest::Kind::OpenFile, file("preview.cvc"));
        if (app->isChanged())
            modals.answerMessage(No, Text::resource(2040));
        ASSERT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 1);
        QCoreApplication::processEvents();
        auto* reopened = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
        // The window is there before any showWindow call, so reading the file opened it.
        ASSERT_NE(reopened->getWindow(), nullptr) << round;
        ASSERT_NE(reopened->getViewFont(), nullptr);
        EXPECT_EQ(*reopened->getViewFont(), *views()->viewFont());
        // Closed and shown again, the window is built anew from the fonts the manager holds after
        // reading.
        reopened->closeWindow();
        ASSERT_EQ(reopened->showWindow(), 1);
        ASSERT_NE(reopened->displayFont(), nullptr);
        EXPECT_EQ(reopened->getWindow()->font().pointSize(), reopened->displayFont()->pointSize());
        // Every manager's font is the view root's, whatever was released while reading.
        for (int i = 0; i < views()->getNumViewManagers(); ++i)
            if (const VFont* f = views()->viewModelAt(i)->getViewFont()) {
                // Fonts are compared by value, and a manager without one is skipped.
                EXPECT_EQ(*f, *views()->viewFont()) << i;
            }
    }
}

// The preview, in a font of its own, opens again where it stood: after it is
// closed, and with the file it was saved in.
TEST_F(ShellTest, ThePreviewOpensAgainWhereItStood)
{
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_EQ(preview->showWindow(), 1);
    // The window system may still place or size the window after it is shown, so pending events
    // are handled before the geometry is noted.
    QCoreApplication::processEvents();
    const QRect stood = preview->getWindow()->geometry();
    preview->closeWindow();
    ASSERT_EQ(preview->showWindow(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->getWindow()->geometry(), stood) << "after closing";

    {
        // One script covers both calls: the save uses the first step, the open the remaining ones.
        ScriptedModals modals;
        modals.chooseFile(ModalRequest::Kind::SaveFile, file("stood.cvc"));
        ASSERT_EQ(manager<FileSaveViewManager>(views(), ShellSlots::FileSave)->saveConfiguration(), 1);
        modals.chooseFile(ModalRequest::Kind::OpenFile, file("stood.cvc"));
        if (app->isChanged())
            modals.answerMessage(No, Text::resource(2040));
        ASSERT_EQ(manager<FileOpenViewManager>(views(), ShellSlots::FileOpen)->openConfiguration(), 1);
    }
    QCoreApplication::processEvents();
    auto* reopened = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_NE(reopened->getWindow(), nullptr);
    // The whole geometry is compared, so the size has to come back as well as the place.
    EXPECT_EQ(reopened->getWindow()->geometry(), stood) << "read from its file";
}

TEST_F(ShellTest, PrintToFileWritesTheReportAndReportsAFileItCannotWrite)
{
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_EQ(preview->showWindow(), 1);
    {
        ScriptedModals modals;
        auto& step = modals.chooseFile(ModalRequest::Kind::SaveFile, file("print.txt"));
        // Runs while the dialog is up, when the request still carries the name proposed to the
        // operator and not yet the scripted choice.
        step.during = [](ModalRequest& r) { EXPECT_EQ(r.path, Text(u"file.TXT")); };
        preview->printToTextFile();
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "print.txt"));
    ScriptedModals modals;
    // The folder does not exist, so the file cannot be created and message 1324 must appear.
    modals.chooseFile(ModalRequest::Kind::SaveFile, file("no-such-dir/print.txt"));
    modals.answerMessage(Ok, Text::resource(1324));
    preview->printToTextFile();
}

// Print works without a set-up first: on the default printer, or into a PDF
// when the system has none; it prints the report as it is at that moment, says
// where a printout went, asks before it replaces an earlier one, and a print that
// fails says so (1324 with where it was to go).
TEST_F(ShellTest, PrintPrintsTheCurrentReportOrSaysWhyNot)
{
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_EQ(preview->showWindow(), 1);
    {
        // After the preview was shown, the configuration gets a file name.
        ScriptedModals modals;
        modals.chooseFile(ModalRequest::Kind::SaveFile, file("printed.cvc"));
        ASSERT_EQ(manager<FileSaveViewManager>(views(), ShellSlots::FileSave)->saveConfiguration(), 1);
    }
    {
        ScriptedModals modals;
        modals.acceptPrinterSetup(0).during = [](ModalRequest& r) {
            EXPECT_EQ(r.caption, Text(u"Printer Setup"));
        };
        // The set-up is run here to have a printer object, whose output the test then sends into
        // its own folder.
        EXPECT_EQ(preview->printerSetup(), 1);
    }
    ASSERT_NE(preview->printer(), nullptr);
    const Text pdf = file("Corvanta Configuration.pdf");
    const Text beside = file("Corvanta Configuration (2).pdf");
    preview->printer()->printToFile(pdf);
    // Scripts the box that says where the printout went. The path is captured by value because the
    // check runs later, when the box comes up.
    auto told = [](ScriptedModals& modals, const Text& where) {
        modals.answerMessage(Ok).during = [where](ModalRequest& r) {
            EXPECT_NE(r.text.str().find(where.str()), std::u16string::npos) << r.text.toUtf8();
            EXPECT_EQ(r.caption, Text(u"Corvanta Configuration"));
        };
    };
    {
        ScriptedModals modals;
        told(modals, pdf);
        EXPECT_EQ(preview->print(), 1);
    }
    EXPECT_GT(std::filesystem::file_size(dir / "Corvanta Configuration.pdf"), 0u);
    // The window's port is read after printing. The configuration was saved after the preview was
    // first shown, so its name can be in there only if the report was made again.
    const auto printed = lines(cvCast<TextView>(preview->getWindow())->port());
    EXPECT_NE(
        std::find_if(printed.begin(), printed.end(),
                     [](const Text& l) { return l.str().find(u"printed.cvc") != std::u16string::npos; }),
        printed.end())
        << "the report printed names the file saved after the window was shown";

    // An earlier printout is replaced only when the operator says so.
    std::filesystem::resize_file(dir / "Corvanta Configuration.pdf", 1);
    {
        // The earlier printout has been cut to one byte, so its size tells whether it was
        // rewritten. Cancel leaves it at 1, and print() still returns 1.
        ScriptedModals modals;
        modals.answerMessage(Cancel).during = [&](ModalRequest& r) {
            EXPECT_NE(r.text.str().find(pdf.str()), std::u16string::npos) << r.text.toUtf8();
        };
        EXPECT_EQ(preview->print(), 1);
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "Corvanta Configuration.pdf"), 1u);
    {
        ScriptedModals modals;
        // No keeps the earlier file and prints into a second one beside it, with "(2)" in its
        // name.
        modals.answerMessage(No);
        told(modals, beside);
        EXPECT_EQ(preview->print(), 1);
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "Corvanta Configuration.pdf"), 1u);
    EXPECT_GT(std::filesystem::file_size(dir / "Corvanta Configuration (2).pdf"), 1u);
    {
        ScriptedModals modals;
        // After the No, the question is about the "(2)" file. Yes replaces it, and it grows again
        // from the one byte it is cut to here.
        modals.answerMessage(Yes);
        told(modals, beside);
        std::filesystem::resize_file(dir / "Corvanta Configuration (2).pdf", 1);
        EXPECT_EQ(preview->print(), 1);
    }
    EXPECT_GT(std::filesystem::file_size(dir / "Corvanta Configuration (2).pdf"), 1u);

    preview->printer()->printToFile(file("no-such-folder/out.pdf"));
    {
        ScriptedModals modals;
        auto& box = modals.answerMessage(Ok);
        // rfind with position 0 matches only at the start, so the box must open with the text of
        // 1324 and name the file further on.
        box.during = [&](ModalRequest& r) {
            EXPECT_EQ(r.text.str().rfind(Text::resource(1324).str(), 0), 0u) << r.text.toUtf8();
            EXPECT_NE(r.text.str().find(u"out.pdf"), std::u16string::npos);
        };
        // The return value is 1 here too: a failed print shows in the box, not in the result.
        EXPECT_EQ(preview->print(), 1);
    }
}

TEST_F(ShellTest, SectionSwitchesSurviveReopeningAndTheRecord)
{
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_EQ(preview->showWindow(), 1);
    VMenuItem* systemItem = preview->displayMenu()->itemAt(0);
    ASSERT_NE(systemItem, nullptr);
    EXPECT_EQ(systemItem->isCheckMarked(), 1);
    // The item starts checked, so one toggle switches section 0 off. It must still be off when the
    // window is opened again.
    EXPECT_EQ(preview->toggleSection(systemItem), 1);
    EXPECT_EQ(preview->isSectionEnabled(0), 0);
    preview->closeWindow();
    ASSERT_EQ(preview->showWindow(), 1);
    EXPECT_EQ(preview->displayMenu()->itemAt(0)->isCheckMarked(), 0);

    // The model part of a file holds the System before the windows refer to it.
    VArchiver out;
    // The preview goes through an archive in memory, without the file dialogs. The System is
    // written first and read first, and since locals are destroyed in reverse order the preview
    // copy is also freed before the System copy.
    out.openBufferForWrite();
    out.putObject(system());
    out.putObject(preview, 1);
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    std::unique_ptr<VObject> readSystem(in.getObject());
    std::unique_ptr<VObject> read(in.getObject());
    auto* copy = cvCast<CVConfigPreview>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->isSectionEnabled(0), 0);
    // Section 1 was left alone, so the record has to carry each switch by itself and not one state
    // for them all.
    EXPECT_EQ(copy->isSectionEnabled(1), 1);
    ASSERT_NE(copy->displayFont(), nullptr);
}

// ---- Toolbar editor and performance rate ----

TEST_F(ShellTest, TheToolbarEditorAddsAndRemovesButtons)
{
    auto* editor = manager<ToolBarEdit>(views(), ShellSlots::ToolBarEdit);
    ASSERT_EQ(editor->showWindow(), 1);
    // The transfer view is the first control of the editor's window.
    auto* transfer = cvCast<ListTransferView>(cvCast<OrderedView>(editor->getWindow())->controlAt(0, 0));
    ASSERT_NE(transfer, nullptr);
    CVToolBar* bar = views()->getMainWindow()->getToolBar();
    // The count is the base for the checks that follow: adding Select Font gives one more,
    // removing it returns to the base, and removing Fault Status Window ends one below it.
    const int before = bar->getNumControls();
    EXPECT_EQ(transfer->addItem(Text(u"Select Font")), 1);
    EXPECT_TRUE(views()->isToolbarItemSelected(ShellSlots::FontSelect));
    EXPECT_EQ(bar->getNumControls(), before + 1);
    EXPECT_EQ(transfer->removeItem(Text(u"Select Font")), 1);
    EXPECT_FALSE(views()->isToolbarItemSelected(ShellSlots::FontSelect));
    EXPECT_EQ(transfer->removeItem(Text(u"Fault Status Window")), 1);
    EXPECT_FALSE(views()->isToolbarItemSelected(ShellSlots::Fault));
    EXPECT_EQ(bar->getNumControls(), before - 1);

    // Reopened, the editor shows the selection as it was left.
    editor->closeWindow();
    ASSERT_EQ(editor->showWindow(), 1);
    // The selection outlives the editor's window. File Open was never touched and must still be
    // selected.
    EXPECT_FALSE(editor->choice().isSelected(views()->viewModelAt(ShellSlots::Fault)));
    EXPECT_TRUE(editor->choice().isSelected(views()->viewModelAt(ShellSlots::FileOpen)));
}

TEST_F(ShellTest, ThePerformanceRateWindowKeepsTheRateInItsRange)
{
    auto* rate = manager<UpdateRateViewManager>(views(), ShellSlots::UpdateRate);
    ASSERT_EQ(rate->showWindow(), 1);
    auto* view = cvCast<UpdateRateView>(cvCast<OrderedView>(rate->getWindow())->controlAt(0, 0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->rateLine(), nullptr);
    // Read from the range, so the test follows the limit in force instead of repeating a number.
    const double maximum = system()->updateRate.getRange()->getMaximum();
    MStatus status;
    // 400 lies below the 500 Hz minimum set by the fixture, so the value is refused with 0; 1000
    // lies inside the range and is taken.
    EXPECT_EQ(system()->updateRate.setValue(400.0f, &status), 0);
    EXPECT_EQ(system()->updateRate.setValue(1000.0f, &status), 1);
    EXPECT_NEAR(system()->updateRate.getValue(), 1000.0, 1.0);
    ScriptedModals modals;
    // The rate stands at 1000 before the press, so reaching the maximum is the button's doing. No
    // answer is scripted, so a box raised here would fail the test.
    view->maxButton()->press();
    EXPECT_NEAR(system()->updateRate.getValue(), maximum, 1.0);
}

// Editors opened one after another do not open exactly over one another: each
// opens down and right of the one standing where it would open, on the screen.
TEST_F(ShellTest, EditorsOpenCascadedOnTheScreen)
{
    const int editors[] = {ShellSlots::SignalEdit,   ShellSlots::CalcConstEdit, ShellSlots::OutputSignalEdit,
                           ShellSlots::CtrlChanEdit, ShellSlots::ActionEdit,    ShellSlots::MeterEdit};
    std::vector<QWidget*> windows;
    for (int index : editors) {
        ViewManager* m = views()->viewModelAt(index);
        // An editor with nothing to edit in this configuration does not open.
        if (m->showWindow() != 1 || !m->getWindow())
            continue;
        // Events are handled after each window, so that it stands in its place before the next one
        // looks for its own.
        windows.push_back(m->getWindow());
        QCoreApplication::processEvents();
    }
    // Some editors may have been skipped above; with fewer than three windows the comparison would
    // show little.
    ASSERT_GE(windows.size(), 3u);
    const QRect screen = windows.front()->screen()->availableGeometry();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // The frame geometry counts title bar and borders, so these must be on the screen too.
        EXPECT_TRUE(screen.contains(windows[i]->frameGeometry())) << i;
        // Starting at i + 1 compares each pair once: three windows give 0 and 1, 0 and 2, 1 and 2.
        for (std::size_t j = i + 1; j < windows.size(); ++j)
            EXPECT_NE(windows[i]->pos(), windows[j]->pos()) << i << " and " << j << " open at one place";
    }
}
