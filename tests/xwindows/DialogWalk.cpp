/*
 * Plays a queue of acts against the program's dialogs through a real X server. Calls such as
 * clickButton() only append acts; play() arms a single-shot timer, and tick() then re-arms itself
 * beat after beat, starting the act at the front and popping it once its condition holds. Since
 * the beats are timer events, they also fire inside the modal loops that acts open, so the queue
 * and the started_ and starting_ flags are shared by nested calls of tick(). With the queue empty,
 * tick() draws further steps, then closes the modal windows still open and finishes. A failure
 * empties the queue and goes straight to that closing.
 */
#include "tests/xwindows/DialogWalk.h"

#include "platform/controller/StationControls.h"
#include "platform/parameters/Text.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/VWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// How long an act may take before the walk fails: far more than the program needs on a
// loaded machine; a blocked panel never gets there at all.
constexpr auto kCeiling = std::chrono::seconds(30);
// The walk's beat: how often it looks whether an act is done.
constexpr int kBeatMs = 10;
// How long the program is left after an act of the drawn walk before the panel is
// tried (a box the act raises comes up meanwhile).
constexpr auto kSettle = std::chrono::milliseconds(150);

// Joins the title, a message box's text and the labels now visible with " | ", so that a title
// "Save" with one label "Name" gives "Save | Name". expectOnTop() searches this string and the
// failure messages quote it.
std::string textOf(const QWidget& window)
{
    std::string text = window.windowTitle().toStdString();
    if (auto* box = qobject_cast<const QMessageBox*>(&window))
        text += " | " + box->text().toStdString();
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible())
            text += " | " + label->text().toStdString();
    return text;
}

std::vector<QPushButton*> buttonsOf(const QWidget& window)
{
    std::vector<QPushButton*> shown;
    // findChildren goes down into dialogs parented to this window as well; the window() comparison
    // keeps their buttons out, so a button found here really stands in the window asked about.
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled() && !b->text().isEmpty() && b->window() == &window)
            shown.push_back(b);
    return shown;
}
} // namespace

// Either pointer may be null here. play() checks both before the first act runs, so the acts use
// them unchecked.
DialogWalk::DialogWalk(OperatorSession& session)
    : session_(session), panel_(StationPanel::programPanel()), station_(StationControls::simulated())
{
}

// The innermost modal window, or null when none is open. Each act asks again when it runs, because
// a window seen on one beat may be gone on the next.
QWidget* DialogWalk::top() const
{
    return QApplication::activeModalWidget();
}

void DialogWalk::centreOf(const QWidget& widget, int& x, int& y)
{
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    x = centre.x();
    y = centre.y();
}

// The press goes to a place on the screen, not to the widget: whatever window stands there
// receives it. Where a cover is possible, the caller has to check or wait first.
void DialogWalk::clickWidget(QWidget& widget)
{
    int x = 0, y = 0;
    centreOf(widget, x, y);
    x_.click(x, y);
}

void DialogWalk::chooseMenu(std::initializer_list<Text> path, const std::string& what)
{
    // Copied because the act runs long after this call has returned, when the array behind the
    // initializer_list no longer exists.
    std::vector<Text> items(path);
    then({what, [this, items] {
              // The menu chosen as the operator chooses it; the dialog it opens runs its
              // loop in here while the walk goes on.
              if (items.size() == 2)
                  session_.choose({items[0], items[1]});
          },
          nullptr, true});
}

void DialogWalk::openAutoTuning()
{
    then({"Adjust > Tuning > Auto Tune...",
          [this] {
              // An Adjust Tuning window already open is used again; the menu is chosen only when
              // there is none.
              VWindow* tuning = session_.window(Text::resource(7431));
              if (!tuning)
                  tuning = session_.open({Text::resource(2516), Text::resource(2518)}, Text::resource(7431));
              if (!tuning) {
                  fail("the Adjust Tuning window did not open");
                  return;
              }
              VWindow* button = session_.probe(tuning).byLabel(Text::resource(7470));
              if (!button) {
                  fail("Adjust Tuning has no Auto Tune... button");
                  return;
              }
              // This click is made through the probe, so the dialog's modal loop runs inside the
              // start. That is why the act is flagged opensModal, and why its condition is the
              // dialog's title on top rather than the return of the click.
              session_.probe(tuning).click(button);
          },
          [this] { return top() && top()->windowTitle() == QString::fromStdU16String(Text::resource(7471).str()); },
          true});
}

void DialogWalk::typeEndLevels(const std::string& level1, const std::string& level2)
{
    then({"end levels " + level1 + " and " + level2,
          [this, level1, level2] {
              QWidget* dialog = top();
              if (!dialog)
                  return fail("no Auto Tuning dialog to type the end levels in");
              const WindowProbe probe = session_.probe(dialog);
              VWindow* one = probe.byLabel(Text::resource(7473));
              VWindow* two = probe.byLabel(Text::resource(7474));
              // Both fields must be found before anything is typed, and the second is left
              // untouched when the first refuses its text.
              if (!one || !two || !probe.type(one, Text::fromUtf8(level1)) || !probe.type(two, Text::fromUtf8(level2)))
                  fail("the end levels were not taken");
          },
          nullptr});
}

bool DialogWalk::standsStill(QWidget& window, QPoint at)
{
    // The window manager places a window after it is shown: a click is aimed once the X
    // server has the window at the point aimed at where Qt has it, and it stayed there
    // for a few beats. Another window of the program over that point (a help window the
    // dialog opened) is closed first, as the operator closes it to reach the dialog.
    const QRect now = window.geometry();
    QWidget* there = QApplication::topLevelAt(at);
    // A moved window or a foreign window at the point starts the count again. clickButton() and
    // pressKey() first set aimedAt_ to an empty rectangle, so the first beat of an aim lands here
    // and five unchanged beats must follow: at 10 ms a beat, about 50 ms of standing still.
    if (now != aimedAt_ || there != &window) {
        aimedAt_ = now;
        stillBeats_ = 0;
        // The covering window gets 50 beats, about half a second, to go away by itself; the 51st
        // closes it. Modal windows are left to the walk's own acts, and the panel is spared
        // because checkPanel() needs it.
        if (there && there != &window && there != panel_ && !there->isModal() && ++coveredBeats_ > 50) {
            coveredBeats_ = 0;
            trace_ << "    closing " << there->windowTitle().toStdString() << ", which covers the aim\n";
            x_.closeWindow(there->windowHandle() ? there->windowHandle()->winId() : 0);
        }
        return false;
    }
    coveredBeats_ = 0;
    return ++stillBeats_ >= 5;
}

QPoint DialogWalk::buttonCentre(QWidget& window, const std::string& text)
{
    for (QPushButton* b : buttonsOf(window))
        if (b->text().remove(QLatin1Char('&')).contains(QString::fromStdString(text)))
            return b->mapToGlobal(b->rect().center());
    // Without a matching button the window's centre is aimed at, so that the aim can still end and
    // the click act that follows reports the missing button.
    return window.mapToGlobal(window.rect().center());
}

// The title bar's height is the gap between the frame's top and the client area's top: a frame at
// 100 with its client area at 124 gives 24, so the point is at 112. A window without a frame gives
// 0, and the max puts the point one pixel below the top edge.
QPoint DialogWalk::titleBarOf(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const int titleHeight = window.geometry().top() - frame.top();
    return QPoint(frame.center().x(), frame.top() + std::max(1, titleHeight / 2));
}

void DialogWalk::clickButton(const std::string& text)
{
    // Two acts, so that beats pass between aiming and clicking while the window settles. With no
    // modal window the aim counts as done at once, and the click act fails immediately instead of
    // after the ceiling.
    then({"aim at " + text, [this] { aimedAt_ = QRect(); },
          [this, text] { return !top() || standsStill(*top(), buttonCentre(*top(), text)); }});
    then({"click " + text,
          [this, text] {
              QWidget* window = top();
              if (!window)
                  return fail("no modal window to click " + text + " in");
              // The text is matched without its mnemonic marks, so "Cancel" finds "&Cancel". It is
              // a case-sensitive part match and the first hit wins, so a caller's text must be
              // distinctive within the window.
              for (QPushButton* b : buttonsOf(*window))
                  if (b->text().remove(QLatin1Char('&')).contains(QString::fromStdString(text))) {
                      clickWidget(*b);
                      return;
                  }
              // Hidden and disabled buttons are listed too, which tells a button that is missing
              // from one that could not be pressed.
              std::string shown;
              for (QPushButton* b : window->findChildren<QPushButton*>())
                  shown += " [" + b->text().toStdString() + (b->isVisible() ? "" : " hidden") +
                           (b->isEnabled() ? "" : " disabled") + "]";
              fail("no button " + text + " in " + textOf(*window) + "; its buttons:" + shown);
          },
          nullptr});
}

void DialogWalk::pressKey(const char* key)
{
    // Start and condition are separate function objects, and tick() runs a copy of the start, so
    // the window must be held in shared storage for the condition to see it. The QPointer turns
    // null if the window is destroyed meanwhile, and the act then counts as done.
    auto target = std::make_shared<QPointer<QWidget>>();
    then({"aim at the window on top", [this] { aimedAt_ = QRect(); },
          // The X server answers for the window's own area, not its frame: the aim is
          // checked just under the title bar.
          [this] { return !top() || standsStill(*top(), top()->mapToGlobal(QPoint(top()->width() / 2, 2))); }});
    then({std::string("focus the window on top"),
          [this, target] {
              *target = top();
              if (!*target)
                  return fail("no modal window to press a key in");
              // A click on its title bar, as the operator gives a window the focus.
              const QPoint title = titleBarOf(**target);
              x_.click(title.x(), title.y());
          },
          [target] { return !*target || QApplication::activeWindow() == target->data(); }});
    then({std::string("press ") + key, [this, key] { x_.key(key); }, nullptr});
}

void DialogWalk::closeByTitleBar()
{
    then({"close by the title bar",
          [this] {
              QWidget* window = top();
              if (!window)
                  return fail("no modal window to close");
              x_.closeWindow(window->windowHandle() ? window->windowHandle()->winId() : 0);
          },
          nullptr});
}

void DialogWalk::expectOnTop(const std::string& text)
{
    // There is no start: the act only waits, up to the ceiling. The match is case-sensitive, so a
    // text such as "pecimen" finds the word with either a capital or a small first letter.
    then({"\"" + text + "\" on top", nullptr,
          [this, text] { return top() && textOf(*top()).find(text) != std::string::npos; }});
}

void DialogWalk::expectNoModal()
{
    then({"no modal window", nullptr, [this] { return top() == nullptr; }});
}

void DialogWalk::chooseFile(const std::string& path)
{
    then({"file name " + path,
          [this, path] {
              auto* dialog = qobject_cast<QFileDialog*>(top());
              if (!dialog)
                  return fail("no file dialog on top");
              // Typed into its name, as the operator types it.
              auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
              if (!name)
                  return fail("the file dialog has no name to type");
              name->setFocus();
              // The selection makes insert() replace the name already there instead of adding to
              // it.
              name->selectAll();
              name->insert(QString::fromStdString(path));
          },
          nullptr});
}

void DialogWalk::latchEmergencyStop()
{
    then({"Emergency Stop latched", [this] { clickWidget(*panel_->emergencyStopButton()); },
          [this] { return station_->emergencyStopped(); }});
}

void DialogWalk::checkPanel()
{
    // The conditions read the station's state, not the buttons, so a press that a modal dialog
    // swallows shows as an act never done. The order matters: the stop is released before the
    // hydraulics are asked for, and they are left on so that the next check can see them go off.
    then({"Emergency Stop",
          [this] {
              QPushButton* stop = panel_->emergencyStopButton();
              int x = 0, y = 0;
              centreOf(*stop, x, y);
              // What stands at that place of the screen is what the operator's hand meets.
              QWidget* there = QApplication::topLevelAt(QPoint(x, y));
              if (there != panel_)
                  return fail("the panel's Emergency Stop is covered by " +
                              (there ? there->windowTitle().toStdString() : std::string("a window of no caption")));
              x_.click(x, y);
          },
          [this] { return station_->emergencyStopped() && !station_->hydraulicsOn(); }});
    then({"picture", [this] { picture("stopped"); }, nullptr});
    then({"Reset Interlocks", [this] { clickWidget(*panel_->resetInterlocksButton()); },
          [this] { return !station_->emergencyStopped(); }});
    then({"another page of the panel",
          [this] {
              QTabWidget* pages = panel_->pages();
              // From page 0 to page 1, from any other page back to 0. The wanted page always
              // differs from the current one, so the condition cannot hold before the click has
              // worked.
              pageWanted_ = pages->currentIndex() == 0 ? 1 : 0;
              QTabBar* bar = pages->tabBar();
              const QPoint at = bar->mapToGlobal(bar->tabRect(pageWanted_).center());
              x_.click(at.x(), at.y());
          },
          [this] { return panel_->pages()->currentIndex() == pageWanted_; }});
    then({"Hydraulics On", [this] { clickWidget(*panel_->hydraulicsOnButton()); },
          [this] { return station_->hydraulicsOn(); }});
}

void DialogWalk::picture(const char* what)
{
    // The whole screen, window manager's frames and all, into CORVANTA_SCREENSHOTS.
    const QByteArray folder = qgetenv("CORVANTA_SCREENSHOTS");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (folder.isEmpty() || !screen)
        return;
    // The number is padded to three digits, as in walk-001-stopped.png, so the files sort in the
    // order taken. It counts up only when a picture is really taken.
    const QString name = QStringLiteral("%1/walk-%2-%3.png")
                             .arg(QString::fromLocal8Bit(folder))
                             .arg(++pictures_, 3, 10, QLatin1Char('0'))
                             .arg(QLatin1String(what));
    screen->grabWindow(0).save(name);
}

void DialogWalk::fail(const std::string& why)
{
    // Only the first failure is reported, since later ones would merely follow from it. Clearing
    // the queue destroys the act that may be running this very call, so nothing of that act may be
    // used afterwards.
    if (failed_)
        return;
    failed_ = true;
    ADD_FAILURE() << "step " << stepNo_ << ": " << why;
    trace_ << "  FAILED: " << why << "\n";
    queue_.clear();
    drawnLeft_ = 0;
}

void DialogWalk::drawStep()
{
    // Counts drawn steps only; acts queued before them appear in the trace under 0.
    ++stepNo_;
    // Gives 0 to n - 1. How many numbers are drawn depends on the windows met, so a seed repeats a
    // walk only as long as the program shows the same windows.
    const auto draw = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); };
    if (QWidget* window = top()) {
        switch (draw(5)) {
        case 0: pressKey("Escape"); break;
        case 1: pressKey("Return"); break;
        case 2: closeByTitleBar(); break;
        // Two draws of five end here, the other three answers having one each.
        default: {
            const std::vector<QPushButton*> buttons = buttonsOf(*window);
            if (buttons.empty()) {
                pressKey("Escape");
                break;
            }
            QPushButton* b = buttons[static_cast<std::size_t>(draw(static_cast<int>(buttons.size())))];
            // The Auto Tuning dialog's start is worth reaching with levels apart.
            if (session_.probe(window).byLabel(Text::resource(7473)) && draw(2) == 0)
                typeEndLevels("-0.5", "0.5");
            // The button's text is queued, not its pointer: the click runs on a later beat and
            // looks the button up afresh.
            clickButton(b->text().remove(QLatin1Char('&')).toStdString());
            break;
        }
        }
    } else {
        // A third of these draws open the Auto Tuning dialog, half of them with the emergency stop
        // latched first through the fallthrough.
        switch (draw(6)) {
        case 0: chooseMenu({Text::resource(2500), Text::resource(2501)}, "File > Open..."); break;
        case 1: chooseMenu({Text::resource(2500), Text::resource(2502)}, "File > Save..."); break;
        case 2: chooseMenu({Text::resource(2500), Text::resource(2503)}, "File > Select Font..."); break;
        case 3: chooseMenu({Text::resource(2530), Text::resource(2532)}, "Help > About..."); break;
        case 4: latchEmergencyStop(); [[fallthrough]];
        default: openAutoTuning(); break;
        }
    }
    const auto settledAt = std::make_shared<std::chrono::steady_clock::time_point>();
    then({"settle", [settledAt] { *settledAt = std::chrono::steady_clock::now() + kSettle; },
          [settledAt] { return std::chrono::steady_clock::now() >= *settledAt; }});
    checkPanel();
}

void DialogWalk::tick()
{
    if (finished_)
        return;
    // Beats that fire while an ordinary start still runs only re-arm the timer, so the act is not
    // judged half done. A start that runs a modal loop without opensModal set would therefore hold
    // the walk until that loop ended.
    if (starting_) {
        QTimer::singleShot(kBeatMs, this, [this] { tick(); });
        return;
    }
    if (queue_.empty()) {
        if (drawnLeft_ > 0) {
            --drawnLeft_;
            drawStep();
        } else if (top()) {
            // The end: every modal window closed, as the program lets them close.
            closing_ = true;
            // One window per beat: the next beat looks again and takes the window underneath,
            // until none is left and the walk is finished.
            if (auto* dialog = qobject_cast<QDialog*>(top()))
                dialog->reject();
            else
                top()->close();
        } else {
            finished_ = true;
            return;
        }
        QTimer::singleShot(kBeatMs, this, [this] { tick(); });
        return;
    }
    Act& act = queue_.front();
    // The next beat first: the start may run a modal loop, inside which the walk goes on.
    QTimer::singleShot(kBeatMs, this, [this] { tick(); });
    if (!started_) {
        started_ = true;
        since_ = std::chrono::steady_clock::now();
        trace_ << "  " << stepNo_ << ": " << act.what << "\n";
        // A copy, because a beat inside the start's modal loop may pop this act, and fail() may
        // clear the queue, while the function is still running. The reference `act` must not be
        // used once the start has been called.
        std::function<void()> start = act.start;
        starting_ = !act.opensModal;
        if (start)
            start();
        starting_ = false;
        return;
    }
    // Reached at the earliest one beat after the start. An act without a condition is popped here,
    // which for an opensModal act can happen while its dialog is still open.
    if (!act.done || act.done()) {
        queue_.pop_front();
        started_ = false;
        return;
    }
    if (std::chrono::steady_clock::now() - since_ > kCeiling)
        fail(act.what + ": not done in " + std::to_string(kCeiling.count()) + " s (window on top: " +
             (top() ? textOf(*top()) : std::string("none")) + ")");
}

// Returns an empty trace, with a test failure added, when there is no X server or no panel. The
// seed matters only when steps are drawn.
std::string DialogWalk::play(uint32_t seed, int drawnSteps)
{
    if (!x_.ready()) {
        ADD_FAILURE() << "no X server to walk on: " << x_.whyNot();
        return {};
    }
    if (!panel_ || !station_) {
        ADD_FAILURE() << "no station panel beside the program";
        return {};
    }
    rng_.seed(seed);
    drawnLeft_ = drawnSteps;
    finished_ = false;
    QTimer::singleShot(0, this, [this] { tick(); });
    // The walk ends once every modal window it opened has closed and their loops have
    // returned here.
    while (!finished_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return trace_.str();
}
