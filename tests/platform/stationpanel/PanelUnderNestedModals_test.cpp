// The station's panel answers whatever modal windows the program opens, nests and closes:
// a drawn walk opens modal windows over one another (message boxes, dialogs in their own
// modal loop, the file dialog; owned by the window below, by the program's main window or
// by none, kept after they close or destroyed) and closes them in drawn orders and ways
// (Escape, Return, a button, the title bar's close), with every press delivered as the
// window system delivers it. After every step the panel's Emergency Stop, clicked as a
// mouse clicks it, stops the stand, and its Reset Interlocks, Hydraulics On and the
// Hydraulics page answer; the program's own window stays blocked while a modal window is
// open. Each walk's seed is printed; a seed that failed is kept in the table below.

#include "platform/stationpanel/StationPanel.h"

#include "tests/platform/stationpanel/TwoChannelStation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A mouse click on `target`, a child of the top-level `window`, through the window
// system's path (where Qt drops the input of a blocked window).
void clickAsTheMouse(QWidget& window, QWidget& target, QPoint at = QPoint(-1, -1))
{
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint local = at.x() < 0 ? target.rect().center() : at;
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, target.mapTo(&window, local));
}

class Walk
{
public:
    Walk(TwoChannelStation& fixture, SimulatedController& sim, uint32_t seed, int steps)
        : sim_(sim), rng_(seed), stepsLeft_(steps)
    {
        (void)fixture;
        program_.resize(400, 300);
        programButton_ = new QPushButton(QStringLiteral("Edit"), &program_);
        QObject::connect(programButton_, &QPushButton::clicked, [this] { ++programClicks_; });
        program_.show();
        panel_ = std::make_unique<StationPanel>(sim_);
        panel_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        sim_.resetInterlocks();
        EXPECT_TRUE(sim_.setHydraulicsOn(true));
        panel_->refresh();
    }

    ~Walk()
    {
        for (auto& d : kept_)
            delete d.data();
    }

    // Runs the walk to its end, every modal window closed; the trace of its steps.
    std::string run()
    {
        QEventLoop outer;
        outer_ = &outer;
        next();
        outer.exec();
        // With every modal window gone, the panel and the program both answer.
        checkPanel();
        const int before = programClicks_;
        clickAsTheMouse(program_, *programButton_);
        EXPECT_EQ(programClicks_, before + 1) << "the program's window stays blocked with no modal window open";
        return trace_.str();
    }

private:
    struct Open
    {
        QPointer<QDialog> dialog;
        bool keep = false;
    };

    void next()
    {
        QTimer::singleShot(0, &program_, [this] { step(); });
    }

    int draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    void step()
    {
        // A click lets Qt handle what is queued, this walk's next step among it: a step
        // waits for the one before it to be done (but for the modal loop it runs).
        if (busy_) {
            next();
            return;
        }
        busy_ = true;
        checkPanel();
        if (::testing::Test::HasFatalFailure() || failedAt_ >= 0)
            stepsLeft_ = 0;
        if (stepsLeft_ <= 0 && open_.empty()) {
            outer_->quit();
            return;
        }
        const bool opening = stepsLeft_ > 0 && (open_.empty() || (open_.size() < 5 && draw(2) == 0));
        --stepsLeft_;
        ++stepNo_;
        if (opening)
            openOne();
        else
            closeTop();
        busy_ = false;
    }

    QDialog* make(int kind, QWidget* owner)
    {
        switch (kind) {
        case 0: {
            auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Corvanta"),
                                        QStringLiteral("Replace the file?"), QMessageBox::Yes | QMessageBox::No,
                                        owner);
            box->setDefaultButton(QMessageBox::Yes);
            return box;
        }
        case 1: {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Corvanta"),
                                        QStringLiteral("End Levels cannot be equal"), QMessageBox::Ok, owner);
            return box;
        }
        case 2: {
            auto* dialog = new QDialog(owner);
            dialog->setWindowTitle(QStringLiteral("Auto Tune"));
            auto* layout = new QVBoxLayout(dialog);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
            layout->addWidget(buttons);
            return dialog;
        }
        default: {
            auto* dialog = new QFileDialog(owner, QStringLiteral("Save As"));
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            return dialog;
        }
        }
    }

    void openOne()
    {
        // A kept window closed earlier comes back (the Save dialog after "No" to the
        // replace question), or a new one opens.
        QDialog* dialog = nullptr;
        if (!kept_.empty() && draw(3) == 0) {
            const int i = draw(static_cast<int>(kept_.size()));
            dialog = kept_[static_cast<std::size_t>(i)];
            kept_.erase(kept_.begin() + i);
            trace_ << stepNo_ << ": reopen kept\n";
        }
        if (!dialog) {
            const int ownerKind = draw(3);
            QWidget* owner = ownerKind == 0 && !open_.empty() ? static_cast<QWidget*>(open_.back().dialog.data())
                             : ownerKind == 1                  ? &program_
                                                               : nullptr;
            const int kind = draw(4);
            dialog = make(kind, owner);
            trace_ << stepNo_ << ": open kind " << kind << " owner " << ownerKind << "\n";
        }
        const bool keep = draw(3) == 0;
        open_.push_back({dialog, keep});
        next();
        const bool ownLoop = draw(2) == 0;
        // The walk goes on inside the modal loop.
        busy_ = false;
        // A dialog in a loop of its own, or one run as exec runs it.
        if (!ownLoop) {
            dialog->exec();
        } else {
            dialog->setWindowModality(Qt::ApplicationModal);
            QEventLoop loop;
            QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
            dialog->show();
            loop.exec(QEventLoop::DialogExec);
        }
        // Closed: taken off, then kept (hidden, as a window the program shows again) or
        // destroyed.
        busy_ = true;
        Open done = open_.back();
        open_.pop_back();
        if (done.keep && done.dialog)
            kept_.push_back(done.dialog);
        else
            delete done.dialog.data();
    }

    void closeTop()
    {
        QDialog* top = open_.back().dialog;
        next();
        if (!top)
            return;
        const int way = draw(4);
        trace_ << stepNo_ << ": close way " << way << "\n";
        QWindow* handle = top->windowHandle();
        switch (way) {
        case 0: QTest::keyClick(handle, Qt::Key_Escape); break;
        case 1:
            QTest::keyClick(handle, Qt::Key_Return);
            // Return does nothing in a file dialog with no name typed: Escape then.
            if (top->isVisible() && qobject_cast<QFileDialog*>(top))
                QTest::keyClick(handle, Qt::Key_Escape);
            break;
        case 2: {
            // A button of the window, clicked as the mouse clicks it.
            const QList<QPushButton*> buttons = top->findChildren<QPushButton*>();
            QPushButton* target = nullptr;
            for (QPushButton* b : buttons)
                if (b->isVisible() && b->isEnabled() &&
                    (b->text().contains(QStringLiteral("Cancel")) || b->text().contains(QStringLiteral("No")) ||
                     b->text().contains(QStringLiteral("OK")) || b->text().contains(QStringLiteral("Ok")) ||
                     b->text().contains(QStringLiteral("Yes"))))
                    target = b;
            if (target)
                clickAsTheMouse(*top, *target);
            else
                QTest::keyClick(handle, Qt::Key_Escape);
            break;
        }
        default: {
            // The title bar's close, as the window manager asks it.
            QCloseEvent close;
            QCoreApplication::sendEvent(handle, &close);
            break;
        }
        }
        if (top->isVisible())
            ADD_FAILURE() << "step " << stepNo_ << ": the modal window did not close";
    }

    // The panel answers: Emergency Stop stops the stand, Reset Interlocks releases it,
    // Hydraulics On brings them back, the Hydraulics page can be chosen; the program's
    // window is blocked while a modal window is open.
    void checkPanel()
    {
        StationPanel& panel = *panel_;
        panel.refresh();
        clickAsTheMouse(panel, *panel.emergencyStopButton());
        const bool stopped = sim_.emergencyStopped() && !sim_.hydraulicsOn();
        panel.refresh();
        clickAsTheMouse(panel, *panel.resetInterlocksButton());
        const bool reset = !sim_.emergencyStopped();
        panel.refresh();
        clickAsTheMouse(panel, *panel.hydraulicsOnButton());
        const bool on = sim_.hydraulicsOn();
        QTabBar* tabs = panel.pages()->tabBar();
        const int other = panel.pages()->currentIndex() == 0 ? 1 : 0;
        clickAsTheMouse(panel, *tabs, tabs->tabRect(other).center());
        const bool paged = panel.pages()->currentIndex() == other;
        const int before = programClicks_;
        if (!open_.empty())
            clickAsTheMouse(program_, *programButton_);
        const bool programBlocked = programClicks_ == before;
        if (!(stopped && reset && on && paged && programBlocked)) {
            failedAt_ = stepNo_;
            ADD_FAILURE() << "after step " << stepNo_ << " with " << open_.size() << " modal windows open:"
                          << (stopped ? "" : " the Emergency Stop did not stop the stand;")
                          << (reset ? "" : " Reset Interlocks did not answer;")
                          << (on ? "" : " Hydraulics On did not answer;") << (paged ? "" : " the pages did not turn;")
                          << (programBlocked ? "" : " the program's window was not blocked;");
        }
        // The stand runs again for the next step.
        if (!sim_.hydraulicsOn()) {
            sim_.resetInterlocks();
            sim_.setHydraulicsOn(true);
        }
    }

    SimulatedController& sim_;
    std::mt19937 rng_;
    int stepsLeft_;
    int stepNo_ = 0;
    int failedAt_ = -1;
    bool busy_ = false;
    QWidget program_;
    QPushButton* programButton_ = nullptr;
    int programClicks_ = 0;
    std::unique_ptr<StationPanel> panel_;
    std::vector<Open> open_;
    std::vector<QPointer<QDialog>> kept_;
    QEventLoop* outer_ = nullptr;
    std::ostringstream trace_;
};

class PanelUnderNestedModalsTest : public TwoChannelStation
{
protected:
    void walk(uint32_t seed, int steps)
    {
        std::printf("walk seed %u, %d steps\n", seed, steps);
        Walk w(*this, sim, seed, steps);
        const std::string trace = w.run();
        if (HasFailure())
            std::printf("seed %u failed; its steps:\n%s", seed, trace.c_str());
    }
};

// Seeds of walks that once left the panel blocked, kept as cases.
const uint32_t kKeptSeeds[] = {1u, 2u, 3u};

TEST_F(PanelUnderNestedModalsTest, KeptWalks)
{
    for (uint32_t seed : kKeptSeeds)
        walk(seed, 30);
}

TEST_F(PanelUnderNestedModalsTest, DrawnWalks)
{
    const uint32_t first = std::random_device{}();
    for (uint32_t i = 0; i < 4; ++i)
        walk(first + i, 30);
}

} // namespace
