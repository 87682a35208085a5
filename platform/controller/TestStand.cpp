/*
 * Simulates servo-hydraulic channels in fixed ticks. Setters only change stored state; advanceTo
 * moves the clock, and each tick turns a channel's command and readings into a valve drive, then
 * steps the plants with those drives. Loops see their plants only through reading, so transducer
 * scale, polarity, offset and noise act on control as well as on display. Whatever closes a loop
 * afresh passes through restart, which sets the command to the present feedback so the actuator
 * does not jump. Channel numbers start at 1, while the A/D table is indexed from 0.
 */
#include "platform/controller/TestStand.h"

#include <algorithm>
#include <cmath>

TestStand::TestStand()
{
    for (int n = 1; n <= kChannels; ++n)
        configure(n, PlantSettings::defaults(n));
}

void TestStand::configure(int channel, const PlantSettings& settings)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    // Everything the channel held goes with the old plant: its loop, hydraulics state, command and
    // valve drive. Loop and hydraulics must be set again after this.
    c = Channel{};
    c.plant = ServoPlant(settings);
}

void TestStand::setRate(int hertz)
{
    // At least 1, since the tick length is 1.0 / rate_.
    rate_ = std::max(1, hertz);
}

void TestStand::setHydraulics(int channel, int state)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    state = std::clamp(state, int(Off), int(High));
    // Only leaving Off restarts the loop; going between Low and High keeps a running cycle or ramp
    // and the integral.
    if (c.hydraulics == Off && state != Off)
        restart(c); // the controller takes over holding where the actuator stands
    c.hydraulics = state;
}

int TestStand::hydraulics(int channel) const
{
    return valid(channel) ? channels_[static_cast<std::size_t>(channel - 1)].hydraulics : int(Off);
}

double TestStand::supply(int channel) const
{
    const int state = hydraulics(channel);
    return state == High ? 1.0 : state == Low ? lowPressure_ : 0.0;
}

void TestStand::setLowPressure(double percent)
{
    // A percentage becomes a fraction of High: 25 gives 0.25 and 150 is cut to 1.0. A value that
    // is not finite falls back to 0.2.
    lowPressure_ = std::clamp(std::isfinite(percent) ? percent / 100.0 : 0.2, 0.0, 1.0);
}

void TestStand::setLoop(int channel, const Loop& loop)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    // sameLoop leaves out gains, valve polarity, balance and card scaling, so those take effect at
    // the next tick without disturbing the command or the integral.
    const bool changed = !c.loop.sameLoop(loop);
    // Stored before the restart, because restart reads the feedback through the new loop's
    // signals.
    c.loop = loop;
    if (changed)
        restart(c);
}

void TestStand::setAdChannel(int adChannel, const AdChannel& map)
{
    if (adChannel >= 0 && adChannel < kAdChannels)
        ad_[static_cast<std::size_t>(adChannel)] = map;
}

const TestStand::AdChannel& TestStand::adChannel(int adChannel) const
{
    return ad_[static_cast<std::size_t>(std::clamp(adChannel, 0, kAdChannels - 1))];
}

void TestStand::setCommand(int channel, double level)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    c.integralHeld = false;
    // A step: the command jumps at once, and a cycle or ramp left running would overwrite it at
    // the next tick.
    c.cycling = c.ramping = false;
    c.command = level;
}

void TestStand::cycle(int channel, double amplitude, double frequency, Wave wave)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    c.integralHeld = false;
    c.cycling = true;
    c.ramping = false;
    // The base is the command at this instant, so a cycle started during another one swings around
    // wherever that one had got to.
    c.cycleBase = c.command;
    c.amplitude = amplitude;
    c.frequency = frequency;
    c.cycleStart = time_;
    c.wave = wave;
}

double TestStand::waveAt(Wave wave, double cycles)
{
    // Only the fraction of the cycle counts: 2.6 cycles is phase 0.6, where the triangle gives 2.0
    // - 2.4 = -0.4 and the square -1. Floor keeps negative input in range too: -0.25 becomes 0.75.
    const double phase = cycles - std::floor(cycles); // 0 to 1
    switch (wave) {
    case Triangle: // up to 1 at a quarter, down to -1 at three quarters, back to 0
        return phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
    case Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case Sine:
        break;
    }
    return std::sin(2.0 * M_PI * phase);
}

void TestStand::hold(int channel)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    c.integralHeld = false;
    c.cycling = c.ramping = false;
}

void TestStand::ramp(int channel, double level, double seconds)
{
    if (!valid(channel) || !std::isfinite(level))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    c.integralHeld = false;
    c.cycling = false;
    // Written as a negated comparison so that NaN also takes the step branch.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) { // no time to ramp in: a step
        c.ramping = false;
        c.command = level;
        return;
    }
    c.ramping = true;
    c.rampTarget = level;
    // Command units per second: from 2 to 5 in 10 seconds is 0.3, or 0.0003 a tick at 1000 Hz.
    c.rampRate = std::abs(level - c.command) / seconds;
}

void TestStand::takeOver(int channel)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    // Unlike releaseValve, this restarts the loop even when the valve was not driven from outside.
    c.driven = false;
    restart(c);
}

bool TestStand::valveDriven(int channel) const
{
    return valid(channel) && channels_[static_cast<std::size_t>(channel - 1)].driven;
}

double TestStand::error(int channel) const
{
    return valid(channel) ? channels_[static_cast<std::size_t>(channel - 1)].error : 0.0;
}

const TestStand::Loop& TestStand::loop(int channel) const
{
    return channels_[static_cast<std::size_t>(std::clamp(channel, 1, kChannels) - 1)].loop;
}

void TestStand::driveValve(int channel, double drive)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    c.driven = true;
    // A fraction of the full valve, limited to -1..1 in tick only after card scale and balance are
    // applied. It stays in force until the valve is given back.
    c.valveDrive = std::isfinite(drive) ? drive : 0.0;
}

void TestStand::releaseValve(int channel)
{
    if (!valid(channel))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    if (c.driven) {
        c.driven = false;
        restart(c);
    }
}

bool TestStand::loopHolds(int channel) const
{
    if (!valid(channel))
        return false;
    const Loop& l = channels_[static_cast<std::size_t>(channel - 1)].loop;
    // Neither the hydraulics nor an outside valve drive is considered; this judges the loop's
    // definition alone.
    return l.enabled && l.type != NoLoop && l.first > 0 && l.external == 0;
}

void TestStand::returnTo(int channel, double level, double seconds)
{
    if (!valid(channel) || !std::isfinite(level))
        return;
    Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    c.driven = false;
    c.cycling = false;
    // Without this the first tick would form its rate terms from an error last stored before the
    // valve was taken.
    c.fresh = true;
    // Must come before the ramp rate is worked out, which depends on the starting command:
    // feedback 1.0 and level 4.0 over 2 seconds give 1.5 per second.
    if (c.loop.type != NoLoop && c.loop.first > 0)
        c.command = feedback(c);
    c.lastCommand = c.command;
    // The integral and a cascade's inner reference stay as they held the level.
    c.integralHeld = true;
    if (!(seconds > 0.0) || !std::isfinite(seconds)) {
        c.ramping = false;
        c.command = level;
        return;
    }
    c.ramping = true;
    c.rampTarget = level;
    c.rampRate = std::abs(level - c.command) / seconds;
}

void TestStand::holdIntegral(int channel, bool held)
{
    if (valid(channel))
        channels_[static_cast<std::size_t>(channel - 1)].integralHeld = held;
}

bool TestStand::heading(int channel, double level) const
{
    if (!valid(channel))
        return false;
    const Channel& c = channels_[static_cast<std::size_t>(channel - 1)];
    // Exact comparison works because the level is stored as passed, and a finished ramp assigns
    // its target to the command rather than summing up to it.
    return !c.cycling && !c.driven && (c.ramping ? c.rampTarget == level : c.command == level);
}

double TestStand::command(int channel) const
{
    return valid(channel) ? channels_[static_cast<std::size_t>(channel - 1)].command : 0.0;
}

const ServoPlant& TestStand::plant(int channel) const
{
    return channels_[static_cast<std::size_t>(std::clamp(channel, 1, kChannels) - 1)].plant;
}

float TestStand::reading(int adChannel) const
{
    if (adChannel < 0 || adChannel >= kAdChannels)
        return 0.0f;
    const AdChannel& a = ad_[static_cast<std::size_t>(adChannel)];
    // Null for a map without a valid control channel; plant and internal signals then read 0.
    const Channel* c = valid(a.channel) ? &channels_[static_cast<std::size_t>(a.channel - 1)] : nullptr;
    double value = 0.0;
    switch (a.source) {
    case AdChannel::Fixed:
        return static_cast<float>(a.value);
    case AdChannel::Displacement:
        // For example, displacement 2.0 with gain 0.5, sign -1 and offset 0.1 reads -0.9. The
        // noise is the one drawn at the last tick, so repeated reads between ticks agree.
        value = c ? a.gain * a.sign * (c->plant.displacement() + c->displacementNoise) + a.offset + a.shunt : 0.0;
        break;
    case AdChannel::Force:
        value = c ? a.gain * a.sign * (c->plant.force() + c->forceNoise) + a.offset + a.shunt : 0.0;
        break;
    case AdChannel::Valve:
        value = c ? c->drive * kFullDriveVolts : 0.0;
        break;
    case AdChannel::Command:
        value = c ? c->command : 0.0;
        break;
    case AdChannel::Error:
        value = c ? c->error : 0.0;
        break;
    case AdChannel::Fallback:
        // The callback gets the whole map and so can apply polarity and zero itself; only the
        // shunt is added here.
        return (fallback_ ? fallback_(adChannel, a) : 0.0f) + static_cast<float>(a.shunt);
    }
    return static_cast<float>(value);
}

long TestStand::ticksTo(double t) const
{
    // Also yields 0 for NaN. A remainder shorter than a tick stays pending, as the clock only
    // moves by whole ticks.
    if (!(t > time_))
        return 0;
    // A little slack so that a whole number of ticks is not lost to rounding.
    return static_cast<long>(std::floor((t - time_) / (1.0 / rate_) + 1e-6));
}

long TestStand::advanceTo(double t, long maxTicks, const std::function<void()>& afterTick)
{
    const double h = 1.0 / rate_;
    long ticks = ticksTo(t);
    if (ticks > maxTicks) {
        // The surplus is skipped first, so the ticks that run are the latest ones. With 5000 due
        // and 1000 allowed at 1000 Hz, the clock jumps 4 seconds and then runs 1. Cycles follow
        // the clock over the jump; ramps do not advance in it.
        time_ += static_cast<double>(ticks - maxTicks) * h;
        ticks = maxTicks;
    }
    for (long i = 0; i < ticks; ++i) {
        tick(h);
        // Moved after the tick, which itself works with time_ + h; afterTick thus sees the time
        // the tick led to.
        time_ += h;
        if (afterTick)
            afterTick();
    }
    return ticks;
}

double TestStand::noise()
{
    // A fixed sequence, so that a stepped run repeats exactly: uniform in -1..1.
    seed_ = seed_ * 1664525u + 1013904223u;
    // The top 24 bits, 0 to 2^24 - 1, divided by 2^23 give 0 to just under 2, shifted down by 1.
    return static_cast<double>(seed_ >> 8) / double(1u << 23) - 1.0;
}

double TestStand::fullScale(int adChannel) const
{
    if (adChannel < 0 || adChannel >= kAdChannels)
        return 1.0;
    const double fs = std::abs(ad_[static_cast<std::size_t>(adChannel)].fullScale);
    // A positive result is needed because callers divide by it; zero or NaN becomes 1.
    return fs > 0.0 ? fs : 1.0;
}

double TestStand::feedback(const Channel& c) const
{
    return reading(c.loop.first);
}

void TestStand::restart(Channel& c)
{
    c.cycling = c.ramping = false;
    c.integral = c.innerIntegral = 0.0;
    c.integralHeld = false;
    c.fresh = true;
    // Without a loop or feedback signal there is nothing to hold, and the command keeps its value.
    if (c.loop.type != NoLoop && c.loop.first > 0)
        c.command = feedback(c);
    c.lastCommand = c.command;
    // The inner signal's present share of full scale becomes the cascade's resting reference, so
    // with no outer error the inner loop also starts with no error.
    c.innerBase = c.loop.second > 0 ? reading(c.loop.second) / fullScale(c.loop.second) : 0.0;
}

double TestStand::controlOutput(Channel& c, double h)
{
    const Loop& l = c.loop;
    const auto& g = l.gains;
    const double command = l.external > 0 ? reading(l.external) : c.command;
    const double fs = fullScale(l.first);
    // Errors are fractions of full scale, so gains do not depend on units: command 5, feedback 4
    // and full scale 10 give 0.1. The stored c.error stays in engineering units.
    const double error = (command - feedback(c)) / fs;
    c.error = (command - feedback(c));
    // The first tick after a restart has no earlier sample to compare with, so both rates are 0.
    const double rate = c.fresh ? 0.0 : (error - c.lastError) / h;
    const double commandRate = c.fresh ? 0.0 : (command - c.lastCommand) / h / fs;
    c.lastError = error;
    c.lastCommand = command;
    c.fresh = false;
    switch (l.type) {
    case Pidf: {
        if (!c.integralHeld)
            c.integral += error * h;
        if (g[1] > 0.0) // the integrator never asks for more than the full valve
            c.integral = std::clamp(c.integral, -1.0 / g[1], 1.0 / g[1]);
        return g[0] * error + g[1] * c.integral + g[2] * rate + g[3] * commandRate;
    }
    case Casc: {
        // The outer loop moves the inner loop's reference from where it stood.
        const double reference = c.innerBase + g[0] * error + g[1] * rate;
        const double inner = reference - reading(l.second) / fullScale(l.second);
        if (!c.integralHeld)
            c.innerIntegral += inner * h;
        if (g[3] > 0.0)
            c.innerIntegral = std::clamp(c.innerIntegral, -1.0 / g[3], 1.0 / g[3]);
        return g[2] * inner + g[3] * c.innerIntegral;
    }
    case Clc: {
        // The master loop drives unless the limit channel would leave its band: then
        // the limit loop holds it at the band's edge.
        const double limited = reading(l.second);
        const double limitScale = fullScale(l.second);
        const double below = g[1] * (g[3] - limited) / limitScale;
        const double above = g[1] * (g[4] - limited) / limitScale;
        // With band -8 to 8, limit gain 5, full scale 10 and the limit signal at 9, above is -0.5
        // and below -8.5; a master output of 0.2 is replaced by -0.5, driving back. At signal 0
        // the bounds are -4 and 4, and 0.2 passes.
        return std::min(std::max(g[0] * error, below), above);
    }
    default:
        return 0.0;
    }
}

void TestStand::tick(double h)
{
    // Every loop sees the readings of the tick before; then all plants move.
    std::array<double, kChannels> drives{};
    // Drives are gathered for all channels before a plant moves, so a loop fed by another
    // channel's transducer does not depend on channel order.
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        // Worked out from elapsed time rather than summed, so rounding does not build up. Commands
        // move on even while the hydraulics are off or the valve is driven from outside.
        if (c.cycling)
            c.command = c.cycleBase + c.amplitude * (c.wave == Sine ? std::sin(2.0 * M_PI * c.frequency * (time_ + h - c.cycleStart))
                                                                     : waveAt(c.wave, c.frequency * (time_ + h - c.cycleStart)));
        else if (c.ramping) {
            const double stepLength = c.rampRate * h;
            // The last step lands on the target itself instead of overshooting and hunting around
            // it.
            if (std::abs(c.rampTarget - c.command) <= stepLength) {
                c.command = c.rampTarget;
                c.ramping = false;
            } else
                c.command += c.rampTarget > c.command ? stepLength : -stepLength;
        }
        double out = 0.0;
        // An outside drive takes precedence over the loop and is passed on even with the
        // hydraulics off.
        if (c.driven) {
            out = c.valveDrive;
            c.error = 0.0;
            c.fresh = true;
        } else if (c.loop.enabled && c.loop.type != NoLoop && c.hydraulics != Off)
            out = controlOutput(c, h);
        else {
            // Cleared while the loop is open, so that no old integral acts when it closes.
            c.integral = c.innerIntegral = 0.0;
            c.fresh = true;
            c.error = 0.0;
        }
        // The drive reaches the valve through its card's D/A output, at the output's
        // scale and offset; the card's balance adds its volts after it.
        const Loop& l = c.loop;
        // For output 0.5, scale 1, sign -1, no offset and 1 V balance: -0.5 + 0.1 = -0.4. Balance
        // and offset reach the valve even with the loop open.
        drives[i] = std::clamp(l.cardScale * l.valveSign * out + (l.cardOffset + l.balance) / kFullDriveVolts, -1.0, 1.0);
    }
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        c.drive = drives[i];
        c.plant.step(h, c.drive, supply(static_cast<int>(i) + 1));
        // The noise comes with the hydraulics (pump ripple, valve dither): a stand at
        // rest reads steady.
        const double live = c.hydraulics == Off ? 0.0 : 1.0;
        // Both numbers are drawn even when live is 0, so switching one channel's hydraulics does
        // not shift the noise sequence of the others.
        c.displacementNoise = live * noise() * c.plant.settings().displacementNoise;
        c.forceNoise = live * noise() * c.plant.settings().forceNoise;
    }
}
