#pragma once
// Text: the program's UTF-16 string. Everything the operator reads or types, and
// every name and message, is a Text; UTF-8 only at the edges (Qt, files, logs).

#include "platform/winkit/VObject.h"

#include <iosfwd>
#include <string>
#include <string_view>

class Text : public VObject
{
    CV_CLASS(Text)
public:
    Text() = default;
    Text(const char16_t* s) : s_(s ? s : u"") {}
    Text(std::u16string s) : s_(std::move(s)) {}
    Text(std::u16string_view s) : s_(s) {}
    Text(const Text&) = default;
    Text(Text&&) noexcept = default;
    Text& operator=(const Text&) = default;
    Text& operator=(Text&&) noexcept = default;

    static Text fromUtf8(std::string_view utf8);
    // Plain 8-bit text (ASCII/Latin-1), as the controller's code texts are.
    static Text fromLatin1(std::string_view latin1);
    // Entry `id` of the string table as a new Text (empty when there is none).
    static Text resource(int id);
    // Files written before program version 4.0 kept their texts in the OEM (DOS)
    // code page, one character per unit. While this process-wide switch is on, texts
    // read from a file take characters 0x80..0xFF from that code page.
    static void setDoOEMConversion(int on);
    static int getDoOEMConversion();
    // The text with characters 0x80..0xFF taken from the OEM code page.
    static Text fromOEM(std::u16string_view units);

    std::string toUtf8() const;
    // Each character narrowed to 8 bits; characters above 0xFF become '?'.
    std::string toLatin1() const;

    const std::u16string& str() const { return s_; }
    std::u16string& str() { return s_; }
    const char16_t* gets() const { return s_.c_str(); }
    int length() const { return static_cast<int>(s_.size()); }
    bool isEmpty() const { return s_.empty(); }
    char16_t at(int i) const { return i >= 0 && i < length() ? s_[static_cast<size_t>(i)] : u'\0'; }

    // Loads entry `id` of the string table; 1 when found, else 0 and the text is emptied.
    int getResource(int id);

    void clear() { s_.clear(); }
    Text& append(const Text& t) { s_ += t.s_; return *this; }
    Text& append(std::u16string_view t) { s_ += t; return *this; }
    Text& operator+=(const Text& t) { return append(t); }
    Text& operator+=(std::u16string_view t) { return append(t); }
    friend Text operator+(Text a, const Text& b) { return a.append(b); }

    // Removes leading and trailing white space (blank, tab, line feed, vertical
    // tab, form feed, carriage return); returns *this.
    Text& trim();
    static bool isWhiteSpace(char16_t c);

    // Exact comparison.
    friend bool operator==(const Text& a, const Text& b) { return a.s_ == b.s_; }
    friend bool operator<(const Text& a, const Text& b) { return a.s_ < b.s_; }
    // Case-folded comparison: <0, 0, >0 like strcmp.
    int compareNoCase(const Text& other) const;
    bool equalsNoCase(const Text& other) const { return compareNoCase(other) == 0; }
    Text toLower() const;
    Text toUpper() const;
    // The case-folded text: two texts compare equal without regard to case exactly when
    // their folded forms are equal (the key of case-insensitive look-ups).
    Text foldCase() const;
    // The same for a bare string.
    static std::u16string foldCase(std::u16string_view s);

    // printf-style formatting with one argument: the format's single conversion
    // (%s, %d/%i/%ld, %u, %x, %f/%e/%g with flags, width and precision) takes the
    // argument; "%%" is a percent sign. A conversion that does not fit the
    // argument's kind prints the argument in its own natural form.
    static Text format(const Text& fmt, const Text& arg);
    static Text format(const Text& fmt, long arg);
    static Text format(const Text& fmt, double arg);
    static Text format(const Text& fmt);

    // Numbers in their usual short form ("%g" for reals).
    static Text number(long value);
    static Text number(double value, const char* printfFormat = "%g");
    // A single-precision value in the "%g" form with the fewest significant digits
    // (six at least, nine at most) that read back to the same float: no digit of the
    // value is lost and none is made up. Also as 8-bit characters.
    static Text floatNumber(float value);
    static std::string floatDigits(float value);

    int isEqual(const VObject* other) const override;

    // Archive record: long version 1, then the characters as one UTF-16 string.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    std::u16string s_;
};

// Prints the text as UTF-8 (test messages, logs).
std::ostream& operator<<(std::ostream& out, const Text& text);
