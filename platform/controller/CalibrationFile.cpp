/*
 * Reads a calibration text into a list of channel entries, all or nothing: the first problem is
 * passed to refuse as one message and no result comes back. The text is first split by
 * IniDocument, then the section names are checked, then the optional flag, and last the channel
 * lines, those of AD before those of DA whatever their order in the text. The helpers at the top
 * turn pieces of text into numbers and accept a piece only when all of it, apart from blanks
 * around it, is the number.
 */
#include "platform/controller/CalibrationFile.h"

#include "platform/controller/IniDocument.h"
#include "platform/controller/Utf16.h"

#include <algorithm>

#include <charconv>
#include <cmath>

namespace {
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

// from_chars stops at the first character that does not fit, so the end is compared too: "12x" is
// refused rather than read as 12. A number too large for the type is refused through the error
// code, and a leading plus is not accepted.
template <class Number> std::optional<Number> whole(std::string_view text)
{
    const std::string t = trimmed(text);
    Number value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

std::optional<float> factor(std::string_view text)
{
    const std::string t = trimmed(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars also reads "inf" and "nan", which the finite test turns away. The limit is
    // applied to the double, before it is narrowed.
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value) ||
        std::fabs(value) > CalibrationFile::kMaxFactor)
        return std::nullopt;
    return static_cast<float>(value);
}
// The line (from 1) of the section's header in `text`.
std::optional<int> sectionLine(std::string_view text, const std::string& section)
{
    int number = 0;
    // The bound includes text.size() so that an empty last line is looked at as well. Without a
    // further line break, end becomes text.size(), start goes one past it and the loop ends.
    // Blanks inside the brackets and text after them do not matter: "[ ad ] x" matches AD.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++number;
        const std::string line = trimmed(text.substr(start, end - start));
        if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string::npos &&
            utf16::equalsNoCase(trimmed(std::string_view(line).substr(1, line.find(']') - 1)), section))
            return number;
        start = end + 1;
    }
    return std::nullopt;
}
} // namespace

// refuse is called without a test whenever something is wrong, so the caller must pass a callable
// one.
std::optional<CalibrationFile> CalibrationFile::parse(std::string_view text, const std::string& fileName,
                                                      const std::function<void(const std::string&)>& refuse)
{
    const IniDocument doc = IniDocument::parse(text);
    if (const std::string problem = doc.problem(); !problem.empty()) {
        refuse(fileName + ", " + problem);
        return std::nullopt;
    }
    // Returns nullopt so that a check can report and leave parse in one statement. The line number
    // is left out of the message when the document gives none.
    auto refuseKey = [&](const std::string& section, const std::string& key, const std::string& why) {
        const std::optional<int> line = doc.line(section, key);
        refuse(fileName + (line ? ", line " + std::to_string(*line) : std::string()) + " [" + section + "] " + key +
               "=" + doc.value(section, key).value_or("") + ": " + why);
        return std::nullopt;
    };
    // The sections a calibration file has; any other is a file of something else, or a
    // name mistyped whose channels would be left uncalibrated.
    for (const std::string& section : doc.sections()) {
        if (section.empty() || utf16::equalsNoCase(section, "Calibration") || utf16::equalsNoCase(section, "AD") ||
            utf16::equalsNoCase(section, "DA"))
            continue;
        const std::optional<int> line = sectionLine(text, section);
        refuse(fileName + (line ? ", line " + std::to_string(*line) : std::string()) + " [" + section +
               "]: no section of a calibration file (they are [Calibration], [AD] and [DA])");
        return std::nullopt;
    }
    CalibrationFile out;
    if (const std::optional<std::string> optional = doc.value("Calibration", "OptionalDA")) {
        const std::optional<int32_t> flag = whole<int32_t>(*optional);
        if (!flag || (*flag != 0 && *flag != 1))
            return refuseKey("Calibration", "OptionalDA", "0 or 1 is expected");
        out.optionalDA = *flag;
    }
    for (const char* section : {"AD", "DA"}) {
        for (const std::string& key : doc.keys(section)) {
            if (!key.starts_with("Channel"))
                continue;
            Entry entry;
            entry.section = section;
            // The prefix "Channel" has 7 characters, so "Channel12" leaves "12". Keys without this
            // prefix were passed over above.
            const std::optional<int32_t> channel = whole<int32_t>(std::string_view(key).substr(7));
            if (!channel || *channel < 1 || *channel > kMaxChannel)
                return refuseKey(section, key, "a channel from 1 to " + std::to_string(kMaxChannel) + " is expected");
            entry.channel = *channel;
            const std::string value = doc.value(section, key).value_or("");
            std::vector<std::string_view> parts;
            // Splits at each bar and keeps empty pieces, so a missing value is noticed: "5||1"
            // gives three parts, of which the empty middle one is refused by factor(). The last
            // piece runs to the end of the text. The parts are views into value, which must stay
            // unchanged while they are used.
            for (std::size_t start = 0;;) {
                const std::size_t bar = value.find('|', start);
                parts.push_back(std::string_view(value).substr(start, bar == std::string::npos ? bar : bar - start));
                if (bar == std::string::npos)
                    break;
                start = bar + 1;
            }
            const std::optional<int32_t> code = parts.size() == 3 ? whole<int32_t>(parts[0]) : std::nullopt;
            const std::optional<float> a = parts.size() == 3 ? factor(parts[1]) : std::nullopt;
            const std::optional<float> b = parts.size() == 3 ? factor(parts[2]) : std::nullopt;
            if (!code || !a || !b)
                return refuseKey(section, key, "\"code | a | b\" is expected: a whole number and two numbers of at most 1e6");
            if (*code < 0)
                return refuseKey(section, key, "the calibration code " + std::to_string(*code) + " is below 0");
            // The channel is set to (a + b) / 2: a factor of none, or one below zero,
            // takes every reading to nothing or turns it over.
            if (!(*a > 0.0f) || !(*b > 0.0f))
                return refuseKey(section, key, "the calibration values a and b must both be above 0");
            entry.code = *code;
            entry.a = *a;
            entry.b = *b;
            out.entries.push_back(entry);
        }
    }
    // A text that passed every check but names no channel is refused too, for instance one with
    // only a [Calibration] section, so a returned result has at least one entry.
    if (out.entries.empty()) {
        refuse(fileName + (doc.sections().empty() ? " is empty" : " holds no channel's calibration") +
               ": a calibration file holds [AD] and [DA] lines ChannelN = code | a | b");
        return std::nullopt;
    }
    return out;
}
