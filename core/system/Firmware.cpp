/*
 * Takes the controller box from the file names in the profile to a defined, running state, and
 * drives the message log with its viewer process. Construction copies the profile into fields;
 * downloadAndInit then connects, resets the box with those files, defines its sizes and finds out
 * which cards it holds, with programRunMode deciding how many of these steps run. The steps report
 * through the object's shared status word, so each result must be read before the next call or
 * clearStatus overwrites it. Methods return 1 for success, or 0 with a numbered message in the
 * caller's status. Only the log settings go into the configuration file; everything else is taken
 * again from the profile or the box.
 */
#include "core/system/Firmware.h"

#include "core/system/ProfileKeys.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/controller/ControllerHandle.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"
#include "platform/winkit/VArchiver.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. posix_spawn is given it so that the viewer
// inherits the program's environment.
extern char** environ;

CV_REGISTER(Firmware, KRMSysObject)

namespace {

// The viewer program's process, one for the whole program: a viewer is started only
// while none runs.
pid_t logViewerPid = 0;

// An environment variable as text; none when it is not set.
bool environmentText(const char* name, Text& out, std::size_t maxLength)
{
    // A variable that is set but empty still counts as found, and `out` is left untouched when the
    // variable is not set.
    const char* value = std::getenv(name);
    if (!value)
        return false;
    // The length limit is applied after the conversion from UTF-8, so it counts the characters of
    // the Text and not the bytes of the variable.
    out = Text::fromUtf8(value);
    if (out.length() > static_cast<int>(maxLength))
        out = Text(out.str().substr(0, maxLength));
    return true;
}

constexpr std::size_t kNodeLength = 200;
constexpr int16_t kLogType = 73;

} // namespace

// The file names are copied here, and downloadAndInit resets the box with these copies, so a
// profile changed in between does not reach this object.
Firmware::Firmware() : KRMSysObject()
{
    readProfileSettings();
}

Firmware::Firmware(System* owner) : KRMSysObject(owner, nullptr)
{
    readProfileSettings();
}

// The unnamed int is not used; it only tells this overload apart from the one above.
Firmware::Firmware(int, System* owner) : KRMSysObject(owner, nullptr)
{
    readProfileSettings();
}

Firmware::~Firmware()
{
    setDeletingFlag();
    // The handles kept go back now, unless the controller is another configuration's.
    for (CondHandle& card : unclosedCards_)
        if (controllerGone())
            card.release();
    for (CalHandle& set : unfreedCalibrations_)
        if (controllerGone())
            set.release();
    // Clearing the lists destroys the handles, and that is what closes or frees them. Those given
    // up by release() in the loops above no longer refer to anything, so no call goes to a
    // controller that now serves another configuration. This has to come before CdClose below,
    // while the link is still open.
    unclosedCards_.clear();
    unfreedCalibrations_.clear();
    // The log screen and the log file are switched off over the open link, so CdClose comes last.
    if (programRunMode > TotalSim && connected == 1) {
        if (logScreenOn)
            setLogScreen(0, nullptr);
        if (logFileOn)
            setLogFile(0, logFileMode, logFileName, nullptr);
        CdClose();
    } else if (logViewerPid) {
        // A viewer started without a link (total simulation) goes with its Firmware
        // as well: nothing else would end it.
        endLogViewer();
    }
}

// Sets defaults first, then overwrites them with the keys that are present. A missing
// configuration, skip or firmware key does not stop construction: it clears filesConfigured, and
// downloadAndInit later refuses with 1180. The processor and AIO type must be read before the
// configuration and firmware files, because configKey() and firmwareKey() choose their key from
// those flags.
void Firmware::readProfileSettings()
{
    processorType = 1;
    skipFileUsed = 0;
    extendedAio = 0;
    highSpeedAio = 0;
    configFile.clear();
    skipFile.clear();
    firmwareFile.clear();
    resetFile.clear();
    filesConfigured = 1;
    connected = 0;
    logScreenOn = 0;
    logFileOn = 0;
    logFileMode = 0;
    logFileName.clear();
    slotKinds.fill(SlotEmpty);
    // -1 marks an unused entry. The lookups accept channels from 1 up, so an unused entry cannot
    // match one.
    accelChannels.fill(-1);
    accelPhases.fill(-1);
    accelSlot = -1;

    Text value;
    int16_t* st = statusWord();
    // Anything other than 910, a missing key included, leaves processorType at 1.
    if (ProfileKeys::read(ProfileKeys::Processor, value, st) && value == Text(u"910"))
        processorType = 0;
    if (ProfileKeys::read(ProfileKeys::AioType, value, st)) {
        if (value == Text(u"Extended"))
            extendedAio = 1;
        else if (value == Text(u"HISpeed"))
            highSpeedAio = 1;
    }
    // A missing reset file does not clear filesConfigured, since it matters only together with a
    // skip file. checkFiles catches the empty name in that case.
    if (ProfileKeys::read(ProfileKeys::ResetFile, value, st))
        resetFile = value;

    if (ProfileKeys::read(configKey(), value, st))
        configFile = value;
    else
        filesConfigured = 0;

    if (ProfileKeys::read(ProfileKeys::SkipFile, value, st)) {
        skipFile = value;
        // The word none is a valid answer and means a reset without a skip file, whereas a missing
        // key counts as an incomplete profile.
        skipFileUsed = value == Text(u"none") ? 0 : 1;
    } else {
        filesConfigured = 0;
    }

    if (ProfileKeys::read(firmwareKey(), value, st))
        firmwareFile = value;
    else
        filesConfigured = 0;
    // The reads above share the object's status word, so what a missing key left there is dropped.
    // The lasting record of a missing file is filesConfigured.
    clearStatus();
    // A new Firmware starts no viewer of its own until asked; a viewer still running
    // from an earlier configuration is ended by that configuration's Firmware.
}

const ProfileKey& Firmware::configKey() const
{
    return extendedAio ? ProfileKeys::ExtConfigFile : highSpeedAio ? ProfileKeys::HiSpeedConfigFile : ProfileKeys::ConfigFile;
}

// The processor is asked before the AIO type, unlike in configKey(). A 910 with Extended AIO
// therefore takes its firmware from Firmware910 but its configuration file from ExtConfigFile.
const ProfileKey& Firmware::firmwareKey() const
{
    return processorType == 0 ? ProfileKeys::Firmware910
           : extendedAio      ? ProfileKeys::FirmwareExt
           : highSpeedAio     ? ProfileKeys::FirmwareHiSpeed
                              : ProfileKeys::Firmware915;
}

int Firmware::checkFiles(MStatus* status) const
{
    // The files the box is reset with, in the order it takes them: the reset file
    // only where a skip file is used.
    const std::pair<const ProfileKey*, const Text*> used[] = {
        {&configKey(), &configFile},
        {skipFileUsed ? &ProfileKeys::SkipFile : nullptr, &skipFile},
        {skipFileUsed ? &ProfileKeys::ResetFile : nullptr, &resetFile},
        {&firmwareKey(), &firmwareFile},
    };
    for (const auto& [key, file] : used) {
        // A null key marks a file that this reset does not use.
        if (!key)
            continue;
        std::error_code ec;
        const std::filesystem::path path(file->toUtf8());
        // The overload with an error code is used so that a path that cannot be examined counts as
        // no file instead of throwing. The message names the profile key, which is what the
        // operator has to correct.
        if (file->isEmpty() || !std::filesystem::is_regular_file(path, ec))
            return ProfileKeys::refuseBecause(1182, *key, "names no firmware file", status);
    }
    return 1;
}

// Returns 0 in every case so that callers can report and leave in one statement.
int Firmware::fail(long message, MStatus* status)
{
    MStatus::handleIt(MStatus(message), status);
    return 0;
}

// The format must hold exactly one %s, which receives the UTF-16 text of the file name.
void Firmware::log(const char16_t* format, const Text& file)
{
    MlWriteMessageW(u"CV", kLogType, format, file.gets());
}

// Chooses the message from the status word, so it must run before anything clears or reuses that
// word after the failed reset.
void Firmware::mapDownloadError(MStatus* status)
{
    switch (getStatus()) {
    case KRM_FILE_NOT_FOUND:
        fail(1182, status);
        break;
    case KRM_NO_RESPONSE:
        fail(1194, status);
        break;
    default:
        fail(1183, status);
        break;
    }
}

// Gives the controller the state the configuration needs and returns 1, or 0 at the first step
// that fails. numModes works in both directions: with a real controller it receives the mode count
// found, in ControllerDefSim it supplies the count to define (15 when null), and in the remaining
// modes it is not touched.
int Firmware::downloadAndInit(short* numModes, MStatus* status)
{
    // A number of the profile outside its range stops the start-up before the
    // controller is touched, with a message that names the key.
    if (!ProfileKeys::checkValues(status))
        return 0;
    if (!filesConfigured)
        return fail(1180, status);
    // An error this object already carries is passed on as it is, before the link or the box is
    // touched.
    if (isInError()) {
        MStatus::handleIt(errorStatus(), status);
        return 0;
    }
    int16_t* st = statusWord();
    const int mode = programRunMode;
    // Becomes true once a reset has gone through and stays true if a later step fails, so a caller
    // can tell that the box no longer holds what it held before.
    boxReset = false;
    if (mode > TotalSim) {
        // A repeated start-up closes the earlier link before it opens a new one.
        if (connected == 1)
            CdClose();
        clearStatus();
        connected = 1;
        Text node;
        // Without OMNODE a null node is passed on, not an empty name.
        const bool haveNode = environmentText("OMNODE", node, kNodeLength);
        CdCorvantaInitW(haveNode ? node.gets() : nullptr, st);
        if (hasStatusError())
            return fail(1191, status);
    }
    if (mode == RealController) {
        // A file the box cannot be reset with is named before the box is touched.
        if (!checkFiles(status))
            return 0;
        // The resets run under this longer timeout; the shorter one is set once they are done.
        MciSetTimeout(60000, st);
        if (hasStatusError())
            return fail(1181, status);
        Text debugFile;
        // When OBJMGRDEBUG is set, its value is the name of a log file. The files used for each
        // reset are then written to the log before the reset starts.
        const bool verbose = environmentText("OBJMGRDEBUG", debugFile, 4096);
        if (verbose)
            setLogFile(1, 1, debugFile, nullptr);
        // Maps the status first, while it still holds the reset's failure. With the debug log on,
        // `wait` adds a pause of 20 seconds before returning; the pass with the reset file does
        // not ask for it.
        auto failedReset = [&](bool wait) {
            mapDownloadError(status);
            if (wait && verbose)
                std::this_thread::sleep_for(std::chrono::seconds(20));
            return 0;
        };
        // With a skip file the box is reset twice: first with the reset file and no skip file,
        // then with the skip file and the firmware. Without one, a single reset loads the
        // firmware.
        if (skipFileUsed == 1) {
            if (verbose) {
                log(u"Configuration File %s", configFile);
                log(u"Reset File %s", resetFile);
            }
            clearStatus();
            MciResetBoxW(configFile.gets(), nullptr, resetFile.gets(), 100, 0, st);
            if (hasStatusError())
                return failedReset(false);
            boxReset = true;
            if (verbose) {
                log(u"Configuration File %s", configFile);
                log(u"Skip File %s", skipFile);
                log(u"Firmware File %s", firmwareFile);
            }
            MciResetBoxW(configFile.gets(), skipFile.gets(), firmwareFile.gets(), 100, 0, st);
            if (hasStatusError())
                return failedReset(true);
        } else {
            if (verbose) {
                log(u"Configuration File %s", configFile);
                log(u"Firmware File %s", firmwareFile);
            }
            clearStatus();
            MciResetBoxW(configFile.gets(), nullptr, firmwareFile.gets(), 100, 0, st);
            if (hasStatusError())
                return failedReset(true);
            boxReset = true;
        }
        MciSetTimeout(20000, st);
        if (hasStatusError())
            return fail(1181, status);
        HioHydOff(st);
        clearStatus();
        int16_t count = 0;
        SgcGetNumCtrlModes(&count);
        // A controller that tells no mode count cannot be defined, and the count the
        // configuration holds stays as it is (it is saved with it).
        if (count < 1)
            return fail(1192, status);
        // The configuration holds one less than the controller tells: 16 becomes 15, and 1 becomes
        // 0. The check above keeps the result from going below 0.
        count = static_cast<int16_t>(count - 1);
        if (numModes)
            *numModes = count;
        // The order matters, and the first failure skips the rest. probeSlots must run before
        // readAccelComp, which refuses a slot where another card was found.
        if (!defineController(count, status) || !probeSlots(status) || !readAccelComp(status) ||
            !checkPodHsm(status) || !initCrossCoupling(status))
            return 0;
    } else if (mode == ControllerDefSim) {
        // No box is probed here, so readAccelComp checks the profile's values without asking a
        // card for its type.
        if (!defineController(numModes ? *numModes : 15, status) || !readAccelComp(status))
            return 0;
    } else {
        if (!readAccelComp(status))
            return 0;
    }
    clearStatus();
    if (status)
        status->clear();
    return 1;
}

// Tells the controller how many modes, channels, inputs, outputs and constants to provide. The
// channel count comes from the profile and the calculated counts from the owning System, or 0
// without an owner.
int Firmware::defineController(short numModes, MStatus* status)
{
    int16_t* st = statusWord();
    long count = 0;
    if (ProfileKeys::readInteger(ProfileKeys::NumberOfChannels, count, st) != ProfileKeys::Reading::Ok)
        return ProfileKeys::refuse(1003, ProfileKeys::NumberOfChannels, status);
    const auto channels = static_cast<int16_t>(count);
    System* system = getOwner();
    const int16_t calculated = system ? system->numCalculatedInputs : 0;
    const int16_t outputs = system ? system->numOutputs : 0;
    const int16_t constants = system ? system->numCalculatedConstants : 0;
    // Hardware inputs come on top of the calculated ones. With 6 calculated inputs the controller
    // is given 36 on processor type 1 with extended AIO, and 20 otherwise.
    const int16_t hardware = processorType == 1 && extendedAio == 1 ? 30 : 14;
    clearStatus();
    // Runs one call and tells whether the status word stayed free of an error. The chain of ||
    // below stops at the first refusal, so later sizes are not sent.
    const auto step = [&](auto call) {
        call();
        return !hasStatusError();
    };
    if (!step([&] { CdSetNumCtrlModes(numModes, st); }) || !step([&] { CdSetNumCompensators(3, st); }) ||
        !step([&] { CdSetNumCtrl(channels, st); }) ||
        !step([&] { CdSetNumInputChans(static_cast<int16_t>(calculated + hardware), st); }) ||
        !step([&] { CdSetNumOutputChan(outputs, st); }) || !step([&] { CdSetNumCalcConstants(constants, st); }))
        return fail(1192, status);
    return 1;
}

// Finds the card in each slot by trying to allocate it as a conditioner and, from slot 11 on, by
// asking for a valve type when that fails. Slots count from 1 and slotKinds from 0, so slot 11 is
// entry 10. A slot that cannot be identified keeps its earlier kind, and the start-up goes on.
int Firmware::probeSlots(MStatus* status)
{
    int16_t* st = statusWord();
    for (int16_t s = 1; s <= kSlots; ++s) {
        clearStatus();
        CondHandle handle; // closed at the end of each turn when it was made
        CondAllocate(handle.receive(), s, st);
        // Remembered here because CondGetType writes to the same status word.
        const bool allocated = getStatus() == 0;
        int16_t type = 0;
        if (allocated)
            CondGetType(handle, &type, st);
        if (allocated && isStatusOk()) {
            slotKinds[static_cast<std::size_t>(s - 1)] = type == 1 ? SlotAC : SlotDC;
        } else if (s >= 11) {
            clearStatus();
            int16_t valveType = 0;
            ValGetType(s, &valveType, st);
            // KRM_NO_CARD is the normal answer of an empty slot and passes silently; other errors
            // leave a notice for the operator.
            if (isStatusOk())
                slotKinds[static_cast<std::size_t>(s - 1)] = valveType == 7 ? SlotValve7 : SlotValveOther;
            else if (getStatus() != KRM_NO_CARD)
                RepairNotice::add(Text::format(Text(u"Slot %d"), static_cast<long>(s)),
                                  Text::format(Text(u"the controller did not tell the kind of its valve card "
                                                    u"(controller error %d); it is taken as empty."),
                                               static_cast<long>(getStatus())));
        }
        // Closed explicitly, and not left to the handle's destructor, so that a refusal can be
        // seen and the handle kept.
        closeProbe(handle, s);
    }
    clearStatus();
    if (status)
        status->clear();
    return 1;
}

void Firmware::closeProbe(CondHandle& handle, int16_t slot)
{
    if (!handle)
        return;
    int16_t refused = 0;
    // The number is taken before close, so that a refused handle can be stored and closed again in
    // the destructor. The refusal goes to a local variable and leaves the shared status word
    // alone.
    const int16_t kept = handle.get();
    handle.close(&refused);
    if (!refused)
        return;
    unclosedCards_.emplace_back(kept);
    RepairNotice::add(Text::format(Text(u"Slot %d"), static_cast<long>(slot)),
                      Text::format(Text(u"the controller refused to close the card's handle after looking at it "
                                        u"(controller error %d); it is closed when the configuration goes."),
                                   static_cast<long>(refused)));
}

void Firmware::freeCalibration(CalHandle& handle)
{
    if (!handle)
        return;
    const int16_t kept = handle.get();
    handle.close();
    int16_t stillThere = 0;
    int16_t answer = 0;
    // close() is called without asking for a result, so the old number is tried once more:
    // KRM_BAD_HANDLE shows that the controller no longer knows it and the data is freed. With
    // another answer the handle is kept for the destructor.
    CalGetOptDacStatus(kept, &stillThere, &answer);
    if (answer == KRM_BAD_HANDLE)
        return;
    unfreedCalibrations_.emplace_back(kept);
    RepairNotice::add(Text(u"Calibration"), Text(u"the controller did not free the calibration data it read; "
                                                 u"it is freed when the configuration goes."));
}

int Firmware::readAccelComp(MStatus* status)
{
    int16_t* st = statusWord();
    clearStatus();
    // Every key is a whole number of its range (the slot in the card cage, at most
    // four channels of the tables, channels 1 to 14): anything else is refused with
    // 1197 and the key named.
    using Reading = ProfileKeys::Reading;
    long enabled = 0;
    const Reading enabledRead = ProfileKeys::readInteger(ProfileKeys::AccelEnabled, enabled, st);
    if (enabledRead == Reading::Bad)
        return ProfileKeys::refuse(1197, ProfileKeys::AccelEnabled, status);
    // A missing key means the same as 0: the feature is off, accelSlot keeps its value and the
    // start-up goes on.
    if (enabledRead == Reading::Missing || enabled == 0) {
        clearStatus();
        return 1;
    }
    long slot = 0;
    if (ProfileKeys::readInteger(ProfileKeys::AccelSlot, slot, st) != Reading::Ok)
        return ProfileKeys::refuse(1197, ProfileKeys::AccelSlot, status);
    accelSlot = static_cast<short>(slot);
    // The index relies on readInteger having accepted only a slot of the card cage, since slot 0
    // would reach before the table.
    if (slotKinds[static_cast<std::size_t>(slot - 1)] != SlotEmpty)
        return ProfileKeys::refuseBecause(1197, ProfileKeys::AccelSlot, "is the slot of another card", status);
    if (programRunMode == RealController) {
        int16_t type = 0;
        clearStatus();
        AcpGetType(accelSlot, &type, st);
        if (hasStatusError())
            return fail(1197, status);
    }
    long count = 0;
    if (ProfileKeys::readInteger(ProfileKeys::NumAccelChannels, count, st) != Reading::Ok)
        return ProfileKeys::refuse(1197, ProfileKeys::NumAccelChannels, status);
    // The keys are numbered from 1 and the tables from 0. If the second channel key holds 5,
    // accelChannels[1] becomes 5 and accelPhases[1] receives its phase; the shared index is what
    // ties the two together.
    for (int k = 1; k <= count; ++k) {
        long channel = 0, phase = 0;
        if (ProfileKeys::readInteger(ProfileKeys::AccelChannel, channel, st, k) != Reading::Ok)
            return ProfileKeys::refuse(1197, ProfileKeys::AccelChannel, status, k);
        accelChannels[static_cast<std::size_t>(k - 1)] = static_cast<short>(channel);
        if (ProfileKeys::readInteger(ProfileKeys::AccelPhase, phase, st, k) != Reading::Ok)
            return ProfileKeys::refuse(1197, ProfileKeys::AccelPhase, status, k);
        accelPhases[static_cast<std::size_t>(k - 1)] = static_cast<short>(phase);
    }
    clearStatus();
    return 1;
}

// Only whether the controller answers for each control channel counts; the manifold number itself
// is not kept. Without an owner there are no channels to ask about, and the check passes.
int Firmware::checkPodHsm(MStatus* status)
{
    clearStatus();
    const short channels = getOwner() ? getOwner()->numControlChannels : 0;
    for (int16_t n = 1; n <= channels; ++n) {
        int16_t manifold = 0;
        PodGetHsm(n, &manifold, statusWord());
        if (hasStatusError())
            return fail(1195, status);
    }
    return 1;
}

int Firmware::initCrossCoupling(MStatus* status)
{
    clearStatus();
    // The library gives 1 when the cross coupling is set up; anything else is a failure.
    if (XccInitialize() != 1)
        return fail(1198, status);
    return 1;
}

// Copies the calibration data read by the library into the AD and DA channels, then starts the AD
// scan. The scan is enabled only after every channel has its values, and the first failure ends
// the work.
int Firmware::aioCalibrate(short adChannels, short controlChannels, MStatus* status)
{
    int16_t* st = statusWord();
    clearStatus();
    CalHandle handle; // freed on every way out
    CalCreate(handle.receive(), st);
    if (hasStatusError())
        return fail(1185, status);
    // A failure of the calibration file names the file, the line and the key.
    auto failFree = [&](long message) {
        // The library's explanation is fetched before the handle is freed. The buffer starts
        // zeroed, so when there is no explanation the plain message is shown.
        std::array<char16_t, 512> why{};
        CalGetProblemW(why.data(), static_cast<int16_t>(why.size()));
        freeCalibration(handle);
        MStatus failure(message);
        if (why[0] != u'\0')
            failure.setText(failure.displayText() + Text(u": ") + Text(why.data()));
        MStatus::handleIt(failure, status);
        return 0;
    };
    CalRetrieveData(handle, st);
    if (hasStatusError())
        return failFree(1185);
    for (int16_t ch = 1; ch <= adChannels; ++ch) {
        AioEnableADChannel(ch, st);
        if (hasStatusError())
            return failFree(1187);
        int32_t code = 0;
        float a = 0.0f;
        float b = 0.0f;
        CalGetADCal(handle, ch, &code, &a, &b, st);
        // Channels above 16 have a message of their own for missing calibration data.
        if (hasStatusError())
            return failFree(ch > 16 ? 1196 : 1185);
        // The channel takes one factor, the mean of the two read: 0.98 and 1.02 give 1.00. The DA
        // channels below are treated the same way.
        AioSetADCal(ch, (a + b) / 2.0f, code, st);
        if (hasStatusError())
            return failFree(1187);
    }
    int16_t optional = 0;
    CalGetOptDacStatus(handle, &optional, st);
    if (hasStatusError())
        return failFree(1185);
    int16_t daCount = 8;
    // Up to 2 control channels use 8 DA channels; from 3 on there are 10, which need the optional
    // calibration data. Without that data the calibration is refused with 1186 before any DA
    // channel is set.
    if (controlChannels > 2) {
        daCount = 10;
        if (optional == 0)
            return failFree(1186);
    }
    for (int16_t d = 1; d <= daCount; ++d) {
        int32_t code = 0;
        float a = 0.0f;
        float b = 0.0f;
        CalGetDACal(handle, d, &code, &a, &b, st);
        if (hasStatusError())
            return failFree(1185);
        AioSetDACal(d, (a + b) / 2.0f, code, st);
        if (hasStatusError())
            return failFree(1187);
    }
    // The data is no longer needed from here on, so failures below use fail and not failFree,
    // which would free the handle again.
    freeCalibration(handle);
    AioEnableADScan(st);
    if (hasStatusError())
        return fail(1187, status);
    int16_t ignored = 0;
    AioSetCtrlReg(0, 24580, -16384, &ignored);
    if (adChannels > 16)
        AioSetCtrlReg(1, 24580, 0, &ignored);
    clearStatus();
    if (status)
        status->clear();
    return 1;
}

int Firmware::getSlotType(short slot) const
{
    // A slot outside the cage is reported as empty instead of reaching past the table.
    return slot >= 1 && slot <= kSlots ? slotKinds[static_cast<std::size_t>(slot - 1)] : SlotEmpty;
}

// Gives the position of a channel in the tables filled by readAccelComp, or -1 when it is not
// listed. If a channel is listed twice, the first entry counts.
short Firmware::getAccelChannelIndex(short channel) const
{
    if (channel < 1 || channel > kSlots)
        return -1;
    for (int i = 0; i < kAccelEntries; ++i)
        if (accelChannels[static_cast<std::size_t>(i)] == channel)
            return static_cast<short>(i);
    return -1;
}

int Firmware::isAccelChannel(short channel) const
{
    return getAccelChannelIndex(channel) >= 0 ? 1 : 0;
}

short Firmware::getAccelPhase(short channel) const
{
    const short i = getAccelChannelIndex(channel);
    return i >= 0 ? accelPhases[static_cast<std::size_t>(i)] : static_cast<short>(-1);
}

// ---- Message-log options ----

pid_t Firmware::logViewerProcessId()
{
    // A viewer the operator closed is no longer running: collect it.
    if (logViewerPid) {
        int wstatus = 0;
        // WNOHANG makes waitpid return at once: 0 while the viewer runs, and its process id once
        // it has ended. That call also removes the ended process from the system's table.
        if (::waitpid(logViewerPid, &wstatus, WNOHANG) == logViewerPid)
            logViewerPid = 0;
    }
    return logViewerPid;
}

Text Firmware::logViewerPath(int16_t* status)
{
    Text dir;
    // An empty result stands for no usable folder; setLogScreen turns it into message 1003.
    if (!ProfileKeys::read(ProfileKeys::BinaryDir, dir, status))
        return {};
    if (dir.isEmpty())
        return {};
    // A relative folder is taken from the folder of the running program, so that a
    // profile shipped with the program finds the viewer built or installed beside it.
    std::filesystem::path folder(dir.toUtf8());
    // With the program at /opt/a/main, the folder ../tools gives /opt/tools and the viewer's name,
    // as lexically_normal removes the dots without looking at the disk. If the program's own path
    // cannot be read, the folder stays relative to the working directory.
    if (folder.is_relative()) {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            folder = exe.parent_path() / folder;
    }
    return Text::fromUtf8((folder / utf16::toUtf8(kLogViewerName)).lexically_normal().string());
}

bool Firmware::startLogViewer(const Text& path, const Text& logFile)
{
    const std::string program = path.toUtf8();
    std::vector<std::string> args{program};
    if (!logFile.isEmpty())
        args.push_back(logFile.toUtf8());
    // argv points into the strings of args, so args must be complete before the pointers are
    // taken: a later push_back could move the strings. posix_spawn needs the closing null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The access check comes first because posix_spawn may report success even when the program
    // cannot be executed, in which case only the child's exit code would show it.
    if (::access(program.c_str(), X_OK) != 0 ||
        ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    logViewerPid = pid;
    return true;
}

void Firmware::endLogViewer()
{
    if (!logViewerPid)
        return;
    ::kill(logViewerPid, SIGTERM);
    // Waits until the viewer has really ended, so that no zombie process remains and the id can be
    // forgotten.
    int wstatus = 0;
    ::waitpid(logViewerPid, &wstatus, 0);
    logViewerPid = 0;
}

// Switches the log screen together with its viewer. A viewer that is already running is used
// again, and a new one is handed the log file only while logging to a file is on.
int Firmware::setLogScreen(int on, MStatus* status)
{
    const Text path = logViewerPath(statusWord());
    if (path.isEmpty() || hasStatusError())
        return fail(1003, status);
    int16_t screenStatus = 0;
    if (on) {
        // A viewer that cannot start leaves the screen switch off and says so.
        if (logViewerProcessId() == 0 && !startLogViewer(path, logFileOn ? logFileName : Text())) {
            MStatus failure(1188);
            failure << Text(u": ") << path;
            MStatus::handleIt(failure, status);
            return 0;
        }
        MlScreen(1, &screenStatus);
        logScreenOn = 1;
    } else {
        endLogViewer();
        MlScreen(0, &screenStatus);
        logScreenOn = 0;
    }
    setStatus(screenStatus);
    if (hasStatusError())
        return fail(1188, status);
    if (status)
        status->clear();
    return 1;
}

// Each pointer may be null when the caller does not need that value.
int Firmware::getLogFileSettings(int* on, int* mode, Text* name) const
{
    if (on)
        *on = logFileOn;
    if (mode)
        *mode = logFileMode;
    if (name)
        *name = logFileName;
    return 1;
}

// Switching off resets the mode but keeps logFileName, so the last name is still saved with the
// configuration. `name` may be logFileName itself, as it is when applyLogSettings calls.
int Firmware::setLogFile(int on, int mode, const Text& name, MStatus* status)
{
    int16_t fileStatus = 0;
    if (on) {
        MlFileW(name.gets(), static_cast<int16_t>(mode), &fileStatus);
        logFileOn = 1;
        logFileMode = mode;
        logFileName = name;
    } else {
        MlFileW(u"", 1, &fileStatus);
        logFileOn = 0;
        logFileMode = 0;
    }
    setStatus(fileStatus);
    if (hasStatusError())
        return fail(1189, status);
    if (status)
        status->clear();
    return 1;
}

// Puts the settings held in the fields into effect. The file comes before the screen because
// setLogScreen passes the log file's name to a viewer it starts. Failures go to a local status, so
// a log that cannot be opened does not make reading the configuration fail; in total simulation
// nothing is done.
void Firmware::applyLogSettings()
{
    if (programRunMode == TotalSim)
        return;
    MStatus dropped;
    setLogFile(logFileOn, logFileMode, logFileName, &dropped);
    setLogScreen(logScreenOn, &dropped);
}

// ---- Report and record ----

void Firmware::printToPort(KRMPort& port)
{
    KRMSysObject::printToPort(port);
}

void Firmware::printToFile(KRMFile& file)
{
    KRMSysObject::printToFile(file);
}

// Compares the profile's files and the log settings. What was found in the box or read for the
// Accel channels is left out, so two objects can be equal although only one has been through
// downloadAndInit.
int Firmware::isEqual(const VObject* other) const
{
    const Firmware* o = cvCast<Firmware>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && processorType == o->processorType && skipFileUsed == o->skipFileUsed &&
                   configFile == o->configFile && skipFile == o->skipFile && firmwareFile == o->firmwareFile &&
                   resetFile == o->resetFile && logScreenOn == o->logScreenOn && logFileOn == o->logFileOn &&
                   logFileMode == o->logFileMode && logFileName == o->logFileName
               ? 1
               : 0;
}

// The order is the file format, and getFrom must read it back the same way: version, base class,
// then the log fields. The firmware file names are not written, since each new object takes them
// from the profile.
void Firmware::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putLong(logScreenOn);
    archiver.putLong(logFileOn);
    archiver.putLong(logFileMode);
    archiver.putObject(&logFileName);
}

void Firmware::getFrom(VArchiver& archiver)
{
    // The base class part lies between the version and the fields of this class, so its reader is
    // passed in to run at that point.
    const long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version != 1) {
        // With an unknown version no log field is read, and applyLogSettings below works with the
        // values the object already had.
        reportInvalidVersion(archiver, Firmware::classInfo());
    } else {
        logScreenOn = static_cast<int>(archiver.getLong());
        logFileOn = static_cast<int>(archiver.getLong());
        logFileMode = static_cast<int>(archiver.getLong());
        archiver.getObject(&logFileName);
    }
    applyLogSettings();
}
