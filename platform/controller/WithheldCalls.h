#pragma once
// WithheldCalls: while one lives, the calls its thread makes to the object manager are
// withheld: not sent, not journaled, and answered as done (status 0, nothing given
// back). The library's own answers (profile, message log, sensor and calibration data)
// are not withheld: they never reach the controller; nor is a message put into the
// program's own event queue (the end of its event thread).
//
// A configuration that has handed the controller over (a configuration read from a file
// has taken it) is released inside one: every controller call of every one of its
// objects passes here, so none of them reaches the controller its successor now holds.
//
//   {
//       WithheldCalls withheld(system->controllerHandedOver != 0);
//       delete system;               // its modes, channels, inputs ... call nothing
//   }

class WithheldCalls
{
public:
    // `withhold` false makes an object that withholds nothing (a scope chosen at run time).
    explicit WithheldCalls(bool withhold = true);
    ~WithheldCalls();
    WithheldCalls(const WithheldCalls&) = delete;
    WithheldCalls& operator=(const WithheldCalls&) = delete;

    // Calls of this thread are withheld now.
    static bool active();

private:
    bool counted_;
};
