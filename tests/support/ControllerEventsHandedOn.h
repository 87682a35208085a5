#pragma once
// Waiting for the controller's events to reach the program. A marker queued behind
// the events the controller raised so far comes through the program's event thread
// and its dispatcher, which keep the queue's order: when the marker arrives, every
// event before it has been handled. The wait is for that, with a ceiling generous for
// a loaded machine; the stand does not move meanwhile unless the test moves it.

#include "core/system/SystemDispatch.h"
#include "platform/controller/krm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <cstdint>

namespace controllerevents {

// No event source of the controller is bound to this id (the dispatcher's layout
// leaves it free).
constexpr int kMarkerEvent = 9;

enum class HandedOn { Yes, NotListening, MarkerRefused, Late };

// The events raised so far handed to `dispatch`'s callbacks; the marker raises one
// more event of the controller's count.
inline HandedOn awaitHandedOn(SystemDispatch& dispatch,
                              std::chrono::milliseconds ceiling = std::chrono::seconds(60))
{
    if (!dispatch.isEventThreadRunning())
        return HandedOn::NotListening;
    struct Marker
    {
        bool arrived = false;
        int arrive(int)
        {
            arrived = true;
            return 1;
        }
    } marker;
    const SystemDispatch::EventCB callback(&marker, &Marker::arrive);
    dispatch.addEventCallback(kMarkerEvent, callback);
    int16_t status = 0;
    MciInsMessage(kMarkerEvent, &status);
    if (status == 0) {
        QDeadlineTimer until(ceiling);
        while (!marker.arrived && !until.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    dispatch.removeEventCallback(kMarkerEvent, callback);
    return status != 0 ? HandedOn::MarkerRefused : marker.arrived ? HandedOn::Yes : HandedOn::Late;
}

} // namespace controllerevents
