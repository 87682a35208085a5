#pragma once
// The seam between the library's functions and the object manager behind them.
// Every call travels as a ControllerCall and comes back as a ControllerReply, so a
// networked object manager can implement this interface by sending the calls over
// its link; the simulated controller implements it in process.

#include "platform/controller/ControllerReply.h"

#include <chrono>
#include <cstdint>

class ControllerBackend
{
public:
    virtual ~ControllerBackend();

    // Carries out one call. Its name and arguments are those of the library function.
    virtual ControllerReply invoke(const ControllerCall& call) = 0;

    // The controller message queue: events of bound sources and inserted messages.
    virtual void postMessage(int16_t id) = 0;
    // Takes the oldest message, waiting at most `timeout` for one; false on timeout.
    virtual bool waitMessage(int16_t& id, std::chrono::milliseconds timeout) = 0;
    // Takes a message only when one is queued.
    virtual bool takeMessage(int16_t& id) = 0;

    // Back to the state of a freshly started object manager and controller box.
    virtual void reset() = 0;
};
