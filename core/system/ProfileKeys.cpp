/*
 * Defines the table of profile keys and turns the text the controller library returns for them
 * into checked values. A value travels from read, which fetches it whole, through readText, which
 * sorts failures into Missing and Bad, to readInteger or readReal, which convert it strictly and
 * test it against the range stored in its key. checkValues runs these readers over the table and
 * over the numbered keys in use, and builds its refusals by reading the offending value again to
 * quote it. Nothing is cached between calls, so each one sees the profile as the library gives it
 * then. checkFile and checkWritable judge the file itself rather than its values.
 */
#include "core/system/ProfileKeys.h"

#include "core/system/Firmware.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {
// Counts and rates the controller takes as 16-bit numbers: never negative.
constexpr ProfileRange kShort{ProfileRange::Integer, 0, 32767};
// The control channels: as many as the controller's events serve, each with the gain
// events of the modes a new configuration defines per channel (ids up to 404).
constexpr int kModesPerNewChannel = 15;
// The + 1 counts both end ids of the gain-event block, and the integer division drops a block too
// small for a full channel: 100 ids at 15 per channel would serve 6 channels, not 7. The smaller
// of the two limits wins, so raising kMaxChannels alone may change nothing.
constexpr int kChannelLimit =
    std::min(SystemDispatch::kMaxChannels,
             (SystemDispatch::kLastPostedId - SystemDispatch::kFirstGainId + 1) / kModesPerNewChannel);
// Zero is within the range, so a profile with no channels reads as Ok and the per-channel loops of
// checkValues simply do not run.
constexpr ProfileRange kChannelCount{ProfileRange::Integer, 0, kChannelLimit};
} // namespace

// clang-format off
const ProfileKey ProfileKeys::ProgramRunMode{u"Corvanta_Section", u"Program_Run_Mode", false,
    "readProgramRunMode", "\"Total_Sim\" run mode 1, \"Controller_Def_Sim\" 2, anything else 3", "run mode 3"};
const ProfileKey ProfileKeys::VersionNum{u"Corvanta_Section", u"Version_Num", false,
    "System::readProfileSettings", "the program version written into configuration files", "empty text"};
const ProfileKey ProfileKeys::Processor{u"Corvanta_Section", u"Processor", false,
    "Firmware::readProfileSettings", "\"910\" the 910 board (processor type 0); any other text 1", "processor type 1"};
const ProfileKey ProfileKeys::AioType{u"Corvanta_Section", u"Aio_Type", false,
    "Firmware::readProfileSettings", "\"Extended\" extended aio; else \"HISpeed\" high-speed aio", "neither"};
const ProfileKey ProfileKeys::ResetFile{u"Corvanta_Section", u"Corvanta_Reset", false,
    "Firmware::readProfileSettings", "the reset file of the controller box", "stays empty"};
const ProfileKey ProfileKeys::ExtConfigFile{u"Corvanta_Section", u"Corvanta_Ext_C04", false,
    "Firmware::readProfileSettings", "the box configuration file with the extended aio", "files not configured"};
const ProfileKey ProfileKeys::HiSpeedConfigFile{u"Corvanta_Section", u"Corvanta_HISpeed_C04", false,
    "Firmware::readProfileSettings", "the box configuration file with the high-speed aio", "files not configured"};
const ProfileKey ProfileKeys::ConfigFile{u"Corvanta_Section", u"Corvanta_C04", false,
    "Firmware::readProfileSettings", "the box configuration file otherwise", "files not configured"};
const ProfileKey ProfileKeys::SkipFile{u"Corvanta_Section", u"Corvanta_Skip3", false,
    "Firmware::readProfileSettings", "the skip file; \"none\" for no skip file", "files not configured"};
const ProfileKey ProfileKeys::Firmware910{u"Corvanta_Section", u"Corvanta_910_BTL", false,
    "Firmware::readProfileSettings", "the firmware image of the 910 board", "files not configured"};
const ProfileKey ProfileKeys::FirmwareExt{u"Corvanta_Section", u"Corvanta_Ext_BTL", false,
    "Firmware::readProfileSettings", "the firmware image with the extended aio", "files not configured"};
const ProfileKey ProfileKeys::FirmwareHiSpeed{u"Corvanta_Section", u"Corvanta_HISpeed_BTL", false,
    "Firmware::readProfileSettings", "the firmware image with the high-speed aio", "files not configured"};
const ProfileKey ProfileKeys::Firmware915{u"Corvanta_Section", u"Corvanta_915_BTL", false,
    "Firmware::readProfileSettings", "the firmware image otherwise", "files not configured"};
const ProfileKey ProfileKeys::BinaryDir{u"Corvanta_Section", u"Binary_Dir", false,
    "Firmware::setLogScreen", "folder of the message-log viewer program", "message 1003"};
// A key without a range gets the default Text kind, for which the table pass of checkValues
// refuses only an over-long value. This one is tested there a second time, by isLanguageName.
const ProfileKey ProfileKeys::Language{u"KrmWin_Section", u"Language", false,
    "readLanguageMode, System::readProfileSettings",
    "\"Japan\" language mode 2, any other text 1; the language compared with a file's", "mode unread; empty text"};
const ProfileKey ProfileKeys::NumberOfChannels{u"Control_Channel_Section", u"Number_of_Channels", false,
    "System::readProfileSettings, Firmware::defineController, System::checkCompatibility",
    "the number of control channels", "0; message 1003 for the definition and the compatibility check", kChannelCount};
const ProfileKey ProfileKeys::CECompliant{u"Control_Channel_Section", u"CE_Compliant_", true,
    "ControlChannel", "1: channel n limits the pod's rate", "0", {ProfileRange::Integer, 0, 1}};
// The range starts at 1, so a channel without a valve card must leave the key out: a written 0 is
// refused as Bad, not taken as "no slot".
const ProfileKey ProfileKeys::ValveSlot{u"Control_Channel_Section", u"Valve_Slot_", true,
    "ControllerCtrlChan", "card slot of channel n's valve card (board kind 3 or 4 in slots 11-14)",
    "no valve slot: drive type None only", {ProfileRange::Integer, 1, Firmware::kSlots}};
const ProfileKey ProfileKeys::MeanCompConvVal{u"Mean_Comp_Section", u"Mean_Comp_Conv_Val_", true,
    "ControllerCtrlChan", "channel n's mean-compensation convergence value (floating point)", "5.0",
    {ProfileRange::Real, 0.0, 100.0}};
const ProfileKey ProfileKeys::AccelEnabled{u"Accel_Comp_Section", u"Enabled", false,
    "Firmware::readAccelComp", "0: no acceleration compensation", "no acceleration compensation", {ProfileRange::Integer, 0, 1}};
const ProfileKey ProfileKeys::AccelSlot{u"Accel_Comp_Section", u"Accel_Slot", false,
    "Firmware::readAccelComp", "card slot (1-14) of the acceleration-compensation card", "message 1197", {ProfileRange::Integer, 1, Firmware::kSlots}};
const ProfileKey ProfileKeys::NumAccelChannels{u"Accel_Comp_Section", u"Num_Accel_Chan", false,
    "Firmware::readAccelComp", "number of compensated channels, at most 4", "message 1197", {ProfileRange::Integer, 0, Firmware::kAccelEntries}};
const ProfileKey ProfileKeys::AccelChannel{u"Accel_Comp_Section", u"Accel_Channel_", true,
    "Firmware::readAccelComp", "channel of entry n", "message 1197", {ProfileRange::Integer, 1, Firmware::kSlots}};
const ProfileKey ProfileKeys::AccelPhase{u"Accel_Comp_Section", u"Accel_Phase_", true,
    "Firmware::readAccelComp", "phase of entry n", "message 1197", {ProfileRange::Integer, 0, 359}};
const ProfileKey ProfileKeys::FrameType{u"Hydraulic_Section", u"Frame_Type", false,
    "System::readProfileSettings", "\"918\" servomotor frame (0), any other text pump frame (1)",
    "not tested: the empty text, so 1"};
const ProfileKey ProfileKeys::PumpType{u"Hydraulic_Section", u"Pump_Type", false,
    "System::readProfileSettings", "the pump type sent with the pump configuration", "0", kShort};
const ProfileKey ProfileKeys::ManifoldType{u"Hydraulic_Section", u"Man_Type_", true,
    "HydSM", "manifold n's type; 0 a slave manifold", "not tested: 0", kShort};
// Here 0 is a legal value, unlike in the slot keys, because it stands for "no master".
const ProfileKey ProfileKeys::ManifoldSlave{u"Hydraulic_Section", u"Man_Slave_", true,
    "HydSM", "a slave manifold's master (0 none)", "not tested: 0", {ProfileRange::Integer, 0, SystemDispatch::kMaxChannels}};
const ProfileKey ProfileKeys::LowRate{u"Hydraulic_Section", u"Low_Rate", false,
    "HydSM", "proportional-valve low rate", "not tested: 0", kShort};
const ProfileKey ProfileKeys::HighRate{u"Hydraulic_Section", u"High_Rate", false,
    "HydSM", "proportional-valve high rate", "not tested: 0", kShort};
const ProfileKey ProfileKeys::OffRate{u"Hydraulic_Section", u"Off_Rate", false,
    "HydSM", "proportional-valve off rate", "not tested: 0", kShort};
const ProfileKey ProfileKeys::LowLevel{u"Hydraulic_Section", u"Low_Level", false,
    "HydSM", "proportional-valve low level (floating point)", "not tested: 0.0", {ProfileRange::Real, 0.0, 100.0}};
const ProfileKey ProfileKeys::DefaultUsername{u"Users_Section", u"Default_Username", false,
    "written by the start-up, main and the emergency exit", "login hand-over to the station's programs", "never read"};
const ProfileKey ProfileKeys::DefaultPassword{u"Users_Section", u"Default_Password", false,
    "written (cleared) by the start-up, main and the emergency exit", "login hand-over; never holds a password",
    "never read"};
const ProfileKey ProfileKeys::CurrentFileName{u"Corvanta_Config_Section", u"Current_FileName", false,
    "written by the application object", "path of the configuration last read or written", "never read"};
// clang-format on

std::span<const ProfileKey* const> ProfileKeys::all()
{
    // The size is written out by hand. Adding a key needs a larger number too: with too small a
    // size the array does not compile, and with too large a size the rest is null pointers, which
    // checkValues would dereference. The order also decides which of several bad values is
    // reported first.
    static const std::array<const ProfileKey*, 35> table = {
        &ProgramRunMode, &VersionNum,      &Processor,        &AioType,         &ResetFile,      &ExtConfigFile,
        &HiSpeedConfigFile, &ConfigFile,   &SkipFile,         &Firmware910,     &FirmwareExt,    &FirmwareHiSpeed,
        &Firmware915,    &BinaryDir,       &Language,         &NumberOfChannels, &CECompliant, &ValveSlot, &MeanCompConvVal, &AccelEnabled,  &AccelSlot,
        &NumAccelChannels, &AccelChannel,  &AccelPhase,       &FrameType,       &PumpType,       &ManifoldType,
        &ManifoldSlave,  &LowRate,         &HighRate,         &OffRate,         &LowLevel,       &DefaultUsername,
        &DefaultPassword, &CurrentFileName,
    };
    return table;
}

// The index is appended without padding, so Valve_Slot_ gives Valve_Slot_3 for 3 and Valve_Slot_12
// for 12. For a key that is not indexed the index is ignored.
Text ProfileKeys::keyName(const ProfileKey& key, int index)
{
    std::u16string name(key.key);
    if (key.indexed) {
        for (char c : std::to_string(index))
            name.push_back(static_cast<char16_t>(c));
    }
    return Text(std::move(name));
}

// Tries the short buffer, then the long one, and moves on to the second only when the library
// reports the value as too long. The status the caller sees is that of the last attempt.
int ProfileKeys::read(const ProfileKey& key, Text& out, int16_t* status, int index)
{
    const std::u16string section(key.section);
    const Text name = keyName(key, index);
    int16_t local = 0;
    int16_t* st = status ? status : &local;
    // The usual buffer first; a longer value (a path in a deep data folder) is read
    // again whole, never taken cut.
    for (const int16_t length : {kBufferLength, kLongValueLength}) {
        // A fresh zeroed buffer for each attempt keeps the cut text of the first one out of the
        // second.
        std::vector<char16_t> buffer(static_cast<std::size_t>(length), u'\0');
        *st = 0;
        ProfReadStringW(section.c_str(), name.gets(), buffer.data(), length, st);
        // Ends the text inside the buffer whatever the library wrote, since Text is built from a
        // bare pointer below.
        buffer.back() = u'\0';
        // After the long buffer this ends the loop with KRM_VALUE_TOO_LONG still in the status,
        // which is how readText and refuse tell an over-long value from a missing one.
        if (*st == KRM_VALUE_TOO_LONG)
            continue;
        // A longer buffer cannot cure any other failure, so there is no second attempt.
        if (*st != 0)
            break;
        out = Text(buffer.data());
        return 1;
    }
    // Reached by both kinds of failure; it removes whatever the caller's text held before, so an
    // old value cannot pass for the one read.
    out.clear();
    return 0;
}

// Builds the section and key names just as read does, so a value written under an index is found
// again under the same index. The result is 1 only for a library status of 0.
int ProfileKeys::write(const ProfileKey& key, const Text& value, int16_t* status, int index)
{
    const std::u16string section(key.section);
    const Text name = keyName(key, index);
    int16_t local = 0;
    int16_t* st = status ? status : &local;
    *st = 0;
    ProfWriteStringW(section.c_str(), name.gets(), value.gets(), st);
    return *st == 0 ? 1 : 0;
}

namespace {
// The text without the blanks around it.
std::string trimmed(const Text& text)
{
    std::string s = text.toUtf8();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Works on UTF-8 bytes, which is sound because a blank or tab byte never occurs inside a
    // multi-byte character. The end is trimmed first, so a text of blanks only is already empty
    // when the front is scanned.
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i]))
        ++i;
    return s.substr(i);
}

std::string describeRange(const ProfileRange& range)
{
    std::string out = range.kind == ProfileRange::Integer ? "a whole number from " : "a number from ";
    const auto number = [](double v) {
        std::string t = std::to_string(v);
        // std::to_string writes six decimals, so 100 arrives as 100.000000. Zeros and then the
        // point are removed; once the point is gone the loop stops, which keeps the zeros of 100
        // itself.
        while (t.find('.') != std::string::npos && (t.back() == '0' || t.back() == '.'))
            t.pop_back();
        return t;
    };
    return out + number(range.minimum) + " to " + number(range.maximum);
}
} // namespace

// Leaves `value` untouched when it returns false, so callers may rely on what they put there.
bool ProfileKeys::parseInteger(const Text& text, long& value)
{
    const std::string s = trimmed(text);
    // std::from_chars takes a minus sign but not a plus, so a leading plus is stepped over by
    // hand.
    std::size_t i = s.size() > 0 && s[0] == '+' ? 1 : 0;
    // Refuses an empty text and a lone "+", and also "+-5", which would otherwise read as -5 once
    // the plus is skipped.
    if (i == s.size() || (s[i] == '-' && i == 1))
        return false;
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, 10);
    // The end test is what makes the conversion strict: "12abc" and "3.0" stop early and are
    // refused. A number too large for a long comes back with an error code.
    if (ec != std::errc() || end != s.data() + s.size())
        return false;
    value = v;
    return true;
}

// Follows parseInteger step for step, including the sign handling and the untouched `value` on
// failure.
bool ProfileKeys::parseReal(const Text& text, double& value)
{
    // Independent of the process locale: the profile always writes a decimal point.
    const std::string s = trimmed(text);
    std::size_t i = s.size() > 0 && s[0] == '+' ? 1 : 0;
    if (i == s.size() || (s[i] == '-' && i == 1))
        return false;
    double v = 0.0;
    // The fixed format takes no exponent, so "1e3" stops at the e and is refused by the end test
    // below. It does accept "inf" and "nan", hence the isfinite check.
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// The status is always collected, in a local when the caller passes null, because it decides
// between Bad and Missing.
ProfileKeys::Reading ProfileKeys::readText(const ProfileKey& key, Text& value, int16_t* status, int index)
{
    int16_t local = 0;
    int16_t* st = status ? status : &local;
    if (read(key, value, st, index))
        return Reading::Ok;
    // A value too long for any buffer is there, but cannot be taken.
    return *st == KRM_VALUE_TOO_LONG ? Reading::Bad : Reading::Missing;
}

// Meant for keys with an Integer range. A Text key carries the default limits 0 and 0, so only the
// number 0 would come back as Ok.
ProfileKeys::Reading ProfileKeys::readInteger(const ProfileKey& key, long& value, int16_t* status, int index)
{
    // Zeroed before anything can fail: checkValues uses the result of a Missing count as 0 without
    // looking at the outcome.
    value = 0;
    Text text;
    if (const Reading reading = readText(key, text, status, index); reading != Reading::Ok)
        return reading;
    long v = 0;
    // Both limits are inclusive: for Accel_Phase_ 359 is Ok and 360 is Bad. The parsed number
    // stays in a local until it has passed, so a value out of range never reaches the caller.
    if (!parseInteger(text, v) || v < key.range.minimum || v > key.range.maximum)
        return Reading::Bad;
    value = v;
    return Reading::Ok;
}

// The counterpart of readInteger for Real ranges, with the same zero on failure. parseReal has
// already turned away NaN, which would slip through both range comparisons.
ProfileKeys::Reading ProfileKeys::readReal(const ProfileKey& key, double& value, int16_t* status, int index)
{
    value = 0.0;
    Text text;
    if (const Reading reading = readText(key, text, status, index); reading != Reading::Ok)
        return reading;
    double v = 0.0;
    if (!parseReal(text, v) || v < key.range.minimum || v > key.range.maximum)
        return Reading::Bad;
    value = v;
    return Reading::Ok;
}

// Reads the value again to learn which sentence fits, so callers need not pass on why their own
// read failed. Returning 0 lets them end with `return refuse(...)`.
int ProfileKeys::refuse(long message, const ProfileKey& key, MStatus* status, int index)
{
    MStatus refusal(message);
    const std::string where = Text(std::u16string(key.section)).toUtf8() + "/" + keyName(key, index).toUtf8();
    Text text;
    int16_t readStatus = 0;
    // The order of the tests matters, as an over-long value also has a nonzero status and would
    // otherwise be reported as having no value. For Accel_Phase_2 = 400 the last branch ends in
    // "is not a whole number from 0 to 359."
    if (!read(key, text, &readStatus, index) && readStatus == KRM_VALUE_TOO_LONG)
        refusal << "\nThe profile's " << where.c_str() << " is longer than " << int(kLongValueLength - 1)
                << " characters.";
    else if (readStatus != 0)
        refusal << "\nThe profile has no value for " << where.c_str() << ".";
    else if (key.range.kind == ProfileRange::Text)
        refusal << "\nThe profile's " << where.c_str() << " = \"" << text << "\" cannot be used.";
    else
        refusal << "\nThe profile's " << where.c_str() << " = \"" << text << "\" is not "
                << describeRange(key.range).c_str() << ".";
    MStatus::handleIt(refusal, status);
    return 0;
}

// For a value that has passed its own checks but clashes with something else. The read's outcome
// is not examined, so for a key that cannot be read the message would quote an empty text.
int ProfileKeys::refuseBecause(long message, const ProfileKey& key, const std::string& why, MStatus* status,
                               int index)
{
    MStatus refusal(message);
    const std::string where = Text(std::u16string(key.section)).toUtf8() + "/" + keyName(key, index).toUtf8();
    Text text;
    int16_t readStatus = 0;
    read(key, text, &readStatus, index);
    refusal << "\nThe profile's " << where.c_str() << " = \"" << text << "\" " << why.c_str() << ".";
    MStatus::handleIt(refusal, status);
    return 0;
}

namespace {
// A language's name: a word or a few (letters, blanks, hyphens), as the station's
// programs compare it with the language a configuration was written under.
bool isLanguageName(const Text& text)
{
    const std::u16string& s = text.str();
    // The empty test must come first, since front() and back() below need at least one character.
    if (s.empty() || s.size() > 40)
        return false;
    const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    // The blanks around the name are not trimmed here, so " Japan" is refused. Underscores are
    // allowed too, but only between letters.
    if (!letter(s.front()) || !letter(s.back()))
        return false;
    return std::all_of(s.begin(), s.end(), [&](char16_t c) { return letter(c) || c == u' ' || c == u'-' || c == u'_'; });
}
} // namespace

// Goes from the single keys to the counts and then to the numbered keys those counts bring into
// use. The later steps lean on the earlier ones, so the order must stay: by the time a count is
// used, a Bad one has already been refused. It stops at the first refusal.
int ProfileKeys::checkValues(MStatus* status)
{
    // Only Bad counts here. A missing key passes, because each reader has its own fallback; the
    // values read are thrown away.
    const auto bad = [](const ProfileKey& key, int index) {
        long integer = 0;
        double real = 0.0;
        Text text;
        if (key.range.kind == ProfileRange::Integer)
            return readInteger(key, integer, nullptr, index) == Reading::Bad;
        if (key.range.kind == ProfileRange::Real)
            return readReal(key, real, nullptr, index) == Reading::Bad;
        return readText(key, text, nullptr, index) == Reading::Bad;
    };
    // Compares the section's text, so a new key of the same section gets message 1197 without a
    // change here.
    const auto isAccel = [](const ProfileKey& key) { return key.section == AccelEnabled.section; };
    for (const ProfileKey* key : all())
        if (!key->indexed && bad(*key, 0))
            return refuse(isAccel(*key) ? 1197 : 1003, *key, status);

    // Without the channel count neither a new configuration nor the controller's
    // definition can be made.
    long channels = 0, enabled = 0, entries = 0;
    // Testing for Missing alone is enough, as the table pass above has already refused a Bad
    // count.
    if (readInteger(NumberOfChannels, channels) == Reading::Missing)
        return refuse(1003, NumberOfChannels, status);
    Text language;
    // A missing language passes, but one that reads as an empty text is refused by isLanguageName.
    if (read(Language, language, nullptr) && !isLanguageName(language))
        return refuseBecause(1003, Language, "is not the name of a language", status);

    // The manifolds of the channels, and the entries of the compensated channels.
    readInteger(AccelEnabled, enabled);
    // A missing key leaves its variable at 0: without Enabled the entry checks are skipped, and
    // without the entry count there are none to check.
    readInteger(NumAccelChannels, entries);
    // Looks only at the numbers in use: with 4 channels, keys 1 to 4 are checked, and a stale bad
    // value under number 5 is ignored.
    for (int n = 1; n <= channels; ++n)
        for (const ProfileKey* key : {&ManifoldType, &ManifoldSlave, &CECompliant, &ValveSlot, &MeanCompConvVal})
            if (bad(*key, n))
                return refuse(1003, *key, status, n);
    // `enabled` sits in the loop condition, so leftover entries of a switched-off compensation
    // cannot stop the start-up checks.
    for (int n = 1; enabled != 0 && n <= entries; ++n)
        for (const ProfileKey* key : {&AccelChannel, &AccelPhase})
            if (bad(*key, n))
                return refuse(1197, *key, status, n);
    // The acceleration card cannot share a slot with a channel's valve card.
    long accelSlot = 0;
    // A missing acceleration slot skips the comparison and is not refused here.
    if (enabled != 0 && readInteger(AccelSlot, accelSlot) == Reading::Ok) {
        for (int n = 1; n <= channels; ++n) {
            long valveSlot = 0;
            // A channel without a valve slot cannot clash and is passed over. With Accel_Slot and
            // Valve_Slot_3 both 12, the refusal names Accel_Slot and says it "is the slot of
            // channel 3's valve card (Valve_Slot_3)".
            if (readInteger(ValveSlot, valveSlot, nullptr, n) == Reading::Ok && valveSlot == accelSlot)
                return refuseBecause(1197, AccelSlot,
                                     "is the slot of channel " + std::to_string(n) + "'s valve card (" +
                                         keyName(ValveSlot, n).toUtf8() + ")",
                                     status);
        }
    }
    // Only full success clears the caller's status; each refusal above returns before this.
    if (status)
        status->clear();
    return 1;
}

namespace {
// The profile file's path and statuses, from the library.
struct ProfileFile
{
    Text path;
    int16_t readStatus = 0;
    int16_t writeStatus = 0;
};

// Gathers in one call what checkFile and checkWritable need, so path and statuses in a message
// belong together.
ProfileFile profileFile()
{
    std::array<char16_t, KRM_PATH_LENGTH> path{};
    ProfileFile out;
    int16_t status = 0;
    ProfGetFileW(path.data(), KRM_PATH_LENGTH, &out.readStatus, &out.writeStatus, &status);
    path.back() = u'\0';
    out.path = Text(path.data());
    return out;
}
} // namespace

// Works in two stages: whether the file could be read at all, and only then whether its content
// has a problem. Both end in message 1003 with the path quoted.
int ProfileKeys::checkFile(MStatus* status)
{
    const ProfileFile file = profileFile();
    const char* why = nullptr;
    switch (file.readStatus) {
    case KRM_OK: {
        std::array<char16_t, KRM_PATH_LENGTH> problem{};
        int16_t problemStatus = 0;
        ProfGetProblemW(problem.data(), KRM_PATH_LENGTH, &problemStatus);
        problem.back() = u'\0';
        // An empty problem text means none was found. Otherwise the text is set after a comma, so
        // it must read as a continuation of the sentence.
        if (problem[0] != u'\0') {
            MStatus refusal(1003);
            refusal << "\nThe profile file \"" << file.path << "\", " << problem.data() << ".";
            MStatus::handleIt(refusal, status);
            return 0;
        }
        if (status)
            status->clear();
        return 1;
    }
    case KRM_FILE_NOT_FOUND:
        why = "does not exist";
        break;
    case KRM_NOT_REGULAR_FILE:
        why = "is not a regular file (a folder, device or pipe)";
        break;
    case KRM_FILE_TOO_LARGE:
        why = "is far larger than any profile";
        break;
    // Takes every status not named above, so a new library code is reported as a permission or
    // input error until it has its own case.
    default:
        why = "cannot be read (no permission, or an input error)";
        break;
    }
    // Only the failure cases arrive here, since KRM_OK returns on both of its paths; `why` is
    // therefore set.
    MStatus refusal(1003);
    refusal << "\nThe profile file \"" << file.path << "\" " << why << ".";
    MStatus::handleIt(refusal, status);
    return 0;
}

int ProfileKeys::checkWritable(MStatus* status)
{
    const ProfileFile file = profileFile();
    // Both statuses must be good, so a file that cannot be read also counts as not writable.
    if (file.readStatus == KRM_OK && file.writeStatus == KRM_OK) {
        if (status)
            status->clear();
        return 1;
    }
    // Uses message 1, not the 1003 of the other checks, and its text describes what will not be
    // kept in the file.
    MStatus refusal(1);
    refusal << "The profile file \"" << file.path
            << "\" cannot be written (it is read-only, or its folder is): it is left as it is, and the name of "
               "the last configuration and the login hand-over are not kept in it.";
    MStatus::handleIt(refusal, status);
    return 0;
}

// Lenient where parseInteger is strict: "12abc" gives 12, "-7" gives -7 and "abc" gives 0. An
// unreadable number therefore cannot be told from a real 0.
long ProfileKeys::toDecimal(const Text& text)
{
    const std::string s = text.toUtf8();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Tested before the multiplication, so the value never exceeds 1000000009 and fits even a
        // 32-bit long. Further digits are dropped rather than refused: 12345678901 comes out as
        // 123456789.
        if (value > 100000000L) // far beyond any count or rate the profile holds
            break;
        value = value * 10 + (s[i] - '0');
    }
    return negative ? -value : value;
}
