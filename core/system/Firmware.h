#pragma once
// Firmware: the System's record of the controller hardware and the code that brings
// the controller up. From the profile it learns the processor board, the analog I/O
// board and the firmware files; when a configuration is built or loaded it links
// the program to the object manager, resets the controller box with the firmware
// (real controller only), defines the controller's counts, finds which card sits in
// which of the 14 slots, reads the acceleration-compensation set-up, checks the pod
// against the channels, initialises the static cross coupling and calibrates the
// A/D and D/A channels. It also holds the message-log options: the log viewer
// program (started from the profile's Binary_Dir) and file logging.

#include "core/objects/KRMSysObject.h"
#include "platform/controller/ControllerHandle.h"

#include <array>
#include <vector>
#include <sys/types.h>

struct ProfileKey;

class Firmware : public KRMSysObject
{
    CV_CLASS(Firmware)
public:
    static constexpr int kSlots = 14;
    static constexpr int kAccelEntries = 4;
    // Card kinds of a slot.
    enum : int { SlotEmpty = 0, SlotAC = 1, SlotDC = 2, SlotValve7 = 3, SlotValveOther = 4 };
    // The message-log viewer program in the Binary_Dir folder.
    static constexpr const char16_t* kLogViewerName = u"quilmex";

    Firmware();
    explicit Firmware(System* owner);
    Firmware(int, System* owner);
    ~Firmware() override;

    // Sets the members to their initial values and reads the Corvanta_Section keys.
    void readProfileSettings();

    // The controller start-up; numModes in: the count the caller holds, out: the
    // controller's count less one (real controller).
    int downloadAndInit(short* numModes, MStatus* status);
    int defineController(short numModes, MStatus* status);
    int probeSlots(MStatus* status);
    int readAccelComp(MStatus* status);
    int checkPodHsm(MStatus* status);
    int initCrossCoupling(MStatus* status);
    void mapDownloadError(MStatus* status);
    int aioCalibrate(short adChannels, short controlChannels, MStatus* status);

    int getSlotType(short slot) const;
    short getAccelSlot() const { return accelSlot; }
    int isAccelChannel(short channel) const;
    short getAccelChannelIndex(short channel) const;
    short getAccelPhase(short channel) const;

    // Message-log options.
    int isLogScreenOn() const { return logScreenOn; }
    int setLogScreen(int on, MStatus* status);
    int getLogFileSettings(int* on, int* mode, Text* name) const;
    int setLogFile(int on, int mode, const Text& name, MStatus* status);
    void applyLogSettings();
    // The viewer program's process; 0 when none runs.
    static pid_t logViewerProcessId();
    // The viewer's path: Binary_Dir and the program's name; empty when the profile
    // has no Binary_Dir.
    static Text logViewerPath(int16_t* status);

    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // Members read directly.
    int processorType = 1;
    int skipFileUsed = 0;
    int extendedAio = 0;
    int highSpeedAio = 0;
    Text configFile;
    Text skipFile;
    Text firmwareFile;
    Text resetFile;
    int filesConfigured = 1;
    int connected = 0;
    // The last set-up got as far as resetting the box: what ran on it before is gone.
    bool boxReset = false;
    int logScreenOn = 0;
    int logFileOn = 0;
    int logFileMode = 0;
    Text logFileName;
    std::array<int, kSlots> slotKinds{};
    std::array<short, kAccelEntries> accelChannels{-1, -1, -1, -1};
    std::array<short, kAccelEntries> accelPhases{-1, -1, -1, -1};
    short accelSlot = -1;

private:
    // The handles the controller refused to give back while the box was set up: kept,
    // and given back when the Firmware goes (released without a call when the
    // controller was handed over).
    std::vector<CondHandle> unclosedCards_;
    std::vector<CalHandle> unfreedCalibrations_;
    // Gives back a probe's conditioner, or keeps it and says so.
    void closeProbe(CondHandle& handle, int16_t slot);
    // Frees the calibration set, or keeps it and says so: the free answers nothing,
    // so a set that still answers was not freed.
    void freeCalibration(CalHandle& handle);

    // The profile keys of the box's configuration and firmware files in use.
    const ProfileKey& configKey() const;
    const ProfileKey& firmwareKey() const;
    // Whether every file the box is reset with is there: 1, or 0 with 1182 and the key named.
    int checkFiles(MStatus* status) const;
    // A failing step: the message into status; 0.
    int fail(long message, MStatus* status);
    void log(const char16_t* format, const Text& file);
    // Starts the viewer; false when it cannot be started.
    static bool startLogViewer(const Text& path, const Text& logFile);
    static void endLogViewer();
};
