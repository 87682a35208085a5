#pragma once
// What a station's hardware panel and hand-held pod do to the stand: the pump (HPS)
// and each channel's manifold, hydraulics on and off, the emergency stop, the
// interlock and detector resets, the pod's keys, the hand-held display panes as the pod
// shows them with their soft keys, and a command per channel standing for a test
// application (a level, or a cycle). Each action raises the controller events of its
// source, as the station does; what the program makes of them is its own business.
//
// The simulated controller implements it; a panel window drives it.

#include <array>
#include <string>
#include <vector>

class StationControls
{
public:
    virtual ~StationControls();

    // The station of the simulated controller the library talks to; none when the
    // library talks to another controller.
    static StationControls* simulated();

    enum State : int { Off = 0, Low = 1, High = 2 };
    enum class RunKey { Stop, Hold, Run };
    enum class Shape { Sine, Triangle, Square };

    static constexpr int kPaneRows = 13;
    static constexpr int kPaneColumns = 40;
    // A hand-held display pane as the pod shows it: its rows as the program wrote them.
    struct Pane
    {
        int id = 0; // the controller's pane handle
        std::string name;
        std::array<std::string, kPaneRows> rows{};
        std::array<int, kPaneRows> attributes{};
        std::array<std::string, 4> keyLabels{}; // labels of keys 1 to 4
        std::string message;                    // the pod's message line
    };

    // The control channels of the station (as its profile names them).
    virtual int channels() = 0;
    // A channel's name as the program defined it on the controller ("Axial"); empty
    // while it has none.
    virtual std::string channelName(int channel) const = 0;

    // The hydraulic power supply and the channels' manifolds (Off, Low, High); false
    // when refused (a bad channel or state, the emergency stop or, for a manifold, the
    // interlock latched).
    virtual int pump() const = 0;
    virtual bool setPump(int state) = 0;
    virtual int manifold(int channel) const = 0;
    virtual bool setManifold(int channel, int state) = 0;
    // On: the pump and every manifold of the stand High; off: all of them Off.
    virtual bool hydraulicsOn() const = 0;
    virtual bool setHydraulicsOn(bool on) = 0;

    // The emergency stop takes the hydraulics off and stays latched until the
    // interlocks are reset.
    virtual void emergencyStop() = 0;
    virtual bool emergencyStopped() const = 0;
    virtual void resetInterlocks() = 0;
    // An interlock tripped by a detector's action holds every manifold off until the
    // interlocks are reset; so does a detector that stays tripped with an action taking
    // the hydraulics off (hydraulics off, interlock), until the detectors are reset: it
    // no longer watches. While such a detector is tripped the interlock it latched
    // latches again at once when reset.
    virtual bool interlocked() const = 0;
    // A detector tripped that holds the hydraulics off (see interlocked).
    virtual bool detectorTripped() const = 0;
    virtual void resetDetectors() = 0;

    // The pod: its run-state keys, each channel's two keys, pod control of a channel
    // on and off, and the release key.
    virtual void pressRunKey(RunKey key) = 0;
    virtual void pressChannelKey(int channel, int key) = 0; // key 1 or 2
    virtual void setPodControl(int channel, bool on) = 0;
    virtual bool podControl(int channel) const = 0;
    virtual void pressPodRelease() = 0;

    // The hand-held display panes the program has made, and their three soft keys
    // (0, 1, 2 from the left).
    virtual std::vector<Pane> panes() const = 0;
    virtual void pressSoftKey(int pane, int key) = 0;

    // A test application commanding a channel through its segment generator, in the
    // feedback's units: a level, or a cycle around the present command. Starting
    // raises "test application started", stopping (the command holds where it stands)
    // "ended"; false for a channel not on the stand or a bad cycle. A command the stand
    // stops (its manifold off: the hydraulics off, an interlock, the emergency stop)
    // ends at once, with its "ended".
    virtual bool startLevel(int channel, double level) = 0;
    virtual bool startCycle(int channel, Shape shape, double amplitude, double frequency) = 0;
    virtual void stopCommand(int channel) = 0;
    virtual bool commandRunning(int channel) const = 0;
};
