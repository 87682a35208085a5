#pragma once
// The simulated object manager and controller box: every call is answered at once
// from a state that keeps what was defined, so that it reads back consistently.
//
// The calls are answered by their families, one class each, over one shared store
// (ControllerStore: settings, handles, bound event sources, the message queue):
//   SimulatedLink           link, box reset and files, definition counts, Cal, Lpk
//   SimulatedInputs         conditioners and A/D channels, the definition's inputs
//   SimulatedControl        segment generators, control definition, valve drivers
//   SimulatedClock          the rate and the stand's time
//   SimulatedHydraulics     manifolds, interlock reset, pod, small hardware calls
//   SimulatedDetectors      A/D limits, error limits, underpeaks and their actions
//   SimulatedDataReduction  buffers and data reductions
//   SimulatedAutoTune       auto tuning on the stand
//   SimulatedPanes          hand-held display panes
//   SimulatedStation        the station's cards and plants; the stand following the state
//
// Event sources are bound by the connect calls under a source key; firing a source
// queues its bound id in the controller message queue. Source keys:
//   "Cd:<source>", "CdInput:<input>:<type>", "Aio:<channel>:<type>", "Hio:<source>",
//   "PodKey:<key>", "Pane:<pane>:<code>", "SgcFeedback:<channel>:<0|1>",
//   "SgcErrLimit:<channel>:<0|1>", "SgcGain:<channel>:<mode>", "DrpUnderPeak:<channel>:<0|1>".
//
// Behind the controller stands a simulated test stand (TestStand): each control
// channel's plant feeds its transducers to the A/D channels of the conditioner slots
// the profile wires them to (while a conditioner is allocated on that slot), the loops
// of the channels' present modes are closed on them at every controller tick, and the
// running data reductions, the detectors and the auto tuner run at the ticks. A
// channel nothing drives reads a slow sine. The station's panel acts on the stand
// through StationControls, which the controller implements.
#include "platform/controller/ControllerBackend.h"
#include "platform/controller/ControllerStore.h"
#include "platform/controller/PlantSettings.h"
#include "platform/controller/SimulatedAutoTune.h"
#include "platform/controller/SimulatedClock.h"
#include "platform/controller/SimulatedControl.h"
#include "platform/controller/SimulatedDataReduction.h"
#include "platform/controller/SimulatedDetectors.h"
#include "platform/controller/SimulatedHydraulics.h"
#include "platform/controller/SimulatedInputs.h"
#include "platform/controller/SimulatedLink.h"
#include "platform/controller/SimulatedPanes.h"
#include "platform/controller/SimulatedStation.h"
#include "platform/controller/StationControls.h"
#include "platform/controller/TestStand.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SimulatedController : public ControllerBackend, public StationControls
{
public:
    // dataFolder gives the folder of the firmware, calibration and load-path files.
    // profile reads the station profile (the plant sections); report writes a line to
    // the controller's message log (a refused plant setting).
    explicit SimulatedController(std::function<std::filesystem::path()> dataFolder,
                                 PlantSettings::Reader profile = {},
                                 std::function<void(const std::string&)> report = {},
                                 PlantSettings::Placer placer = {});

    ControllerReply invoke(const ControllerCall& call) override;
    void postMessage(int16_t id) override;
    bool waitMessage(int16_t& id, std::chrono::milliseconds timeout) override;
    bool takeMessage(int16_t& id) override;
    void reset() override;

    // Queues the id bound to the source; false when none is bound.
    bool fire(const std::string& source);
    int16_t boundId(const std::string& source) const;
    std::vector<std::string> boundSources() const;
    std::optional<CallArgs> property(const std::string& name, const CallArgs& keys) const;
    void setProperty(const std::string& name, const CallArgs& keys, CallArgs values);
    void clearProperty(const std::string& name, const CallArgs& keys);
    void setBoxResponding(bool responding);
    void setOtherInstanceRunning(bool running);
    std::size_t queuedMessages() const;
    // The messages queued since the controller was made or reset, taken or not.
    std::size_t raisedMessages() const;
    int liveHandles() const;
    // The simulated reading of an A/D channel in engineering units.
    float reading(int16_t channel);

    // The test stand. With stepped time the clock moves only by stepTime.
    void useSteppedTime(bool stepped);
    void stepTime(double seconds);
    double standTime() const;
    // The channel's manifold (0 Off, 1 Low, 2 High), as the station's operator sets it:
    // the manifold's event source fires on a change, and "Hio:35"/"Hio:36" when the
    // first manifold comes on or the last goes off. False for a channel not on the stand.
    bool setHydraulics(int channel, int state);
    int hydraulics(int channel) const;
    // The segment generator's command of a channel, in its feedback's units.
    void setCommand(int channel, double level);
    void cycleCommand(int channel, double amplitude, double frequency);
    void holdCommand(int channel);
    // The plant of a control channel as it stands, without the transducers' noise.
    struct PlantState
    {
        double displacement = 0.0; // mm
        double force = 0.0;        // kN
    };
    PlantState plantState(int channel) const;
    // The refused plant settings of the profile, as reported.
    std::vector<std::string> standProblems() const;
    // How often the stand followed changed settings since the controller was made.
    std::size_t standSyncs() const;

    // StationControls: the station's panel.
    int channels() override;
    std::string channelName(int channel) const override;
    int pump() const override;
    bool setPump(int state) override;
    int manifold(int channel) const override;
    bool setManifold(int channel, int state) override;
    bool hydraulicsOn() const override;
    bool setHydraulicsOn(bool on) override;
    void emergencyStop() override;
    bool emergencyStopped() const override;
    void resetInterlocks() override;
    bool interlocked() const override;
    bool detectorTripped() const override;
    void resetDetectors() override;
    void pressRunKey(RunKey key) override;
    void pressChannelKey(int channel, int key) override;
    void setPodControl(int channel, bool on) override;
    bool podControl(int channel) const override;
    void pressPodRelease() override;
    std::vector<Pane> panes() const override;
    void pressSoftKey(int pane, int key) override;
    bool startLevel(int channel, double level) override;
    bool startCycle(int channel, Shape shape, double amplitude, double frequency) override;
    void stopCommand(int channel) override;
    bool commandRunning(int channel) const override;

    static constexpr int kMaxHandles = ControllerStore::kMaxHandles;
    static constexpr std::chrono::milliseconds kAutoTuneDelay = SimulatedAutoTune::kAutoTuneDelay;
    static constexpr double kMaxCatchUp = SimulatedClock::kMaxCatchUp;
    // How often the message wait wakes to keep the stand going with the wall clock: as
    // often as the link is polled, so that the wait wakes once for both.
    static constexpr std::chrono::milliseconds kStandWake{50};
    static constexpr std::string_view kConfigurationHeader = SimulatedLink::kConfigurationHeader;
    static constexpr std::string_view kImageHeader = SimulatedLink::kImageHeader;

private:
    // The stand follows the controller's state: plant settings (once after a reset), the
    // rate, the A/D channels' sources and the loops (after any call that may change them).
    void syncStandLocked();
    void runTickLocked();
    void boxResetLocked();
    bool validChannel(int channel) const { return channel >= 1 && channel <= TestStand::kChannels; }
    // The channel's test application ends: its command holds where it stands.
    void endCommandLocked(int channel);

    mutable std::mutex mutex_;
    ControllerStore store_;
    TestStand stand_;
    SimulatedClock clock_;
    SimulatedStation station_;
    SimulatedHydraulics hydraulics_;
    SimulatedDetectors detectors_;
    SimulatedInputs inputs_;
    SimulatedDataReduction dataReduction_;
    SimulatedControl control_;
    SimulatedAutoTune autoTune_;
    SimulatedPanes panes_;
    SimulatedLink link_;

    // The panel's own state: the pump, the latched emergency stop, pod control and the
    // test applications' commands by channel.
    int pump_ = Off;
    bool emergencyStop_ = false;
    std::array<bool, TestStand::kChannels + 1> podControl_{};
    std::array<bool, TestStand::kChannels + 1> commanding_{};
    std::size_t standSyncs_ = 0;
};
