/*
 * Sets up the simulated controller for one test and observes it through krm_test, which holds the
 * profile, directories, clock and call journal. The constructor configures and resets that state,
 * and the destructor resets it again. Readings are passed straight through, while controller calls
 * are moved from the journal into noted_, each with a stand time, before they are queried or the
 * time is stepped.
 */
#include "tests/support/StandProbe.h"

#include "platform/controller/ControllerTesting.h"

#include <algorithm>

StandProbe::StandProbe(const std::filesystem::path& profile, const std::filesystem::path& configDir)
{
    krm_test::setProfilePath(profile);
    krm_test::setConfigDir(configDir);
    krm_test::setDataDir(shippedDataDir());
    krm_test::reset();
    krm_test::recordCalls();
}

// The paths are dropped, not put back to earlier values, so a probe still alive beside this one
// would lose its own.
StandProbe::~StandProbe()
{
    krm_test::useSteppedTime(false);
    krm_test::reset();
    krm_test::recordCalls(false);
    krm_test::setProfilePath(std::nullopt);
    krm_test::setConfigDir(std::nullopt);
    krm_test::setDataDir(std::nullopt);
}

std::filesystem::path StandProbe::shippedDataDir()
{
    return krm_test::shippedDataDir();
}

double StandProbe::time() const
{
    return krm_test::standTime();
}

int StandProbe::rate() const
{
    const auto rate = krm_test::property("Rate");
    // An absent or empty property counts as 1000, which makes a tick of stepTicks 0.001 s.
    return rate && !rate->empty() ? ControllerCall::toInt((*rate)[0]) : 1000;
}

float StandProbe::reading(int adChannel) const
{
    return krm_test::reading(adChannel);
}

int StandProbe::manifold(int channel) const
{
    return krm_test::hydraulics(channel);
}

StandProbe::Plant StandProbe::plant(int channel) const
{
    const krm_test::PlantState p = krm_test::plantState(channel);
    return {p.displacement, p.force};
}

std::optional<CallArgs> StandProbe::setting(const std::string& name, const CallArgs& keys) const
{
    return krm_test::property(name, keys);
}

std::size_t StandProbe::raisedEvents() const
{
    return krm_test::raisedMessages();
}

std::size_t StandProbe::queuedEvents() const
{
    return krm_test::queuedMessages();
}

void StandProbe::noteCalls() const
{
    const std::vector<JournalEntry> made = krm_test::journal();
    if (made.empty())
        return;
    // Emptied so that the next drain does not note the same calls twice; `made` is a copy and
    // survives this.
    krm_test::clearJournal();
    const double now = time();
    // A negative stand time is replaced by the present time, hence the drain before time moves.
    for (const JournalEntry& entry : made)
        noted_.push_back({entry.standTime >= 0.0 ? entry.standTime : now, entry.call.text()});
}

std::vector<std::string> StandProbe::calls(const std::string& prefix) const
{
    noteCalls();
    std::vector<std::string> out;
    for (const Noted& n : noted_)
        if (n.call.starts_with(prefix))
            out.push_back(n.call);
    return out;
}

std::optional<double> StandProbe::lastCallTime(const std::string& prefix) const
{
    noteCalls();
    const auto last = std::find_if(noted_.rbegin(), noted_.rend(),
                                   [&](const Noted& n) { return n.call.starts_with(prefix); });
    return last == noted_.rend() ? std::nullopt : std::optional<double>(last->time);
}

void StandProbe::clearCalls()
{
    // Calls left in the journal would reappear in noted_ at the next query.
    krm_test::clearJournal();
    noted_.clear();
}

void StandProbe::useSteppedTime(bool stepped)
{
    noteCalls();
    krm_test::useSteppedTime(stepped);
}

void StandProbe::step(double seconds)
{
    // The calls made so far were made at the present time.
    noteCalls();
    krm_test::stepTime(seconds);
}

void StandProbe::stepTicks(double seconds, const std::function<void()>& afterTick)
{
    noteCalls();
    const double tick = 1.0 / rate();
    const double target = time() + seconds;
    // Half a tick of slack absorbs rounding: at rate 1000, 0.003 s takes three steps, and 0.0004 s
    // takes none.
    for (double was = time(); was < target - 0.5 * tick; was = time()) {
        krm_test::stepTime(tick);
        if (!(time() > was))
            break; // no stand to move (no simulated controller)
        if (afterTick)
            afterTick();
    }
}
