#pragma once
// An INI text of sections and "key=value" lines, kept line by line so that writing
// a value changes only that line: comments, blank lines and order stay as they were.
// Sections and keys compare without regard to ASCII case. Text is UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniDocument
{
public:
    static IniDocument parse(std::string_view text);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Replaces the key's line, or adds the key at the end of its section, or adds the
    // section at the end of the text. Line breaks in the value become blanks.
    void set(std::string_view section, std::string_view key, std::string_view value);

    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    std::string text() const;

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
    std::vector<Line> lines_;
};
