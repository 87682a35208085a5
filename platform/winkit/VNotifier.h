#pragma once
// VNotifier: the application's message loop and its global state: running and
// ending the loop, and the busy cursor shown while long operations run on the
// GUI thread. Realised on the Qt application object, which must exist.

#include <functional>

class VNotifier
{
public:
    // Runs the message loop until quit(); gives the code passed to quit().
    static int start();
    // Ends the message loop (the innermost modal loops end with it).
    static void quit(int code = 0);
    // Handles the events waiting now, without blocking.
    static void processEvents();
    // Lets `milliseconds` pass on the GUI thread without freezing it: a nested loop
    // goes on painting the windows and running the timers (the operator's input waits)
    // until the time is up. On a test clock the clock is moved on by the time instead,
    // firing the timers that fall due, so the wait costs no real time.
    static void pause(int milliseconds);

    // The busy cursor. Calls nest: the cursor is busy from the first beginWait to the
    // matching last endWait.
    static void beginWait();
    static void endWait();
    static bool isWaiting();

    // The windowing half of the library shows the cursor: it is told each change
    // between normal (false) and busy (true).
    using CursorHandler = std::function<void(bool busy)>;
    static void setCursorHandler(CursorHandler handler);

    // Shows the busy cursor for its lifetime, so every way out of an operation
    // brings the normal cursor back.
    class WaitCursor
    {
    public:
        WaitCursor() { beginWait(); }
        ~WaitCursor() { endWait(); }
        WaitCursor(const WaitCursor&) = delete;
        WaitCursor& operator=(const WaitCursor&) = delete;
    };
};
