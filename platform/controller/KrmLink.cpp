// The link, the message queue and the controller definition (Mci, Cd).
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"

using krm_call::send;
using krm_call::text;

// No status pointer is passed to send, so the return value is what a caller has to go by. It is
// read from position 0 of the reply, with -1 handed to intAt as the alternative, and then narrowed
// to 16 bits.
int16_t MciGetChanNum(int16_t kind, int16_t number)
{
    return static_cast<int16_t>(send("MciGetChanNum", {kind, number}, nullptr).intAt(0, -1));
}

// The call is identified by the string, not by the C++ name, so renaming the function alone does
// not change what is sent. The reply is dropped because the outcome goes through status.
void MciCorvantaInitW(const char16_t* node, int16_t* status)
{
    send("MciCorvantaInitW", {text(node)}, status);
}

void MciClose()
{
    send("MciClose", {}, nullptr);
}

void MciSetTimeout(int32_t milliseconds, int16_t* status)
{
    send("MciSetTimeout", {milliseconds}, status);
}

// The braces fix the order in which the arguments travel: the three file names, then retries, then
// flags. Swapping retries and flags would still compile, as both are int16_t.
void MciResetBoxW(const char16_t* configFile, const char16_t* skipFile, const char16_t* firmwareFile,
                  int16_t retries, int16_t flags, int16_t* status)
{
    send("MciResetBoxW", {text(configFile), text(skipFile), text(firmwareFile), retries, flags}, status);
}

// Not forwarded through send like its neighbours: the ControllerAccess singleton answers it, the
// same object that MciInsMessage hands its messages to.
void MciGetMessage(int16_t* id, int16_t* messageStatus, int16_t* status)
{
    ControllerAccess::instance().getMessage(id, messageStatus, status);
}

void MciInsMessage(int16_t id, int16_t* status)
{
    ControllerAccess::instance().insertMessage(id, status);
}

void CdCorvantaInitW(const char16_t* node, int16_t* status)
{
    send("CdCorvantaInitW", {text(node)}, status);
}

void CdClose()
{
    send("CdClose", {}, nullptr);
}

// The count goes out as given and is not remembered here, so the functions below that take an
// input or constant number cannot compare it with what was declared.
void CdSetNumCtrlModes(int16_t count, int16_t* status)
{
    send("CdSetNumCtrlModes", {count}, status);
}

void CdSetNumCompensators(int16_t count, int16_t* status)
{
    send("CdSetNumCompensators", {count}, status);
}

void CdSetNumCtrl(int16_t count, int16_t* status)
{
    send("CdSetNumCtrl", {count}, status);
}

void CdSetNumInputChans(int16_t count, int16_t* status)
{
    send("CdSetNumInputChans", {count}, status);
}

void CdSetNumOutputChan(int16_t count, int16_t* status)
{
    send("CdSetNumOutputChan", {count}, status);
}

void CdSetNumCalcConstants(int16_t count, int16_t* status)
{
    send("CdSetNumCalcConstants", {count}, status);
}

void CdEventConnect(int16_t source, int16_t eventId, int16_t* status)
{
    send("CdEventConnect", {source, eventId}, status);
}

void CdInputEventConnect(int16_t input, int16_t type, int16_t eventId, int16_t* status)
{
    send("CdInputEventConnect", {input, type, eventId}, status);
}

void CdSetInputType(int16_t input, int16_t type, int16_t* status)
{
    send("CdSetInputType", {input, type}, status);
}

void CdSetInputNameW(int16_t input, const char16_t* name, int16_t* status)
{
    send("CdSetInputNameW", {input, text(name)}, status);
}

void CdSetInputDimW(int16_t input, const char16_t* dimension, int16_t* status)
{
    send("CdSetInputDimW", {input, text(dimension)}, status);
}

void CdSetInputLabelW(int16_t input, const char16_t* label, int16_t* status)
{
    send("CdSetInputLabelW", {input, text(label)}, status);
}

void CdSetInputStateValid(int16_t input, int16_t valid, int16_t* status)
{
    send("CdSetInputStateValid", {input, valid}, status);
}

// The equation is a narrow char string, so it is wrapped with bytes() where the UTF-16 names use
// text().
void CdSetInputEquation(int16_t input, const char* code, int16_t* status)
{
    send("CdSetInputEquation", {input, krm_call::bytes(code)}, status);
}

void CdUnassignSensor(int16_t input, int16_t* status)
{
    send("CdUnassignSensor", {input}, status);
}

// No alternative value is given to floatAt, so status is what tells a caller whether the number
// counts.
float CdGetInputOffsetZero(int16_t input, int16_t* status)
{
    return send("CdGetInputOffsetZero", {input}, status).floatAt(0);
}

// The percentage is sent as a float, without scaling or a range check on this side.
void CdSetInputOffsetZero(int16_t input, float percent, int16_t* status)
{
    send("CdSetInputOffsetZero", {input, percent}, status);
}

void CdInputAutoZero(int16_t input, int16_t* status)
{
    send("CdInputAutoZero", {input}, status);
}

// A caller can check status here as well as the -1 that is passed as the alternative.
int16_t CdGetInputCurrentRange(int16_t input, int16_t* status)
{
    return static_cast<int16_t>(send("CdGetInputCurrentRange", {input}, status).intAt(0, -1));
}

void CdSetInputCurrentRange(int16_t input, int16_t range, int16_t* status)
{
    send("CdSetInputCurrentRange", {input, range}, status);
}

void CdSetCalcConstNameW(int16_t constant, const char16_t* name, int16_t* status)
{
    send("CdSetCalcConstNameW", {constant, text(name)}, status);
}

void CdSetCalcConstDimW(int16_t constant, const char16_t* dimension, int16_t* status)
{
    send("CdSetCalcConstDimW", {constant, text(dimension)}, status);
}
