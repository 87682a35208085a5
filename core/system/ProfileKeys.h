#pragma once
// ProfileKeys: every profile key the core and the input signals read or write, in
// one table, with its section, its reader or writer, its meaning, what happens when
// it cannot be read and, for a number, the values it may take; and the one way they
// are read. The profile is an INI file of sections and keys read and written only
// through the controller access library. Every value is text; each reader decides
// its own fallback (no read passes a default).
//
// A number is read strictly: the whole text (blanks around it aside) is one decimal
// number within the key's range, or it is refused with a message that names the
// key. The ranges include the limits of the controller-event layout, so a profile
// cannot describe a station whose configuration could not be saved and read back.

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Text.h"

#include <cstdint>
#include <span>
#include <string_view>

// The values a key may take: any text, or a number within [minimum, maximum].
struct ProfileRange
{
    enum Kind { Text, Integer, Real };
    Kind kind = Text;
    double minimum = 0.0;
    double maximum = 0.0;
};

struct ProfileKey
{
    std::u16string_view section;
    std::u16string_view key;     // for an indexed key, the prefix before the index
    bool indexed;                // "%s%1d": the prefix followed by the decimal index (from 1)
    std::string_view usedBy;     // who reads or writes it
    std::string_view meaning;
    std::string_view whenMissing;
    ProfileRange range{};
};

class ProfileKeys
{
public:
    // Reads use a buffer of this many characters; a value that does not fit is read
    // again with the longer one, and one longer still is refused, never cut.
    static constexpr int16_t kBufferLength = 80;
    static constexpr int16_t kLongValueLength = 4096;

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

    // Reads the key's whole value into `out` with the status in `status`; 1 when the
    // read succeeded. A failed read leaves `out` empty; a value longer than
    // kLongValueLength - 1 characters fails with KRM_VALUE_TOO_LONG.
    static int read(const ProfileKey& key, Text& out, int16_t* status, int index = 0);
    // Writes the value; the status is the library's.
    static int write(const ProfileKey& key, const Text& value, int16_t* status, int index = 0);

    // The outcome of reading a number.
    enum class Reading { Ok, Missing, Bad };
    // Reads a text key: Ok with `value`; Missing (the read failed) or Bad (longer than
    // any value can be) with `value` empty.
    static Reading readText(const ProfileKey& key, Text& value, int16_t* status = nullptr, int index = 0);
    // Reads a number key: Ok with `value`; Missing (the read failed) or Bad (not one
    // number, or outside the key's range, or too long) with `value` 0.
    static Reading readInteger(const ProfileKey& key, long& value, int16_t* status = nullptr, int index = 0);
    static Reading readReal(const ProfileKey& key, double& value, int16_t* status = nullptr, int index = 0);
    // Strict conversions: the whole text (blanks around it aside) is one decimal
    // number; false otherwise (a real must be finite).
    static bool parseInteger(const Text& text, long& value);
    static bool parseReal(const Text& text, double& value);

    // A refusal: message `message` with a line that names the key and says what is
    // wrong with its value (missing, or not a number of its range); 0.
    static int refuse(long message, const ProfileKey& key, MStatus* status, int index = 0);
    // A refusal of a value that reads but cannot serve: the key and its value named,
    // followed by `why` ("is the slot of ..."); 0.
    static int refuseBecause(long message, const ProfileKey& key, const std::string& why, MStatus* status,
                             int index = 0);
    // Checks every value the profile holds against its range (a text key: that it is
    // not too long), the indexed keys for the indexes in use (the channels' manifolds,
    // valve slots, pod rate limits and mean compensation, the compensated channels): 1, or
    // 0 with the refusal of the first bad value (1197 for the acceleration
    // compensation's keys, 1003 for the others). The channel count must be there, the
    // language be a language's name, and the acceleration card stand in a slot that no
    // channel's valve card takes.
    static int checkValues(MStatus* status);

    // Whether the profile file can be read and says one thing only: 1, or 0 with message
    // 1003 and a line that names the file and says why it cannot be read, or the line
    // of the file that repeats a section or a key or holds a NUL character.
    static int checkFile(MStatus* status);
    // Whether the profile file can be written: 1, or 0 with a message naming the file.
    static int checkWritable(MStatus* status);

    // The decimal value of a text that is not a profile value (a string-table
    // number): its leading digits (an optional sign first); 0 without them.
    static long toDecimal(const Text& text);
};
