// Step 7: the configuration file, its report, and the program started again on it.
// The operator saves the configuration through File > Save..., writes the report
// of the print preview to a text file and prints it into a PDF, then leaves through
// File > Exit, saving once more. The program started again with the file as its
// argument shows the same configuration: every object of every list equal, the
// same report, and the windows that were open open again where they were.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/winkit/VArchiver.h"

#include <QApplication>
#include <QPrinter>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace workflow {

namespace {

constexpr int kStep = 7;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The lines of a report without its "Printout Date" line, which names the moment.
std::vector<std::string> reportLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    const std::string printed = Text::resource(2133).toUtf8();
    for (std::string line; std::getline(in, line);)
        if (line.find(printed) == std::string::npos)
            lines.push_back(line);
    return lines;
}

// The open windows of the program by caption, with where they stand.
std::map<std::string, QRect> openWindows()
{
    std::map<std::string, QRect> out;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && dynamic_cast<VWindow*>(top)) {
            // Under a window manager a window stands where it was put once the
            // manager has framed it.
            WindowProbe(top).settle();
            out[top->windowTitle().toStdString()] = top->geometry();
        }
    return out;
}

// The object lists of a configuration, by name.
std::vector<std::pair<const char*, MutexGenList*>> listsOf(const System& s)
{
    return {{"inputs", s.inputHardwareList},
            {"constants", s.constantHardwareList},
            {"outputs", s.outputHardwareList},
            {"channels", s.channelHardwareList},
            {"actions", s.actionHardwareList},
            {"meters", s.meterHardwareList},
            {"scopes", s.scopeList},
            {"pane lines", s.paneLinesList},
            {"panes", s.paneList}};
}

// What the first run leaves for the second to compare.
struct FirstRun
{
    std::filesystem::path file;
    std::string modelBytes; // the configuration as the first run held it
    std::filesystem::path report;
    std::map<std::string, QRect> windows;
};

// The report of the print preview window written to `path` through its File menu.
void writeReport(OperatorSession& session, QWidget* preview, const std::filesystem::path& path)
{
    session.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(path.string())).during =
        [](ModalRequest& request) { EXPECT_EQ(request.caption, Text::resource(2553)); };
    ASSERT_TRUE(session.choose(preview, {Text::resource(2540), Text::resource(2543)}));
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(readFile(path).rfind(Text::resource(2134).toUtf8(), 0), 0u) << "the report's heading";
}

void compareWithFirstRun(OperatorSession& session, const FirstRun& first)
{
    ASSERT_TRUE(session.isRunning());
    EXPECT_EQ(session.application()->getFileName(), Text::fromUtf8(first.file.string()))
        << "the program opened the file named on its command line";
    EXPECT_EQ(session.runNumber(), 2);
    // On the simulated controller the station's panel stands beside the program again.
    if (session.runMode() == KRMObject::RealController) {
        StationPanel* panel = StationPanel::programPanel();
        EXPECT_TRUE(panel && panel->isVisible()) << "the station's panel did not come up with the file";
    }

    // The windows that were open stand where they stood. A window's frame is kept
    // in dialog units, so a window sized to its rows may move by a part of one.
    const std::map<std::string, QRect> windows = openWindows();
    for (const auto& [caption, frame] : first.windows) {
        auto found = windows.find(caption);
        if (found == windows.end()) {
            ADD_FAILURE() << "\"" << caption << "\" did not open again";
            continue;
        }
        const QRect& now = found->second;
        for (auto [was, is] : {std::pair{frame.x(), now.x()},
                               {frame.y(), now.y()},
                               {frame.width(), now.width()},
                               {frame.height(), now.height()}})
            EXPECT_NEAR(is, was, 2) << caption;
    }
    EXPECT_EQ(windows.size(), first.windows.size()) << "windows open that were closed";

    // Every object of every list equals the one the first run held.
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(first.modelBytes));
    std::unique_ptr<System> before(cvCast<System>(in.getObject()));
    ASSERT_NE(before, nullptr);
    System* now = session.system();
    EXPECT_TRUE(now->isEqual(before.get()));
    const auto beforeLists = listsOf(*before);
    const auto nowLists = listsOf(*now);
    for (std::size_t l = 0; l < nowLists.size(); ++l) {
        MutexGenList* was = beforeLists[l].second;
        MutexGenList* is = nowLists[l].second;
        ASSERT_TRUE(was && is) << nowLists[l].first;
        ASSERT_EQ(is->getCount(), was->getCount()) << nowLists[l].first;
        for (int i = 0; i < is->getCount(); ++i)
            EXPECT_TRUE(is->getItemAt(i)->isEqual(was->getItemAt(i)))
                << nowLists[l].first << " " << i + 1 << ": " << is->getItemNameAt(i).toUtf8();
    }

    // The same report, but for the moment it was printed.
    VWindow* preview = session.window(Text::resource(2001));
    ASSERT_NE(preview, nullptr) << "the print preview did not open again";
    const std::filesystem::path again = session.folder() / "report-again.txt";
    writeReport(session, preview, again);
    EXPECT_EQ(reportLines(again), reportLines(first.report));
    session.picture(kStep, session.mainWindow(), "main-window-again");
}

} // namespace

void saveReportAndRestart(OperatorSession& session)
{
    auto first = std::make_shared<FirstRun>();
    first->file = session.folder() / "station.cvc";
    const Text path = Text::fromUtf8(first->file.string());

    // File > Save...: the file is written and the main window names it.
    session.modals().chooseFile(ModalRequest::Kind::SaveFile, path).during = [](ModalRequest& request) {
        EXPECT_EQ(request.caption, Text::resource(2036));
        EXPECT_EQ(request.filter, Text(u"Corvanta (*.cvc)|*.cvc"));
    };
    ASSERT_TRUE(session.choose({Text::resource(2500), Text::resource(2502)}));
    ASSERT_TRUE(std::filesystem::exists(first->file));
    EXPECT_GT(std::filesystem::file_size(first->file), 0u);
    EXPECT_EQ(session.application()->getFileName(), path);
    EXPECT_TRUE(session.mainWindow()->windowTitle().endsWith(QStringLiteral("station.cvc")))
        << session.mainWindow()->windowTitle().toStdString();

    // The report: File > Print Preview, then its own File menu.
    VWindow* preview = session.open({Text::resource(2500), Text::resource(2504)}, Text::resource(2001));
    ASSERT_NE(preview, nullptr);
    session.picture(kStep, preview);
    first->report = session.folder() / "report.txt";
    writeReport(session, preview, first->report);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::vector<std::string> lines = reportLines(first->report);
    bool namesFile = false;
    for (const std::string& line : lines)
        namesFile = namesFile || line.find(first->file.string()) != std::string::npos;
    EXPECT_TRUE(namesFile) << "the report names the configuration file";

    // Printed into a PDF: the printer set-up is told to print to a file.
    const std::filesystem::path pdf = session.folder() / "report.pdf";
    session.modals().acceptPrinterSetup(1).during = [&](ModalRequest& request) {
        ASSERT_NE(request.printer, nullptr);
        request.printer->setOutputFormat(QPrinter::PdfFormat);
        request.printer->setOutputFileName(QString::fromStdString(pdf.string()));
    };
    ASSERT_TRUE(session.choose(preview, {Text::resource(2540), Text::resource(2541)}));
    // The operator is told where the printout went.
    session.modals().answerMessage(MessageBoxResult::Ok).during = [&](ModalRequest& request) {
        EXPECT_NE(request.text.toUtf8().find(pdf.string()), std::string::npos) << request.text.toUtf8();
    };
    ASSERT_TRUE(session.choose(preview, {Text::resource(2540), Text::resource(2542)}));
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing printed";
    EXPECT_EQ(readFile(pdf).rfind("%PDF", 0), 0u);

    // What the second run compares with.
    {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(session.system());
        ASSERT_TRUE(out.ok());
        first->modelBytes = out.buffer();
    }
    first->windows = openWindows();
    session.picture(kStep, session.mainWindow(), "main-window");

    // File > Save once more, with the report open, so that it opens again with the file.
    session.modals().chooseFile(ModalRequest::Kind::SaveFile, path);
    ASSERT_TRUE(session.choose({Text::resource(2500), Text::resource(2502)}));
    // File > Exit: nothing changed since the save, so the program ends without asking.
    session.restartWith({first->file.string()},
                        [first](OperatorSession& again) { compareWithFirstRun(again, *first); });
    ASSERT_TRUE(session.choose({Text::resource(2500), Text::resource(2505)}));
    EXPECT_FALSE(session.isRunning()) << "the program did not end";
}

} // namespace workflow
