#pragma once
// The simulated test stand behind the simulated controller: one servo-hydraulic plant
// per control channel, the loops the controller closes on them, the segment
// generators' commands, the hydraulic supply, and the controller's clock.
//
// Time moves only through advanceTo: each controller tick (1/rate seconds) closes
// every channel's loop on the A/D readings of the tick before, drives the valves and
// steps the plants. The A/D channels read what the map given by setAdChannel says:
// a plant's transducer, a channel's internal signal, a value held fixed, or (a channel
// nothing drives) the fallback signal.
//
// Hooks for what acts on the stand from outside: setHydraulics (an interlock or a
// detector action switching the supply off), setCommand / cycle / hold (the segment
// generator, a hold or ramp action), reading (what a detector compares), and the
// afterTick callback of advanceTo (anything evaluated at controller ticks).

#include "platform/controller/PlantSettings.h"
#include "platform/controller/ServoPlant.h"

#include <array>
#include <cstdint>
#include <functional>

class TestStand
{
public:
    static constexpr int kChannels = 4;
    static constexpr int kAdChannels = 64;
    // The valve card's D/A output at full drive, each way: the valve signal reads the
    // drive in these volts and the balance, in volts, adds its share of them.
    static constexpr double kFullDriveVolts = 10.0;
    enum Hydraulics : int { Off = 0, Low = 1, High = 2 };
    // Loop types as the controller defines modes.
    enum LoopType : int { NoLoop = -1, Pidf = 0, Clc = 1, Casc = 2 };

    // What an A/D channel reads.
    struct AdChannel
    {
        enum Source { Fallback, Fixed, Displacement, Force, Valve, Command, Error } source = Fallback;
        int channel = 0;         // the control channel (1-based) of a plant or internal signal
        double sign = 1.0;       // the transducer's polarity (a fallback: the channel's)
        double offset = 0.0;     // added in engineering units: the card offset (volts) at the card's scale, and the zero
        double zero = 0.0;       // a fallback: the input's zero, added after the polarity turned the reading
        double fullScale = 10.0; // engineering units of the full range: the loops' normalisation
        double value = 0.0;      // Fixed
        // The A/D channel's scale over the transducer's: 1 unless the channel was set to
        // read in other units than the transducer's range gives (volts, say).
        double gain = 1.0;
        // What the card's shunt calibration adds while it is on, in the A/D channel's units.
        double shunt = 0.0;
    };

    // The loop of a channel's present mode.
    struct Loop
    {
        int type = NoLoop;
        int mode = 0;
        int external = 0;            // A/D channel of an external command, 0: the segment generator
        int first = 0, second = 0;   // feedback (CASC outer, CLC master) and second signal (inner, limit)
        std::array<double, 5> gains{}; // PIDF P I D F; CASC outer P, outer D, inner P, inner I; CLC master P, limit P, -, lower, upper
        bool enabled = false;
        double valveSign = 1.0;      // the valve driver's polarity
        double balance = 0.0;        // the valve driver's balance, volts of the card's output
        // The valve card's D/A output as the channel's drive reaches it: the scale and
        // offset (volts) of the output, 0 and 0 when the output carries another signal.
        double cardScale = 1.0, cardOffset = 0.0;

        bool sameLoop(const Loop& other) const
        {
            return type == other.type && mode == other.mode && external == other.external && first == other.first &&
                   second == other.second && enabled == other.enabled;
        }
    };

    TestStand();

    void configure(int channel, const PlantSettings& settings); // a new plant at rest
    void setRate(int hertz);
    int rate() const { return rate_; }
    double time() const { return time_; }

    // The channel's manifold. Coming on, the command holds the present feedback.
    void setHydraulics(int channel, int state);
    int hydraulics(int channel) const;
    // The channel's supply pressure, a fraction of High (0 with the manifold Off).
    double supply(int channel) const;
    void setLowPressure(double percent); // the supply's low level

    // A changed loop (type, mode, signals, enabled) starts from the present feedback.
    void setLoop(int channel, const Loop& loop);
    void setAdChannel(int adChannel, const AdChannel& map);
    const AdChannel& adChannel(int adChannel) const;
    // What a Fallback channel reads, given the channel and its map.
    using Fallback = std::function<float(int, const AdChannel&)>;
    void setFallback(Fallback fallback) { fallback_ = std::move(fallback); }

    // The segment generator: a level, a cycle around the present command (a sine, a
    // triangle or a square wave starting upwards from it), a hold, a ramp from the
    // present command to a level over the given seconds.
    enum Wave : int { Sine = 0, Triangle = 1, Square = 2 };
    void setCommand(int channel, double level);
    void cycle(int channel, double amplitude, double frequency, Wave wave = Sine);
    // The wave's value (-1 to 1) at the phase, in cycles since its start.
    static double waveAt(Wave wave, double cycles);
    void hold(int channel);
    void ramp(int channel, double level, double seconds);
    // The loop starts again from where its feedback stands (as a mode switch does); it
    // takes the valve back from the auto tuner.
    void takeOver(int channel);
    double command(int channel) const;
    // The loop's error (command less feedback) of the last tick, in the feedback's units;
    // 0 while the loop is open.
    double error(int channel) const;
    const Loop& loop(int channel) const;
    // The full scale of an A/D channel: what the loops normalise their errors by.
    double fullScale(int adChannel) const;

    // The valve taken over (the auto tuner): the drive goes to the valve driver instead
    // of the loop's output. Given back, the loop holds where the feedback stands.
    void driveValve(int channel, double drive);
    void releaseValve(int channel);
    // The loop of the channel can hold it: enabled, on a feedback, commanded by the
    // segment generator (not by an external source).
    bool loopHolds(int channel) const;
    bool valveDriven(int channel) const;
    // The valve given back to the loop to bring the channel back to a level: the
    // command starts where the feedback stands (no kick) and ramps to the level over
    // the seconds given; the loop's integral (and a cascade's inner
    // reference) is kept, as it held the channel at that level before the valve was
    // taken; it is held until holdIntegral lets it sum again.
    void returnTo(int channel, double level, double seconds);
    // The loop's integral held as it stands (true) or summing again (false): a return
    // does not wind it up on its ramp's following error. A new loop, the hydraulics
    // coming on or another command let it sum again.
    void holdIntegral(int channel, bool held);
    // The command stands at the level or ramps to it, and nothing cycles it.
    bool heading(int channel, double level) const;

    float reading(int adChannel) const;
    const ServoPlant& plant(int channel) const;

    // The whole ticks from the stand's time up to time t.
    long ticksTo(double t) const;
    // Runs the whole ticks up to time t, at most maxTicks of them: the clock skips the
    // rest (the stand stands still over it). afterTick runs after each tick.
    long advanceTo(double t, long maxTicks, const std::function<void()>& afterTick = {});

private:
    struct Channel
    {
        ServoPlant plant;
        Loop loop;
        int hydraulics = Off;
        double command = 0.0;
        bool cycling = false;
        bool ramping = false;
        double rampTarget = 0.0, rampRate = 0.0;
        bool driven = false;
        double valveDrive = 0.0;
        double cycleBase = 0.0, amplitude = 0.0, frequency = 0.0, cycleStart = 0.0;
        Wave wave = Sine;
        double integral = 0.0, innerIntegral = 0.0, lastError = 0.0, lastCommand = 0.0, innerBase = 0.0;
        bool fresh = true; // no tick closed the loop yet
        bool integralHeld = false;
        double drive = 0.0, error = 0.0;
        double displacementNoise = 0.0, forceNoise = 0.0;
    };

    bool valid(int channel) const { return channel >= 1 && channel <= kChannels; }
    void tick(double h);
    double controlOutput(Channel& c, double h);
    double feedback(const Channel& c) const;
    void restart(Channel& c);
    double noise();

    std::array<Channel, kChannels> channels_;
    std::array<AdChannel, kAdChannels> ad_{};
    Fallback fallback_;
    int rate_ = 1000;
    double time_ = 0.0;
    double lowPressure_ = 0.2;
    uint32_t seed_ = 12345u;
};
