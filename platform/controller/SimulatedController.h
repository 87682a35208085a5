#pragma once
// The simulated object manager and controller box: every call is answered at once
// from a state that keeps what was defined, so that it reads back consistently.
//
// Most setters and getters are data-driven: a setter stores its value arguments under
// the property name and its addressing arguments (channel, input, handle, ...), and the
// matching getter reads them back or gives the property's default. The calls with an
// effect of their own (handles, events, buffers, rates, firmware reset, calibration,
// load-path stiffness) have their own handlers.
//
// Event sources are bound by the connect calls under a source key; firing a source
// queues its bound id in the controller message queue. Source keys:
//   "Cd:<source>", "CdInput:<input>:<type>", "Aio:<channel>:<type>", "Hio:<source>",
//   "PodKey:<key>", "Pane:<pane>:<code>", "SgcFeedback:<channel>:<0|1>",
//   "SgcErrLimit:<channel>:<0|1>", "SgcGain:<channel>:<mode>", "DrpUnderPeak:<channel>:<0|1>".
// The auto tuner (AutoTuner) runs on the stand: it opens the tuned channel's valve a
// little, records the tuned mode's feedback at the ticks and proposes gains from the
// response; its three events come in order as it opens the valve, as the recording
// ends, and when the proposal is ready (not before kAutoTuneDelay of stand time).
//
// The detectors are watched at every controller tick: an A/D limit ("LimitActions"
// given), the control error of a channel's present error-limited mode against the
// limits sent for that mode (its magnitude beyond the minimum error trips side 0,
// beyond the maximum side 1; "SgcErrorActions" given) and the underpeaks of an input
// (a peak, found once the signal falls back by the sensitivity, short of the maximum
// level trips side 1, a valley short of the minimum side 0; "UnderPeakActions" given).
// A side bound to an action of type none is off. A side trips once until its reset:
// its event source fires, then its action runs (indicate: nothing more):
// hydraulics off takes every manifold off, interlock raises the controller interlock
// ("Hio:23") and takes the hydraulics off, hold and ramp switch each channel the
// action names to its mode, starting from where the feedback stands, and hold there or
// ramp to the action's level over its ramp time. A fired action reads back through ActGetFiredState until the
// interlock is reset.
// A test holds a channel's reading fixed with the property "Reading" keyed by the
// channel: the input poll, the buffers and the running reductions all read it.
//
// Behind the controller stands a simulated test stand (TestStand): each control
// channel's plant feeds its transducers to the A/D channels of the conditioner slots
// the profile wires them to (while a conditioner is allocated on that slot), the loops
// of the channels' present modes are closed on them at every controller tick, and the
// running data reductions sample at the ticks. A channel nothing drives reads a slow
// sine. The stand's clock follows the wall clock, advanced inside the calls and the
// message wait (at most kMaxCatchUp of simulated time per wake-up; beyond that it
// skips ahead); with stepped time it moves only when stepTime is called.
#include "platform/controller/AutoTuner.h"
#include "platform/controller/ControllerBackend.h"
#include "platform/controller/PlantSettings.h"
#include "platform/controller/TestStand.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SimulatedController : public ControllerBackend
{
public:
    // dataFolder gives the folder of the firmware, calibration and load-path files.
    // profile reads the station profile (the plant sections); report writes a line to
    // the controller's message log (a refused plant setting).
    explicit SimulatedController(std::function<std::filesystem::path()> dataFolder,
                                 PlantSettings::Reader profile = {},
                                 std::function<void(const std::string&)> report = {});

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
    void setBoxResponding(bool responding);
    void setOtherInstanceRunning(bool running);
    std::size_t queuedMessages() const;
    int liveHandles() const;
    // The simulated reading of an A/D channel in engineering units.
    float reading(int16_t channel) const;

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
    // The refused plant settings of the profile, as reported.
    std::vector<std::string> standProblems() const;

    static constexpr int kMaxHandles = 4096;
    // The least stand time an auto-tuning run takes before its completion event.
    static constexpr std::chrono::milliseconds kAutoTuneDelay{300};
    // The most simulated time one wake-up runs; and how often the message wait wakes
    // to keep the stand going with the wall clock.
    static constexpr double kMaxCatchUp = 0.25;
    static constexpr std::chrono::milliseconds kStandWake{20};
    // The header line that begins each file the box is reset with, as the box checks
    // it: the box configuration file, and the firmware, reset and skip images. A file
    // without its header (or a missing one, or not a regular file) is not taken:
    // the reset fails with KRM_FILE_NOT_FOUND.
    static constexpr std::string_view kConfigurationHeader = "#CVBOX configuration";
    static constexpr std::string_view kImageHeader = "#CVBOX image";

private:
    using Handler = std::function<ControllerReply(const CallArgs&)>;
    struct Handle
    {
        std::string kind;
        int16_t a = 0; // slot, channel or buffer
        int16_t b = 0; // kind of segment generator, event id, ...
    };
    struct Buffer
    {
        int32_t points = 0;
        int16_t eventId = 0;
        std::vector<int16_t> channels;
        std::deque<std::vector<float>> data; // one per channel; never resized after connect
        int32_t count = 0;
        bool block = false; // a block buffer raises no event when it fills
    };

    void define();
    void defineLinkAndDefinition();
    void defineAio();
    void defineCond();
    void defineSgc();
    void defineHardware();
    void defineDataReduction();
    void defineLocalData();
    // Data reduction kinds and the sampling of the running ones (SimulatedDataReduction).
    enum : int32_t { kDrpTimed = 1, kDrpPeakValley = 2, kDrpRunningMax = 3, kDrpRunningMin = 4 };
    struct Reduction
    {
        int32_t kind = 0;
        int16_t buffer = 0;
        int16_t channel = 0;
        int32_t count = -1;   // timed: the points wanted, -1 without end
        double period = 0.0;  // timed: seconds between samples
        double due = 0.0;     // timed: stand time of the next sample
        bool running = false;
        double sampledAt = -1.0; // timed: stand time of the newest sample
        bool hasValue = false;
        float value = 0.0f;   // running extreme
        bool hasExtremes = false;
        float peak = 0.0f, valley = 0.0f;
        bool lastWasPeak = true;
    };
    void advanceReductionsLocked(int16_t buffer);
    // The running reductions take their samples of a controller tick.
    void sampleReductionsLocked();
    // A new newest sample of the buffer's channels; replace: the newest one taken again.
    void appendSampleLocked(Buffer& buffer, bool fromTick, bool replace = false);
    static void foldPeakValley(Reduction& r, float now);
    void removeHandleLocked(int16_t id);
    // The stand follows the controller's state: plant settings (once after a reset), the
    // rate, the A/D channels' sources and the loops (after any call that may change them).
    void syncStandLocked();
    void loadStandLocked();
    void advanceStandLocked(double to, long maxTicks);
    void followWallClockLocked();
    float sineLocked(int16_t channel) const;
    void defineControl();
    // Segment-generator calls address their channel through a handle: the values are
    // kept by channel, so that every handle of the channel reads them back.
    void sgcSetter(const std::string& name, const std::string& prop, int extraKeys);
    void sgcGetter(const std::string& name, const std::string& prop, int extraKeys, CallArgs defaults);

    // A setter storing args[keys..] under prop/args[0..keys); each key must lie in
    // [minKey, maxKey]. With a handle kind, the first key is a handle of that kind.
    void setter(const std::string& name, const std::string& prop, int keys, int minKey = 1, int maxKey = 64,
                const std::string& handleKind = {});
    void getter(const std::string& name, const std::string& prop, int keys, CallArgs defaults, int minKey = 1,
                int maxKey = 64, const std::string& handleKind = {});
    // A connect call: args[0..keys) address the source, args[idIndex] is the id (0 unbinds).
    void binder(const std::string& name, const std::string& prefix, int keys, int idIndex);
    void handleBinder(const std::string& name, const std::string& prefix, const std::vector<int>& idIndexes,
                      bool modeKey);

    ControllerReply checkKeys(const CallArgs& args, int keys, int minKey, int maxKey,
                              const std::string& handleKind) const;
    static std::string key(const std::string& prop, const CallArgs& args, int keys);
    int16_t allocateHandle(Handle handle);
    const Handle* handle(int32_t id, const std::string& kind) const;
    void queueLocked(int16_t id);
    bool fireLocked(const std::string& source);
    CallArgs prop(const std::string& name, const CallArgs& keys, CallArgs fallback) const;
    std::filesystem::path resolveFile(std::u16string_view name) const;
    // Whether the named file is a regular file that begins with the header line.
    bool isBoxFile(std::u16string_view name, std::string_view header) const;
    float readingLocked(int16_t channel) const;
    // A reading beyond an armed A/D limit trips it: its event source fires once, and the
    // trip stays ("ADTripped/<channel>/<side>") until AioResetADLimits.
    void checkLimitsLocked(int16_t channel, float value);
    // What is checked at every tick, as the controller's state gives it (rebuilt with the
    // stand), and the check itself.
    struct Watch
    {
        enum Kind { Limit, Error, UnderPeak } kind = Limit;
        int32_t channel = 0;  // A/D channel (limit) or control channel
        int32_t input = 0;    // underpeak: the A/D channel watched
        float low = 0.0f, high = 0.0f, sensitivity = 0.0f;
        std::array<int32_t, 2> actions{};
        std::array<bool, 2> armed{}; // the side can trip
    };
    struct PeakTracker
    {
        bool started = false, rising = true;
        float extreme = 0.0f;
    };
    void buildWatchesLocked();
    void checkDetectorsLocked();
    // The side of a detector trips unless it has (the trip kept under trippedKey): its
    // source fires and its action runs.
    void tripLocked(const std::string& trippedKey, const std::string& source, int32_t action);
    void runActionLocked(int32_t action);
    // Every manifold off, with the events of each one that was on and of the supply.
    void hydraulicsOffLocked();
    // A channel switched to a mode of its own (a hold or ramp action): the stand follows.
    void switchModeLocked(int32_t channel, int32_t mode);
    void runTickLocked();
    void tuneTickLocked();
    void endTuneLocked();
    std::vector<int32_t> feedbackChannelsLocked(int32_t channel) const;
    // The input (its A/D channel) is the feedback of a running control mode.
    bool feedbackInUseLocked(int32_t input) const;
    // The A/D channel of the conditioner's slot takes the A/D scale and polarity the
    // card holds for that range (a range the card never set up changes nothing).
    void applyCardRangeLocked(int16_t condHandle, int32_t range);

    std::function<std::filesystem::path()> dataFolder_;
    std::unordered_map<std::string, Handler> handlers_;
    mutable std::mutex mutex_;
    std::condition_variable messageReady_;
    std::deque<int16_t> queue_;
    std::map<std::string, CallArgs> props_;
    std::map<int16_t, Handle> handles_;
    int16_t nextHandle_ = 1;
    std::map<std::string, int16_t> bindings_;
    std::map<int16_t, Buffer> buffers_;
    bool mciOpen_ = false;
    bool boxResponding_ = true;
    bool otherInstance_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::map<int16_t, Reduction> reductions_;

    PlantSettings::Reader profile_;
    std::function<void(const std::string&)> report_;
    TestStand stand_;
    bool stepped_ = false;
    bool standLoaded_ = false;
    bool standDirty_ = true;
    std::array<int32_t, TestStand::kChannels + 1> valveSlots_{};
    std::array<PlantSettings, TestStand::kChannels + 1> plants_{};
    std::vector<std::string> standProblems_;
    std::vector<Watch> watches_;
    std::array<PeakTracker, TestStand::kChannels + 1> peaks_{};
    AutoTuner tuner_;
    struct TuneRun
    {
        int32_t channel = 0, feedback = 0;
        std::array<int16_t, 3> ids{};
        int raised = 0;        // events raised so far
        double started = 0.0;  // stand time of the start
        bool active = false;   // the events are not all out yet
    } tune_;
};
