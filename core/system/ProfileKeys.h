#pragma once
// ProfileKeys: every profile key the core and the input signals read or write, in
// one table, with its section, its reader or writer, its meaning and what happens
// when it cannot be read; and the one way they are read. The profile is an INI file
// of sections and keys read and written only through the controller access
// library. Every value is text; each reader decides its own fallback (no read
// passes a default).

#include "platform/parameters/Text.h"

#include <cstdint>
#include <span>
#include <string_view>

struct ProfileKey
{
    std::u16string_view section;
    std::u16string_view key;     // for an indexed key, the prefix before the index
    bool indexed;                // "%s%1d": the prefix followed by the decimal index (from 1)
    std::string_view usedBy;     // who reads or writes it
    std::string_view meaning;
    std::string_view whenMissing;
};

class ProfileKeys
{
public:
    // Reads use a buffer of this many characters.
    static constexpr int16_t kBufferLength = 80;

    // Corvanta_Section
    static const ProfileKey ProgramRunMode;
    static const ProfileKey VersionNum;
    static const ProfileKey Processor;
    static const ProfileKey AioType;
    static const ProfileKey ResetFile;
    static const ProfileKey ExtConfigFile;
    static const ProfileKey HiSpeedConfigFile;
    static const ProfileKey ConfigFile;
    static const ProfileKey SkipFile;
    static const ProfileKey Firmware910;
    static const ProfileKey FirmwareExt;
    static const ProfileKey FirmwareHiSpeed;
    static const ProfileKey Firmware915;
    static const ProfileKey BinaryDir;
    // KrmWin_Section
    static const ProfileKey Language;
    // Control_Channel_Section
    static const ProfileKey NumberOfChannels;
    static const ProfileKey CECompliant; // indexed
    static const ProfileKey ValveSlot;   // indexed
    // Mean_Comp_Section
    static const ProfileKey MeanCompConvVal; // indexed
    // Accel_Comp_Section
    static const ProfileKey AccelEnabled;
    static const ProfileKey AccelSlot;
    static const ProfileKey NumAccelChannels;
    static const ProfileKey AccelChannel; // indexed
    static const ProfileKey AccelPhase;   // indexed
    // Hydraulic_Section
    static const ProfileKey FrameType;
    static const ProfileKey PumpType;
    static const ProfileKey ManifoldType;  // indexed
    static const ProfileKey ManifoldSlave; // indexed
    static const ProfileKey LowRate;
    static const ProfileKey HighRate;
    static const ProfileKey OffRate;
    static const ProfileKey LowLevel;
    // Users_Section
    static const ProfileKey DefaultUsername;
    static const ProfileKey DefaultPassword;
    // Corvanta_Config_Section
    static const ProfileKey CurrentFileName;

    // The whole table, in the order above.
    static std::span<const ProfileKey* const> all();

    // The key's name; for an indexed key, with the index appended.
    static Text keyName(const ProfileKey& key, int index = 0);

    // Reads the key into `out` (80 characters at most) with the status in `status`;
    // 1 when the read succeeded. A failed read leaves `out` empty.
    static int read(const ProfileKey& key, Text& out, int16_t* status, int index = 0);
    // Writes the value; the status is the library's.
    static int write(const ProfileKey& key, const Text& value, int16_t* status, int index = 0);

    // The decimal value of a profile text: its leading digits (an optional sign
    // first); 0 for a text without them.
    static long toDecimal(const Text& text);
    // The decimal floating-point value of a profile text; 0.0 without one.
    static double toReal(const Text& text);
};
