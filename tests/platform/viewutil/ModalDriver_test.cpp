#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/QtModalDriver.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/StripPaintStyle.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowPlacement.h"
#include "platform/viewutil/WindowProbe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QAbstractButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace {

// A scripted driver installed for one test; anything it reports fails the test.
struct ScriptedModals : ScriptedModalDriver
{
    ScriptedModals() : scope(*this)
    {
        setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    ScopedModalDriver scope;
};

} // namespace

TEST(ModalDriver, ScriptedAnswersAreTranslatedAndRecorded)
{
    ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Yes, Text(u"Save current Corvanta configuration before closing?"));
    modals.answerMessage(MessageBoxResult::No);
    modals.answerMessage(MessageBoxResult::Cancel);
    modals.answerMessage(MessageBoxResult::Yes);
    modals.answerMessage(MessageBoxResult::Ok);

    EXPECT_EQ(Modal::yesNoCancel(nullptr, Text(u"Save current Corvanta configuration before closing?"),
                                 Text(u"Corvanta Controller")), 1);
    EXPECT_EQ(Modal::yesNoCancel(nullptr, Text(u"q"), Text(u"c")), 2);
    EXPECT_EQ(Modal::yesNoCancel(nullptr, Text(u"q"), Text(u"c")), 0);
    EXPECT_EQ(Modal::question(nullptr, Text(u"Configuration not selected. Close Corvanta")), 1);
    Modal::messageBox(nullptr, Text(u"Lost communication to the Object Manager, closing system"), Text(),
                      MessageBoxFlags::IconStop | MessageBoxFlags::SetForeground);

    ASSERT_EQ(modals.records().size(), 5u);
    EXPECT_EQ(modals.records()[0].caption, Text(u"Corvanta Controller"));
    EXPECT_EQ(modals.records()[0].flags & MessageBoxFlags::ButtonMask, unsigned(MessageBoxFlags::YesNoCancel));
    EXPECT_EQ(modals.records()[3].flags & MessageBoxFlags::ButtonMask, unsigned(MessageBoxFlags::YesNo));
    EXPECT_EQ(modals.records()[4].flags, 0x10010u);
    EXPECT_EQ(modals.pendingSteps(), 0u);
}

TEST(ModalDriver, FileAndFontDialogsFillTheirResults)
{
    ScriptedModals modals;
    modals.cancelFile(ModalRequest::Kind::OpenFile);
    modals.chooseFile(ModalRequest::Kind::OpenFile, Text(u"/data/a.cvc"));
    modals.chooseFile(ModalRequest::Kind::SaveFile, Text(u"/data/b.cvc"));
    VFont chosen(Text(u"Serif"), 14);
    modals.chooseFont(chosen);
    modals.cancelFont();

    Text path(u"/start/here.cvc");
    EXPECT_EQ(Modal::openFile(Text(u"Open Configuration File"), path, nullptr, Text(u"Corvanta (*.cvc)|*.cvc")), 0);
    EXPECT_EQ(path, Text(u"/start/here.cvc")) << "a cancelled dialog leaves the path alone";
    EXPECT_EQ(Modal::fileDialog(5, Text(u"Open"), path, nullptr, Text(u"Corvanta (*.cvc)|*.cvc")), 1);
    EXPECT_EQ(path, Text(u"/data/a.cvc"));
    EXPECT_EQ(Modal::fileDialog(2, Text(u"Save"), path, nullptr, Text(u"Corvanta (*.cvc)|*.cvc")), 1);
    EXPECT_EQ(path, Text(u"/data/b.cvc"));
    EXPECT_EQ(modals.records()[2].path, Text(u"/data/a.cvc")) << "the save dialog starts from the given path";
    EXPECT_EQ(modals.records()[1].filter, Text(u"Corvanta (*.cvc)|*.cvc"));

    VFont font(Text(u"Sans"), 8);
    EXPECT_EQ(Modal::fontDialog(nullptr, font), 1);
    EXPECT_EQ(font, chosen);
    EXPECT_EQ(Modal::fontDialog(nullptr, font), 0);
    EXPECT_EQ(font, chosen);
}

TEST(ModalDriver, UnexpectedOrMismatchedModalIsReportedAndNeverBlocks)
{
    ScriptedModalDriver modals;
    ScopedModalDriver scope(modals);
    std::vector<std::string> reports;
    modals.setFailureHandler([&](const std::string& what) { reports.push_back(what); });

    // Nothing scripted: the box is answered with its escape button.
    EXPECT_EQ(Modal::yesNoCancel(nullptr, Text(u"Exit?"), Text()), 0);
    EXPECT_EQ(Modal::question(nullptr, Text(u"Exit?")), 0);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("unexpected message box"), std::string::npos);
    EXPECT_NE(reports[0].find("Exit?"), std::string::npos);

    // A script expecting a file dialog gets a message box.
    modals.chooseFile(ModalRequest::Kind::OpenFile, Text(u"x"));
    Modal::stop(nullptr, Text(u"Name too short"));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[2].find("expected a open file dialog"), std::string::npos);

    // A message box with other text than expected.
    modals.answerMessage(MessageBoxResult::Ok, Text(u"one"));
    Modal::stop(nullptr, Text(u"two"));
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_TRUE(modals.hasFailed());
}

TEST(ModalDriver, StepActsWhileModalAndPostedEventsAreDelivered)
{
    ScriptedModals modals;
    int delivered = 0;
    QObject receiver;
    modals.answerMessage(MessageBoxResult::Yes).during = [&](ModalRequest& r) {
        EXPECT_EQ(r.text, Text(u"Exit Corvanta even though hydraulics will be shut off?"));
        // A controller event arriving while the question is up.
        QTimer::singleShot(0, &receiver, [&] { ++delivered; });
    };
    EXPECT_EQ(Modal::question(nullptr, Text(u"Exit Corvanta even though hydraulics will be shut off?")), 1);
    EXPECT_EQ(delivered, 1) << "events posted during the modal are handled before it returns";
}

TEST(ModalDriver, ScriptNotUsedUpIsReported)
{
    std::vector<std::string> reports;
    {
        ScriptedModalDriver modals;
        modals.setFailureHandler([&](const std::string& what) { reports.push_back(what); });
        modals.answerMessage(MessageBoxResult::Ok);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("never shown"), std::string::npos);
}

TEST(QtModalDriver, FilterConversion)
{
    EXPECT_EQ(QtModalDriver::qtFilter(Text(u"Corvanta (*.cvc)|*.cvc")), QStringLiteral("Corvanta (*.cvc)"));
    EXPECT_EQ(QtModalDriver::qtFilter(Text(u"Text (*.txt)|*.txt|All|*.*")), QStringLiteral("Text (*.txt);;All (*.*)"));
    EXPECT_EQ(QtModalDriver::qtFilter(Text(u"Logs|*.log;*.txt")), QStringLiteral("Logs (*.log *.txt)"));
    EXPECT_EQ(QtModalDriver::defaultSuffix(Text(u"Corvanta (*.cvc)|*.cvc")), QStringLiteral("cvc"));
    EXPECT_EQ(QtModalDriver::defaultSuffix(Text(u"All|*.*")), QString());
}

TEST(QtModalDriver, AFontDialogAcceptedUnchangedGivesBackTheFontItWasGiven)
{
    // The operator opens the font dialog and presses OK at once.
    const VFont fonts[] = {
        VFont(Text(u"DejaVu Sans"), 8),
        VFont(Text(u"DejaVu Sans"), 10, {0, 1, 0, 0}),
        VFont(Text(u"DejaVu Sans"), 12, {QFont::Bold, 0, 1, 0}),
    };
    for (const VFont& seed : fonts) {
        VFont font = seed;
        ModalRequest request;
        request.kind = ModalRequest::Kind::Font;
        request.caption = Text(u"Select Font");
        request.font = &font;
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        QtModalDriver driver;
        ASSERT_EQ(driver.run(request), 1);
        EXPECT_TRUE(font == seed) << font.toQFont().toString().toStdString() << " for "
                                  << seed.toQFont().toString().toStdString();
    }
}

namespace {
// A window shown in a font of `points`, as the operator's windows are.
std::unique_ptr<QWidget> shownInFont(int points)
{
    auto owner = std::make_unique<QWidget>();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(points);
    owner->setFont(font);
    owner->show();
    return owner;
}
} // namespace

// A message box reads in the font of the window it stands over (the operator's), every
// text of it whole, not in the desktop's small default.
TEST(QtModalDriver, AMessageBoxReadsInTheFontOfItsWindow)
{
    for (int points : {8, 16}) {
        const std::unique_ptr<QWidget> owner = shownInFont(points);
        ModalRequest request;
        request.kind = ModalRequest::Kind::MessageBox;
        request.parent = owner.get();
        request.caption = Text(u"Corvanta");
        request.text = Text(u"The value 3.93702 in is outside its range, -3.93701 to 3.93701 in.");
        request.flags = MessageBoxFlags::OkCancel | MessageBoxFlags::IconExclamation;
        int textPoints = 0;
        std::vector<std::string> problems{"not shown"};
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (label->text().contains(QStringLiteral("outside")))
                    textPoints = label->font().pointSize();
            problems = WindowProbe(box).geometryProblems();
            box->accept();
        });
        QtModalDriver driver;
        driver.run(request);
        EXPECT_EQ(textPoints, points);
        EXPECT_EQ(problems, std::vector<std::string>{}) << points << " points";
    }
}

// A file dialog, and the question it asks before it replaces a file, read in the font of
// the window they stand over (the operator's), not in the desktop's small default.
TEST(QtModalDriver, AFileDialogAndItsReplaceQuestionReadInTheFontOfItsWindow)
{
    const QString existing = QDir::temp().filePath(QStringLiteral("corvanta-replace-question.cvc"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("saved before");
    }
    for (int points : {8, 16}) {
        const std::unique_ptr<QWidget> owner = shownInFont(points);
        ModalRequest request;
        request.kind = ModalRequest::Kind::SaveFile;
        request.parent = owner.get();
        request.caption = Text(u"Save Configuration File");
        request.filter = Text(u"Corvanta (*.cvc)|*.cvc");
        request.path = Text(existing.toStdU16String());
        int dialogPoints = 0;
        int questionPoints = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialogPoints = dialog->font().pointSize();
            // Save on the file that exists: the dialog asks whether to replace it; No.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                for (const QLabel* label : box->findChildren<QLabel*>())
                    if (label->text().contains(QStringLiteral("replace")))
                        questionPoints = label->font().pointSize();
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    no->click();
                else
                    box->reject();
            });
            static_cast<QDialog*>(dialog)->accept();
            dialog->reject();
        });
        QtModalDriver driver;
        EXPECT_EQ(driver.run(request), 0);
        EXPECT_EQ(dialogPoints, points);
        EXPECT_EQ(questionPoints, points) << "the question before replacing the file";
    }
    QFile::remove(existing);
}

// A message box, a file dialog and the font dialog open clear of the window kept clear
// (the station's panel, above the program's windows), though their owner stands under
// it, and above it: never hidden behind it, never over its controls.
TEST(QtModalDriver, ABoxOrADialogOpensClearOfTheKeptWindowAndAboveIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A narrow kept window at the screen's right, with room beside it for a file dialog.
    QWidget kept;
    kept.setGeometry(area.right() - 130, area.top() + 10, 120, area.height() / 2);
    kept.show();
    WindowPlacement::keepClearOf(&kept);
    QWidget owner;
    owner.setGeometry(kept.geometry().adjusted(20, 20, -20, -20));
    owner.show();
    QCoreApplication::processEvents();
    VFont font(Text(u"DejaVu Sans"), 10);
    const struct
    {
        const char* name;
        ModalRequest::Kind kind;
    } cases[] = {
        {"message box", ModalRequest::Kind::MessageBox},
        {"open file", ModalRequest::Kind::OpenFile},
        {"save file", ModalRequest::Kind::SaveFile},
        {"font", ModalRequest::Kind::Font},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalRequest request;
        request.kind = c.kind;
        request.parent = &owner;
        request.caption = Text(u"Open Configuration File");
        request.text = Text(u"Cannot exit Corvanta, test applications are running!");
        request.flags = MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation;
        request.font = &font;
        QRect shown;
        bool above = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->frameGeometry();
            above = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            dialog->reject();
        });
        QtModalDriver driver;
        driver.run(request);
        ASSERT_FALSE(shown.isEmpty()) << "nothing shown";
        EXPECT_FALSE(shown.intersects(kept.frameGeometry()))
            << "over the kept window at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
            << shown.height();
        EXPECT_TRUE(area.contains(shown));
        EXPECT_TRUE(above);
    }
    WindowPlacement::keepClearOf(nullptr);
}

namespace {
// Heap bytes in use as the C library counts them; not known under the sanitizers,
// whose allocator keeps its own count.
std::optional<std::size_t> heapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return std::nullopt;
#else
    return mallinfo2().uordblks;
#endif
}
} // namespace

// File > Open after File > Open: the operator opens the file dialog, looks at it and
// gives up, and the program keeps nothing of it. Qt caches a copy of every icon picture
// it paints under the picture's identity: the dialog's standard icons made anew each
// time, and the blank picture its file list's header makes anew at each paint, left
// some 16 KiB in that cache with every dialog.
TEST(QtModalDriver, FileDialogAfterFileDialogLeavesNothingBehind)
{
    if (!heapInUse())
        GTEST_SKIP() << "the heap in use is not known under the sanitizers";
    StripPaintStyle::install(); // the application's style, as the application class has it
    auto lookAndGiveUp = [] {
        ModalRequest request;
        request.kind = ModalRequest::Kind::OpenFile;
        request.caption = Text(u"Open Configuration File");
        request.filter = Text(u"Corvanta (*.cvc)|*.cvc");
        request.path = Text(QDir::tempPath().toStdU16String() + u"/none.cvc");
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                (void)dialog->grab(); // painted as the screen shows it
                dialog->reject();
            }
        });
        QtModalDriver driver;
        return driver.run(request);
    };
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(lookAndGiveUp(), 0);
    const std::size_t before = *heapInUse();
    constexpr int kRounds = 30;
    for (int i = 0; i < kRounds; ++i)
        ASSERT_EQ(lookAndGiveUp(), 0);
    const double perDialog = (static_cast<double>(*heapInUse()) - static_cast<double>(before)) / kRounds;
    // (With the icons made once and the header's picture kept, a dialog leaves under
    // 3 KiB here.)
    EXPECT_LT(perDialog, 6 * 1024.0) << "bytes left behind by each dialog";
}

TEST(ModalDriver, OperatorMessagesReachTheInstalledDriver)
{
    ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Name too short"));
    modals.answerMessage(MessageBoxResult::No);
    OperatorMessage m;
    m.text = Text(u"Name too short");
    EXPECT_EQ(OperatorMessages::show(m), MessageAnswer::Ok);
    EXPECT_EQ(OperatorMessages::show(Text(u"Corvanta Controller"), Text(u"Save?"), MessageKind::YesNoCancel),
              MessageAnswer::No);
    ASSERT_EQ(modals.records().size(), 2u);
    EXPECT_EQ(modals.records()[0].flags, unsigned(MessageBoxFlags::IconStop));
    EXPECT_EQ(modals.records()[1].flags & MessageBoxFlags::ButtonMask, unsigned(MessageBoxFlags::YesNoCancel));
}

// The parameter library has no window; the window layer puts its message box in
// place of the default, and leaves any other realisation (a test's operator) alone.
TEST(ModalDriver, TheWindowLayerInstallsItsMessageBoxInPlaceOfTheDefaultOnly)
{
    OperatorMessages* scripted = OperatorMessages::install(nullptr);
    ASSERT_NE(dynamic_cast<DefaultOperatorMessages*>(&OperatorMessages::current()), nullptr);
    ModalDriver::installQtAsOperatorMessages();
    EXPECT_NE(dynamic_cast<QtModalDriver*>(&OperatorMessages::current()), nullptr);

    OperatorMessages::install(scripted);
    ModalDriver::installQtAsOperatorMessages();
    EXPECT_EQ(&OperatorMessages::current(), scripted);
}

TEST(ModalDriver, BoxesGoToAnotherOperatorMessagesRealisationWhenNoDriverIsInstalled)
{
    struct Recorder : OperatorMessages
    {
        std::vector<OperatorMessage> seen;
        MessageAnswer ask(const OperatorMessage& m) override
        {
            seen.push_back(m);
            return MessageAnswer::Cancel;
        }
    } recorder;
    OperatorMessages* previous = OperatorMessages::install(&recorder);
    EXPECT_EQ(Modal::yesNoCancel(nullptr, Text(u"q"), Text(u"c")), 0);
    EXPECT_EQ(Modal::messageBox(nullptr, Text(u"error"), Text(), MessageBoxFlags::AbortRetryIgnore),
              MessageBoxResult::Abort);
    // Any other modal is told as an error (failing such a test) and cancelled at once.
    Text path(u"/keep");
    EXPECT_EQ(Modal::openFile(Text(u"Open Configuration File"), path, nullptr, Text(u"Corvanta (*.cvc)|*.cvc")), 0);
    EXPECT_EQ(path, Text(u"/keep"));
    OperatorMessages::install(previous);
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].kind, MessageKind::YesNoCancel);
    EXPECT_EQ(recorder.seen[2].text, Text(u"Unexpected open file dialog \"Open Configuration File\""));
}
