/*
 * Answers controller calls by name from handlers kept in a shared store, and keeps a simulated
 * test stand in step with the settings those calls change. A call that reads the stand first has
 * it follow the settings; then the stand catches up with the wall clock unless time is stepped,
 * the handler runs, and the settings are marked as changed. At a tick the calculations,
 * reductions, detectors and auto tuner run in that order, and the events raised wait in a message
 * queue that waitMessage and takeMessage empty. The panel methods work on the same store and
 * stand. One mutex guards the whole state: public methods take it, and methods ending in Locked
 * expect it to be held.
 */
#include "platform/controller/SimulatedController.h"

#include "platform/controller/SimulatedCalls.h"
#include "platform/controller/Utf16.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace simulated;

// The members are built in the order the header declares them, the store and the stand first
// because the others keep references to them. The clock's callbacks reach inputs_, detectors_ and
// autoTune_, which are built after it, so they must not run during construction. The detectors and
// the inputs need each other; the lambda for the sine bounds closes that circle, since it looks up
// inputs_ when called and not when made.
SimulatedController::SimulatedController(std::function<std::filesystem::path()> dataFolder,
                                         PlantSettings::Reader profile,
                                         std::function<void(const std::string&)> report,
                                         PlantSettings::Placer placer)
    : clock_(store_, stand_, [this] { runTickLocked(); },
             [this] {
                 // These are the parts runTickLocked serves, so a new part that works at the ticks
                 // belongs in both places.
                 return inputs_.calculating() || dataReduction_.sampling() || detectors_.watching() ||
                        autoTune_.active();
             },
             [this] { syncStandLocked(); }),
      station_(store_, stand_, std::move(profile), std::move(report), std::move(placer)), hydraulics_(store_, stand_),
      detectors_(store_, stand_, hydraulics_, [this] { syncStandLocked(); },
                 [this](int16_t channel, float& low, float& high) { return inputs_.sineBoundsLocked(channel, low, high); }),
      inputs_(store_, stand_, station_, detectors_), dataReduction_(store_, stand_, inputs_),
      control_(store_, stand_, station_), autoTune_(store_, stand_), panes_(store_),
      link_(store_, std::move(dataFolder), [this] { boxResetLocked(); })
{
    // The stand calls this back while the mutex is already held, so it must go to a Locked method
    // and not to a public one, which would lock again.
    stand_.setFallback([this](int channel, const TestStand::AdChannel& map) {
        return inputs_.fallbackLocked(static_cast<int16_t>(channel), map);
    });
    // The stand stops the command of a channel whose manifold goes off: its test
    // application ends there and then.
    hydraulics_.setChannelOff([this](int channel) { endCommandLocked(channel); });
    // The handlers are defined once, here. reset() does not define them again, so clearing the
    // store has to leave them in place. They are kept by name, so two families must not define the
    // same call.
    link_.define();
    inputs_.define();
    control_.define();
    clock_.define();
    hydraulics_.define();
    detectors_.define();
    dataReduction_.define();
    autoTune_.define();
    panes_.define();
}

// Goes on only when the station reports that it followed a change, so callers can ask for it
// before every read at little cost. The rate is followed first, then the inputs, and the
// detectors' watches are rebuilt last. The count lets a test see how many such passes were made.
void SimulatedController::syncStandLocked()
{
    if (station_.syncStandLocked()) {
        ++standSyncs_;
        clock_.followRateLocked();
        inputs_.syncLocked();
        detectors_.buildWatchesLocked();
    }
}

void SimulatedController::runTickLocked()
{
    // The calculations read the inputs of the tick; the reductions and detectors both.
    if (inputs_.calculating())
        inputs_.runCalculationsLocked();
    // Sampling comes after the calculations, so a buffer connected to a calculated channel stores
    // this tick's value and not the one from the tick before.
    if (dataReduction_.sampling())
        dataReduction_.sampleReductionsLocked();
    // Checked after the sampling, so the tick that trips a detector is already in the buffers when
    // the detector's action runs.
    if (detectors_.watching())
        detectors_.checkDetectorsLocked();
    autoTune_.tuneTickLocked();
}

// Handed to the link as its callback for a box reset; it runs under the mutex like the handlers.
// The manifolds are set off on the stand itself and not through hydraulics_.setManifoldLocked,
// which the operator's changes go through.
void SimulatedController::boxResetLocked()
{
    dataReduction_.clear();
    for (int channel = 1; channel <= TestStand::kChannels; ++channel)
        stand_.setHydraulics(channel, TestStand::Off);
}

// ---- the backend interface ----

ControllerReply SimulatedController::invoke(const ControllerCall& call)
{
    // Held for the whole call, handler included. The mutex is not recursive, so a handler must not
    // call a public method of this class.
    std::lock_guard lock(mutex_);
    const auto it = store_.handlers.find(call.name);
    if (it == store_.handlers.end())
        return ControllerReply::failed(KRM_BAD_ARGUMENT); // a call this controller does not know
    // A call that only keeps settings leaves the stand as it is: the stand follows the
    // settings once, before it next runs a tick or is read.
    station_.loadLocked();
    const auto use = store_.standUse.find(call.name);
    if (use != store_.standUse.end() && use->second == ControllerStore::StandUse::Reads)
        syncStandLocked();
    // The time up to this call runs before the handler does, so it passes under the settings that
    // held until now and not under those the call is about to make.
    if (!clock_.stepped())
        clock_.followWallClockLocked();
    ControllerReply reply = it->second(call.args);
    reply.standTime = stand_.time();
    // The frequent reads change nothing the stand follows.
    static const std::string_view reads[] = {"AioADReadAllPlusSgc", "BufGetData", "BufCount", "DrpGetValue",
                                             "SgcGetMode", "MciGetChanNum"};
    // Every call not in the list marks the settings as changed, even one that failed. Leaving a
    // pure read out of the list costs an extra sync; listing a call that changes a setting would
    // leave the stand on the old value.
    if (std::find(std::begin(reads), std::end(reads), call.name) == std::end(reads))
        store_.standDirty = true;
    // A loop changed: it starts from where its feedback stands now, as the call came.
    if (use != store_.standUse.end() && use->second == ControllerStore::StandUse::Loops &&
        station_.loopChangedLocked())
        syncStandLocked();
    return reply;
}

void SimulatedController::postMessage(int16_t id)
{
    std::lock_guard lock(mutex_);
    store_.queueLocked(id);
}

// Waits for a message while it keeps the stand running. The queue is looked at before the
// deadline, so a zero timeout still returns a message that is already queued, and one raised by
// the last catch-up is not missed. On false, id is left as it was.
bool SimulatedController::waitMessage(int16_t& id, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!store_.queue.empty())
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // With the wall clock running, a 200 ms wait is cut into sleeps of at most 50 ms
        // (kStandWake). With stepped time nothing has to run meanwhile, so it sleeps up to the
        // deadline unless it is notified.
        auto wake = deadline;
        // The stand keeps going with the wall clock while nothing calls.
        if (!clock_.stepped())
            wake = std::min(wake, now + kStandWake);
        // The wait releases the mutex, so other threads can make calls and queue messages
        // meanwhile. A wake without a message does no harm, as the loop looks at the queue again.
        store_.messageReady.wait_until(lock, wake);
        if (!clock_.stepped())
            clock_.followWallClockLocked();
    }
    id = store_.queue.front();
    store_.queue.pop_front();
    return true;
}

// Unlike waitMessage, this neither waits nor moves the stand's time: it takes what is queued now.
bool SimulatedController::takeMessage(int16_t& id)
{
    std::lock_guard lock(mutex_);
    if (store_.queue.empty())
        return false;
    id = store_.queue.front();
    store_.queue.pop_front();
    return true;
}

// Puts the state back to its start while the object, its handlers and its callbacks live on.
// standSyncs_ is kept, since it counts from when the controller was made. Running test
// applications are forgotten without a "Cd:2" event.
void SimulatedController::reset()
{
    std::lock_guard lock(mutex_);
    autoTune_.clear();
    detectors_.clear();
    store_.clear();
    dataReduction_.clear();
    inputs_.clear();
    link_.clear();
    // A fresh stand at rest, its settings read again from the profile.
    stand_ = TestStand();
    // The new stand came without the fallback the constructor had set, so it is set again.
    // Assigning into stand_, rather than making another object, keeps the references held by the
    // other members valid.
    stand_.setFallback([this](int channel, const TestStand::AdChannel& map) {
        return inputs_.fallbackLocked(static_cast<int16_t>(channel), map);
    });
    station_.clear();
    clock_.restart();
    pump_ = Off;
    emergencyStop_ = false;
    podControl_ = {};
    commanding_ = {};
}

// ---- test controls ----

bool SimulatedController::fire(const std::string& source)
{
    std::lock_guard lock(mutex_);
    return store_.fireLocked(source);
}

// 0 means that nothing is bound to the source.
int16_t SimulatedController::boundId(const std::string& source) const
{
    std::lock_guard lock(mutex_);
    const auto it = store_.bindings.find(source);
    return it == store_.bindings.end() ? 0 : it->second;
}

std::vector<std::string> SimulatedController::boundSources() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [source, id] : store_.bindings)
        out.push_back(source);
    return out;
}

// Gives the value as stored, without a default, so a setting that was never made (nullopt) can be
// told from one holding an empty list.
std::optional<CallArgs> SimulatedController::property(const std::string& name, const CallArgs& keys) const
{
    std::lock_guard lock(mutex_);
    const auto it = store_.props.find(ControllerStore::key(name, keys, static_cast<int>(keys.size())));
    if (it == store_.props.end())
        return std::nullopt;
    return it->second;
}

// Replaces the whole value list and syncs at once, so a test sees the stand follow without making
// a call or running a tick.
void SimulatedController::setProperty(const std::string& name, const CallArgs& keys, CallArgs values)
{
    std::lock_guard lock(mutex_);
    store_.props[ControllerStore::key(name, keys, static_cast<int>(keys.size()))] = std::move(values);
    store_.standDirty = true;
    syncStandLocked();
}

// With the entry gone, handlers that read this setting get the default they pass to store_.prop.
void SimulatedController::clearProperty(const std::string& name, const CallArgs& keys)
{
    std::lock_guard lock(mutex_);
    store_.props.erase(ControllerStore::key(name, keys, static_cast<int>(keys.size())));
    store_.standDirty = true;
    syncStandLocked();
}

void SimulatedController::setBoxResponding(bool responding)
{
    std::lock_guard lock(mutex_);
    link_.setBoxResponding(responding);
}

void SimulatedController::setOtherInstanceRunning(bool running)
{
    std::lock_guard lock(mutex_);
    link_.setOtherInstanceRunning(running);
}

std::size_t SimulatedController::queuedMessages() const
{
    std::lock_guard lock(mutex_);
    return store_.queue.size();
}

std::size_t SimulatedController::raisedMessages() const
{
    std::lock_guard lock(mutex_);
    return store_.raised;
}

int SimulatedController::liveHandles() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(store_.handles.size());
}

// Follows changed settings first, but does not itself catch up with the wall clock as invoke does.
float SimulatedController::reading(int16_t channel)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    return inputs_.readingLocked(channel);
}

// ---- the test stand ----

void SimulatedController::useSteppedTime(bool stepped)
{
    std::lock_guard lock(mutex_);
    clock_.useSteppedTimeLocked(stepped);
}

// Syncs before stepping, so that the ticks of this step already run with settings changed since
// the last one.
void SimulatedController::stepTime(double seconds)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    clock_.stepLocked(seconds);
}

double SimulatedController::standTime() const
{
    std::lock_guard lock(mutex_);
    return stand_.time();
}

// Works below the panel: unlike setManifold it does not ask for a running pump or look at the
// emergency stop, and it takes channels up to kChannels whether or not the station has them.
bool SimulatedController::setHydraulics(int channel, int state)
{
    std::lock_guard lock(mutex_);
    if (!validChannel(channel) || state < Off || state > High)
        return false;
    syncStandLocked();
    return hydraulics_.setManifoldLocked(channel, state);
}

int SimulatedController::hydraulics(int channel) const
{
    std::lock_guard lock(mutex_);
    return stand_.hydraulics(channel);
}

// This and cycleCommand drive the stand directly. They do not mark the channel as commanding, so
// no "Cd:1" is fired and commandRunning stays as it was; startLevel and startCycle do both.
void SimulatedController::setCommand(int channel, double level)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    stand_.setCommand(channel, level);
}

void SimulatedController::cycleCommand(int channel, double amplitude, double frequency)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    stand_.cycle(channel, amplitude, frequency);
}

void SimulatedController::holdCommand(int channel)
{
    std::lock_guard lock(mutex_);
    stand_.hold(channel);
}

SimulatedController::PlantState SimulatedController::plantState(int channel) const
{
    std::lock_guard lock(mutex_);
    const ServoPlant& plant = stand_.plant(channel);
    return {plant.displacement(), plant.force()};
}

std::vector<std::string> SimulatedController::standProblems() const
{
    std::lock_guard lock(mutex_);
    return station_.standProblems();
}

std::size_t SimulatedController::standSyncs() const
{
    std::lock_guard lock(mutex_);
    return standSyncs_;
}

// ---- the station's panel ----

int SimulatedController::channels()
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    return station_.channels();
}

// The name is kept as UTF-16 text under "CtrlName" and the channel number; a channel without a
// name gives an empty string.
std::string SimulatedController::channelName(int channel) const
{
    std::lock_guard lock(mutex_);
    const CallArgs name = store_.prop("CtrlName", {int32_t(channel)}, {});
    return name.empty() ? std::string() : utf16::toUtf8(C::toText(name[0]));
}

int SimulatedController::pump() const
{
    std::lock_guard lock(mutex_);
    return pump_;
}

// While the emergency stop is latched, Off is the one state accepted. Off takes the manifolds down
// even when the pump is already off, because setHydraulics can bring one on without the pump.
bool SimulatedController::setPump(int state)
{
    std::lock_guard lock(mutex_);
    if (state < Off || state > High || (emergencyStop_ && state != Off))
        return false;
    syncStandLocked();
    if (state == Off) // without the supply no manifold holds pressure
        hydraulics_.hydraulicsOffLocked();
    // The event fires on a change alone: going from High to Off fires "Hio:0", and a second Off
    // fires nothing. It comes after the manifolds went off, so their events are queued ahead of
    // it.
    if (state != pump_) {
        pump_ = state;
        store_.fireLocked("Hio:" + std::to_string(state));
    }
    return true;
}

int SimulatedController::manifold(int channel) const
{
    std::lock_guard lock(mutex_);
    return stand_.hydraulics(channel);
}

bool SimulatedController::setManifold(int channel, int state)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    // A manifold comes on only with the supply running and no emergency stop latched.
    if (channel < 1 || channel > station_.channels() ||
        (state != Off && (emergencyStop_ || pump_ == Off)))
        return false;
    return hydraulics_.setManifoldLocked(channel, state);
}

// The default {0} gives the index an element to read while the setting has not been made.
bool SimulatedController::hydraulicsOn() const
{
    std::lock_guard lock(mutex_);
    return C::toInt(store_.prop("Hydraulics", {}, {0})[0]) != 0;
}

// interlocked() and setPump() take the mutex themselves, so it is locked here only after they
// return. Turning off needs no loop, because setPump(Off) takes the manifolds down with the
// supply.
bool SimulatedController::setHydraulicsOn(bool on)
{
    if (!on) {
        setPump(Off);
        return true;
    }
    if (interlocked() || !setPump(High))
        return false;
    std::lock_guard lock(mutex_);
    syncStandLocked();
    for (int channel = 1; channel <= station_.channels(); ++channel)
        hydraulics_.setManifoldLocked(channel, High);
    return true;
}

// The latch is set before the pump goes off, so from then on setPump and setManifold refuse to
// bring anything on. The inner block releases the mutex before setPump, which locks it again.
void SimulatedController::emergencyStop()
{
    {
        std::lock_guard lock(mutex_);
        emergencyStop_ = true;
        // Asked of the controller as its interlock 1 (HioInterlockState).
        store_.props["EmergencyStopLatched"] = {int32_t(1)};
        store_.fireLocked("Hio:17");
    }
    setPump(Off);
}

bool SimulatedController::emergencyStopped() const
{
    std::lock_guard lock(mutex_);
    return emergencyStop_;
}

// Clears the latch and its property but starts nothing: the pump and the manifolds stay as they
// are until they are set on again.
void SimulatedController::resetInterlocks()
{
    std::lock_guard lock(mutex_);
    emergencyStop_ = false;
    store_.props.erase("EmergencyStopLatched");
    hydraulics_.resetInterlockLocked();
    store_.fireLocked("Hio:32");
}

bool SimulatedController::interlocked() const
{
    std::lock_guard lock(mutex_);
    return hydraulics_.interlockedLocked();
}

bool SimulatedController::detectorTripped() const
{
    std::lock_guard lock(mutex_);
    return hydraulics_.detectorHoldsLocked();
}

// Fires the event and changes no detector here; the reset is left to whoever handles the message.
void SimulatedController::resetDetectors()
{
    std::lock_guard lock(mutex_);
    store_.fireLocked("Hio:33");
}

void SimulatedController::pressRunKey(RunKey key)
{
    std::lock_guard lock(mutex_);
    store_.fireLocked(key == RunKey::Stop ? "PodKey:14" : key == RunKey::Hold ? "PodKey:15" : "PodKey:16");
}

// Two keys per channel, numbered from 6: channel 1 gives 6 and 7, channel 2 gives 8 and 9.
void SimulatedController::pressChannelKey(int channel, int key)
{
    std::lock_guard lock(mutex_);
    if (validChannel(channel) && (key == 1 || key == 2))
        store_.fireLocked("PodKey:" + std::to_string(2 * (channel - 1) + 5 + key));
}

// Fires on a change alone, with an odd number for on and an even one for off: channel 1 gives 17
// and 18, channel 2 gives 19 and 20. The array is indexed by the channel number itself, so its
// element 0 is unused.
void SimulatedController::setPodControl(int channel, bool on)
{
    std::lock_guard lock(mutex_);
    if (!validChannel(channel) || podControl_[static_cast<std::size_t>(channel)] == on)
        return;
    podControl_[static_cast<std::size_t>(channel)] = on;
    store_.fireLocked("PodKey:" + std::to_string(2 * (channel - 1) + (on ? 17 : 18)));
}

bool SimulatedController::podControl(int channel) const
{
    std::lock_guard lock(mutex_);
    return validChannel(channel) && podControl_[static_cast<std::size_t>(channel)];
}

void SimulatedController::pressPodRelease()
{
    std::lock_guard lock(mutex_);
    store_.fireLocked("PodKey:25");
}

// Builds the panes afresh from the store at each call, one for every live handle of kind "Pane". A
// text that was not set comes out empty.
std::vector<StationControls::Pane> SimulatedController::panes() const
{
    std::lock_guard lock(mutex_);
    auto text = [this](const std::string& name, const CallArgs& keys, std::size_t at) {
        const CallArgs value = store_.prop(name, keys, {});
        return at < value.size() ? utf16::toUtf8(C::toText(value[at])) : std::string();
    };
    std::vector<Pane> out;
    for (const auto& [id, h] : store_.handles) {
        if (h.kind != "Pane")
            continue;
        Pane pane;
        pane.id = id;
        pane.name = text("PaneName", {int32_t(id)}, 0);
        for (int row = 0; row < kPaneRows; ++row) {
            // A row's stored values hold its attribute first and its text third, hence index 2
            // here and index 0 for the attribute below.
            pane.rows[static_cast<std::size_t>(row)] = text("PaneRow", {int32_t(id), row}, 2);
            const CallArgs value = store_.prop("PaneRow", {int32_t(id), row}, {});
            pane.attributes[static_cast<std::size_t>(row)] = value.empty() ? 0 : C::toInt(value[0]);
        }
        for (int key = 1; key <= 4; ++key)
            pane.keyLabels[static_cast<std::size_t>(key - 1)] = text("PaneKeyLabel", {int32_t(id), key}, 0);
        pane.message = text("PaneMessage", {int32_t(1)}, 0);
        out.push_back(std::move(pane));
    }
    return out;
}

// The event code is twice the key: key 2 on pane 5 fires "Pane:5:4". Other keys than 0 to 2 are
// ignored.
void SimulatedController::pressSoftKey(int pane, int key)
{
    std::lock_guard lock(mutex_);
    if (key >= 0 && key <= 2)
        store_.fireLocked("Pane:" + std::to_string(pane) + ":" + std::to_string(2 * key));
}

// A new level on a channel that is already commanding changes the command without another "Cd:1":
// exchange returns the old flag, so the event marks the start of an application and not each
// change in it.
bool SimulatedController::startLevel(int channel, double level)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    if (channel < 1 || channel > station_.channels() || !std::isfinite(level))
        return false;
    stand_.setCommand(channel, level);
    if (!std::exchange(commanding_[static_cast<std::size_t>(channel)], true))
        store_.fireLocked("Cd:1");
    return true;
}

// The test !(x > 0.0) refuses zero and negative values; isfinite keeps out NaN and infinity. A
// refused cycle leaves a running command untouched.
bool SimulatedController::startCycle(int channel, Shape shape, double amplitude, double frequency)
{
    std::lock_guard lock(mutex_);
    syncStandLocked();
    if (channel < 1 || channel > station_.channels() || !std::isfinite(amplitude) || !(amplitude > 0.0) ||
        !std::isfinite(frequency) || !(frequency > 0.0))
        return false;
    const TestStand::Wave wave = shape == Shape::Triangle ? TestStand::Triangle
                                 : shape == Shape::Square ? TestStand::Square
                                                          : TestStand::Sine;
    stand_.cycle(channel, amplitude, frequency, wave);
    if (!std::exchange(commanding_[static_cast<std::size_t>(channel)], true))
        store_.fireLocked("Cd:1");
    return true;
}

void SimulatedController::stopCommand(int channel)
{
    std::lock_guard lock(mutex_);
    endCommandLocked(channel);
}

// Reached from stopCommand and, when a manifold goes off, from the hydraulics' callback with the
// mutex already held. The flag makes a second end do nothing, so one "Cd:1" is answered by at most
// one "Cd:2".
void SimulatedController::endCommandLocked(int channel)
{
    if (!validChannel(channel) || !commanding_[static_cast<std::size_t>(channel)])
        return;
    stand_.hold(channel);
    commanding_[static_cast<std::size_t>(channel)] = false;
    store_.fireLocked("Cd:2");
}

bool SimulatedController::commandRunning(int channel) const
{
    std::lock_guard lock(mutex_);
    return validChannel(channel) && commanding_[static_cast<std::size_t>(channel)];
}
