#pragma once
// Program start-up: the body of main, the operator's unit set, the link to the
// object manager, and StartupTimer, the one-shot timer that opens the first
// configuration once the message loop runs.
//
// The globals of the start-up live for the process: the argument vector (from the
// window support library), the login record, the logged-in user, the start-up
// status and the application object.

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"
#include "platform/winkit/VTimer.h"

#include <cstdint>

class CorvantaAppClass;

class StartupTimer : public VObject
{
public:
    // Starts the 10 ms one-shot timer.
    StartupTimer();
    ~StartupTimer() override;
    StartupTimer(const StartupTimer&) = delete;
    StartupTimer& operator=(const StartupTimer&) = delete;

    // Opens the first configuration: the file named on the command line, the user's
    // default configuration, or a new one; returns 1.
    int onTimer();

private:
    VTimer timer_;
};

namespace startup {
// The program's body after the process entry: login, unit set, run mode, controller
// link, the application object and the message loop, then the teardown. 0 when
// start-up stopped early (login refused, no unit table, no link, or a first
// configuration that could be neither opened nor built), 1 after a normal run.
int runProgram();
// Checks the profile file before anything reads it: 1 when it can be read (a profile
// that cannot be written is shown to the operator and used as it is), else 0 with
// message 1003 naming the file and why.
int checkProfile(MStatus* status);
// Selects the operator's unit-assignment table; 1, or 0 with message 1005.
int selectUnitSet(const Text& userName, MStatus* status);
// Opens the link to the object manager named by OMNODE (at most 200 characters);
// 1, or 0 with message 1010 (another program holds it) or 1190.
int openObjectManagerLink(MStatus* status);
// The node name passed to the link: OMNODE cut to 200 characters; false when unset.
bool objectManagerNode(Text& node);
// Ends the program as File > Exit does once its questions are answered, without
// asking them (the station is being shut down, or the process was told to end):
// the message loop ends, the configuration is released and the hand-over keys are
// cleared. Before the message loop runs, the loop is not entered at all.
void requestEnd();
// Writes the login hand-over keys (empty texts clear them).
void writeHandOver(const Text& userName, const Text& password);

// The start-up's state, for the timer and for tests.
CorvantaAppClass* application();
void setApplication(CorvantaAppClass* application);
MStatus& status();
// The process's exit code: 0 after a normal run, 1 when start-up failed (login
// refused, no unit table, no controller link, no first configuration).
int exitCode();
// Sets the argument words (element 0 the program) and the login record's user and
// password as the login check would.
void setArguments(int16_t count, char16_t** vector);
void setLogin(const Text& userName, const Text& password);
const Text& configFilePath();
} // namespace startup
