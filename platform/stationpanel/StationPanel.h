#pragma once
// The station's hardware panel and hand-held pod, as a window of the simulated
// controller: the pump (HPS) and each channel's manifold, hydraulics on and off, the
// emergency stop, the interlock and detector resets, the pod's keys, the hand-held
// display panes as the pod shows them with their three soft keys, and a command per
// channel standing for a test application (a level, or a cycle). It acts on the stand
// only through StationControls and follows the stand's state while it is shown.

#include "platform/controller/StationControls.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class NeverBlocked;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWindow;

class StationPanel : public QWidget
{
public:
    explicit StationPanel(StationControls& station, QWidget* parent = nullptr);

    // The program's panel: shown (once, and raised again) when the program runs in run
    // mode 3 on the simulated controller and the profile key Station_Panel of the
    // section Test_Stand is not 0; none otherwise. closeForProgram closes it at the
    // program's end.
    // The unit a channel's level and amplitude are given in: the display unit of the
    // feedback of the channel's present mode, as the program shows it (empty: none),
    // with the shown value of a value of the stand (shown = stand * scale + offset).
    struct ShownUnit
    {
        ShownUnit() = default;
        // A unit the stand uses as it is.
        ShownUnit(std::string unitSymbol, double unitScale = 1.0, double unitOffset = 0.0)
            : symbol(std::move(unitSymbol)), scale(unitScale), offset(unitOffset)
        {
        }
        std::string symbol;
        double scale = 1.0;
        double offset = 0.0;
        // A level typed in the unit as the stand takes it, and an amplitude (a step).
        double toStand(double shown) const { return (shown - offset) / scale; }
        double stepToStand(double shown) const { return shown / scale; }
        double fromStand(double stand) const { return stand * scale + offset; }
    };
    using FeedbackUnit = std::function<ShownUnit(int channel)>;
    // The part of the program's main window the panel never covers, on the screen: its
    // title bar, menus and toolbar (empty: its title bar).
    using KeepClear = std::function<QRect()>;
    // beside: the program's main window, which the panel first stands beside, once the
    // window manager has framed it (its frame and size are known only then).
    static StationPanel* showForProgram(bool runMode3, FeedbackUnit units = {}, const QWidget* beside = nullptr,
                                        KeepClear header = {});
    static StationPanel* programPanel();
    // Shown again as it stood (restored when minimised) and raised.
    void bringBack();
    static void closeForProgram();

    // The panel reads the stand's state again (it does so on its own while shown).
    void refresh();
    void setFeedbackUnits(FeedbackUnit units);
    // Moves the panel beside the window, wholly on the window's screen: to its right,
    // else to its left, else below it at the screen's right edge; where the screen has
    // room for none, at the screen's right edge below `header` (the part of the window
    // that stays uncovered; empty: its title bar).
    void placeBeside(const QWidget& window, const QRect& header = QRect());
    // The same once the window manager has framed the window (at once where it has,
    // or where the window system frames no windows).
    void placeBesideWhenFramed(const QWidget& window, KeepClear header = {});
    // A channel's name as the pod and the commands show it.
    QLabel* channelName(int channel, int page) const;

    // The controls, by what they do (for the operator's tests).
    QPushButton* emergencyStopButton() const { return emergencyStop_; }
    QPushButton* resetInterlocksButton() const { return resetInterlocks_; }
    QPushButton* resetDetectorsButton() const { return resetDetectors_; }
    QPushButton* hydraulicsOnButton() const { return hydraulicsOn_; }
    QPushButton* hydraulicsOffButton() const { return hydraulicsOff_; }
    QLabel* hydraulicsState() const { return hydraulicsState_; }
    // Why the panel did not close (empty once it could).
    QLabel* closeNotice() const { return closeNotice_; }
    // Why the last Reset Interlocks did not take (empty once that no longer holds).
    QLabel* resetNotice() const { return resetNotice_; }
    // Why the last Start was refused (the station could not move the channel).
    QLabel* commandNotice() const { return commandNotice_; }
    // The pump's (channel 0) or a channel's Off, Low or High switch.
    QAbstractButton* stateButton(int channel, int state) const;
    QPushButton* runKey(StationControls::RunKey key) const;
    QPushButton* channelKey(int channel, int key) const;
    QCheckBox* podControlBox(int channel) const;
    QPushButton* releaseKey() const { return release_; }
    QComboBox* paneChoice() const { return paneChoice_; }
    QPlainTextEdit* paneText() const { return paneText_; }
    QLabel* paneMessage() const { return paneMessage_; }
    QPushButton* softKey(int key) const;
    // A channel's command: its shape (Level, Sine, Triangle, Square), its level or
    // amplitude, its frequency, Start and Stop.
    QComboBox* commandShape(int channel) const;
    QDoubleSpinBox* commandLevel(int channel) const;
    QDoubleSpinBox* commandFrequency(int channel) const;
    QPushButton* commandStart(int channel) const;
    QPushButton* commandStop(int channel) const;
    int channels() const { return static_cast<int>(rows_.size()); }
    // The pages: Hydraulics (pump and manifolds), Pod, Display, Commands.
    QTabWidget* pages() const { return tabs_; }

protected:
    void changeEvent(QEvent* event) override;
    // The station's hardware cannot be closed away: while hydraulics are on or a command
    // runs the panel stays and says why; otherwise its close minimizes it, and it comes
    // back from the window list or when the program shows a configuration. The
    // program's end closes it (closeForProgram).
    void closeEvent(QCloseEvent* event) override;
    // A panel that grows (a unit shown beside a level) stays wholly on its screen.
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ChannelRow
    {
        QButtonGroup* manifold = nullptr;
        QLabel* podName = nullptr;
        QLabel* commandName = nullptr;
        QPushButton* key1 = nullptr;
        QPushButton* key2 = nullptr;
        QCheckBox* podControl = nullptr;
        QComboBox* shape = nullptr;
        QDoubleSpinBox* level = nullptr;
        QDoubleSpinBox* frequency = nullptr;
        QPushButton* start = nullptr;
        QPushButton* stop = nullptr;
        // The unit the level is shown in now.
        ShownUnit unit;
    };
    QLayout* buildPanelKeys();
    QWidget* buildHydraulics();
    QWidget* buildPod();
    QWidget* buildDisplay();
    QWidget* buildCommands();
    QButtonGroup* stateSwitch(QWidget* parent, const std::vector<QAbstractButton*>& into);
    void startCommand(int channel);
    void fitPaneText();
    void showPane();
    const ChannelRow* row(int channel) const;

    StationControls& station_;
    std::vector<ChannelRow> rows_;
    QPushButton* emergencyStop_ = nullptr;
    QPushButton* resetInterlocks_ = nullptr;
    QPushButton* resetDetectors_ = nullptr;
    QPushButton* hydraulicsOn_ = nullptr;
    QPushButton* hydraulicsOff_ = nullptr;
    QLabel* hydraulicsState_ = nullptr;
    QLabel* closeNotice_ = nullptr;
    QLabel* resetNotice_ = nullptr;
    QLabel* commandNotice_ = nullptr;
    // Why the last Reset Interlocks did not take, while that holds.
    enum class ResetRefusal { None, DetectorTripped, Latched } resetRefusal_ = ResetRefusal::None;
    // Why the last Start did not run, and on which channel, while that holds.
    enum class StartRefusal { None, EmergencyStop, HydraulicsOff } startRefusal_ = StartRefusal::None;
    int startRefusalChannel_ = 0;
    QButtonGroup* pump_ = nullptr;
    std::vector<QPushButton*> runKeys_;
    QPushButton* release_ = nullptr;
    QComboBox* paneChoice_ = nullptr;
    QPlainTextEdit* paneText_ = nullptr;
    QLabel* paneMessage_ = nullptr;
    std::vector<QPushButton*> softKeys_;
    std::vector<StationControls::Pane> panes_;
    QTabWidget* tabs_ = nullptr;
    QTimer* timer_ = nullptr;
    FeedbackUnit units_;
    // No modal window of the program ever blocks the panel.
    NeverBlocked* neverBlocked_ = nullptr;
};
