#pragma once
// An INI text of sections and "key=value" lines, kept line by line so that writing
// a value changes only that line: comments, blank lines and order stay as they were.
// Sections and keys compare without regard to ASCII case. Text is UTF-8. A value is
// found through an index of the entries, not by a walk over the lines; where a key
// stands twice in a section, the first one counts, and problem() names the repeat.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniDocument
{
public:
    static IniDocument parse(std::string_view text);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Replaces the key's line, or adds the key at the end of its section, or adds the
    // section at the end of the text. Line breaks in the value become blanks.
    void set(std::string_view section, std::string_view key, std::string_view value);

    // The line (counted from 1) that holds the key of the section; none when it is not there.
    std::optional<int> line(std::string_view section, std::string_view key) const;

    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    std::string text() const;

    // What makes the text ambiguous, naming its line: a section header or a key of a
    // section that stands again (the first one counts), a NUL character (a value
    // would end before it); the first of them in the text, empty when there is none.
    std::string problem() const;

private:
    struct Line
    {
        std::string raw;
        std::string section; // the section the line belongs to (its own name for a header)
        bool header = false;
        bool entry = false;
        std::string key;
        std::string value;
    };
    static Line classify(std::string raw, const std::string& section);
    // The index's key of a section and key: both folded to lower case.
    static std::string indexKey(std::string_view section, std::string_view key);
    void rebuildIndex();
    std::vector<Line> lines_;
    // The line of each entry, by indexKey.
    std::unordered_map<std::string, std::size_t> index_;
};
