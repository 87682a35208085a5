/*
 * Reads INI text into a list of lines and writes it back with comments, blank lines and order
 * kept. parse() hands each line to classify() with the section reached so far, and the line keeps
 * its raw text beside what was found in it. value() and line() use an index from folded section
 * and key to a position in the list, so set() rebuilds that index after a change. problem() walks
 * the lines themselves, as the index drops repeated keys.
 */
#include "platform/controller/IniDocument.h"

#include "platform/controller/Utf16.h"

namespace {
std::string trim(std::string_view s)
{
    const auto begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    const auto end = s.find_last_not_of(" \t");
    return std::string(s.substr(begin, end - begin + 1));
}
} // namespace

IniDocument::Line IniDocument::classify(std::string raw, const std::string& section)
{
    Line line;
    line.section = section;
    const std::string t = trim(raw);
    // A header needs its closing bracket, and text after the first one is ignored: "[ Axis ] x"
    // gives the section Axis.
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) {
        line.header = true;
        line.section = trim(std::string_view(t).substr(1, t.find(']') - 1));
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        const auto eq = t.find('=');
        // The first = splits the line, so a=b=c gives the key a and the value b=c. With = in front
        // there is no key, and the line is kept as raw text without being an entry.
        if (eq != std::string::npos && eq > 0) {
            line.entry = true;
            line.key = trim(std::string_view(t).substr(0, eq));
            line.value = trim(std::string_view(t).substr(eq + 1));
        }
    }
    line.raw = std::move(raw);
    return line;
}

IniDocument IniDocument::parse(std::string_view text)
{
    IniDocument doc;
    // Left in place, the byte order mark would stand before a [ on the first line and hide that
    // header. text() doesn't put it back.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::string section;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string raw(text.substr(start, end - start));
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line = classify(std::move(raw), section);
        section = line.section;
        doc.lines_.push_back(std::move(line));
        start = end + 1;
    }
    doc.rebuildIndex();
    return doc;
}

// Folds A to Z alone: Axis and Gain give axis, a line break, gain. Without the break, ab with c
// and a with bc would share one index key.
std::string IniDocument::indexKey(std::string_view section, std::string_view key)
{
    // No section or key holds a line break, so the pair cannot be confused.
    std::string out;
    out.reserve(section.size() + key.size() + 1);
    auto fold = [&out](std::string_view s) {
        for (char c : s)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    };
    fold(section);
    out.push_back('\n');
    fold(key);
    return out;
}

void IniDocument::rebuildIndex()
{
    index_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].entry)
            index_.emplace(indexKey(lines_[i].section, lines_[i].key), i); // the first one stays
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const auto found = index_.find(indexKey(section, key));
    if (found == index_.end())
        return std::nullopt;
    return lines_[found->second].value;
}

std::optional<int> IniDocument::line(std::string_view section, std::string_view key) const
{
    const auto found = index_.find(indexKey(section, key));
    if (found == index_.end())
        return std::nullopt;
    return static_cast<int>(found->second) + 1;
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string clean(value);
    // A line break in the value would split it over two lines when the text is parsed again.
    for (char& c : clean)
        if (c == '\n' || c == '\r')
            c = ' ';
    for (auto& line : lines_) {
        if (line.entry && utf16::equalsNoCase(line.section, section) && utf16::equalsNoCase(line.key, key)) {
            // The key stays as the document spells it, but the spacing goes: "Gain = 2" set to 3
            // becomes "Gain=3".
            line = classify(line.key + "=" + clean, line.section);
            rebuildIndex();
            return;
        }
    }
    // After the last entry (or the header) of the section.
    std::optional<std::size_t> insertAt;
    // The loop runs to the end, so the last match counts; blank lines and comments don't. With
    // [A], x=1, a blank line and [B], a new key of A goes to position 2, before the blank line.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if ((lines_[i].header || lines_[i].entry) && utf16::equalsNoCase(lines_[i].section, section))
            insertAt = i + 1;
    if (insertAt) {
        // Copied before the insert, which moves lines about; the new entry also takes over the
        // section's spelling in the document.
        const std::string name = lines_[*insertAt - 1].section;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insertAt),
                      classify(std::string(key) + "=" + clean, name));
        rebuildIndex();
        return;
    }
    if (!lines_.empty() && !trim(lines_.back().raw).empty())
        lines_.push_back(classify("", lines_.back().section));
    lines_.push_back(classify("[" + std::string(section) + "]", std::string(section)));
    lines_.push_back(classify(std::string(key) + "=" + clean, std::string(section)));
    rebuildIndex();
}

std::vector<std::string> IniDocument::sections() const
{
    std::vector<std::string> out;
    for (const auto& line : lines_)
        if (line.header)
            out.push_back(line.section);
    return out;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (const auto& line : lines_)
        if (line.entry && utf16::equalsNoCase(line.section, section))
            out.push_back(line.key);
    return out;
}

std::string IniDocument::problem() const
{
    std::unordered_map<std::string, std::size_t> headers, entries;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const std::string number = std::to_string(i + 1);
        if (line.raw.find('\0') != std::string::npos)
            return "line " + number + ": a NUL character (a value would end before it)";
        std::unordered_map<std::string, std::size_t>& seen = line.header ? headers : entries;
        if (!line.header && !line.entry)
            continue;
        const auto [first, fresh] = seen.emplace(indexKey(line.section, line.header ? "" : line.key), i);
        if (fresh)
            continue;
        const std::string where = line.header ? "the section [" + line.section + "]"
                                              : "the key " + line.key + " of [" + line.section + "]";
        return "line " + number + ": " + where + " stands again (first on line " + std::to_string(first->second + 1) +
               "; only one may stand)";
    }
    return {};
}

std::string IniDocument::text() const
{
    // Lines end in a bare line feed here, so CRLF input comes out as LF and a last line without a
    // break gains one.
    std::string out;
    for (const auto& line : lines_) {
        out += line.raw;
        out += '\n';
    }
    return out;
}
