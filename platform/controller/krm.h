#pragma once
// The controller access library: the program's only road to the controller, its
// object manager, the profile and the message log.
//
// Conventions of every function:
// - handles, channel, slot, mode, action, event and pane numbers are 16-bit signed;
//   a created handle comes back through a pointer to a 16-bit value;
// - reals are 32-bit floats; functions whose names end in W take UTF-16 text, and
//   text they return fills a caller buffer of the given length in characters,
//   always terminated within it;
// - the last argument is a pointer to a 16-bit status word: 0 for success, else one
//   of the codes below. A null status pointer is allowed; the result is then lost.
// Texts of functions without W are 8-bit (equation code texts), except the sensor,
// list and load-path-stiffness functions, whose names and records are UTF-16.
//
// Behind these functions lies an object manager; this build links the simulated
// one (total simulation: no network, no hardware).

#include <cstdint>

// Status codes of the library.
enum : int16_t {
    KRM_OK = 0,
    KRM_OBJMGR_LOST = 1002,     // object manager lost (also 1008 and 1017)
    KRM_ALREADY_STARTED = 1004, // a Corvanta program already holds the object manager
    KRM_OBJMGR_LOST_2 = 1008,
    KRM_OBJMGR_LOST_3 = 1017,
    KRM_FILE_NOT_FOUND = 1019,  // a firmware or data file does not exist
    KRM_BOX_LOST = 1054,        // controller box lost
    KRM_BAD_HANDLE = 1060,      // unknown, closed or wrong kind of handle
    KRM_BAD_ARGUMENT = 1061,    // a number out of range, a null pointer or buffer
    KRM_NOT_FOUND = 1062,       // profile key, sensor, range, data set or card not found
    KRM_NO_CARD = 1063,         // no card of that kind in the slot
    KRM_WRITE_FAILED = 1064,    // the profile or the log file could not be written
    KRM_NOT_REGULAR_FILE = 1065, // the profile is a folder, device, pipe or socket
    KRM_FILE_TOO_LARGE = 1066,  // the profile is larger than any profile can be
    KRM_READ_FAILED = 1067,     // the profile exists but cannot be read (permission, input error)
    KRM_NO_SEGMENT_GEN = 1083,  // the segment generator cannot be reserved
    KRM_NO_RESPONSE = 1091,     // the controller box does not respond
    KRM_ZERO_REFUSED = 1150,    // the input is the feedback of a running control mode
};

// Sizes the callers rely on.
enum : int {
    KRM_SENSOR_RECORD_SIZE = 2864,     // record of a conditioned (AC, DC) sensor range
    KRM_EXT_SENSOR_RECORD_SIZE = 1192, // record of an external sensor range
    KRM_AD_VALUE_COUNT = 64,           // floats filled by AioADReadAllPlusSgc
    KRM_PATH_LENGTH = 260,             // characters of a path buffer (SaGetUserConfigName)
    KRM_TEXT_LENGTH = 80,              // characters of a language or date buffer
};

// A list of names given by the sensor functions; walked with the List functions and
// released with SnFreeList or SnExtFreeList. Items stay valid until the list is freed.
struct KrmList;

// ---- Link, messages and channel numbers (Mci) ----
int16_t MciGetChanNum(int16_t kind, int16_t number);
void MciCorvantaInitW(const char16_t* node, int16_t* status);
void MciClose();
void MciSetTimeout(int32_t milliseconds, int16_t* status);
void MciResetBoxW(const char16_t* configFile, const char16_t* skipFile, const char16_t* firmwareFile,
                  int16_t retries, int16_t flags, int16_t* status);
// Blocks until a message is queued. After a lost link it returns, at the latest after
// a short wait, with id 0 and the lost-link code in messageStatus (and in status).
void MciGetMessage(int16_t* id, int16_t* messageStatus, int16_t* status);
void MciInsMessage(int16_t id, int16_t* status);

// ---- Controller definition (Cd) ----
void CdCorvantaInitW(const char16_t* node, int16_t* status);
void CdClose();
void CdSetNumCtrlModes(int16_t count, int16_t* status);
void CdSetNumCompensators(int16_t count, int16_t* status);
void CdSetNumCtrl(int16_t count, int16_t* status);
void CdSetNumInputChans(int16_t count, int16_t* status);
void CdSetNumOutputChan(int16_t count, int16_t* status);
void CdSetNumCalcConstants(int16_t count, int16_t* status);
void CdEventConnect(int16_t source, int16_t eventId, int16_t* status);
void CdInputEventConnect(int16_t input, int16_t type, int16_t eventId, int16_t* status);
void CdSetInputType(int16_t input, int16_t type, int16_t* status);
void CdSetInputNameW(int16_t input, const char16_t* name, int16_t* status);
void CdSetInputDimW(int16_t input, const char16_t* dimension, int16_t* status);
void CdSetInputLabelW(int16_t input, const char16_t* label, int16_t* status);
void CdSetInputStateValid(int16_t input, int16_t valid, int16_t* status);
void CdSetInputEquation(int16_t input, const char* code, int16_t* status);
void CdUnassignSensor(int16_t input, int16_t* status);
float CdGetInputOffsetZero(int16_t input, int16_t* status);
void CdSetInputOffsetZero(int16_t input, float percent, int16_t* status);
void CdInputAutoZero(int16_t input, int16_t* status);
int16_t CdGetInputCurrentRange(int16_t input, int16_t* status);
void CdSetInputCurrentRange(int16_t input, int16_t range, int16_t* status);
void CdSetCalcConstNameW(int16_t constant, const char16_t* name, int16_t* status);
void CdSetCalcConstDimW(int16_t constant, const char16_t* dimension, int16_t* status);

// ---- Analog I/O (Aio) ----
void AioADReadAllPlusSgc(float* values, int16_t* status); // KRM_AD_VALUE_COUNT values
void AioConnectADChannel(int16_t channel, int16_t* status);
void AioDisConnectADChannel(int16_t channel, int16_t* status);
void AioEnableADChannel(int16_t channel, int16_t* status);
void AioEnableADScan(int16_t* status);
void AioEventConnect(int16_t channel, int16_t type, int16_t eventId, int16_t* status);
void AioSetADPolarity(int16_t channel, int16_t polarity, int16_t* status);
void AioGetADPolarity(int16_t channel, int16_t* polarity, int16_t* status);
void AioSetADScale(int16_t channel, float fullScale, float offset, int16_t* status);
void AioGetADScale(int16_t channel, float* fullScale, float* offset, int16_t* status);
void AioSetADLimit(int16_t channel, int16_t upper, float value, int16_t* status);
void AioResetADLimits(int16_t* status);
// Whether the A/D channel's lower and upper limits are tripped (1) and not yet reset.
void AioGetADLimitState(int16_t channel, int16_t* lowerTripped, int16_t* upperTripped, int16_t* status);
void AioSetADCal(int16_t channel, float value, int32_t code, int16_t* status);
void AioSetDACal(int16_t channel, float value, int32_t code, int16_t* status);
void AioDefineEquation(int16_t calculation, const char* code, int16_t* status);
void AioSetCalculationMax(int16_t calculation, float value, int16_t* status);
void AioSetCalculationMin(int16_t calculation, float value, int16_t* status);
void AioSetConstant(int16_t constant, float value, int16_t* status);
void AioGetConstant(int16_t constant, float* value, int16_t* status);
void AioGetProcessRate(int32_t* rate, int16_t* status);
void AioGetMaxProcessRate(int32_t* rate, int16_t* status);
void AioSetBusOut(int16_t bus, int16_t on, int16_t* status);
void AioSetCtrlReg(int16_t board, int16_t reg, int16_t value, int16_t* status);
void AioSetExternalInputState(int16_t channel, int16_t state, int16_t* status);

// ---- Conditioner cards (Cond) ----
void CondAllocate(int16_t* handle, int16_t slot, int16_t* status);
void CondClose(int16_t handle, int16_t* status);
void CondGetType(int16_t handle, int16_t* type, int16_t* status);
void CondDefType(int16_t handle, int16_t type, int16_t* status);
void CondResetConditioner(int16_t handle, int16_t* status);
void CondAddRange(int16_t handle, int16_t* status);
void CondSetRange(int16_t handle, int16_t range, int16_t* status);
void CondSetIntlk(int16_t handle, int16_t interlock, int16_t* status);
void CondSetADRangeScale(int16_t handle, float fullScale, float offset, int16_t* status);
void CondSetADPolarity(int16_t handle, int16_t polarity, int16_t* status);
void CondSetSummingGain(int16_t handle, int16_t gain, int16_t* status);
void CondSetCoarseGain(int16_t handle, int16_t gain, int16_t* status);
void CondSetFineGain(int16_t handle, float gain, int16_t* status);
void CondSetDeltaK(int16_t handle, float deltaK, int16_t* status);
void CondSetExcitation(int16_t handle, float excitation, int16_t* status);
void CondSetXducerPolarity(int16_t handle, int16_t polarity, int16_t* status);
void CondSetFilter(int16_t handle, int16_t filter, int16_t* status);
void CondSetACCalFactor(int16_t handle, float factor, int16_t* status);
void CondSetACPhase(int16_t handle, float phase, int16_t* status);
void CondSetACInput(int16_t handle, int16_t input, int16_t* status);
void CondSetDCPreampGain(int16_t handle, int16_t gain, int16_t* status);
void CondSetDCShuntCal(int16_t handle, int16_t shunt, int16_t* status);
void CondSetReadout(int16_t handle, int16_t bus, int16_t signal, int16_t* status);

// ---- Segment generator and control (Sgc) ----
void SgcAllocate(int16_t* handle, int16_t channel, int16_t kind, int16_t* status);
void SgcClose(int16_t handle, int16_t* status);
void SgcGetNumCtrlModes(int16_t* count);
void SgcFeedbackIntlkEvents(int16_t handle, int16_t feedbackId, int16_t nextModeId, int16_t* status);
void SgcSetErrLimitEvents(int16_t handle, int16_t minimumId, int16_t maximumId, int16_t* status);
void SgcGainConnectEvents(int16_t handle, int16_t mode, int16_t eventId, int16_t* status);
void SgcGetChanInUse(int16_t channel, int16_t* adChannel, int16_t* status);
void SgcGetMode(int16_t handle, int16_t* mode, int16_t* status);
void SgcResetAction(int16_t handle, int16_t* status);
void SgcResetErrCheck(int16_t handle, int16_t* status);

// ---- Hydraulics, pod, interlocks, rates, cards (Hio, Pod, Ilk, Rtc, Acp, Xcc, Hsd, Ext, Val) ----
void HioConnectEvent(int16_t source, int16_t eventId, int16_t* status);
void HioHydOff(int16_t* status);
void HioSetHpsConfig(int16_t pumpType, int16_t* status);
void HioSetHsmConfig(int16_t manifold, int16_t type, int16_t master, int16_t* status);
void HioPropValve(float lowLevel, int16_t lowRate, float highLevel, int16_t highRate, int16_t offRate,
                  int16_t* status);
void PodConnectKeyEvent(int16_t key, int16_t eventId, int16_t* status);
void PodEvents(int16_t on, int16_t* status);
void PodGetHsm(int16_t pod, int16_t* manifold, int16_t* status);
void IlkResetSoftFail(int16_t* status);
void RtcSetRate(int32_t rate, int16_t* status);
void RtcGetRate(int32_t* rate, int16_t* status);
void AcpGetType(int16_t slot, int16_t* type, int16_t* status);
void AcpGainDac(int16_t slot, int16_t channelIndex, float gain, int16_t* status);
void AcpPhase(int16_t slot, int16_t channelIndex, int16_t phase, int16_t* status);
int16_t XccInitialize();
void HsdSetExternalInputState(int16_t channel, int16_t state, int16_t* status);
int16_t ExtIsLoadWasher(int16_t input, int16_t* status);
void ValGetType(int16_t slot, int16_t* type, int16_t* status);

// ---- Data reduction and buffers (Drp, Buf) ----
void BufAllocate(int16_t* buffer, int16_t mode, int32_t points, int16_t eventId, int16_t* status);
void BufConnect(int16_t buffer, int16_t channel, float** data, int16_t* status);
void BufGetData(int16_t buffer, int16_t* status);
int32_t BufCount(int16_t buffer);
void BufFlush(int16_t buffer, int16_t* status);
void BufClose(int16_t buffer, int16_t* status);
void DrpTimed(int16_t* handle, int16_t buffer, float period, int32_t count, int16_t eventId, int16_t* status);
void DrpPeakValley(int16_t* handle, int16_t buffer, int16_t channel, float sensitivity, int16_t a, int16_t b,
                   int16_t c, int16_t* status);
void DrpRunningMax(int16_t* handle, int16_t channel, int16_t* status);
void DrpRunningMin(int16_t* handle, int16_t channel, int16_t* status);
void DrpGetValue(int16_t handle, int16_t channel, float* value, int16_t* status);
void DrpStart(int16_t handle, int16_t* status);
void DrpStop(int16_t handle, int16_t* status);
void DrpReset(int16_t handle, int16_t* status);
void DrpClose(int16_t handle, int16_t* status);
void DrpConnectUnderPeakEvents(int16_t channel, int16_t minimumId, int16_t maximumId, int16_t* status);
void DrpResetUnderPeaks(int16_t channel, int16_t* status);

// ---- Hand-held display panes (Pane) ----
void PaneConnectEvent(int16_t pane, int16_t code, int16_t eventId, int16_t* status);
void PaneWriteMessageW(int16_t line, const char16_t* message, int16_t* status);
// The format takes no status argument after it: the status of the write is the result
// (0 when the row was written).
int16_t PaneWriteAttrAtFW(int16_t pane, int16_t attribute, int16_t row, int16_t column,
                          const char16_t* format, ...);
void PaneUpdate(int16_t pane, int16_t* status);

// ---- Profile (Prof) ----
// A read fails with KRM_NOT_FOUND for a missing section or key, and with the status of
// the profile file when it cannot be read at all: KRM_FILE_NOT_FOUND (a profile named
// by the operator that does not exist), KRM_NOT_REGULAR_FILE, KRM_FILE_TOO_LARGE or
// KRM_READ_FAILED. Only a regular file is read, and only up to a size limit.
void ProfReadStringW(const char16_t* section, const char16_t* key, char16_t* buffer, int16_t length,
                     int16_t* status);
// A write replaces the profile file whole, keeping its permissions, or fails with
// KRM_WRITE_FAILED and leaves it as it was: a profile that cannot be read, is
// read-only or sits in a folder that cannot be written is never replaced, and a
// profile named by the operator is never created.
void ProfWriteStringW(const char16_t* section, const char16_t* key, const char16_t* value, int16_t* status);
// The profile file: its path (at most `length` characters), the status every read
// gives (0 when it can be read) and whether a write could replace it (0, or
// KRM_WRITE_FAILED).
void ProfGetFileW(char16_t* path, int16_t length, int16_t* readStatus, int16_t* writeStatus, int16_t* status);

// ---- Message log (Ml) ----
void MlWriteMessageW(const char16_t* source, int16_t level, const char16_t* format, ...);
void MlScreen(int16_t on, int16_t* status);
// mode 0 starts the file afresh, any other mode appends; an empty name ends file logging.
void MlFileW(const char16_t* name, int16_t mode, int16_t* status);

// ---- Sensor database and lists (Sn, SnExt, List) ----
KrmList* SnGetACSensors(int16_t database, const char16_t* dimension, int16_t* status);
KrmList* SnGetDCSensors(int16_t database, const char16_t* dimension, int16_t* status);
KrmList* SnGetRanges(int16_t database, const char16_t* sensor, const char16_t* dimension, int16_t* status);
// Fills a KRM_SENSOR_RECORD_SIZE record; nonzero when the range was found.
int16_t SnGetSensor(int16_t database, void* record, const char16_t* sensor, const char16_t* range);
void SnFreeList(KrmList* list);
KrmList* SnExtGetSensors(int16_t database, const char16_t* dimension, int16_t* status);
KrmList* SnExtGetRanges(int16_t database, const char16_t* sensor, const char16_t* dimension, int16_t* status);
// Fills a KRM_EXT_SENSOR_RECORD_SIZE record; nonzero when the range was found.
int16_t SnExtGetSensor(int16_t database, void* record, const char16_t* sensor, const char16_t* range);
void SnExtFreeList(KrmList* list);
int32_t ListLength(KrmList* list);
const char16_t* ListFindIth(KrmList* list, int32_t index, int16_t* status);
void ListIteratorInit(KrmList* list);
const char16_t* ListIteratorNext(KrmList* list); // null after the last item

// ---- System calibration (Cal) ----
void CalCreate(int16_t* handle, int16_t* status);
void CalRetrieveData(int16_t handle, int16_t* status);
void CalGetADCal(int16_t handle, int16_t channel, int32_t* code, float* a, float* b, int16_t* status);
void CalGetDACal(int16_t handle, int16_t channel, int32_t* code, float* a, float* b, int16_t* status);
void CalGetOptDacStatus(int16_t handle, int16_t* optional, int16_t* status);
void CalFree(int16_t handle);

// ---- Load-path stiffness (Lpk, LPK) ----
void LpkStiffSetDataSetName(const char16_t* name, int16_t* status);
void LpkStiffGetDataSetDesc(const char16_t* name, char16_t* buffer, int16_t length, int16_t* status);
// A null-terminated array of the data-set names; release it with LPKDataSetNameArrayDestroy.
char16_t** LPKDataSetNameArray();
void LPKDataSetNameArrayDestroy(char16_t** names);

// ---- Language and date texts, configuration name, float comparison (Intl, Sa, Flt) ----
void IntlCVLanguageStrW(char16_t* buffer, int16_t length = KRM_TEXT_LENGTH);
void IntlConvDateTimeW(int32_t time, char16_t* buffer, int16_t length = KRM_TEXT_LENGTH);
// The path of the user's default configuration; the buffer holds KRM_PATH_LENGTH characters.
void SaGetUserConfigName(const char16_t* user, char16_t* path, int16_t* status);
int16_t FltCmp(float a, float b);

// ---- Control channels and modes, compensators, valves, outputs, actions, auto tuning ----
void CdSetCtrlType(int16_t channel, int16_t type, int16_t* status);
void CdSetCtrlNameW(int16_t channel, const char16_t* name, int16_t* status);
void CdSetCtrlLabelW(int16_t channel, const char16_t* label, int16_t* status);
void CdSetCtrlStateValid(int16_t channel, int16_t valid, int16_t* status);
void CdSetCtrlModeType(int16_t channel, int16_t mode, int16_t type, int16_t* status);
void CdSetCtrlModeNameW(int16_t channel, int16_t mode, const char16_t* name, int16_t* status);
void CdSetCtrlModeLabelW(int16_t channel, int16_t mode, const char16_t* label, int16_t* status);
void CdSetCtrlModeStateValid(int16_t channel, int16_t mode, int16_t valid, int16_t* status);
void CdSetCtrlModeCmdSrc(int16_t channel, int16_t mode, int16_t source, int16_t* status);
void CdSetCtrlModeExtCmdSrc(int16_t channel, int16_t mode, int16_t input, int16_t* status);
void CdSetCtrlModeFdbk(int16_t channel, int16_t mode, int16_t input, int16_t* status);
void CdSetCtrlModeAddlFdbks(int16_t channel, int16_t mode, int16_t which, int16_t input, int16_t* status);
void CdSetCtrlCompType(int16_t channel, int16_t compensator, int16_t type, int16_t* status);
void CdSetCtrlCompNameW(int16_t channel, int16_t compensator, const char16_t* name, int16_t* status);
void CdSetCtrlCompStateValid(int16_t channel, int16_t compensator, int16_t valid, int16_t* status);
void CdSetOutputType(int16_t output, int16_t type, int16_t* status);
void CdSetOutputNameW(int16_t output, const char16_t* name, int16_t* status);
void CdSetOutputPrgmLabelW(int16_t output, const char16_t* label, int16_t* status);
void CdSetOutputStateValid(int16_t output, int16_t valid, int16_t* status);

void AioEnableValve(int16_t slot, int16_t* status);
void AioLimitEnable(int16_t channel, int16_t lowerAction, int16_t upperAction, int16_t* status);
void AioMapOutputs(int16_t output, int16_t source, int16_t* status);
void AioSetDAScale(int16_t output, float scale, float offset, int16_t* status);
void AioSetSgcCompType(int16_t channel, int16_t type, int16_t* status);
void AioSetSgcCtrlType(int16_t channel, int16_t type, int16_t* status);
void AioSetSgcEnabled(int16_t channel, int16_t enabled, int16_t* status);
void AioSetSgcOptions(int16_t channel, int16_t options, int16_t* status);

void SgcDefineMode(int16_t handle, int16_t mode, int16_t type, int16_t a, int16_t b, int16_t c, int16_t* status);
void SgcEnableSgc(int16_t handle, int16_t enable, int16_t* status);
void SgcErrorEnable(int16_t handle, int16_t minimumAction, int16_t maximumAction, int16_t* status);
void SgcFeedbackIntlkValues(int16_t handle, int16_t feedbackAction, int16_t nextModeAction, int16_t* status);
void SgcHold(int16_t handle, int16_t* status);
void SgcModeSwitch(int16_t handle, int16_t mode, int16_t* status);
void SgcSetPidfGains(int16_t handle, int16_t mode, float p, float i, float d, float f, int16_t* status);
void SgcGetPidfGains(int16_t handle, int16_t mode, float* p, float* i, float* d, float* f, int16_t* status);
void SgcSetCascGains(int16_t handle, int16_t mode, float outerP, float outerD, float innerP, float innerI,
                     int16_t* status);
void SgcGetCascGains(int16_t handle, int16_t mode, float* outerP, float* outerD, float* innerP, float* innerI,
                     int16_t* status);
void SgcSetClcGains(int16_t handle, int16_t mode, float masterP, float limitP, float third, float lower, float upper,
                    int16_t* status);
void SgcGetClcGains(int16_t handle, int16_t mode, float* masterP, float* limitP, float* third, float* lower,
                    float* upper, int16_t* status);
void SgcSetErrLimitValues(int16_t handle, int16_t mode, float minimum, float maximum, int16_t* status);
void SgcSetCompCRate(int16_t handle, int16_t compensator, float rate, int16_t* status);
void SgcSetCompMax(int16_t handle, int16_t compensator, float maximum, int16_t* status);
void SgcSetMeanCRate(int16_t handle, float rate, int16_t* status);
void SgcSetPacNorm(int16_t handle, float first, float second, int16_t* status);
void SgcResetPacNorm(int16_t handle, int16_t* status);
void SgcSetPodRateLimit(int16_t handle, float rate, int16_t* status);
void SgcSetDepChans(int16_t handle, int16_t mode, const char* channels, int16_t* status);

// Valve drivers by card slot; the getters read back what was set.
void ValAcGain(int16_t slot, float value, int16_t* status);
void ValGetAcGain(int16_t slot, float* value, int16_t* status);
void ValBalA(int16_t slot, float value, int16_t* status);
void ValGetBalA(int16_t slot, float* value, int16_t* status);
void ValBalB(int16_t slot, float value, int16_t* status);
void ValGetBalB(int16_t slot, float* value, int16_t* status);
void ValBalSel(int16_t slot, int16_t code, int16_t* status);
void ValGetBalSel(int16_t slot, int16_t* code, int16_t* status);
void ValDitherAmp(int16_t slot, float value, int16_t* status);
void ValGetDitherAmp(int16_t slot, float* value, int16_t* status);
void ValDitherFreq(int16_t slot, float value, int16_t* status);
void ValGetDitherFreq(int16_t slot, float* value, int16_t* status);
void ValInnerLoopGain(int16_t slot, float value, int16_t* status);
void ValGetInnerLoopGain(int16_t slot, float* value, int16_t* status);
void ValPhaseAdjust(int16_t slot, float value, int16_t* status);
void ValGetPhaseAdjust(int16_t slot, float* value, int16_t* status);
void ValRateGain(int16_t slot, float value, int16_t* status);
void ValGetRateGain(int16_t slot, float* value, int16_t* status);
void ValRateInput(int16_t slot, int16_t code, int16_t* status);
void ValGetRateInput(int16_t slot, int16_t* code, int16_t* status);
void ValResetSel(int16_t slot, int16_t code, int16_t* status);
void ValGetResetSel(int16_t slot, int16_t* code, int16_t* status);
void ValSpoolZero(int16_t slot, float value, int16_t* status);
void ValGetSpoolZero(int16_t slot, float* value, int16_t* status);
void ValXducerPolarity(int16_t slot, int16_t code, int16_t* status);
void ValGetXducerPolarity(int16_t slot, int16_t* code, int16_t* status);
void ValGetMasterOscFreq(int16_t slot, float* frequency, int16_t* status);
void ValReadout(int16_t slot, int16_t bus, int16_t code, int16_t* status);
void ValValvePhase(int16_t slot, int16_t polarity, int16_t* status);
void ValValveSelect(int16_t slot, int16_t code, int16_t* status);

void ActSetType(int16_t action, int16_t type, int16_t* status);
void ActSetHoldParms(int16_t action, int16_t handle, int16_t channel, int16_t mode, int16_t* status);
void ActSetRampParms(int16_t action, int16_t handle, int16_t channel, int16_t mode, float endValue, int16_t* status);
void ActSetRampTime(int16_t action, float seconds, int16_t* status);
void ActGetFiredState(int16_t* fired, int16_t* status);
void HioInterlockState(int16_t interlock, int16_t* state, int16_t* status);
void PodApc(int16_t channel, int16_t on, int16_t* status);
void DrpSetUnderPeakValues(int16_t channel, int16_t inputChannel, float minimum, float maximum, float sensitivity,
                           int16_t* status);
void DrpUnderPeakEnable(int16_t channel, int16_t minimumAction, int16_t maximumAction, int16_t* status);

void PaneCreateW(int16_t* pane, const char16_t* name, int16_t kind, int16_t* status);
void PaneDestroy(int16_t pane, int16_t* status);
void PaneSetEnabled(int16_t pane, int16_t on, int16_t* status);
void PaneSetFocus(int16_t pane, int16_t* status);
void PaneSetKeyLabelW(int16_t pane, int16_t key, const char16_t* label);

// The auto tuner: the start record (20 bytes: two float end levels, channel, auto-
// tuning mode, tuned mode, and three event ids, the last one raised when tuning ends)
// and the result record (four float gains P, I, D, F and a 16-bit result code).
void ATStartAutoTune(const void* record, int16_t* status);
void ATStopAutoTune(int16_t* status);
void ATGetAutoTuneValues(void* record, int16_t* status);
// How the tuner handed the channel back after its run or its stop (12 bytes): where the
// tuned mode's feedback rested before the run and where the tuner left it (floats, the
// feedback's units; while on its way back, where it stands), and a 16-bit code: 0 back
// where it rested, 1 on its way back, 2 the hydraulics went off, 3 a detector action or
// another command took the channel, 4 no loop holds the channel, 5 it did not come back
// in time.
void ATGetReturnValues(void* record, int16_t* status);
