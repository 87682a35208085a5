#pragma once
// VTokenStream: splits a text into tokens by a token table. Blanks (white space)
// between tokens are skipped; numbers are digits with an optional decimal point
// and exponent ("12", "2.50", ".5", "1e3", "4.5E-2"; a sign is a token of its
// own); words are letters, digits and underscores beginning with a letter or an
// underscore; the table's symbols match longest first; anything else is one
// character. Positions count UTF-16 characters from the start of the text.

#include "platform/winkit/VObject.h"

#include <string>
#include <string_view>

class VTokenTable;

class VTokenStream : public VObject
{
    CV_CLASS(VTokenStream)
public:
    VTokenStream() = default;
    explicit VTokenStream(const VTokenTable* table) : table_(table) {}

    // The table the stream classifies by (none: only the stream's own classes).
    void bind(const VTokenTable* table) { table_ = table; }
    const VTokenTable* table() const { return table_; }

    // A copy of `text` becomes the input; the position goes back to 0.
    void setInput(std::u16string_view text);
    void rewind() { position_ = 0; }
    const std::u16string& input() const { return input_; }

    // Reads the next token: gives its class (0 at the end of the text) and puts its
    // text into `text` when given (empty at the end). The position is then just
    // after the token.
    int next(std::u16string* text = nullptr);

    // The present position, and a move to another (clamped to the text).
    int tell() const { return static_cast<int>(position_); }
    void seek(int position);

    // Reads up to `count` characters as they stand, from the present position,
    // and moves past them.
    std::u16string read(int count);

private:
    static bool isBlank(char16_t c);
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    // Length of the number that begins at `at`, 0 when none does; `real` tells
    // whether it has a decimal point or an exponent.
    std::size_t numberLength(std::size_t at, bool& real) const;

    const VTokenTable* table_ = nullptr;
    std::u16string input_;
    std::size_t position_ = 0;
};
