#pragma once
// The operator's hands on the station's panel, the window of the simulated controller
// that stands beside the program in run mode 3: each call clicks the panel's controls,
// as an operator at the station would, and lets the program handle the events they
// raise. A call on a session without the panel fails the test.

#include "platform/controller/StationControls.h"

#include <string>

class OperatorSession;
class QAbstractButton;
class StationPanel;

class StationHands
{
public:
    StationHands(const OperatorSession& session, StationPanel* panel) : session_(session), panel_(panel) {}

    StationPanel* window() const { return panel_; }

    // Hydraulics on (the pump and every manifold High) or off; true once the program
    // shows hydraulics on (off).
    bool hydraulicsOn() const;
    bool hydraulicsOff() const;
    void setPump(int state) const;
    void setManifold(int channel, int state) const;
    void emergencyStop() const;
    void resetInterlocks() const;
    void resetDetectors() const;
    void pressRunKey(StationControls::RunKey key) const;
    // A soft key (0, 1, 2) of the pane the pod shows; a row of that pane as shown.
    void pressSoftKey(int key) const;
    std::string paneRow(int row) const;
    // The row of that pane whose first field (17 columns) names `name`; empty when none.
    std::string paneRowNamed(const std::string& name) const;
    // The panel's page of that name (Hydraulics, Pod, Display, Commands) in front.
    void showPage(const std::string& name) const;

    // A test application's command on the channel: a level, or a cycle of the shape
    // with the amplitude and frequency (feedback units, Hz); true once the program
    // counts a test running. stopCommand holds the command where it stands.
    bool startLevel(int channel, double level) const;
    bool startCycle(int channel, StationControls::Shape shape, double amplitude, double frequency) const;
    void stopCommand(int channel) const;

private:
    bool click(QAbstractButton* button) const;
    bool start(int channel, int shape, double level, double frequency) const;

    const OperatorSession& session_;
    StationPanel* panel_;
};
