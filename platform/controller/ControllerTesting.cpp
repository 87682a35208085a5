/*
 * Passes a test's controls on to the one controller access instance and hands back its answers.
 * Calls on the journal, injected statuses, the link, the profile and the log go to that instance
 * directly. Those on the simulated controller first ask it for the simulation, which can be null:
 * a setter then does nothing, and a getter gives a neutral value such as 0, false or an empty
 * list. No state is kept here.
 */
#include "platform/controller/ControllerTesting.h"

#include "platform/controller/ControllerAccess.h"
#include "platform/controller/SimulatedController.h"

namespace krm_test {
namespace {
// The functions here ask for the instance and its simulation afresh in each call and keep no
// pointer, since reset() brings a new controller.
ControllerAccess& access()
{
    return ControllerAccess::instance();
}
} // namespace

void reset()
{
    access().reset();
}

void recordCalls(bool on)
{
    access().journal().setRecording(on);
}

std::vector<JournalEntry> journal()
{
    return access().journal().entries();
}

std::vector<std::string> calls(const std::string& prefix)
{
    return access().journal().texts(prefix);
}

void clearJournal()
{
    access().journal().clear();
}

void injectStatus(const std::string& function, int16_t status, bool everyCall)
{
    access().injectStatus(function, status, everyCall);
}

void clearInjections()
{
    access().clearInjections();
}

void loseLink(int16_t status)
{
    access().loseLink(status);
}

void restoreLink()
{
    access().restoreLink();
}

bool fire(const std::string& source)
{
    SimulatedController* sim = access().simulation();
    // False stands for two cases: there is no simulation, or no id is bound to the source.
    return sim && sim->fire(source);
}

int16_t boundId(const std::string& source)
{
    SimulatedController* sim = access().simulation();
    return sim ? sim->boundId(source) : int16_t(0);
}

std::vector<std::string> boundSources()
{
    SimulatedController* sim = access().simulation();
    return sim ? sim->boundSources() : std::vector<std::string>{};
}

std::size_t queuedMessages()
{
    SimulatedController* sim = access().simulation();
    return sim ? sim->queuedMessages() : 0;
}

int messageWaiters()
{
    return access().messageWaiters();
}

std::optional<CallArgs> property(const std::string& name, const CallArgs& keys)
{
    SimulatedController* sim = access().simulation();
    return sim ? sim->property(name, keys) : std::nullopt;
}

void setProperty(const std::string& name, const CallArgs& keys, CallArgs values)
{
    if (SimulatedController* sim = access().simulation())
        sim->setProperty(name, keys, std::move(values));
}

void clearProperty(const std::string& name, const CallArgs& keys)
{
    if (SimulatedController* sim = access().simulation())
        sim->clearProperty(name, keys);
}

int liveHandles()
{
    SimulatedController* sim = access().simulation();
    return sim ? sim->liveHandles() : 0;
}

void setBoxResponding(bool responding)
{
    if (SimulatedController* sim = access().simulation())
        sim->setBoxResponding(responding);
}

void setOtherInstanceRunning(bool running)
{
    if (SimulatedController* sim = access().simulation())
        sim->setOtherInstanceRunning(running);
}

void setProfilePath(std::optional<std::filesystem::path> path)
{
    access().profile().setProfilePath(std::move(path));
}

void setConfigDir(std::optional<std::filesystem::path> dir)
{
    access().profile().setConfigDir(std::move(dir));
}

void setDataDir(std::optional<std::filesystem::path> dir)
{
    access().profile().setDataDir(std::move(dir));
}

std::filesystem::path profilePath()
{
    return access().profile().profilePath();
}

std::filesystem::path shippedDataDir()
{
    // An empty folder is passed on as it is: joined with "data" it would become the relative path
    // data, which resolves against the working directory.
    const auto dir = ProfileStore::resourcesDir();
    return dir.empty() ? dir : dir / "data";
}

std::vector<std::string> logLines()
{
    return access().log().recentLines();
}

namespace {
// Runs f on the simulation, or gives otherwise when there is none. R is deduced from otherwise
// alone, so the fallback's type sets the result's type: a plain 0 in place of 0.0f would cut a
// reading of 1.7 down to 1. f must return a value, as both arms of the conditional need one.
template <class F, class R> R onSimulation(F f, R otherwise)
{
    SimulatedController* sim = access().simulation();
    return sim ? f(*sim) : otherwise;
}
} // namespace

std::size_t raisedMessages()
{
    return onSimulation([](SimulatedController& s) { return s.raisedMessages(); }, std::size_t{0});
}

void useSteppedTime(bool stepped)
{
    // The returned 0 is a dummy: it gives onSimulation the value it needs and is then dropped.
    onSimulation([=](SimulatedController& s) { s.useSteppedTime(stepped); return 0; }, 0);
}

void stepTime(double seconds)
{
    onSimulation([=](SimulatedController& s) { s.stepTime(seconds); return 0; }, 0);
}

double standTime()
{
    return onSimulation([](SimulatedController& s) { return s.standTime(); }, 0.0);
}

float reading(int channel)
{
    // The cast narrows the channel to 16 bits, so 65537 would be read as channel 1.
    return onSimulation([=](SimulatedController& s) { return s.reading(static_cast<int16_t>(channel)); }, 0.0f);
}

bool setHydraulics(int channel, int state)
{
    return onSimulation([=](SimulatedController& s) { return s.setHydraulics(channel, state); }, false);
}

int hydraulics(int channel)
{
    // The fallback 0 is also the Off state, so a 0 doesn't prove that a simulation is there.
    return onSimulation([=](SimulatedController& s) { return s.hydraulics(channel); }, 0);
}

void setCommand(int channel, double level)
{
    onSimulation([=](SimulatedController& s) { s.setCommand(channel, level); return 0; }, 0);
}

void cycleCommand(int channel, double amplitude, double frequency)
{
    onSimulation([=](SimulatedController& s) { s.cycleCommand(channel, amplitude, frequency); return 0; }, 0);
}

void holdCommand(int channel)
{
    onSimulation([=](SimulatedController& s) { s.holdCommand(channel); return 0; }, 0);
}

PlantState plantState(int channel)
{
    return onSimulation(
        [=](SimulatedController& s) {
            // Two types share the name PlantState: the simulation's own and the one of krm_test
            // that tests see. The values are copied by position, so displacement must stay the
            // first field and force the second in the header.
            const SimulatedController::PlantState p = s.plantState(channel);
            return PlantState{p.displacement, p.force};
        },
        PlantState{});
}

std::vector<std::string> standProblems()
{
    return onSimulation([](SimulatedController& s) { return s.standProblems(); }, std::vector<std::string>{});
}

std::size_t standSyncs()
{
    return onSimulation([](SimulatedController& s) { return s.standSyncs(); }, std::size_t{0});
}

} // namespace krm_test
