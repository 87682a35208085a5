// Control channels and modes, compensators, valves, outputs, actions and the auto
// tuner (Cd, Aio, Sgc, Val, Act, Hio, Pod, Drp, Pane, AT).
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"

#include <cstring>

using krm_call::send;

// Packs settings for channels, modes, outputs, valves, actions and panes into one controller call
// per function, and unpacks the answers of the matching queries. Most bodies only forward their
// arguments; names and labels are first copied into owned strings, and the auto tuner functions
// convert between untyped caller records and separate call arguments. No state is held and no
// value is range-checked here. Since arguments and reply items are told apart by position alone, a
// setter, its getter and the order of their parameters have to be changed together.
void CdSetCtrlType(int16_t channel, int16_t type, int16_t* status)
{
    send("CdSetCtrlType", {channel, type}, status);
}

// The name is copied into its own UTF-16 string before sending, so the call's arguments do not
// point into the caller's buffer. The other functions ending in W treat their text the same way.
void CdSetCtrlNameW(int16_t channel, const char16_t* name, int16_t* status)
{
    send("CdSetCtrlNameW", {channel, krm_call::text(name)}, status);
}

void CdSetCtrlLabelW(int16_t channel, const char16_t* label, int16_t* status)
{
    send("CdSetCtrlLabelW", {channel, krm_call::text(label)}, status);
}

void CdSetCtrlStateValid(int16_t channel, int16_t valid, int16_t* status)
{
    send("CdSetCtrlStateValid", {channel, valid}, status);
}

// Channel, mode and type are all int16_t, so only their order keeps them apart; the channel comes
// first and the mode second in all the mode functions of this group.
void CdSetCtrlModeType(int16_t channel, int16_t mode, int16_t type, int16_t* status)
{
    send("CdSetCtrlModeType", {channel, mode, type}, status);
}

void CdSetCtrlModeNameW(int16_t channel, int16_t mode, const char16_t* name, int16_t* status)
{
    send("CdSetCtrlModeNameW", {channel, mode, krm_call::text(name)}, status);
}

void CdSetCtrlModeLabelW(int16_t channel, int16_t mode, const char16_t* label, int16_t* status)
{
    send("CdSetCtrlModeLabelW", {channel, mode, krm_call::text(label)}, status);
}

void CdSetCtrlModeStateValid(int16_t channel, int16_t mode, int16_t valid, int16_t* status)
{
    send("CdSetCtrlModeStateValid", {channel, mode, valid}, status);
}

void CdSetCtrlModeCmdSrc(int16_t channel, int16_t mode, int16_t source, int16_t* status)
{
    send("CdSetCtrlModeCmdSrc", {channel, mode, source}, status);
}

void CdSetCtrlModeExtCmdSrc(int16_t channel, int16_t mode, int16_t input, int16_t* status)
{
    send("CdSetCtrlModeExtCmdSrc", {channel, mode, input}, status);
}

void CdSetCtrlModeFdbk(int16_t channel, int16_t mode, int16_t input, int16_t* status)
{
    send("CdSetCtrlModeFdbk", {channel, mode, input}, status);
}

// Here which stands between the mode and the input, so the input is the fourth argument, not the
// third as in CdSetCtrlModeFdbk.
void CdSetCtrlModeAddlFdbks(int16_t channel, int16_t mode, int16_t which, int16_t input, int16_t* status)
{
    send("CdSetCtrlModeAddlFdbks", {channel, mode, which, input}, status);
}

void CdSetCtrlCompType(int16_t channel, int16_t compensator, int16_t type, int16_t* status)
{
    send("CdSetCtrlCompType", {channel, compensator, type}, status);
}

// The second number is the compensator, not a mode, although the signature has the same shape as
// CdSetCtrlModeNameW.
void CdSetCtrlCompNameW(int16_t channel, int16_t compensator, const char16_t* name, int16_t* status)
{
    send("CdSetCtrlCompNameW", {channel, compensator, krm_call::text(name)}, status);
}

void CdSetCtrlCompStateValid(int16_t channel, int16_t compensator, int16_t valid, int16_t* status)
{
    send("CdSetCtrlCompStateValid", {channel, compensator, valid}, status);
}

void CdSetOutputType(int16_t output, int16_t type, int16_t* status)
{
    send("CdSetOutputType", {output, type}, status);
}

void CdSetOutputNameW(int16_t output, const char16_t* name, int16_t* status)
{
    send("CdSetOutputNameW", {output, krm_call::text(name)}, status);
}

void CdSetOutputPrgmLabelW(int16_t output, const char16_t* label, int16_t* status)
{
    send("CdSetOutputPrgmLabelW", {output, krm_call::text(label)}, status);
}

void CdSetOutputStateValid(int16_t output, int16_t valid, int16_t* status)
{
    send("CdSetOutputStateValid", {output, valid}, status);
}

// Addressed by slot, like the Val functions further down, while its neighbours take a channel or
// an output.
void AioEnableValve(int16_t slot, int16_t* status)
{
    send("AioEnableValve", {slot}, status);
}

// The action for the lower limit goes before the one for the upper limit; the same low-then-high
// order holds for the minimum and maximum actions of SgcErrorEnable and DrpUnderPeakEnable.
void AioLimitEnable(int16_t channel, int16_t lowerAction, int16_t upperAction, int16_t* status)
{
    send("AioLimitEnable", {channel, lowerAction, upperAction}, status);
}

void AioMapOutputs(int16_t output, int16_t source, int16_t* status)
{
    send("AioMapOutputs", {output, source}, status);
}

void AioSetDAScale(int16_t output, float scale, float offset, int16_t* status)
{
    send("AioSetDAScale", {output, scale, offset}, status);
}

void AioSetSgcCompType(int16_t channel, int16_t type, int16_t* status)
{
    send("AioSetSgcCompType", {channel, type}, status);
}

void AioSetSgcCtrlType(int16_t channel, int16_t type, int16_t* status)
{
    send("AioSetSgcCtrlType", {channel, type}, status);
}

void AioSetSgcEnabled(int16_t channel, int16_t enabled, int16_t* status)
{
    send("AioSetSgcEnabled", {channel, enabled}, status);
}

void AioSetSgcOptions(int16_t channel, int16_t options, int16_t* status)
{
    send("AioSetSgcOptions", {channel, options}, status);
}

// The parameters a, b and c are passed on unchanged, in this order, after the type; nothing here
// relates them to the chosen type.
void SgcDefineMode(int16_t handle, int16_t mode, int16_t type, int16_t a, int16_t b, int16_t c, int16_t* status)
{
    send("SgcDefineMode", {handle, mode, type, a, b, c}, status);
}

void SgcEnableSgc(int16_t handle, int16_t enable, int16_t* status)
{
    send("SgcEnableSgc", {handle, enable}, status);
}

void SgcErrorEnable(int16_t handle, int16_t minimumAction, int16_t maximumAction, int16_t* status)
{
    send("SgcErrorEnable", {handle, minimumAction, maximumAction}, status);
}

void SgcFeedbackIntlkValues(int16_t handle, int16_t feedbackAction, int16_t nextModeAction, int16_t* status)
{
    send("SgcFeedbackIntlkValues", {handle, feedbackAction, nextModeAction}, status);
}

void SgcHold(int16_t handle, int16_t* status)
{
    send("SgcHold", {handle}, status);
}

void SgcModeSwitch(int16_t handle, int16_t mode, int16_t* status)
{
    send("SgcModeSwitch", {handle, mode}, status);
}

// The gains follow handle and mode, so p is argument 2 and f is argument 5, counted from 0.
// SgcGetPidfGains gets the same four back as items 0 to 3.
void SgcSetPidfGains(int16_t handle, int16_t mode, float p, float i, float d, float f, int16_t* status)
{
    send("SgcSetPidfGains", {handle, mode, p, i, d, f}, status);
}

void SgcGetPidfGains(int16_t handle, int16_t mode, float* p, float* i, float* d, float* f, int16_t* status)
{
    // One reply supplies all four gains, so they come from a single call and not from four that
    // could straddle a change.
    const ControllerReply reply = send("SgcGetPidfGains", {handle, mode}, status);
    // The reply does not repeat handle and mode, so its numbering starts with the first gain.
    reply.get(0, p);
    reply.get(1, i);
    reply.get(2, d);
    reply.get(3, f);
}

void SgcSetCascGains(int16_t handle, int16_t mode, float outerP, float outerD, float innerP, float innerI, int16_t* status)
{
    send("SgcSetCascGains", {handle, mode, outerP, outerD, innerP, innerI}, status);
}

void SgcGetCascGains(int16_t handle, int16_t mode, float* outerP, float* outerD, float* innerP, float* innerI, int16_t* status)
{
    // Items 0 to 3 come back in the order in which SgcSetCascGains sends them, which lets a caller
    // read the gains, change one and write all four back.
    const ControllerReply reply = send("SgcGetCascGains", {handle, mode}, status);
    reply.get(0, outerP);
    reply.get(1, outerD);
    reply.get(2, innerP);
    reply.get(3, innerI);
}

// All five values travel in each call, so changing one of them means passing the other four as
// well; SgcGetClcGains supplies them in the same order.
void SgcSetClcGains(int16_t handle, int16_t mode, float masterP, float limitP, float third, float lower, float upper, int16_t* status)
{
    send("SgcSetClcGains", {handle, mode, masterP, limitP, third, lower, upper}, status);
}

void SgcGetClcGains(int16_t handle, int16_t mode, float* masterP, float* limitP, float* third, float* lower, float* upper, int16_t* status)
{
    // The last two items are the lower and upper values, at indices 3 and 4; this reply is one
    // item longer than those of the other two gain queries.
    const ControllerReply reply = send("SgcGetClcGains", {handle, mode}, status);
    reply.get(0, masterP);
    reply.get(1, limitP);
    reply.get(2, third);
    reply.get(3, lower);
    reply.get(4, upper);
}

// Both bounds are sent together, minimum first. They are not compared, so a minimum above the
// maximum would be passed on as it is.
void SgcSetErrLimitValues(int16_t handle, int16_t mode, float minimum, float maximum, int16_t* status)
{
    send("SgcSetErrLimitValues", {handle, mode, minimum, maximum}, status);
}

void SgcSetCompCRate(int16_t handle, int16_t compensator, float rate, int16_t* status)
{
    send("SgcSetCompCRate", {handle, compensator, rate}, status);
}

void SgcSetCompMax(int16_t handle, int16_t compensator, float maximum, int16_t* status)
{
    send("SgcSetCompMax", {handle, compensator, maximum}, status);
}

void SgcSetMeanCRate(int16_t handle, float rate, int16_t* status)
{
    send("SgcSetMeanCRate", {handle, rate}, status);
}

// Sends two values in one call; SgcResetPacNorm is the counterpart that needs only the handle.
void SgcSetPacNorm(int16_t handle, float first, float second, int16_t* status)
{
    send("SgcSetPacNorm", {handle, first, second}, status);
}

void SgcResetPacNorm(int16_t handle, int16_t* status)
{
    send("SgcResetPacNorm", {handle}, status);
}

void SgcSetPodRateLimit(int16_t handle, float rate, int16_t* status)
{
    send("SgcSetPodRateLimit", {handle, rate}, status);
}

// The valve functions come in pairs: the plain name sends a value for a slot, and the name with
// Get reads it back from item 0 of the reply. The slot identifies the card in each call, so no
// handle has to be allocated first.
void ValAcGain(int16_t slot, float value, int16_t* status)
{
    send("ValAcGain", {slot, value}, status);
}

void ValGetAcGain(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetAcGain", {slot}, status);
    reply.get(0, value);
}

void ValBalA(int16_t slot, float value, int16_t* status)
{
    send("ValBalA", {slot, value}, status);
}

void ValGetBalA(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetBalA", {slot}, status);
    reply.get(0, value);
}

void ValBalB(int16_t slot, float value, int16_t* status)
{
    send("ValBalB", {slot, value}, status);
}

void ValGetBalB(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetBalB", {slot}, status);
    reply.get(0, value);
}

// Unlike the balance values themselves, the selection is an int16_t code; its getter therefore
// takes an int16_t pointer, where those of ValBalA and ValBalB take floats.
void ValBalSel(int16_t slot, int16_t code, int16_t* status)
{
    send("ValBalSel", {slot, code}, status);
}

void ValGetBalSel(int16_t slot, int16_t* code, int16_t* status)
{
    const ControllerReply reply = send("ValGetBalSel", {slot}, status);
    reply.get(0, code);
}

void ValDitherAmp(int16_t slot, float value, int16_t* status)
{
    send("ValDitherAmp", {slot, value}, status);
}

void ValGetDitherAmp(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetDitherAmp", {slot}, status);
    reply.get(0, value);
}

void ValDitherFreq(int16_t slot, float value, int16_t* status)
{
    send("ValDitherFreq", {slot, value}, status);
}

void ValGetDitherFreq(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetDitherFreq", {slot}, status);
    reply.get(0, value);
}

void ValInnerLoopGain(int16_t slot, float value, int16_t* status)
{
    send("ValInnerLoopGain", {slot, value}, status);
}

void ValGetInnerLoopGain(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetInnerLoopGain", {slot}, status);
    reply.get(0, value);
}

void ValPhaseAdjust(int16_t slot, float value, int16_t* status)
{
    send("ValPhaseAdjust", {slot, value}, status);
}

void ValGetPhaseAdjust(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetPhaseAdjust", {slot}, status);
    reply.get(0, value);
}

void ValRateGain(int16_t slot, float value, int16_t* status)
{
    send("ValRateGain", {slot, value}, status);
}

void ValGetRateGain(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetRateGain", {slot}, status);
    reply.get(0, value);
}

void ValRateInput(int16_t slot, int16_t code, int16_t* status)
{
    send("ValRateInput", {slot, code}, status);
}

void ValGetRateInput(int16_t slot, int16_t* code, int16_t* status)
{
    const ControllerReply reply = send("ValGetRateInput", {slot}, status);
    reply.get(0, code);
}

void ValResetSel(int16_t slot, int16_t code, int16_t* status)
{
    send("ValResetSel", {slot, code}, status);
}

void ValGetResetSel(int16_t slot, int16_t* code, int16_t* status)
{
    const ControllerReply reply = send("ValGetResetSel", {slot}, status);
    reply.get(0, code);
}

void ValSpoolZero(int16_t slot, float value, int16_t* status)
{
    send("ValSpoolZero", {slot, value}, status);
}

void ValGetSpoolZero(int16_t slot, float* value, int16_t* status)
{
    const ControllerReply reply = send("ValGetSpoolZero", {slot}, status);
    reply.get(0, value);
}

// A code and not a float, as in ValRateInput and ValResetSel; the setter and getter must agree on
// that type.
void ValXducerPolarity(int16_t slot, int16_t code, int16_t* status)
{
    send("ValXducerPolarity", {slot, code}, status);
}

void ValGetXducerPolarity(int16_t slot, int16_t* code, int16_t* status)
{
    const ControllerReply reply = send("ValGetXducerPolarity", {slot}, status);
    reply.get(0, code);
}

// A query without a setter in this group: the frequency can be read here but not changed.
void ValGetMasterOscFreq(int16_t slot, float* frequency, int16_t* status)
{
    const ControllerReply reply = send("ValGetMasterOscFreq", {slot}, status);
    reply.get(0, frequency);
}

// The bus precedes the code, the same order as bus and signal in CondSetReadout.
void ValReadout(int16_t slot, int16_t bus, int16_t code, int16_t* status)
{
    send("ValReadout", {slot, bus, code}, status);
}

void ValValvePhase(int16_t slot, int16_t polarity, int16_t* status)
{
    send("ValValvePhase", {slot, polarity}, status);
}

void ValValveSelect(int16_t slot, int16_t code, int16_t* status)
{
    send("ValValveSelect", {slot, code}, status);
}

void ActSetType(int16_t action, int16_t type, int16_t* status)
{
    send("ActSetType", {action, type}, status);
}

void ActSetHoldParms(int16_t action, int16_t handle, int16_t channel, int16_t mode, int16_t* status)
{
    send("ActSetHoldParms", {action, handle, channel, mode}, status);
}

// Starts with the same four arguments as ActSetHoldParms and adds the end value. The duration is
// not part of this call; it is sent separately with ActSetRampTime for the same action number.
void ActSetRampParms(int16_t action, int16_t handle, int16_t channel, int16_t mode, float endValue, int16_t* status)
{
    send("ActSetRampParms", {action, handle, channel, mode, endValue}, status);
}

void ActSetRampTime(int16_t action, float seconds, int16_t* status)
{
    send("ActSetRampTime", {action, seconds}, status);
}

// Takes no action number: the one int16_t in the reply is the answer for the whole query.
void ActGetFiredState(int16_t* fired, int16_t* status)
{
    const ControllerReply reply = send("ActGetFiredState", {}, status);
    reply.get(0, fired);
}

void HioInterlockState(int16_t interlock, int16_t* state, int16_t* status)
{
    const ControllerReply reply = send("HioInterlockState", {interlock}, status);
    reply.get(0, state);
}

void PodApc(int16_t channel, int16_t on, int16_t* status)
{
    send("PodApc", {channel, on}, status);
}

// The channel comes first and the input channel second; the three floats follow as minimum,
// maximum and sensitivity. The actions are set by a separate call, DrpUnderPeakEnable.
void DrpSetUnderPeakValues(int16_t channel, int16_t inputChannel, float minimum, float maximum, float sensitivity, int16_t* status)
{
    send("DrpSetUnderPeakValues", {channel, inputChannel, minimum, maximum, sensitivity}, status);
}

void DrpUnderPeakEnable(int16_t channel, int16_t minimumAction, int16_t maximumAction, int16_t* status)
{
    send("DrpUnderPeakEnable", {channel, minimumAction, maximumAction}, status);
}

void PaneDestroy(int16_t pane, int16_t* status)
{
    send("PaneDestroy", {pane}, status);
}

void PaneSetEnabled(int16_t pane, int16_t on, int16_t* status)
{
    send("PaneSetEnabled", {pane, on}, status);
}

void PaneSetFocus(int16_t pane, int16_t* status)
{
    send("PaneSetFocus", {pane}, status);
}

// The channel list is narrow, zero-terminated text, not UTF-16. A null list is sent as an empty
// string, so the call still carries three arguments.
void SgcSetDepChans(int16_t handle, int16_t mode, const char* channels, int16_t* status)
{
    send("SgcSetDepChans", {handle, mode, krm_call::bytes(channels)}, status);
}

// The new pane's number is the first parameter but only a result: the call itself carries the name
// and then the kind, and item 0 of the reply gives the number that the other pane functions take.
void PaneCreateW(int16_t* pane, const char16_t* name, int16_t kind, int16_t* status)
{
    send("PaneCreateW", {krm_call::text(name), kind}, status).get(0, pane);
}

// Has no status parameter and passes null for it, so the caller does not learn from this function
// whether the label was accepted.
void PaneSetKeyLabelW(int16_t pane, int16_t key, const char16_t* label)
{
    send("PaneSetKeyLabelW", {pane, key, krm_call::text(label)}, nullptr);
}

void ATStartAutoTune(const void* record, int16_t* status)
{
    // A null record is a valid request: the call goes out without arguments instead of with eight.
    // The early return also keeps the copies below from reading through the null pointer.
    if (!record) {
        send("ATStartAutoTune", {}, status);
        return;
    }
    // The record is 20 bytes long: two floats in bytes 0 to 7, then six int16_t in bytes 8 to 19.
    // The caller must supply all of them, as an untyped pointer gives no way to check the size.
    float endLevels[2];
    int16_t fields[6];
    // Copying bytes instead of casting the pointer to a struct makes no demand on the record's
    // alignment or declared type.
    std::memcpy(endLevels, record, sizeof endLevels);
    // The offset 8 is the size of the two floats before it. For example, fields[3] is read from
    // bytes 14 and 15; a change to endLevels has to move this offset too.
    std::memcpy(fields, static_cast<const unsigned char*>(record) + 8, sizeof fields);
    // The values are sent as eight separate arguments, levels first, so the record's byte layout
    // does not reach the call.
    send("ATStartAutoTune",
         {endLevels[0], endLevels[1], fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]}, status);
}

void ATStopAutoTune(int16_t* status)
{
    send("ATStopAutoTune", {}, status);
}

// Fills a caller's record of 18 bytes: four float gains in bytes 0 to 15 and an int16_t code in
// bytes 16 and 17.
void ATGetAutoTuneValues(void* record, int16_t* status)
{
    const ControllerReply reply = send("ATGetAutoTuneValues", {}, status);
    // Nothing is written on failure, so the record keeps its old content. The check follows the
    // call, which means that status is passed along even for a null record.
    if (!record || !reply.ok())
        return;
    const float gains[4] = {reply.floatAt(0), reply.floatAt(1), reply.floatAt(2), reply.floatAt(3)};
    // Narrowed to int16_t before copying because the record has only two bytes for it; copying the
    // wider integer would write past them.
    const auto code = static_cast<int16_t>(reply.intAt(4));
    std::memcpy(record, gains, sizeof gains);
    // The offset is taken from the size of gains, so it follows if that array changes; at present
    // it is 4 times 4, or 16.
    std::memcpy(static_cast<unsigned char*>(record) + sizeof gains, &code, sizeof code);
}

// Fills a record of 10 bytes: two float levels in bytes 0 to 7 and an int16_t code in bytes 8 and
// 9.
void ATGetReturnValues(void* record, int16_t* status)
{
    const ControllerReply reply = send("ATGetReturnValues", {}, status);
    if (!record || !reply.ok())
        return;
    // The reply and the record are ordered differently: the code is item 0 of the reply but last
    // in the record, and the levels are items 1 and 2 but come first. The indices therefore do not
    // follow the byte order.
    const float levels[2] = {reply.floatAt(1), reply.floatAt(2)};
    const auto code = static_cast<int16_t>(reply.intAt(0));
    std::memcpy(record, levels, sizeof levels);
    std::memcpy(static_cast<unsigned char*>(record) + sizeof levels, &code, sizeof code);
}
