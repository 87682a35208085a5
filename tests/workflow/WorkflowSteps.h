#pragma once
// The operator's workflow, one function per step, in the order an operator sets up a
// station: each drives the program through its menus, toolbar, windows and dialogs
// and checks what the operator sees. The controller steps ask the session's run mode:
// in total simulation they do what the program allows there.

#include "tests/workflow/OperatorSession.h"

#include <vector>

class MeterDispView;
class VTestClock;
class VWindow;

namespace workflow {

// 1. Input signals: a DC input with a sensor of the station's database, an external
// input, a constant and a calculated input using both; the DC input zeroed and
// shunt-calibrated in the adjust window.
void editInputSignals(OperatorSession& session);
// 2. A controller channel with its drive, a PIDF mode on the segment generator, a
// CLC mode; the valve balance and dither adjusted.
void editControlChannels(OperatorSession& session);
// 3. The PIDF mode auto-tuned and its gains accepted; one gain changed by hand.
void tuneModes(OperatorSession& session);
// 4. The DC input's limits with their actions, a Hold action on the channel, the
// error detector.
void setDetectorsAndActions(OperatorSession& session);
// 5. A readout of the displacement and a programmable output.
void defineOutputs(OperatorSession& session);
// 6, its first part: the meters defined in Edit Meters, nothing run yet.
void defineMetersOnly(OperatorSession& session);
// 6. Meters, a pane and the scope, running.
void runMonitors(OperatorSession& session);
// 6, on the controller: the hydraulics on and a cycle run at the station's panel,
// which the meters, the pod's pane and the scope follow (their polls on `clock`).
void followACycle(OperatorSession& session, VTestClock& clock);
// On the controller: a limit tripped by a cycle run at the panel, the stand reset
// and its hydraulics on again.
void runTheStand(OperatorSession& session);
// On the controller: the force input's upper limit bound to an Interlock action and
// tripped by a cycle at the panel, then reset in every order, with the load still
// beyond the limit and back inside it: the hydraulics either stay off or the limit
// trips again as the load crosses, and the fault window names a tripped detector.
void resetAnInterlockInEveryOrder(OperatorSession& session);
// On the controller: an Interlock limit and a Hydraulics Off limit tripped, then File >
// Save and File > Open of the same file and of another: no detector is reset on the
// way, the trips stay shown and hold the hydraulics through the panel's interlock
// reset until the operator resets the detectors.
void keepATripOverSaveAndOpen(OperatorSession& session);
// File > Save As of the configuration before the Load input is defined.
void saveWithoutTheLoad(OperatorSession& session);
// Auto Tune pressed while a level of the station panel drives the channel: refused and
// told, the panel's command left running.
void refuseATuneUnderAPanelCommand(OperatorSession& session);
// The panel's Emergency Stop clicked while the Auto Tuning dialog is modal: the stand stops.
void stopTheStandUnderAutoTuning(OperatorSession& session);
// The panel's Emergency Stop pressed while the auto tuner moves the actuator: the run
// ends, the operator is told where the actuator was left and why, and nothing moves
// when the interlocks are reset and the hydraulics come on again.
void stopTheStandUnderAnAutoTuningRun(OperatorSession& session);
// The Load's upper limit tripped with Interlock or Hydraulics Off, then File > Open of
// a file giving it no action, Indicate, Interlock, Hydraulics Off, both limits no
// action, or no Load at all: the hydraulics stay off through the interlock reset until
// the detectors are reset.
void holdATripOverEveryFileAction(OperatorSession& session);
// On the controller: the station panel's close refused while the station runs (it
// says why), and otherwise only minimizing it; the program shows it again.
void closeThePanelWhileTheStationRuns(OperatorSession& session);
// On the controller: the panel's Emergency Stop clicked while Assign Sensor (over Edit
// Input Signals) and while the Auto Tuning dialog is modal: the Fault Status Window
// names it, above the dialog; Program State no longer says Run once the hydraulics are
// off under the Auto Tuning dialog.
void showTheFaultWindowAboveModalDialogs(OperatorSession& session);

// On the controller: the Load's lower limit tripped with Interlock and the emergency
// stop latched over a configuration saved before; the program then started again on
// that file and on none: each start names the held trips in the Fault Status Window
// and in Display Detector Actions. Two runs follow this step, each with one step of
// its own; the caller ends each run (three exits in all).
void startOverAHeldTrip(OperatorSession& session);
// On the controller: the emergency stop released at the panel while the program's
// interlock reset is refused (IlkResetSoftFail, then a channel's SgcResetAction): the
// refusal is told with its error and the emergency stop leaves the fault list.
void clearTheEmergencyStopOverARefusedReset(OperatorSession& session);

// The texts the Fault Status Window lists (none while it is not shown).
std::vector<Text> faultsShown(OperatorSession& session);

// 7. The configuration saved and its report written; the program ended and started
// again on the saved file, which brings back the same configuration and windows.
void saveReportAndRestart(OperatorSession& session);

// The meter display's view of the meter named `meterName` (a failure when none).
MeterDispView* meterView(OperatorSession& session, VWindow* display, const Text& meterName);

// The control labelled `label` in `window` picked to `item`, or typed `text` into;
// the program then settles. A failure (ending the calling test function's step) when
// there is no such control or it refuses.
void pickLabelled(OperatorSession& session, VWindow* window, const Text& label, const Text& item);
void typeLabelled(OperatorSession& session, VWindow* window, const Text& label, const Text& text);
// The row `item` picked in the window's selector bar; the program then settles.
void selectInBar(OperatorSession& session, VWindow* window, const Text& item);
// Edit > RSKP Display: the first pane shows the inputs (their names) and is enabled.
void fillFirstPane(OperatorSession& session, const std::vector<Text>& inputs);

// File > Exit, leaving without saving.
void exitWithoutSaving(OperatorSession& session);
// Steps 1 to 6: the station set up, then run and its interlock tried on the controller.
std::vector<OperatorSession::Step> setUpSteps();
// The whole workflow: steps 1 to 7, then File > Exit of the second run.
std::vector<OperatorSession::Step> wholeWorkflow();

} // namespace workflow
