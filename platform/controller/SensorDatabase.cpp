/*
 * Parses the text of a sensor database into checked sensors, answers look-ups on them, and packs
 * one sensor with one of its ranges into a fixed-size byte record. Text from load goes to parse,
 * which gathers one section at a time and hands it to makeSensor; a converter that meets a bad
 * value throws Refused, which costs that one sensor and leaves a message in problems_. leftOut_
 * refers to those messages by index, so problems_ may be appended to but not reordered. The range
 * given to a fill method must be the element inside the sensor itself, not a copy, because its
 * index is found by address.
 */
#include "platform/controller/SensorDatabase.h"

#include "platform/controller/RegularFile.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace {
// A value of a sensor's section that is out of reason: the reason, naming the key.
struct Refused
{
    // Grows on its way out: a converter names the key and the value, makeSensor puts "line N: " in
    // front, and parse adds the file name.
    std::string why;
};

// Strips blanks and tabs only, and gives an empty string for text that holds nothing else. A
// carriage return is not stripped here; parse removes it from the line end beforehand.
std::string trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Changes ASCII letters only, so the bytes of a UTF-8 character pass through unchanged whatever
// the locale. Keys are stored and looked up through it, which makes "unit" and "Unit" the same
// key.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A decimal number written whole (blanks around it aside), finite and within the
// bound; `what` names it in the reason.
// `key` and `field` name the value in the reason ("Range2", "'s full scale").
float toFloat(const std::string& text, std::string_view key, std::string_view field, float bound)
{
    // std::from_chars takes no leading plus, so one is stepped over; a lone "+" is left in place
    // and fails as no number. The decimal mark is a point in every locale.
    const std::string t = trim(text);
    float v = 0.0f;
    const char* begin = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), v);
    // Comparing end with the end of the text refuses a number with something behind it, such as
    // "12 kN" or "1,5". std::from_chars also accepts "inf" and "nan", hence the test for a finite
    // value.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v) || std::fabs(v) > bound) {
        // A stream writes the bound in short form: 1.0e6 reads "1e+06" in the message, where
        // std::to_string would give six decimals.
        std::ostringstream limit;
        limit << bound;
        throw Refused{std::string(key) + std::string(field) + " \"" + t + "\" is not a number from -" + limit.str() +
                      " to " + limit.str()};
    }
    return v;
}

// The type chosen by the caller is also the permitted range: "40000" read as int16_t is refused as
// out of range, not wrapped to a negative number. "1.5" is refused too, since ".5" is left over.
template <class Int> Int toInteger(const std::string& text, std::string_view key, std::string_view field = {})
{
    const std::string t = trim(text);
    Int v = 0;
    const char* begin = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), v, 10);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw Refused{std::string(key) + std::string(field) + " \"" + t + "\" is not a whole number from " +
                      std::to_string(std::numeric_limits<Int>::min()) + " to " +
                      std::to_string(std::numeric_limits<Int>::max())};
    return v;
}

// A gain step of the card: none below zero.
int16_t atLeastZero(int16_t value, const std::string& what)
{
    // Zero itself passes, which matters because 0 is the default of the gain and filter keys
    // checked here.
    if (value < 0)
        throw Refused{what + " " + std::to_string(value) + " is below 0"};
    return value;
}

// The calibration date, YYYY-MM-DD, at noon (so the date is the same in every time
// zone) in seconds since 1970: within the years a 32-bit time holds whole.
int32_t toDate(const std::string& text, std::string_view key)
{
    const std::string t = trim(text);
    int y = 0, m = 0, d = 0;
    char dash1 = 0, dash2 = 0;
    int used = 0;
    // %n stores how many characters were used and does not count among the five conversions;
    // comparing it with the length refuses text after the day. %c takes whatever character stands
    // there, so both separators are compared with '-' afterwards. Single digits are accepted:
    // "2024-3-5" is the same date as "2024-03-05".
    const bool read = std::sscanf(t.c_str(), "%4d%c%2d%c%2d%n", &y, &dash1, &m, &dash2, &d, &used) == 5 &&
                      used == static_cast<int>(t.size()) && dash1 == '-' && dash2 == '-';
    // February stands at its longest, 29; the leap-year test below refuses 2023-02-29, which this
    // table alone would let through.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The order matters: the month is known to be 1 to 12 before it indexes kDays.
    if (!read || y < 1970 || y > 2037 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !leap))
        throw Refused{std::string(key) + "'s calibration date \"" + t +
                      "\" is not a date YYYY-MM-DD from 1970-01-01 to 2037-12-31"};
    // std::tm counts years from 1900 and months from 0, so 2024-03-05 becomes 124, 2 and 5.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    // timegm reads the fields as UTC, whatever time zone is set. The last date allowed gives
    // 2145873600, which still fits in 32 bits, and the first gives 43200, so a real date is never
    // 0, the value of a range without a date.
    return static_cast<int32_t>(timegm(&tm));
}

// Empty parts are kept, so a field's position always tells its meaning: "10 V | 100 | |
// 2024-03-05" gives four parts with an empty third. Text without the separator, even empty text,
// gives one part.
std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(by, start);
        parts.push_back(trim(std::string_view(text).substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos)
            return parts;
        // A separator at the very end puts start at the end of the text, and the next turn adds
        // one last empty part.
        start = at + 1;
    }
}

// One sensor's section as it stands in the file.
struct Section
{
    SensorDatabase::Kind kind = SensorDatabase::Kind::AC;
    std::string name;
    // The header's line, named in a message when the key concerned is missing.
    int line = 0;
    struct Entry
    {
        std::string key; // as written
        std::string value;
        int line;
    };
    // The file's order is lost here, which does no harm, as makeSensor asks for each key by name,
    // ranges included.
    std::unordered_map<std::string, Entry> entries; // by key in lower case
    // The first key that stands twice, with both lines.
    std::string repeat;
};

// Converts the keys in a fixed order and stops at the first bad one, so a refused sensor reports
// one problem at a time. The sensor's own gains must be converted before its ranges, which take
// them as defaults.
SensorDatabase::Sensor makeSensor(const Section& section)
{
    // Thrown outside the try block below because this text already starts with its line number.
    if (!section.repeat.empty())
        throw Refused{section.repeat};
    SensorDatabase::Sensor s;
    s.kind = section.kind;
    // Gives null for a missing key. The pointer leads into the section's map, which is not changed
    // while the sensor is made.
    auto entry = [&](const std::string& key) -> const Section::Entry* {
        const auto found = section.entries.find(lower(key));
        return found == section.entries.end() ? nullptr : &found->second;
    };
    // The line a refusal names: the key's own, set while the key is converted.
    int line = section.line;
    // Also moves `line` to the key it reads, or to the header when the key is missing, so a check
    // that throws must follow the read of its own key. The fallback serves a missing key only:
    // "FineGain=" yields empty text, which toFloat refuses.
    auto text = [&](const char* key, const char* fallback = "") {
        const Section::Entry* e = entry(key);
        line = e ? e->line : section.line;
        return e ? e->value : std::string(fallback);
    };
    // One bound, plus or minus a million, for the float keys of the sensor and the fine gain of a
    // range.
    constexpr float kGain = 1.0e6f;
    try {
        s.name = utf16::fromUtf8(section.name);
        s.dimension = utf16::fromUtf8(text("Dimension"));
        // Must be taken before the next call of text, which would move `line` on to another key.
        s.dimensionLine = line;
        // Every sensor is offered and scaled by its dimension: one without is no sensor.
        if (trim(text("Dimension")).empty())
            throw Refused{entry("Dimension") ? "Dimension is empty: the sensor has no dimension"
                                             : "the sensor \"" + section.name + "\" has no Dimension key"};
        // Asked of entry directly, with the header's line standing in for a missing key. A missing
        // unit is no error here: the sensor keeps an empty one, and fileProblems then skips its
        // unit check.
        s.unitLine = entry("Unit") ? entry("Unit")->line : section.line;
        s.unit = utf16::fromUtf8(text("Unit"));
        s.model = utf16::fromUtf8(text("Model"));
        s.serial = utf16::fromUtf8(text("Serial"));
        s.deltaK = toFloat(text("DeltaK", "0"), "DeltaK", {}, kGain);
        s.fineGain = toFloat(text("FineGain", "1"), "FineGain", {}, kGain);
        // toInteger runs first, so text that is no number is reported as such, and only a valid
        // number is tested for its sign.
        s.summingGain = atLeastZero(toInteger<int16_t>(text("SummingGain", "0"), "SummingGain"), "SummingGain");
        s.coarseGain = atLeastZero(toInteger<int16_t>(text("CoarseGain", "0"), "CoarseGain"), "CoarseGain");
        s.excitation = toFloat(text("Excitation", "0"), "Excitation", {}, kGain);
        s.xducerPolarity = toInteger<int16_t>(text("XducerPolarity", "0"), "XducerPolarity");
        if (s.xducerPolarity != 0 && s.xducerPolarity != 1)
            throw Refused{"XducerPolarity " + std::to_string(s.xducerPolarity) +
                          " is neither 0 (normal) nor 1 (inverted)"};
        s.filter = atLeastZero(toInteger<int16_t>(text("Filter", "0"), "Filter"), "Filter");
        s.acPhase = toFloat(text("ACPhase", "0"), "ACPhase", {}, kGain);
        s.acCalFactor = toFloat(text("ACCalFactor", "1"), "ACCalFactor", {}, kGain);
        // The card multiplies the reading by it: none, or one below zero, turns every
        // reading to nothing or over.
        if (!(s.acCalFactor > 0.0f))
            throw Refused{"ACCalFactor " + trim(text("ACCalFactor", "1")) + " is not above 0"};
        s.preampGain = toInteger<int16_t>(text("PreampGain", "0"), "PreampGain");
        s.shuntPos = toFloat(text("ShuntPos", "0"), "ShuntPos", {}, kGain);
        s.shuntNeg = toFloat(text("ShuntNeg", "0"), "ShuntNeg", {}, kGain);
        // Ranges are read as Range1, Range2 and so on until a number is missing; a Range4 without
        // a Range3 is not reached. A sensor without Range1 is accepted and has no ranges.
        for (int n = 1;; ++n) {
            const std::string key = "Range" + std::to_string(n);
            const Section::Entry* e = entry(key);
            if (!e)
                break;
            // Set by hand, since entry, unlike text, leaves `line` alone.
            line = e->line;
            const auto parts = split(e->value, '|');
            // A range is chosen by its name: none, or one that stands twice, cannot be.
            if (parts.empty() || parts[0].empty())
                throw Refused{key + "'s name is empty: a range is \"name | full scale | offset | calibration date\""};
            for (std::size_t i = 0; i < s.ranges.size(); ++i)
                if (s.ranges[i].name == utf16::fromUtf8(parts[0]))
                    throw Refused{key + "'s name \"" + parts[0] + "\" stands again (first as Range" +
                                  std::to_string(i + 1) + ")"};
            SensorDatabase::Range r;
            r.name = utf16::fromUtf8(parts[0]);
            // A value without a second part is passed on as empty text, which toFloat refuses, so
            // the messages below can use parts[1] without a test of their own.
            r.fullScale = toFloat(parts.size() > 1 ? parts[1] : "", key, "'s full scale", SensorDatabase::kMaxFullScale);
            // A conditioner scales its reading by the full scale: none, or one below
            // zero, is no range of an AC or DC sensor.
            if (s.kind != SensorDatabase::Kind::External && !(r.fullScale > 0.0f))
                throw Refused{key + "'s full scale " + parts[1] + " is not above 0, as an AC or DC sensor's must be"};
            // Every reading is a share of the full scale: one next to nothing divides
            // the readings into numbers out of reason. (An external range of 0 is the
            // connector's own, taken as inverted.)
            if (r.fullScale != 0.0f && std::fabs(r.fullScale) < SensorDatabase::kMinFullScale) {
                // Written through a stream because std::to_string stops at six decimals and would
                // show a smaller limit as 0.000000.
                std::ostringstream least;
                least << SensorDatabase::kMinFullScale;
                throw Refused{key + "'s full scale " + parts[1] + " is smaller than " + least.str()};
            }
            // The offset and the calibration date say what the range's volts are and
            // when they were found: a range without them is not a whole range.
            if (parts.size() < 4)
                throw Refused{key + " \"" + trim(e->value) + "\" has no " +
                              (parts.size() < 3 ? "offset and no calibration date" : "calibration date") +
                              ": a range is \"name | full scale | offset | calibration date\""};
            // An offset or date may be left blank as long as its separator is there: "10 kN | 10 |
            // |" has four parts and gives offset 0 and date 0, while "10 kN | 10" was refused
            // above.
            r.offset = parts.size() > 2 && !parts[2].empty()
                           ? toFloat(parts[2], key, "'s offset", SensorDatabase::kMaxOffset)
                           : 0.0f;
            r.calDate = parts.size() > 3 && !parts[3].empty() ? toDate(parts[3], key) : 0;
            // A fifth part overrides the sensor's gain for this range. With CoarseGain=2, a range
            // of four parts gets 2, and one whose fifth part is 3 gets 3.
            r.coarseGain = parts.size() > 4 && !parts[4].empty()
                               ? atLeastZero(toInteger<int16_t>(parts[4], key, "'s coarse gain"), key + "'s coarse gain")
                               : s.coarseGain;
            // The sixth part works the same way, so to give only a fine gain the fifth is left
            // empty: "name | 10 | 0 | 2024-03-05 | | 1.2".
            r.fineGain = parts.size() > 5 && !parts[5].empty() ? toFloat(parts[5], key, "'s fine gain", kGain)
                                                                : s.fineGain;
            r.calWord = parts.size() > 6 && !parts[6].empty()
                            ? toInteger<int32_t>(parts[6], key, "'s second calibration word")
                            : 0;
            s.ranges.push_back(std::move(r));
        }
    } catch (Refused& refused) {
        // At this point `line` still belongs to the key whose conversion threw. The new Refused
        // leaves makeSensor and is caught in parse.
        throw Refused{"line " + std::to_string(line) + ": " + refused.why};
    }
    return s;
}
// Takes one number at a time, as the whole run of bytes is reversed on a big-endian host: the
// int16_t 258 is stored as 02 01 on both. Copying byte by byte lets a field start at an odd
// offset. The size of the record is not known here, so offset and size must fit it.
void putBytes(unsigned char* record, int offset, const void* value, std::size_t size)
{
    // Little-endian on every host.
    const auto* bytes = static_cast<const unsigned char*>(value);
    // The first byte in memory of the number 1 is 1 only where the low byte comes first.
    uint32_t probe = 1;
    const bool little = *reinterpret_cast<unsigned char*>(&probe) == 1;
    for (std::size_t i = 0; i < size; ++i)
        record[offset + static_cast<int>(i)] = little ? bytes[i] : bytes[size - 1 - i];
}
// The parameter type of each of these helpers fixes the bytes written: 4 for a float or long, 2
// for a short. The helper must match the width of the field, or it touches its neighbour.
void putFloat(unsigned char* r, int offset, float v) { putBytes(r, offset, &v, sizeof v); }
void putShort(unsigned char* r, int offset, int16_t v) { putBytes(r, offset, &v, sizeof v); }
void putLong(unsigned char* r, int offset, int32_t v) { putBytes(r, offset, &v, sizeof v); }
void putText(unsigned char* r, SensorDatabase::Field field, std::u16string_view text)
{
    // One place is kept for the closing zero, so longer text is cut: "ABCDE" in a field of 4 is
    // stored as "ABC" and a zero. field.chars must be at least 1, since the subtraction would
    // otherwise wrap to a huge size.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(field.chars - 1));
    // Runs over the full width of the field, filling the rest with zeros. field.chars counts
    // UTF-16 units of two bytes, hence the step of 2 * i.
    for (std::size_t i = 0; i < static_cast<std::size_t>(field.chars); ++i) {
        const char16_t c = i < n ? text[i] : u'\0';
        putBytes(r, field.offset + static_cast<int>(2 * i), &c, sizeof c);
    }
}

// Writes the fields that stand at the same offsets in the conditioned and the external record. The
// caller has already cleared the record.
void fillCommon(const SensorDatabase::Sensor& s, const SensorDatabase::Range& range, unsigned char* r)
{
    putText(r, SensorDatabase::kSensorName, s.name);
    putText(r, SensorDatabase::kRangeName, range.name);
    putText(r, SensorDatabase::kDimension, s.dimension);
    // Counted from 1 in the order of the ranges; the second range gives 2. It stays 0 when `range`
    // is not an element of s.ranges, which is also the case for an equal copy.
    int16_t index = 0;
    for (std::size_t i = 0; i < s.ranges.size(); ++i)
        if (&s.ranges[i] == &range)
            index = static_cast<int16_t>(i + 1);
    // The codes for AC and DC are the same 1 and 2 that sensorNames takes as cardKind.
    putShort(r, SensorDatabase::kCardType, static_cast<int16_t>(s.kind == SensorDatabase::Kind::AC   ? 1
                                                                 : s.kind == SensorDatabase::Kind::DC ? 2
                                                                                                      : 3));
    putShort(r, SensorDatabase::kRangeIndex, index);
    putFloat(r, SensorDatabase::kFullScale, range.fullScale);
    putFloat(r, SensorDatabase::kOffset, range.offset);
    putLong(r, SensorDatabase::kCalDate, range.calDate);
    putLong(r, SensorDatabase::kCalWord, range.calWord);
}
} // namespace

// Never throws for a file that cannot be read: the result is then a database without sensors whose
// refusal tells why.
SensorDatabase SensorDatabase::load(const std::filesystem::path& file)
{
    std::string text;
    const int16_t status = regularfile::read(file, text, kMaxBytes);
    return status == KRM_OK ? parse(text, file.string()) : refused(file, status);
}

// Leaves loaded_ at its initial value, unlike parse. The reason goes into refusal_, which problem
// returns for any sensor name, and into problems_, which fileProblems lists.
SensorDatabase SensorDatabase::refused(const std::filesystem::path& file, int16_t status)
{
    SensorDatabase db;
    if (status != KRM_FILE_NOT_FOUND) {
        db.refusal_ = file.string() + " " + regularfile::reason(status, kMaxBytes) + ": no sensor of it is used";
        db.problems_.push_back(db.refusal_);
    } else {
        // The file's absence is told once of the file, and to whoever asks for one of
        // its sensors (an input read from a configuration file that names one).
        db.refusal_ = file.string() + " does not exist: there is no sensor to assign";
        db.problems_.push_back(db.refusal_);
    }
    return db;
}

SensorDatabase SensorDatabase::parse(std::string_view text, const std::string& fileName)
{
    SensorDatabase db;
    db.loaded_ = true;
    db.fileName_ = fileName;
    // With the UTF-8 byte order mark in place, the first line would not start with '[' and its
    // header would be missed.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // The sensors seen, by kind (conditioned or external) and name: the line of each.
    std::unordered_map<std::string, int> seen;
    std::optional<Section> section;
    // Closes the section being gathered, if there is one: it becomes a sensor or an entry in
    // leftOut_. It runs at each new header and once more after the last line.
    auto finish = [&] {
        if (!section)
            return;
        const bool external = section->kind == Kind::External;
        // An external sensor may share its name with a conditioned one, but an AC and a DC sensor
        // may not share one. Names differ by case here.
        const std::string id = (external ? "E:" : "C:") + section->name;
        // The name is taken before the section is converted, so a second section of that name is
        // refused even when the first was refused itself.
        const auto [first, fresh] = seen.emplace(id, section->line);
        try {
            if (!fresh)
                throw Refused{"line " + std::to_string(section->line) + ": the sensor \"" + section->name +
                              "\" stands again (first on line " + std::to_string(first->second) + ")"};
            db.sensors_.push_back(makeSensor(*section));
        } catch (Refused& refused) {
            db.problems_.push_back(fileName + ", " + refused.why);
            // The message has just been appended, so its index is the size less one.
            db.leftOut_.push_back({external, utf16::fromUtf8(section->name), db.problems_.size() - 1});
        }
        section.reset();
    };
    // The first line that is neither a section, a key nor a comment.
    int unreadable = 0;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its line feed; it then ends with the text, and start moves past
        // the end, which stops the loop.
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const std::string t = trim(raw);
        if (t.empty() || t.front() == ';' || t.front() == '#')
            continue;
        if (t.front() == '[' && t.find(']') != std::string::npos) {
            // Comes before the kind is looked at, so a header of an unknown kind also ends the
            // section above it, and the keys below it are not added to that sensor.
            finish();
            // Text behind the bracket is ignored. In "[AC:Cell]" the bracket is at 8, so 7
            // characters from position 1 give "AC:Cell".
            const std::string header = trim(std::string_view(t).substr(1, t.find(']') - 1));
            const auto colon = header.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string kind = header.substr(0, colon);
            Section next;
            if (utf16::equalsNoCase(kind, "AC"))
                next.kind = Kind::AC;
            else if (utf16::equalsNoCase(kind, "DC"))
                next.kind = Kind::DC;
            else if (utf16::equalsNoCase(kind, "EXT"))
                next.kind = Kind::External;
            else
                continue;
            // The first colon divides kind and name, so a name may hold further colons:
            // "[AC:Load:A]" names "Load:A".
            next.name = header.substr(colon + 1);
            next.line = number;
            section = std::move(next);
            continue;
        }
        // Divided at the first equals sign, so a value may contain others.
        const auto eq = t.find('=');
        // Remembers only the first such line, and it counts only if the whole file yields no
        // sensor section; within a file that has sensors a stray line is passed over.
        if ((eq == std::string::npos || eq == 0 || t.find('\0') != std::string::npos) && unreadable == 0)
            unreadable = number;
        if (!section || eq == std::string::npos || eq == 0)
            continue;
        Section::Entry entry{trim(std::string_view(t).substr(0, eq)), trim(std::string_view(t).substr(eq + 1)), number};
        // emplace does not overwrite: the first value stays, and a second one only sets `repeat`,
        // for which makeSensor refuses the whole sensor instead of choosing between the two.
        const auto [at, fresh] = section->entries.emplace(lower(entry.key), entry);
        if (!fresh && section->repeat.empty())
            section->repeat = "line " + std::to_string(number) + ": " + entry.key + " stands again (first on line " +
                              std::to_string(at->second.line) + ")";
    }
    // The last section has no header after it to close it.
    finish();
    // A file of which nothing could be read is no database: said, not taken for an
    // empty one.
    if (unreadable != 0 && db.sensors_.empty() && db.leftOut_.empty()) {
        db.refusal_ = fileName + ", line " + std::to_string(unreadable) +
                      ": neither a sensor's section nor a key; the file is not a sensor database, no sensor of it is "
                      "used";
        db.problems_.push_back(db.refusal_);
    }
    return db;
}

// A refused file answers for every name, so it is asked first. Otherwise the name must match
// exactly, and empty text means that no such sensor was left out, which is also the answer for a
// name the file never held.
std::string SensorDatabase::problem(bool external, std::u16string_view name) const
{
    if (!refusal_.empty())
        return refusal_;
    for (const LeftOut& left : leftOut_)
        if (left.external == external && left.name == name)
            return problems_[left.problem];
    return {};
}

namespace {
// The unit of that symbol among `units`: an exact match, else the only one that
// matches without regard to case (as the program finds a sensor's unit).
bool holdsUnit(const std::vector<std::u16string>& units, const std::u16string& symbol)
{
    // Exact matches come first because symbols can differ by case alone: with "mV" and "MV" in the
    // list, "MV" is found here, while "mv" matches both below and is refused as ambiguous.
    if (std::find(units.begin(), units.end(), symbol) != units.end())
        return true;
    return std::count_if(units.begin(), units.end(),
                         [&](const std::u16string& u) { return utf16::equalsNoCase(u, symbol); }) == 1;
}
} // namespace

// Adds to the problems found by parse those that need the program's own dimensions. It only
// reports: the sensors concerned stay in sensors_.
std::vector<std::string> SensorDatabase::fileProblems(const std::vector<KnownDimension>& known) const
{
    std::vector<std::string> out = problems_;
    for (const Sensor& s : sensors_) {
        const auto dimension = std::find_if(known.begin(), known.end(), [&](const KnownDimension& d) {
            return utf16::equalsNoCase(d.name, s.dimension);
        });
        const std::string sensor = "the sensor \"" + utf16::toUtf8(s.name) + "\"";
        if (dimension == known.end()) {
            out.push_back(fileName_ + ", line " + std::to_string(s.dimensionLine) + ": Dimension \"" +
                          utf16::toUtf8(s.dimension) + "\" of " + sensor +
                          " is no dimension of the program: the sensor is left out");
            continue;
        }
        // A dimension given without its units is not checked for them.
        if (dimension->units.empty() || s.unit.empty() || holdsUnit(dimension->units, s.unit))
            continue;
        std::string theirs;
        for (const std::u16string& unit : dimension->units)
            theirs += (theirs.empty() ? "" : ", ") + utf16::toUtf8(unit);
        // Looks for another dimension that has this unit, to make the message more helpful. The
        // sensor's own dimension is skipped by address, so this works on `known` itself, not on
        // copies.
        std::string other;
        for (const KnownDimension& d : known)
            if (&d != &*dimension && holdsUnit(d.units, s.unit)) {
                other = utf16::toUtf8(d.name);
                break;
            }
        // A sensor of dimension Length with unit kN is reported as "a unit of Force, not of Length
        // (mm, in)" when Force is known with that unit, and as "no unit of Length (mm, in)" when
        // none has it.
        out.push_back(fileName_ + ", line " + std::to_string(s.unitLine) + ": Unit \"" + utf16::toUtf8(s.unit) +
                      "\" of " + sensor + " is " + (other.empty() ? "no unit" : "a unit of " + other + ", not") +
                      " of " + utf16::toUtf8(dimension->name) + " (" + theirs + "): the sensor cannot be assigned");
    }
    return out;
}

// For callers that know the names alone: the empty unit lists make the other overload skip the
// unit check.
std::vector<std::string> SensorDatabase::fileProblems(const std::vector<std::u16string>& knownDimensions) const
{
    std::vector<KnownDimension> known;
    for (const std::u16string& name : knownDimensions)
        known.push_back({name, {}});
    return fileProblems(known);
}

// Names come in the order of the file. An empty dimension admits all of them, and cardKind narrows
// conditioned sensors only: 1 for AC, 2 for DC, any other value for both.
std::vector<std::u16string> SensorDatabase::sensorNames(bool external, int cardKind,
                                                        std::u16string_view dimension) const
{
    std::vector<std::u16string> out;
    for (const auto& s : sensors_) {
        const bool isExternal = s.kind == Kind::External;
        if (isExternal != external)
            continue;
        if (!external && cardKind == 1 && s.kind != Kind::AC)
            continue;
        if (!external && cardKind == 2 && s.kind != Kind::DC)
            continue;
        if (!dimension.empty() && !utf16::equalsNoCase(s.dimension, dimension))
            continue;
        out.push_back(s.name);
    }
    return out;
}

// The name must match in case, the dimension need not. The pointer leads into sensors_, so it
// holds only while this database lives and its sensors are unchanged; null means no match.
const SensorDatabase::Sensor* SensorDatabase::find(bool external, std::u16string_view name,
                                                   std::u16string_view dimension) const
{
    for (const auto& s : sensors_)
        if ((s.kind == Kind::External) == external && s.name == name &&
            (dimension.empty() || utf16::equalsNoCase(s.dimension, dimension)))
            return &s;
    return nullptr;
}

// Gives the element inside the sensor, as the fill methods need it. At most one can match, since
// makeSensor refuses a range name that stands twice.
const SensorDatabase::Range* SensorDatabase::findRange(const Sensor& sensor, std::u16string_view range) const
{
    for (const auto& r : sensor.ranges)
        if (r.name == range)
            return &r;
    return nullptr;
}

// `r` must have room for KRM_SENSOR_RECORD_SIZE bytes. Clearing comes first, so fields that are
// not written, such as the shunt values of an AC sensor, read 0 and keep nothing from an earlier
// use.
void SensorDatabase::fillConditioned(const Sensor& s, const Range& range, unsigned char* r)
{
    std::memset(r, 0, KRM_SENSOR_RECORD_SIZE);
    fillCommon(s, range, r);
    putText(r, kUnit, s.unit);
    putText(r, kModel, s.model);
    putText(r, kSerial, s.serial);
    putFloat(r, kDeltaK, s.deltaK);
    // Both gains come from the range, which already holds the sensor's value where it gave none of
    // its own.
    putFloat(r, kFineGain, range.fineGain);
    putShort(r, kSummingGain, s.summingGain);
    putShort(r, kCoarseGain, range.coarseGain);
    putFloat(r, kExcitation, s.excitation);
    putShort(r, kXducerPolarity, s.xducerPolarity);
    putShort(r, kFilter, s.filter);
    if (s.kind == Kind::AC) {
        putFloat(r, kACPhase, s.acPhase);
        putFloat(r, kACCalFactor, s.acCalFactor);
    } else {
        putShort(r, kPreampGain, s.preampGain);
        putFloat(r, kShuntPos, s.shuntPos);
        putFloat(r, kShuntNeg, s.shuntNeg);
    }
}

// The external record has its own size and its own places for unit, model and serial, so the two
// fill methods cannot stand in for each other. Gains, excitation and filter are not written to it.
void SensorDatabase::fillExternal(const Sensor& s, const Range& range, unsigned char* r)
{
    std::memset(r, 0, KRM_EXT_SENSOR_RECORD_SIZE);
    fillCommon(s, range, r);
    putText(r, kExtUnit, s.unit);
    putText(r, kExtModel, s.model);
    putText(r, kExtSerial, s.serial);
}
