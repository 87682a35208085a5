/*
 * Converts text between UTF-8 and UTF-16, copies it into bounded buffers, compares it without
 * ASCII case and formats it printf-style. One encoder and one decoder serve both plain text and
 * file names; a flag chooses whether bytes outside UTF-8 become U+FFFD or are escaped so that they
 * can be given back. The formatter reads a UTF-16 format, hands numbers to snprintf through an
 * 8-bit conversion it rebuilds, and pads texts itself. No state is kept between calls.
 */
#include "platform/controller/Utf16.h"

#include <algorithm>
#include <cstdio>

namespace utf16 {

namespace {
// A byte that is no part of UTF-8, kept in a text as the lone low surrogate U+DC80 +
// byte (a file name), and given back as that byte.
constexpr char16_t kEscapedByte = 0xDC00;

// Joins surrogate pairs into code points, then writes each in one to four bytes. `escaped` turns
// U+DC80 to U+DCFF back into single raw bytes.
std::string encode(std::u16string_view text, bool escaped)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The pair test must come before the escape test: a low surrogate after a high one belongs
        // to a character, even when it lies in the escape range. D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (escaped && c >= 0xDC80 && c <= 0xDCFF) {
            // U+DCFF gives the byte FF, written raw and not as a UTF-8 sequence.
            out += static_cast<char>(c - kEscapedByte);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Takes the sequence length from the lead byte, gathers six bits from each continuation byte, and
// writes one UTF-16 unit or a surrogate pair.
std::u16string decode(std::string_view text, bool escaped)
{
    std::u16string out;
    // Each unit written uses up at least one byte, so this one reservation is enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        // A stray continuation byte or a lead of F8 and above keeps these defaults: one byte
        // consumed, one U+FFFD.
        std::size_t n = 1;
        bool whole = b < 0x80; // a character read whole
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
        }
        if (n > 1) {
            if (i + n > text.size()) {
                n = 1; // cut sequence
            } else {
                whole = true;
                // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
                // three, 0x07 for four.
                c = b & (0x7F >> n);
                for (std::size_t k = 1; k < n; ++k) {
                    const auto cont = static_cast<unsigned char>(text[i + k]);
                    if ((cont & 0xC0) != 0x80) {
                        c = 0xFFFD;
                        // Stops in front of the byte that broke the sequence, so that it is read
                        // again as a start: E2 82 41 gives U+FFFD and then "A".
                        n = k;
                        whole = false;
                        break;
                    }
                    c = (c << 6) | (cont & 0x3F);
                }
            }
        }
        // A file name keeps every byte: one that starts no character of UTF-8 (an
        // overlong form, a surrogate or a code beyond U+10FFFF included) is escaped.
        if (escaped && (!whole || (n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000) ||
                        (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) {
            // Just the lead byte is escaped and the bytes after it are examined afresh: C0 80
            // becomes DCC0 DC80. b is at least 0x80 here, since an ASCII byte is always whole.
            out += static_cast<char16_t>(kEscapedByte + b);
            ++i;
            continue;
        }
        i += n;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // The reverse of the joining in encode: U+1F600 leaves 0xF600, which splits into D800
            // + 3D and DC00 + 200.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    return out;
}

} // namespace

std::string toUtf8(std::u16string_view text)
{
    return encode(text, false);
}

std::u16string fromUtf8(std::string_view text)
{
    return decode(text, false);
}

// Undone by toFileName. The decoder writes a high surrogate only together with its low one, so an
// escaped byte can't be mistaken for the second half of a pair.
std::u16string fromFileName(std::string_view name)
{
    return decode(name, true);
}

std::string toFileName(std::u16string_view text)
{
    return encode(text, true);
}

std::u16string_view view(const char16_t* text)
{
    // A string_view must not be built from a null pointer, hence the test.
    return text ? std::u16string_view(text) : std::u16string_view();
}

bool copyOut(std::u16string_view text, char16_t* buffer, int length)
{
    if (!buffer || length < 1)
        return false;
    // One unit is held back for the terminator: with length 4, "abcde" is stored as "abc" and the
    // result is false.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(length - 1));
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = text[i];
    buffer[n] = 0;
    return n == text.size();
}

namespace {
template <class C> C lower(C c)
{
    // Letters outside A to Z stay as they are, so accented capitals differ from their small forms,
    // whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<C>(c - 'A' + 'a') : c;
}
template <class V> bool equalsNoCaseImpl(V a, V b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}
} // namespace

bool equalsNoCase(std::u16string_view a, std::u16string_view b)
{
    return equalsNoCaseImpl(a, b);
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return equalsNoCaseImpl(a, b);
}

// Walks the format once and takes arguments in the order printf does: a `*` width, a `*`
// precision, then the value. The argument types must match the conversions. `args` is used up, so
// a caller can't read from it again afterwards.
std::u16string vformat(const char16_t* fmt, va_list args)
{
    std::u16string out;
    if (!fmt)
        return out;
    for (const char16_t* p = fmt; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        // Flags, width and precision, gathered as a printf conversion.
        std::string conversion = "%";
        bool leftAlign = false;
        while (*p && std::u16string_view(u"-+ #0").find(*p) != std::u16string_view::npos) {
            leftAlign = leftAlign || *p == u'-';
            conversion += static_cast<char>(*p++);
        }
        int width = -1;
        if (*p == u'*') {
            width = va_arg(args, int);
            // A negative `*` width means left alignment, as in printf: -8 becomes the flag "-" and
            // width 8.
            if (width < 0) {
                leftAlign = true;
                width = -width;
                conversion += '-';
            }
            conversion += std::to_string(width);
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                // -1 stands for no width, so the first digit starts from 0: "12" gives 1, then 12.
                // A leading zero was already taken as a flag.
                width = (width < 0 ? 0 : width * 10) + (*p - u'0');
                conversion += static_cast<char>(*p++);
            }
        }
        int precision = -1;
        if (*p == u'.') {
            conversion += static_cast<char>(*p++);
            // A point without digits means precision 0, so "%.s" prints an empty text.
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(args, int);
                conversion += std::to_string(precision < 0 ? 0 : precision);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    precision = precision * 10 + (*p - u'0');
                    conversion += static_cast<char>(*p++);
                }
            }
        }
        int longs = 0;
        bool shortText = false;
        while (*p == u'l' || *p == u'h' || *p == u'z' || *p == u'L') {
            if (*p == u'l')
                ++longs;
            if (*p == u'h')
                shortText = true;
            // 3 marks size_t, above the one or two of `l` and `ll`.
            if (*p == u'z')
                longs = 3;
            ++p;
        }
        // The format ended inside a conversion, which is dropped. Going on would step p past the
        // terminator.
        if (!*p)
            break;
        const char16_t conv = *p;
        // Cuts to the precision first and fills to the width after: "%-6.3s" with "abcdef" gives
        // "abc" and three spaces. Numbers bypass this because snprintf has already applied both.
        auto pad = [&](std::u16string text) {
            if (precision >= 0 && text.size() > static_cast<std::size_t>(precision))
                text.resize(static_cast<std::size_t>(precision));
            if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
                const std::u16string fill(static_cast<std::size_t>(width) - text.size(), u' ');
                text = leftAlign ? text + fill : fill + text;
            }
            out += text;
        };
        char buffer[512];
        switch (conv) {
        case u's':
        case u'S':
            if (shortText) {
                const char* s = va_arg(args, const char*);
                pad(s ? fromUtf8(s) : u"(null)");
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                // The text is read up to its terminator before pad cuts it, so a precision does
                // not permit an unterminated argument.
                pad(s ? std::u16string(s) : u"(null)");
            }
            break;
        case u'c':
            // A char16_t passed through `...` arrives promoted to int, so it must be fetched as
            // one.
            pad(std::u16string(1, static_cast<char16_t>(va_arg(args, int))));
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            // The length prefix is rebuilt to agree with the type fetched below; the two must
            // change together.
            conversion += longs >= 3 ? "z" : longs == 2 ? "ll" : longs == 1 ? "l" : "";
            conversion += static_cast<char>(conv);
            if (longs >= 3)
                std::snprintf(buffer, sizeof buffer, conversion.c_str(), va_arg(args, std::size_t));
            else if (longs == 2)
                std::snprintf(buffer, sizeof buffer, conversion.c_str(), va_arg(args, long long));
            else if (longs == 1)
                std::snprintf(buffer, sizeof buffer, conversion.c_str(), va_arg(args, long));
            else
                std::snprintf(buffer, sizeof buffer, conversion.c_str(), va_arg(args, int));
            out += fromUtf8(buffer);
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
            conversion += static_cast<char>(conv);
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), va_arg(args, double));
            out += fromUtf8(buffer);
            break;
        case u'p':
            std::snprintf(buffer, sizeof buffer, "%p", va_arg(args, void*));
            out += fromUtf8(buffer);
            break;
        default:
            // An unknown conversion is shown as written; no argument is taken.
            out += u'%';
            out += conv;
            break;
        }
    }
    return out;
}

std::u16string format(const char16_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::u16string out = vformat(fmt, args);
    // After vformat the list may only be ended, not read.
    va_end(args);
    return out;
}

} // namespace utf16
