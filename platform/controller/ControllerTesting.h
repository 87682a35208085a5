#pragma once
// Test controls of the controller access library: the journal of calls, injected
// statuses, a lost link, firing of controller event sources and a look into the
// simulated controller's state. Not used by the program itself.

#include "platform/controller/CallJournal.h"
#include "platform/controller/ControllerCall.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace krm_test {

// Back to a fresh library: no journal entries, no injections, link up, a new
// controller, an empty message queue and log. The profile and data folders set and
// whether calls are recorded stay.
void reset();

// The journal of calls is off in the program; a test that reads it turns it on.
void recordCalls(bool on = true);
std::vector<JournalEntry> journal();
// The calls as "Name(arg, ...)" texts, optionally only those starting with prefix.
std::vector<std::string> calls(const std::string& prefix = {});
void clearJournal();

// The next call (or every call, until cleared with status 0) of the function gives
// the status without doing anything.
// MciGetMessage: the wait fails with the status while no message is queued.
void injectStatus(const std::string& function, int16_t status, bool everyCall = false);
void clearInjections();

// Every later call to the object manager gives the status (1054 controller box lost,
// 1002/1008/1017 object manager lost), and the message wait returns with it.
void loseLink(int16_t status);
void restoreLink();

// Queues the id bound to the event source (keys: see SimulatedController); false
// when no id is bound.
bool fire(const std::string& source);
int16_t boundId(const std::string& source);
std::vector<std::string> boundSources();
std::size_t queuedMessages();
// The threads waiting in the message queue (MciGetMessage) now.
int messageWaiters();
// The messages the controller queued since the last reset, taken or not.
std::size_t raisedMessages();

// The simulated controller's stored values (property names: see SimulatedController).
std::optional<CallArgs> property(const std::string& name, const CallArgs& keys = {});
void setProperty(const std::string& name, const CallArgs& keys, CallArgs values);
void clearProperty(const std::string& name, const CallArgs& keys);
int liveHandles();
void setBoxResponding(bool responding);
void setOtherInstanceRunning(bool running);

void setProfilePath(std::optional<std::filesystem::path> path);
void setConfigDir(std::optional<std::filesystem::path> dir);
void setDataDir(std::optional<std::filesystem::path> dir);
std::filesystem::path profilePath();
std::filesystem::path shippedDataDir();

std::vector<std::string> logLines();

// The simulated test stand. The program's stand follows the wall clock; a test steps
// it: with stepped time the stand's clock moves only by stepTime (and reset keeps the
// choice, as it keeps the profile).
void useSteppedTime(bool stepped);
// Stepped time while the object lives, the wall clock again after.
struct SteppedTime
{
    SteppedTime() { useSteppedTime(true); }
    ~SteppedTime() { useSteppedTime(false); }
    SteppedTime(const SteppedTime&) = delete;
    SteppedTime& operator=(const SteppedTime&) = delete;
};
void stepTime(double seconds);
double standTime();
// An A/D channel's reading as the stand gives it now, in engineering units.
float reading(int channel);
// A channel's manifold as the station's operator sets it (0 Off, 1 Low, 2 High); its
// events fire on a change. False for a channel not on the stand or a bad state.
bool setHydraulics(int channel, int state);
int hydraulics(int channel);
// The segment generator's command of a channel in its feedback's units: a level, a
// sine cycle around the present command, a hold where it stands.
void setCommand(int channel, double level);
void cycleCommand(int channel, double amplitude, double frequency);
void holdCommand(int channel);
// The plant of a control channel as it stands: displacement (mm) and force (kN),
// without the transducers' noise.
struct PlantState
{
    double displacement = 0.0;
    double force = 0.0;
};
PlantState plantState(int channel);
// The plant settings of the profile that were refused (each also in the message log).
std::vector<std::string> standProblems();
// How often the stand followed changed settings: once before it next runs or is read
// after any number of calls that only keep settings.
std::size_t standSyncs();

} // namespace krm_test
