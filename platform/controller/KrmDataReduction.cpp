// Data reduction, buffers and the hand-held display panes (Drp, Buf, Pane).
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"

using krm_call::send;

#include <cstdarg>

// Manages sample buffers, the data reductions that run on buffers or channels, and output to the
// panes. BufAllocate and the Drp functions that create a reduction return handles, which the later
// calls take. Most functions are plain controller calls, but buffers also have a caller-side part
// in ControllerAccess: BufConnect sets it up, BufGetData and BufCount refresh it, and BufClose
// releases it.
void BufAllocate(int16_t* buffer, int16_t mode, int32_t points, int16_t eventId, int16_t* status)
{
    send("BufAllocate", {mode, points, eventId}, status).get(0, buffer);
}

void BufConnect(int16_t buffer, int16_t channel, float** data, int16_t* status)
{
    const ControllerReply reply = send("BufConnect", {buffer, channel}, status);
    // The caller's pointer is set only after a successful reply; on failure it keeps its former
    // value, so it should be initialised beforehand.
    if (reply.ok() && data)
        *data = ControllerAccess::instance().connectBufferChannel(buffer, channel, reply.intAt(0, 1));
}

// Sends no call under its own name but goes straight to the buffer refresh in ControllerAccess.
void BufGetData(int16_t buffer, int16_t* status)
{
    // Takes the place of a null status, so the refresh gets a real variable to write to; its value
    // is then dropped.
    int16_t local = 0;
    ControllerAccess::instance().refreshBuffer(buffer, status ? status : &local);
}

int32_t BufCount(int16_t buffer)
{
    // The count brings the caller's samples up to date as well.
    const ControllerReply reply = send("BufCount", {buffer}, nullptr);
    // A failed call counts as an empty buffer and skips the refresh, so 0 alone does not tell
    // failure from no samples.
    if (!reply.ok())
        return 0;
    ControllerAccess::instance().refreshBuffer(buffer, nullptr);
    // This is the count from the reply fetched before the refresh, not one taken again afterwards.
    return reply.intAt(0);
}

void BufClose(int16_t buffer, int16_t* status)
{
    // The caller-side part is released only once the close has succeeded; after a failure the
    // buffer stays connected.
    if (send("BufClose", {buffer}, status).ok())
        ControllerAccess::instance().releaseBuffer(buffer);
}

void DrpTimed(int16_t* handle, int16_t buffer, float period, int32_t count, int16_t eventId, int16_t* status)
{
    send("DrpTimed", {buffer, period, count, eventId}, status).get(0, handle);
}

void DrpPeakValley(int16_t* handle, int16_t buffer, int16_t channel, float sensitivity, int16_t a, int16_t b,
                   int16_t c, int16_t* status)
{
    send("DrpPeakValley", {buffer, channel, sensitivity, a, b, c}, status).get(0, handle);
}

void DrpRunningMax(int16_t* handle, int16_t channel, int16_t* status)
{
    send("DrpRunningMax", {channel}, status).get(0, handle);
}

void DrpRunningMin(int16_t* handle, int16_t channel, int16_t* status)
{
    send("DrpRunningMin", {channel}, status).get(0, handle);
}

void DrpGetValue(int16_t handle, int16_t channel, float* value, int16_t* status)
{
    send("DrpGetValue", {handle, channel}, status).get(0, value);
}

void PaneWriteMessageW(int16_t line, const char16_t* message, int16_t* status)
{
    send("PaneWriteMessageW", {line, krm_call::text(message)}, status);
}

int16_t PaneWriteAttrAtFW(int16_t pane, int16_t attribute, int16_t row, int16_t column,
                          const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text is formatted here, between va_start and va_end as the argument list requires, so
    // the controller receives finished text and no format.
    std::u16string text = utf16::vformat(format, args);
    va_end(args);
    int16_t status = 0;
    send("PaneWriteAttrAtFW", {pane, attribute, row, column, std::move(text)}, &status);
    // The status is the return value here, since the variable arguments take up the end of the
    // parameter list.
    return status;
}

void BufFlush(int16_t buffer, int16_t* status)
{
    send("BufFlush", {buffer}, status);
}

void DrpStart(int16_t handle, int16_t* status)
{
    send("DrpStart", {handle}, status);
}

void DrpStop(int16_t handle, int16_t* status)
{
    send("DrpStop", {handle}, status);
}

void DrpReset(int16_t handle, int16_t* status)
{
    send("DrpReset", {handle}, status);
}

void DrpClose(int16_t handle, int16_t* status)
{
    send("DrpClose", {handle}, status);
}

void DrpConnectUnderPeakEvents(int16_t channel, int16_t minimumId, int16_t maximumId, int16_t* status)
{
    send("DrpConnectUnderPeakEvents", {channel, minimumId, maximumId}, status);
}

void DrpResetUnderPeaks(int16_t channel, int16_t* status)
{
    send("DrpResetUnderPeaks", {channel}, status);
}

void PaneConnectEvent(int16_t pane, int16_t code, int16_t eventId, int16_t* status)
{
    send("PaneConnectEvent", {pane, code, eventId}, status);
}

void PaneUpdate(int16_t pane, int16_t* status)
{
    send("PaneUpdate", {pane}, status);
}
