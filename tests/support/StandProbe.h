#pragma once
// StandProbe: a test's look at the simulated controller and its test stand, the
// test's clock for the stand, and the folders the controller library works in while
// the probe lives. It observes only: the stand's readings, plants and manifolds, the
// settings the program gave the controller, the events raised, and the calls the
// program made. What moves the stand is the station's panel (or the program), never
// the probe.
//
//   StandProbe stand(folder / "corvanta.ini", folder / "config");
//   stand.useSteppedTime(true);
//   ... the panel starts a level ...
//   stand.step(0.5);
//   EXPECT_NEAR(shownLoad, stand.reading(loadChannel), noise);

#include "platform/controller/ControllerCall.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class StandProbe
{
public:
    // The folders: the library reads its profile from `profile`, keeps the operator's
    // configuration in `configDir` and takes firmware and databases from the shipped
    // data; it starts afresh (a new controller, the link up, no events) and journals
    // the calls made to it. All of it is put back when the probe goes.
    StandProbe(const std::filesystem::path& profile, const std::filesystem::path& configDir);
    ~StandProbe();
    StandProbe(const StandProbe&) = delete;
    StandProbe& operator=(const StandProbe&) = delete;

    // The data shipped with the program (firmware stand-ins, databases); its parent
    // holds the shipped profile.
    static std::filesystem::path shippedDataDir();

    // ---- The stand as it stands ----
    // Its time (s) and its controller ticks per second.
    double time() const;
    int rate() const;
    // An A/D channel's reading now, in engineering units: what the controller samples
    // at this tick.
    float reading(int adChannel) const;
    // A control channel's manifold: 0 Off, 1 Low, 2 High.
    int manifold(int channel) const;
    // A control channel's plant without the transducers' noise: displacement (mm) and
    // force (kN).
    struct Plant
    {
        double displacement = 0.0;
        double force = 0.0;
    };
    Plant plant(int channel) const;
    // A setting the controller holds as the program gave it (names as the simulated
    // controller stores them: "ADScale", "ADPolarity", "InputOffsetZero", ...), keyed.
    std::optional<CallArgs> setting(const std::string& name, const CallArgs& keys = {}) const;
    // The controller events raised since the library started, and those still queued
    // for the program's event thread.
    std::size_t raisedEvents() const;
    std::size_t queuedEvents() const;

    // ---- What the program sent ----
    // The calls since the probe began (or the calls were cleared), "Name(arg, ...)", those
    // starting with `prefix`; each is noted with the stand's time it was made at.
    std::vector<std::string> calls(const std::string& prefix = {}) const;
    // The stand's time of the latest call starting with `prefix`, none without one.
    std::optional<double> lastCallTime(const std::string& prefix) const;
    void clearCalls();

    // ---- The test's clock ----
    // With stepped time the stand moves only by step; otherwise it follows the wall
    // clock (the program's own way).
    void useSteppedTime(bool stepped);
    // `seconds` more of stand time, in one go, or tick by tick with `afterTick` called
    // after each (to watch every tick the controller samples).
    void step(double seconds);
    void stepTicks(double seconds, const std::function<void()>& afterTick);

private:
    struct Noted
    {
        double time;
        std::string call;
    };
    // The journal's calls moved into the noted ones, each at the stand's time it was
    // served at (a call no stand served: the present time).
    void noteCalls() const;

    mutable std::vector<Noted> noted_;
};
