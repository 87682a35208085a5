/*
 * Parses a normalisation table file and keeps the ten pairs of one channel. The read method loads
 * the whole file into memory, Words cuts it into words and tracks line numbers, and parseWhole
 * turns each word into a number. Blocks before the wanted one are parsed and checked too, since a
 * channel is found only by walking there from block 1. A malformed file leaves the pairs at zero
 * and a message in error_.
 */
#include "control/PacNormTable.h"

#include "platform/controller/RegularFile.h"
#include "platform/controller/krm.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <type_traits>

namespace {

// The white-space separated words of a stream, each with its line number.
class Words
{
public:
    explicit Words(std::istream& in) : in_(in) {}

    // The next word; none at the end of the file.
    std::optional<std::string> next()
    {
        std::string word;
        char c = 0;
        while (in_.get(c)) {
            if (c == '\n') {
                if (!word.empty()) {
                    wordLine_ = line_++;
                    return word;
                }
                ++line_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                if (!word.empty()) {
                    wordLine_ = line_;
                    return word;
                }
            } else {
                word += c;
            }
        }
        // A last word with no white space after it still counts.
        if (word.empty())
            return std::nullopt;
        wordLine_ = line_;
        return word;
    }
    int line() const { return wordLine_; }
    int currentLine() const { return line_; }

private:
    std::istream& in_;
    int line_ = 1;
    int wordLine_ = 1;
};

template <class T> bool parseWhole(const std::string& word, T& out)
{
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, out);
    // from_chars accepts "inf" and "nan" as floating-point numbers, so they are sorted out here.
    // On a parse error out keeps its old value and the test below reports the failure.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(out))
            return false;
    // The whole word must be used up: "12x" stops at the x and fails.
    return ec == std::errc() && ptr == end;
}

} // namespace

PacNormTable::Result PacNormTable::read(const std::filesystem::path& file, int channel)
{
    // The results of an earlier read must not survive a missing file.
    pairs_ = Pairs{};
    error_.clear();
    // Only a regular file of a sane size is read: a pipe would block the start-up for
    // good, a device never end.
    std::string text;
    const int16_t status = regularfile::read(file, text, kMaxBytes);
    if (status == KRM_FILE_NOT_FOUND || channel < 1)
        return Result::Missing;
    if (status != KRM_OK) {
        error_ = file.string() + " " + regularfile::reason(status, kMaxBytes);
        return Result::Malformed;
    }
    std::istringstream in(std::move(text));
    Words words(in);
    // When the file ends too early there is no word to quote, so the line given is the one where
    // reading stopped.
    auto fail = [&](const std::string& what) {
        error_ = file.filename().string() + ", line " + std::to_string(words.currentLine()) + ": " + what;
        pairs_ = Pairs{};
        return Result::Malformed;
    };
    for (int block = 1; block <= channel; ++block) {
        const std::optional<std::string> number = words.next();
        int read = 0;
        if (!number)
            return fail("the block of channel " + std::to_string(block) + " is missing");
        if (!parseWhole(*number, read) || read != block) {
            error_ = file.filename().string() + ", line " + std::to_string(words.line()) + ": \"" + *number +
                     "\" where the block of channel " + std::to_string(block) + " should begin";
            pairs_ = Pairs{};
            return Result::Malformed;
        }
        for (int p = 0; p < kPairs; ++p) {
            float values[2] = {0.0f, 0.0f};
            for (float& value : values) {
                const std::optional<std::string> word = words.next();
                if (!word)
                    return fail("the block of channel " + std::to_string(block) + " ends after " + std::to_string(p) +
                                " pairs");
                if (!parseWhole(*word, value)) {
                    error_ = file.filename().string() + ", line " + std::to_string(words.line()) + ": \"" + *word +
                             "\" is not a finite number with a decimal point";
                    pairs_ = Pairs{};
                    return Result::Malformed;
                }
            }
            // Channel 3 takes 63 words, 21 for each block, and stores only the last 20.
            if (block == channel)
                pairs_[static_cast<std::size_t>(p)] = {values[0], values[1]};
        }
    }
    return Result::Read;
}
