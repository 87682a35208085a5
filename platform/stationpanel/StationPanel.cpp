/*
 * Builds the operator's window onto a simulated test stand and keeps it in step with that stand.
 * Presses go straight to StationControls, and what the widgets show is read back from it by
 * refresh(), which runs from a timer, after most presses and at the end of construction. The page
 * builders fill the shared rows_, runKeys_, softKeys_ and notice labels, so they must run before
 * the first refresh(). The program reaches its one panel through showForProgram(), programPanel()
 * and closeForProgram(), while FramingWatch delays the first placing until the main window has its
 * frame.
 */
#include "platform/stationpanel/StationPanel.h"

#include "platform/stationpanel/NeverBlocked.h"

#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QSizePolicy>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTimer>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {
// How often the panel reads the stand's state while it is shown.
constexpr int kRefreshMs = 100;
// A pane row written with this attribute is plain; any other is shown highlighted.
constexpr int kPlainAttribute = 7;
// The place in the list is the state's number: it becomes the button's id in stateSwitch() and is
// what setPump() and setManifold() receive, so the order cannot change alone.
const char* const kStates[] = {"Off", "Low", "High"};
// Level must stay first: startCommand() treats index 0 as a steady level and passes index - 1 as
// the StationControls::Shape for the others, so Triangle at 2 is sent as 1.
const char* const kShapes[] = {"Level", "Sine", "Triangle", "Square"};

// A QPointer, so it turns null by itself when the panel is deleted, and a later showForProgram()
// may then make a new one.
QPointer<StationPanel>& programPanelPointer()
{
    static QPointer<StationPanel> panel;
    return panel;
}

// Whether the profile lets the panel show: Station_Panel of Test_Stand, 1 when missing;
// any value but 0 or 1 (a value too long to read among them) is named in the message
// log with its place in the profile, and the panel shows.
bool profileShowsPanel()
{
    char16_t value[80] = {};
    int16_t status = 0;
    ProfReadStringW(u"Test_Stand", u"Station_Panel", value, 80, &status);
    const std::string text = utf16::toUtf8(value);
    // Any failure to read other than a value too long counts as a missing entry: the panel shows
    // and nothing is logged.
    if ((status != 0 && status != KRM_VALUE_TOO_LONG) || (status == 0 && text == "1"))
        return true;
    if (status == 0 && text == "0")
        return false;
    // Zeroed beforehand and its status not looked at: if the place cannot be found and nothing is
    // written, the message merely starts with an empty place.
    char16_t place[512] = {};
    int16_t ignored = 0;
    ProfGetPlaceW(u"Test_Stand", u"Station_Panel", place, 512, &ignored);
    const std::string shown = status == KRM_VALUE_TOO_LONG ? "a value longer than 79 characters" : "=" + text;
    // The text goes in as an argument of %s, so a percent sign in the profile's value is printed
    // and not read as a format.
    MlWriteMessageW(u"CV", 73, u"%s",
                    utf16::fromUtf8(utf16::toUtf8(place) + " " + shown + ": 0 or 1 is expected; the panel shows").c_str());
    return true;
}
} // namespace

// Makes the panel on the first call that meets every condition; later calls only bring it back,
// and their units, beside and header are not used. The profile is read last, so a bad value is
// logged only when the panel would otherwise be made. Returns null when there is no panel.
StationPanel* StationPanel::showForProgram(bool runMode3, FeedbackUnit units, const QWidget* beside,
                                           KeepClear header)
{
    QPointer<StationPanel>& panel = programPanelPointer();
    StationControls* station = StationControls::simulated();
    if (!panel && runMode3 && station && profileShowsPanel()) {
        panel = new StationPanel(*station);
        // A close minimizes it (closeEvent): only the program's end closes it for good.
        panel->setAttribute(Qt::WA_QuitOnClose, false);
        // The station's hardware is never hidden behind the program's windows: its
        // emergency stop and resets stay in reach whatever the program brings forward.
        panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Set before show(), so the first picture the operator sees already has the program's
        // units.
        panel->setFeedbackUnits(std::move(units));
        // It first stands beside the program's main window, not over its windows;
        // afterwards where the operator puts it. Placed once shown, at the size it
        // shows at, and once the main window is framed, at the size and place it
        // takes then.
        panel->show();
        if (beside)
            panel->placeBesideWhenFramed(*beside, std::move(header));
    }
    if (panel)
        panel->bringBack();
    return panel;
}

// Undoes the minimizing that closeEvent() does and puts the panel in front; it moves nothing, so
// the operator's placing is kept.
void StationPanel::bringBack()
{
    // Only the minimized bit is taken out, so a panel that was maximized before comes back
    // maximized.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
}

// Refreshes at once, so levels already typed are converted and the new suffixes appear without
// waiting for the timer.
void StationPanel::setFeedbackUnits(FeedbackUnit units)
{
    units_ = std::move(units);
    refresh();
}

// Tries right of the main window, then left of it, then below it at the screen's right edge, and
// takes the first place where the whole panel fits. If none does, the panel goes over the main
// window but below `header`, which stays uncovered as far as the screen's height allows.
void StationPanel::placeBeside(const QWidget& window, const QRect& header)
{
    // Done before measuring, since each candidate place depends on the panel's final size.
    adjustSize();
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect main = window.frameGeometry();
    // The window manager's frame is not there before the panel is first shown: allow
    // for the frame the main window has.
    const QSize frame = main.size() - window.size();
    // The larger of the present size and the size hint, plus the borrowed frame; a negative frame
    // difference counts as none.
    const QSize size = this->size().expandedTo(sizeHint()) + QSize(std::max(0, frame.width()), std::max(0, frame.height()));
    // Without a header, the strip from the frame's top to just above the client area stands in for
    // it, so the fallback below starts where the client area does.
    const QRect kept = header.isEmpty() ? QRect(main.topLeft(), QPoint(main.right(), window.geometry().top() - 1)) : header;
    const auto fits = [&](const QPoint& p) { return area.contains(QRect(p, size)); };
    const int rightEdge = area.right() + 1 - size.width();
    // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide with a panel
    // 400 wide, a main window at x 700 and 1000 wide ends at 1699: 1700 + 400 passes 1920, so the
    // right side fails, and the left side at 700 - 400 = 300 is taken if the height fits too.
    const QPoint places[] = {QPoint(main.right() + 1, std::max(area.top(), main.top())),
                             QPoint(main.left() - size.width(), std::max(area.top(), main.top())),
                             QPoint(rightEdge, main.bottom() + 1)};
    for (const QPoint& p : places)
        if (fits(p)) {
            move(p);
            return;
        }
    // Over the main window: below its title bar, menus and toolbar, as far as the
    // screen goes.
    const int y = std::clamp(kept.bottom() + 1, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    // For a panel wider than the screen rightEdge lies left of the area; the left edge is then
    // kept on the screen and the right side runs off.
    move(std::max(area.left(), rightEdge), y);
}

namespace {
// Waits for the window manager to frame a window: its frame differs from its client
// area then; a window shown on the screen without a frame has none to wait for (no
// window manager frames it). Then runs `framed` once, from the event loop, when the
// window has taken the size and place the framing gives it.
class FramingWatch : public QObject
{
public:
    // `owner` becomes the parent, so a watch still waiting goes with it and its callback cannot
    // run on a destroyed owner. With no window handle there is no event to wait for, so the
    // callback is queued at once.
    FramingWatch(const QWidget& window, QObject* owner, std::function<void()> framed)
        : QObject(owner), window_(&window), framed_(std::move(framed))
    {
        if (QWindow* handle = window.windowHandle())
            handle->installEventFilter(this);
        if (isFramed() || !window.windowHandle())
            done();
    }

    // Sees the native window's events before the widget has handled them, which is why done() puts
    // the work off instead of calling framed_ here. An Expose while the window is exposed ends the
    // wait even if no frame has appeared.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!done_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose) &&
            (isFramed() || (type == QEvent::Expose && window_ && window_->windowHandle()->isExposed())))
            done();
        // The event is only observed; it goes on to the window in every case.
        return QObject::eventFilter(watched, event);
    }

private:
    bool isFramed() const
    {
        // A destroyed window counts as framed so that the watch can end; done() then skips the
        // callback.
        if (!window_)
            return true;
        return QGuiApplication::platformName() == QLatin1String("offscreen") ||
               window_->windowFlags().testFlag(Qt::FramelessWindowHint) ||
               window_->frameGeometry() != window_->geometry();
    }
    // Ends the wait: runs the callback if the window still lives, then deletes the watch.
    void done()
    {
        // Set before the timer is queued: further Move or Resize events arriving before it fires
        // would otherwise queue the callback again.
        done_ = true;
        // A zero timer lets the current event finish first, so the widget's geometry is up to date
        // when the callback reads it. With `this` as context, the call is dropped if the watch is
        // destroyed meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (window_)
                framed_();
            deleteLater();
        });
    }

    QPointer<const QWidget> window_;
    std::function<void()> framed_;
    bool done_ = false;
};
} // namespace

// `header` is called when the placing happens, not now, so it measures the main window as laid out
// after framing. With no function given, placeBeside() gets an empty rectangle and keeps only the
// title bar clear.
void StationPanel::placeBesideWhenFramed(const QWidget& window, KeepClear header)
{
    const QPointer<const QWidget> beside(&window);
    // Not kept anywhere: the watch deletes itself when done, or goes with the panel, its parent.
    new FramingWatch(window, this, [this, beside, header = std::move(header)] {
        if (beside)
            placeBeside(*beside, header ? header() : QRect());
    });
}

// Pulls the panel back onto its screen when it grows past an edge, as it may when a wrapped notice
// appears.
void StationPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QScreen* shown = screen();
    // As a child of another widget the panel is placed by its parent, and screen geometry would
    // mean nothing to move().
    if (!isWindow() || !shown)
        return;
    const QRect area = shown->availableGeometry();
    const QRect frame = frameGeometry();
    // The outer max wins, so a panel larger than the screen keeps its top left corner visible.
    // With an area 1920 wide, a frame at x 1700 and 400 wide moves to 1520.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        move(x, y);
}

// Page 0 gives the label on the Pod page, any other value the one on the Commands page; null for a
// channel out of range.
QLabel* StationPanel::channelName(int channel, int page) const
{
    const ChannelRow* r = row(channel);
    return r ? (page == 0 ? r->podName : r->commandName) : nullptr;
}

StationPanel* StationPanel::programPanel()
{
    return programPanelPointer();
}

// Deleting is the way past closeEvent(), which ignores every close request: by the time the
// QWidget part is destroyed, that override is no longer called.
void StationPanel::closeForProgram()
{
    if (QPointer<StationPanel>& panel = programPanelPointer())
        delete panel.data();
}

StationPanel::StationPanel(StationControls& station, QWidget* parent) : QWidget(parent), station_(station)
{
    setWindowTitle(QStringLiteral("Station Panel"));
    // Must come before the page builders, which write their widgets into rows_[channel - 1]. A
    // negative channel count gives no rows.
    rows_.resize(static_cast<std::size_t>(std::max(0, station_.channels())));

    // The emergency stop, hydraulics and resets stay in reach; the rest by page.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildPanelKeys());
    tabs_ = new QTabWidget;
    tabs_->addTab(buildHydraulics(), QStringLiteral("Hydraulics"));
    tabs_->addTab(buildPod(), QStringLiteral("Pod"));
    tabs_->addTab(buildDisplay(), QStringLiteral("Display"));
    tabs_->addTab(buildCommands(), QStringLiteral("Commands"));
    layout->addWidget(tabs_);

    // The station's hardware answers whatever the program shows: no modal window of the
    // program blocks the panel, however modal windows come, nest and go.
    neverBlocked_ = new NeverBlocked(*this);
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    // The modal link is followed at every tick, even while the panel is hidden; the stand is read
    // only while it is visible.
    connect(timer_, &QTimer::timeout, this, [this] {
        neverBlocked_->follow();
        if (isVisible())
            refresh();
    });
    timer_->start();
    // Last, because refresh() uses widgets of every page without checking that they exist.
    refresh();
}

// `into` must hold at least three buttons in the order Off, Low, High; each gets its state as id,
// which idClicked reports and button(state) looks up. The group also keeps the switches apart:
// radio buttons sharing a parent would otherwise exclude one another across the whole page.
QButtonGroup* StationPanel::stateSwitch(QWidget* parent, const std::vector<QAbstractButton*>& into)
{
    auto* group = new QButtonGroup(parent);
    for (int state = 0; state < 3; ++state)
        group->addButton(into[static_cast<std::size_t>(state)], state);
    return group;
}

// Makes the part above the tabs, with the state line and the two notices that closeEvent() and the
// reset key fill in. Handlers that refresh after acting show the result without waiting for the
// next tick.
QLayout* StationPanel::buildPanelKeys()
{
    auto* grid = new QGridLayout;
    emergencyStop_ = new QPushButton(QStringLiteral("Emergency Stop"));
    emergencyStop_->setStyleSheet(QStringLiteral("QPushButton { background: #c00000; color: white; font-weight: bold; }"));
    // A push button does not grow in height by default; this lets it fill the two grid rows it
    // spans.
    emergencyStop_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(emergencyStop_, &QPushButton::clicked, this, [this] {
        station_.emergencyStop();
        refresh();
    });
    hydraulicsOn_ = new QPushButton(QStringLiteral("Hydraulics On"));
    connect(hydraulicsOn_, &QPushButton::clicked, this, [this] {
        station_.setHydraulicsOn(true);
        refresh();
    });
    hydraulicsOff_ = new QPushButton(QStringLiteral("Hydraulics Off"));
    connect(hydraulicsOff_, &QPushButton::clicked, this, [this] {
        station_.setHydraulicsOn(false);
        refresh();
    });
    resetInterlocks_ = new QPushButton(QStringLiteral("Reset Interlocks"));
    connect(resetInterlocks_, &QPushButton::clicked, this, [this] {
        // Read before the reset, because afterwards a stop just released looks the same as one
        // that was never latched.
        const bool wasStopped = station_.emergencyStopped();
        station_.resetInterlocks();
        // A reset the stand does not take (the interlock latches again at once) is told,
        // with why, for as long as that reason holds. A press that released the
        // emergency stop was taken: what still holds the hydraulics off is the status
        // line's to say.
        const bool released = wasStopped && !station_.emergencyStopped();
        resetRefusal_ = released || !station_.interlocked() ? ResetRefusal::None
                        : station_.detectorTripped()        ? ResetRefusal::DetectorTripped
                                                            : ResetRefusal::Latched;
        // The text and resetRefusal_ are set together before refresh(), which clears the notice
        // again unless the recorded reason still holds.
        resetNotice_->setText(resetRefusal_ == ResetRefusal::None ? QString()
                              : resetRefusal_ == ResetRefusal::DetectorTripped
                                  ? QStringLiteral("Reset Interlocks refused: a detector is still tripped. Bring "
                                                   "the load back within its limit (or widen the limit), press "
                                                   "Reset Detectors, then Reset Interlocks again.")
                                  : QStringLiteral("Reset Interlocks refused: the interlock is still latched."));
        refresh();
    });
    resetDetectors_ = new QPushButton(QStringLiteral("Reset Detectors"));
    // No refresh here: the outcome shows at the next timer tick.
    connect(resetDetectors_, &QPushButton::clicked, this, [this] { station_.resetDetectors(); });
    hydraulicsState_ = new QLabel;
    closeNotice_ = new QLabel;
    closeNotice_->setWordWrap(true);
    resetNotice_ = new QLabel;
    resetNotice_->setWordWrap(true);
    grid->addWidget(emergencyStop_, 0, 0, 2, 1);
    grid->addWidget(hydraulicsOn_, 0, 1);
    grid->addWidget(hydraulicsOff_, 0, 2);
    grid->addWidget(resetInterlocks_, 1, 1);
    grid->addWidget(resetDetectors_, 1, 2);
    grid->addWidget(hydraulicsState_, 2, 0, 1, 3);
    grid->addWidget(closeNotice_, 3, 0, 1, 3);
    grid->addWidget(resetNotice_, 4, 0, 1, 3);
    return grid;
}

// The grid row is also the channel number: the pump takes row 0 and channel n row n, the same
// numbering stateButton() uses.
QWidget* StationPanel::buildHydraulics()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The pump, then a manifold per channel: Off, Low, High.
    auto addSwitch = [&](int gridRow, const QString& name) {
        grid->addWidget(new QLabel(name), gridRow, 0);
        std::vector<QAbstractButton*> buttons;
        for (int state = 0; state < 3; ++state) {
            auto* b = new QRadioButton(QString::fromLatin1(kStates[state]));
            grid->addWidget(b, gridRow, state + 1);
            buttons.push_back(b);
        }
        return stateSwitch(page, buttons);
    };
    pump_ = addSwitch(0, QStringLiteral("Pump (HPS)"));
    // idClicked comes from a press and not from setChecked(), so refresh() can set the buttons to
    // the stand's state without sending it back as a command.
    connect(pump_, &QButtonGroup::idClicked, this, [this](int state) {
        station_.setPump(state);
        refresh();
    });
    for (int channel = 1; channel <= channels(); ++channel) {
        QButtonGroup* group = addSwitch(channel, QStringLiteral("Manifold %1").arg(channel));
        rows_[static_cast<std::size_t>(channel - 1)].manifold = group;
        connect(group, &QButtonGroup::idClicked, this, [this, channel](int state) {
            station_.setManifold(channel, state);
            refresh();
        });
    }
    // The empty row below the last manifold takes the spare height, so the switches stay together
    // at the top.
    grid->setRowStretch(channels() + 1, 1);
    return page;
}

QWidget* StationPanel::buildPod()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    // Keys and names pair by position, and runKey() finds a button by the enum's numeric value, so
    // this order must also be the enum's own.
    const StationControls::RunKey keys[] = {StationControls::RunKey::Stop, StationControls::RunKey::Hold,
                                            StationControls::RunKey::Run};
    const char* const names[] = {"Stop", "Hold", "Run"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(names[i]));
        // The key is copied into the handler, since the array is gone once this function returns.
        connect(b, &QPushButton::clicked, this, [this, key = keys[i]] { station_.pressRunKey(key); });
        grid->addWidget(b, 0, i);
        runKeys_.push_back(b);
    }
    release_ = new QPushButton(QStringLiteral("Release"));
    connect(release_, &QPushButton::clicked, this, [this] { station_.pressPodRelease(); });
    grid->addWidget(release_, 0, 3);
    for (int channel = 1; channel <= channels(); ++channel) {
        ChannelRow& r = rows_[static_cast<std::size_t>(channel - 1)];
        // Left empty here; refresh() writes the name, and rewrites it when the program renames the
        // channel.
        r.podName = new QLabel;
        grid->addWidget(r.podName, channel, 0);
        r.key1 = new QPushButton(QStringLiteral("Key 1"));
        r.key2 = new QPushButton(QStringLiteral("Key 2"));
        connect(r.key1, &QPushButton::clicked, this, [this, channel] { station_.pressChannelKey(channel, 1); });
        connect(r.key2, &QPushButton::clicked, this, [this, channel] { station_.pressChannelKey(channel, 2); });
        r.podControl = new QCheckBox(QStringLiteral("Pod control"));
        // clicked and not toggled: refresh() calls setChecked() on this box, which would emit
        // toggled and write the state back to the stand.
        connect(r.podControl, &QCheckBox::clicked, this, [this, channel](bool on) {
            station_.setPodControl(channel, on);
            refresh();
        });
        grid->addWidget(r.key1, channel, 1);
        grid->addWidget(r.key2, channel, 2);
        grid->addWidget(r.podControl, channel, 3);
    }
    commandNotice_ = new QLabel;
    commandNotice_->setWordWrap(true);
    grid->addWidget(commandNotice_, channels() + 1, 0, 1, 6);
    grid->setRowStretch(channels() + 2, 1);
    return box;
}

QWidget* StationPanel::buildDisplay()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    paneChoice_ = new QComboBox;
    // Serves the operator's choice; while refresh() rebuilds the list it blocks this signal and
    // calls showPane() itself.
    connect(paneChoice_, &QComboBox::currentIndexChanged, this, [this] { showPane(); });
    layout->addWidget(paneChoice_);

    paneText_ = new QPlainTextEdit;
    paneText_->setReadOnly(true);
    paneText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // No scroll bars are needed, as fitPaneText() fixes the box at the size of a whole pane.
    paneText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paneText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitPaneText();
    layout->addWidget(paneText_);
    paneMessage_ = new QLabel;
    layout->addWidget(paneMessage_);

    auto* keys = new QHBoxLayout;
    for (int key = 0; key < 3; ++key) {
        auto* b = new QPushButton;
        connect(b, &QPushButton::clicked, this, [this, key] {
            // The pane is looked up at the moment of the press, because refresh() replaces panes_
            // and its order may change. The check also covers an empty list, where the index is
            // -1.
            const int index = paneChoice_->currentIndex();
            if (index >= 0 && index < static_cast<int>(panes_.size()))
                station_.pressSoftKey(panes_[static_cast<std::size_t>(index)].id, key);
        });
        keys->addWidget(b);
        softKeys_.push_back(b);
    }
    layout->addLayout(keys);
    layout->addStretch(1);
    return box;
}

QWidget* StationPanel::buildCommands()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Command")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Level / amplitude")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Frequency (Hz)")), 0, 3);
    for (int channel = 1; channel <= channels(); ++channel) {
        ChannelRow& r = rows_[static_cast<std::size_t>(channel - 1)];
        r.commandName = new QLabel;
        grid->addWidget(r.commandName, channel, 0);
        r.shape = new QComboBox;
        for (const char* shape : kShapes)
            r.shape->addItem(QString::fromLatin1(shape));
        // Starts on Sine, before the handler below is connected; the frequency box is enabled by
        // default, so the two agree.
        r.shape->setCurrentIndex(1);
        r.level = new QDoubleSpinBox;
        // The range and the three decimals also bind values refresh() converts to another unit: a
        // result beyond a million is held at the limit, and 0.12345 becomes 0.123.
        r.level->setRange(-1.0e6, 1.0e6);
        r.level->setDecimals(3);
        r.level->setValue(1.0);
        r.frequency = new QDoubleSpinBox;
        r.frequency->setRange(0.001, 1000.0);
        r.frequency->setDecimals(3);
        r.frequency->setValue(1.0);
        // A steady level has no frequency, so the box is greyed at index 0 only.
        connect(r.shape, &QComboBox::currentIndexChanged, this, [f = r.frequency](int index) { f->setEnabled(index != 0); });
        r.start = new QPushButton(QStringLiteral("Start"));
        r.stop = new QPushButton(QStringLiteral("Stop"));
        connect(r.start, &QPushButton::clicked, this, [this, channel] { startCommand(channel); });
        connect(r.stop, &QPushButton::clicked, this, [this, channel] {
            station_.stopCommand(channel);
            refresh();
        });
        grid->addWidget(r.shape, channel, 1);
        grid->addWidget(r.level, channel, 2);
        grid->addWidget(r.frequency, channel, 3);
        grid->addWidget(r.start, channel, 4);
        grid->addWidget(r.stop, channel, 5);
    }
    commandNotice_ = new QLabel;
    commandNotice_->setWordWrap(true);
    grid->addWidget(commandNotice_, channels() + 1, 0, 1, 6);
    grid->setRowStretch(channels() + 2, 1);
    return box;
}

void StationPanel::fitPaneText()
{
    // Room for the pod's 13 rows of 40 characters, in a fixed font of the panel's size.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font has its own size; taking the panel's keeps the pane in proportion
    // with the other text.
    mono.setPointSizeF(font().pointSizeF());
    paneText_->setFont(mono);
    const QFontMetrics metrics(mono);
    // Both sides of the box's frame and of the document's margin, which take room from the text.
    const int frame = 2 * (paneText_->frameWidth() + static_cast<int>(paneText_->document()->documentMargin()) + 2);
    paneText_->setFixedSize(
        metrics.horizontalAdvance(QString(StationControls::kPaneColumns + 1, QLatin1Char('M'))) + frame,
        metrics.lineSpacing() * StationControls::kPaneRows + frame);
}

// Measures the pane again when the font changes; the check on paneText_ leaves out a change that
// arrives before the Display page is built.
void StationPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && paneText_)
        fitPaneText();
}

// Never lets the window close. With hydraulics on or a command running it stays as it is and says
// why, hydraulics being named first if both hold; otherwise it minimizes, and bringBack() restores
// it.
void StationPanel::closeEvent(QCloseEvent* event)
{
    bool running = false;
    for (int channel = 1; channel <= channels(); ++channel)
        running = running || station_.commandRunning(channel);
    const bool on = station_.hydraulicsOn();
    if (on || running) {
        event->ignore();
        closeNotice_->setText(on ? QStringLiteral("The panel stays open while hydraulics are on: switch them off first.")
                                 : QStringLiteral("The panel stays open while a command runs: stop it first."));
        return;
    }
    event->ignore();
    closeNotice_->clear();
    showMinimized();
}

// Checks the stand first, then sends either a level or a cycle. An emergency stop is named ahead
// of the manifold being off when both hold, and an unknown channel does nothing.
void StationPanel::startCommand(int channel)
{
    const ChannelRow* r = row(channel);
    if (!r)
        return;
    // A command the stand cannot follow is never shown running: refused, with why.
    startRefusal_ = station_.emergencyStopped()                         ? StartRefusal::EmergencyStop
                    : station_.manifold(channel) == StationControls::Off ? StartRefusal::HydraulicsOff
                                                                         : StartRefusal::None;
    // Kept so that refresh() can tell when this very channel's manifold has come on and the notice
    // may go.
    startRefusalChannel_ = channel;
    if (startRefusal_ != StartRefusal::None) {
        const QString refused = startRefusal_ == StartRefusal::EmergencyStop
                                    ? QStringLiteral("emergency stop latched")
                                    : QStringLiteral("the channel's hydraulics are off");
        // Set before refresh(), which leaves the text alone as long as startRefusal_ still
        // describes the stand.
        commandNotice_->setText(QStringLiteral("Start refused on %1: %2.").arg(r->commandName->text(), refused));
        refresh();
        return;
    }
    commandNotice_->clear();
    // The level is typed in the unit the program shows; the stand takes its own.
    const int shape = r->shape->currentIndex();
    // A level is converted with toStand(), a cycle's amplitude with stepToStand(). The index drops
    // by one because Level is not a Shape: Sine, 1 in the box, is sent as 0.
    if (shape == 0)
        station_.startLevel(channel, r->unit.toStand(r->level->value()));
    else
        station_.startCycle(channel, static_cast<StationControls::Shape>(shape - 1),
                            r->unit.stepToStand(r->level->value()), r->frequency->value());
    refresh();
}

// Reads the stand anew and sets every page from it: first the shared state, then names and units,
// switches, notices, and last the panes. The widgets hold no state of the stand's own, so a change
// made elsewhere shows at the next tick.
void StationPanel::refresh()
{
    const bool stopped = station_.emergencyStopped();
    emergencyStop_->setEnabled(!stopped);
    emergencyStop_->setText(stopped ? QStringLiteral("Emergency Stop (latched)") : QStringLiteral("Emergency Stop"));
    const bool on = station_.hydraulicsOn();
    const bool interlocked = station_.interlocked();
    const bool detectorHolds = station_.detectorTripped();
    // The first reason that applies is shown, so with both a stop and a tripped detector the line
    // names the stop.
    hydraulicsState_->setText(
        on              ? QStringLiteral("Hydraulics are on")
        : stopped       ? QStringLiteral("Hydraulics are off: emergency stop latched")
        : detectorHolds ? QStringLiteral("Hydraulics are off: a detector is tripped (reset the detectors)")
        : interlocked   ? QStringLiteral("Hydraulics are off: interlock latched")
                        : QStringLiteral("Hydraulics are off"));
    for (int channel = 1; channel <= channels(); ++channel) {
        ChannelRow& r = rows_[static_cast<std::size_t>(channel - 1)];
        // The channel as the program names it; its number until the program has.
        const std::string name = station_.channelName(channel);
        const QString shown = name.empty() ? QStringLiteral("Channel %1").arg(channel) : QString::fromStdString(name);
        // Written only when different, so an unchanged name costs no new layout ten times a
        // second.
        for (QLabel* label : {r.podName, r.commandName})
            if (label && label->text() != shown)
                label->setText(shown);
        // Until setFeedbackUnits() has given a function, a default ShownUnit is used.
        const ShownUnit unit = units_ ? units_(channel) : ShownUnit();
        const QString suffix = unit.symbol.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(unit.symbol);
        // r.unit still holds the old unit here, and the conversion goes through the stand's value:
        // out of the old unit, into the new one. While the box has no suffix its number is left
        // alone, so the initial 1.0 stays 1.0 in the first unit that has a symbol.
        if (r.level && (r.level->suffix() != suffix || r.unit.scale != unit.scale || r.unit.offset != unit.offset)) {
            // The level typed keeps its meaning in the new unit.
            if (!r.level->suffix().isEmpty())
                r.level->setValue(unit.fromStand(r.unit.toStand(r.level->value())));
            r.level->setSuffix(suffix);
        }
        // Stored only after the conversion above, which needs the old unit; startCommand()
        // converts with this one.
        r.unit = unit;
    }
    hydraulicsOn_->setEnabled(!stopped && !interlocked);
    bool running = false;
    const int pump = station_.pump();
    {
        const QSignalBlocker block(pump_);
        // The pump's state must be 0, 1 or 2, the ids given in stateSwitch(); for any other,
        // button() returns null.
        pump_->button(pump)->setChecked(true);
    }
    // Only Low and High are locked; Off can be pressed whatever the state.
    for (int state : {1, 2})
        pump_->button(state)->setEnabled(!stopped);
    for (int channel = 1; channel <= channels(); ++channel) {
        const ChannelRow& r = rows_[static_cast<std::size_t>(channel - 1)];
        const QSignalBlocker block(r.manifold);
        r.manifold->button(station_.manifold(channel))->setChecked(true);
        // A manifold comes on only with the supply running and no interlock latched.
        for (int state : {1, 2})
            r.manifold->button(state)->setEnabled(!stopped && !interlocked && pump != StationControls::Off);
        r.podControl->setChecked(station_.podControl(channel));
        const bool commanding = station_.commandRunning(channel);
        r.stop->setEnabled(commanding);
        // Gathered over all channels for the close notice below, which goes only when no command
        // runs and hydraulics are off.
        running = running || commanding;
    }
    // A refused reset is told while what it spoke of holds: the detector still
    // tripped, or the interlock still latched.
    const bool refusalHolds = resetRefusal_ == ResetRefusal::DetectorTripped ? detectorHolds && interlocked
                              : resetRefusal_ == ResetRefusal::Latched       ? interlocked && !detectorHolds
                                                                             : false;
    // Example: after a reset refused for a tripped detector, Reset Detectors succeeds;
    // detectorHolds turns false and the notice goes, though the interlock may still be latched and
    // the state line says so.
    if (!refusalHolds) {
        resetRefusal_ = ResetRefusal::None;
        if (!resetNotice_->text().isEmpty())
            resetNotice_->clear();
    }
    // A refused Start is told while what it spoke of holds: the emergency stop still
    // latched, or that channel's hydraulics still off.
    const bool startRefusalHolds =
        startRefusal_ == StartRefusal::EmergencyStop ? stopped
        : startRefusal_ == StartRefusal::HydraulicsOff
            ? startRefusalChannel_ >= 1 && startRefusalChannel_ <= channels() &&
                  station_.manifold(startRefusalChannel_) == StationControls::Off
            : false;
    if (!startRefusalHolds) {
        startRefusal_ = StartRefusal::None;
        if (!commandNotice_->text().isEmpty())
            commandNotice_->clear();
    }
    // The reason the panel stayed open holds no longer.
    if (!on && !running && !closeNotice_->text().isEmpty())
        closeNotice_->clear();

    // The panes: keep the one shown when it is still there.
    const int shownId = paneChoice_->currentIndex() >= 0 && paneChoice_->currentIndex() < static_cast<int>(panes_.size())
                            ? panes_[static_cast<std::size_t>(paneChoice_->currentIndex())].id
                            : 0;
    // Replaced only after shownId was taken, because the box's index refers to the old list.
    panes_ = station_.panes();
    {
        // Clearing and filling the box changes its index, and each change would run showPane() on
        // a half-filled list.
        const QSignalBlocker block(paneChoice_);
        paneChoice_->clear();
        // The id, not the position, is followed: with panes 4, 7, 9 and 7 shown, losing pane 4
        // moves the index from 1 to 0 and 7 stays on view. If the shown pane is gone, the first is
        // taken.
        int index = 0;
        for (std::size_t i = 0; i < panes_.size(); ++i) {
            paneChoice_->addItem(QString::fromStdString(panes_[i].name));
            if (panes_[i].id == shownId)
                index = static_cast<int>(i);
        }
        paneChoice_->setCurrentIndex(panes_.empty() ? -1 : index);
    }
    showPane();
}

// Draws the chosen pane from panes_ as last read, without asking the stand. With no pane the text,
// message and marks are empty and the soft keys are disabled.
void StationPanel::showPane()
{
    const int index = paneChoice_->currentIndex();
    const StationControls::Pane* pane =
        index >= 0 && index < static_cast<int>(panes_.size()) ? &panes_[static_cast<std::size_t>(index)] : nullptr;
    paneChoice_->setEnabled(panes_.size() > 1);
    QStringList rows;
    for (int row = 0; row < StationControls::kPaneRows; ++row)
        rows << (pane ? QString::fromStdString(pane->rows[static_cast<std::size_t>(row)]).left(StationControls::kPaneColumns)
                      : QString());
    const QString text = rows.join(QLatin1Char('\n'));
    // Setting the text resets the cursor and any selection, so it is done only when the text has
    // changed.
    if (paneText_->toPlainText() != text)
        paneText_->setPlainText(text);
    // Rows written with another attribute than plain stand out, as on the pod.
    QList<QTextEdit::ExtraSelection> marks;
    for (int row = 0; pane && row < StationControls::kPaneRows; ++row) {
        const int attribute = pane->attributes[static_cast<std::size_t>(row)];
        // An attribute of 0 counts as plain too, besides kPlainAttribute.
        if (attribute == 0 || attribute == kPlainAttribute)
            continue;
        QTextEdit::ExtraSelection mark;
        // The rows were joined with line breaks, so block number and row number agree; this relies
        // on the text having been set above.
        mark.cursor = QTextCursor(paneText_->document()->findBlockByNumber(row));
        mark.format.setBackground(palette().highlight());
        mark.format.setForeground(palette().highlightedText());
        // Colours the whole line across the box, though the cursor itself selects nothing.
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks << mark;
    }
    // Replaces the earlier marks as a whole, so a row that has become plain loses its highlight.
    paneText_->setExtraSelections(marks);
    paneMessage_->setText(pane ? QString::fromStdString(pane->message) : QString());
    for (int key = 0; key < 3; ++key) {
        // The pod labels its soft keys 1 to 3 as the program named them.
        const QString label = pane ? QString::fromStdString(pane->keyLabels[static_cast<std::size_t>(key)]).trimmed() : QString();
        // A label that is blank after trimming falls back to the key's number, counted from 1:
        // index 0 reads "Key 1".
        softKeys_[static_cast<std::size_t>(key)]->setText(label.isEmpty() ? QStringLiteral("Key %1").arg(key + 1) : label);
        softKeys_[static_cast<std::size_t>(key)]->setEnabled(pane != nullptr);
    }
}

// Turns a channel number, counted from 1, into its entry in rows_, or null when out of range; the
// accessors below rely on it for their own null results.
const StationPanel::ChannelRow* StationPanel::row(int channel) const
{
    return channel >= 1 && channel <= channels() ? &rows_[static_cast<std::size_t>(channel - 1)] : nullptr;
}

// Channel 0 means the pump, 1 and up the manifolds; null for a state outside 0 to 2 or a channel
// out of range.
QAbstractButton* StationPanel::stateButton(int channel, int state) const
{
    if (state < 0 || state > 2)
        return nullptr;
    if (channel == 0)
        return pump_->button(state);
    const ChannelRow* r = row(channel);
    return r ? r->manifold->button(state) : nullptr;
}

QPushButton* StationPanel::runKey(StationControls::RunKey key) const
{
    return runKeys_[static_cast<std::size_t>(key)];
}

// Keys count from 1 here, as pressChannelKey() takes them; anything but 1 or 2 gives null.
QPushButton* StationPanel::channelKey(int channel, int key) const
{
    const ChannelRow* r = row(channel);
    return r ? (key == 1 ? r->key1 : key == 2 ? r->key2 : nullptr) : nullptr;
}

QCheckBox* StationPanel::podControlBox(int channel) const
{
    const ChannelRow* r = row(channel);
    return r ? r->podControl : nullptr;
}

// Keys count from 0 here, unlike channelKey(), matching the index handed to pressSoftKey().
QPushButton* StationPanel::softKey(int key) const
{
    return key >= 0 && key < 3 ? softKeys_[static_cast<std::size_t>(key)] : nullptr;
}

QComboBox* StationPanel::commandShape(int channel) const
{
    const ChannelRow* r = row(channel);
    return r ? r->shape : nullptr;
}

// The box's number is in the unit shown to the operator, not the stand's; startCommand() does the
// conversion.
QDoubleSpinBox* StationPanel::commandLevel(int channel) const
{
    const ChannelRow* r = row(channel);
    return r ? r->level : nullptr;
}

QDoubleSpinBox* StationPanel::commandFrequency(int channel) const
{
    const ChannelRow* r = row(channel);
    return r ? r->frequency : nullptr;
}

QPushButton* StationPanel::commandStart(int channel) const
{
    const ChannelRow* r = row(channel);
    return r ? r->start : nullptr;
}

QPushButton* StationPanel::commandStop(int channel) const
{
    const ChannelRow* r = row(channel);
    return r ? r->stop : nullptr;
}
