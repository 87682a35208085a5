/*
 * Converts names by alternating runs of well-formed text, which Qt converts whole, with single
 * escaped bytes. text() asks utf8Length() where a run ends, so QString::fromUtf8 is not given
 * malformed bytes to replace. bytes() finds the escapes again and subtracts the same base.
 */
#include "platform/winkit/LocalFileName.h"

#include <QByteArray>
#include <QString>

namespace {
constexpr char16_t kEscapedByte = 0xDC00;

// The length of the UTF-8 character at `at`, 0 when the bytes there are none.
std::size_t utf8Length(std::string_view bytes, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // 0x80 to 0xC1 cannot lead: they are continuation bytes or would begin overlong two-byte
    // forms.
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                          : lead >= 0xF0 && lead <= 0xF4                                    ? 4
                                                                                                            : 0;
    if (n == 0 || at + n > bytes.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80)
            return 0;
    // A single byte at the very end has no successor, so the lead stands in for it.
    const auto second = static_cast<unsigned char>(bytes[at + 1 < bytes.size() ? at + 1 : at]);
    // Overlong forms, surrogates and codes beyond U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return n;
}
} // namespace

std::u16string LocalFileName::text(std::string_view path)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t run = i;
        while (run < path.size()) {
            const std::size_t n = utf8Length(path, run);
            if (n == 0)
                break;
            run += n;
        }
        if (run > i) {
            const QString q = QString::fromUtf8(path.data() + i, static_cast<qsizetype>(run - i));
            out.append(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size()));
            i = run;
            continue;
        }
        // ASCII is always valid, so only bytes from 0x80 get here: 0xE9 becomes U+DCE9.
        out.push_back(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(path[i])));
        ++i;
    }
    return out;
}

std::string LocalFileName::bytes(std::u16string_view path_)
{
    std::string out;
    std::size_t i = 0;
    while (i < path_.size()) {
        // A unit in the escape range after a high surrogate belongs to a pair: U+1F480 is D83D
        // DC80, and its DC80 must not become a byte.
        std::size_t run = i;
        while (run < path_.size() && !(path_[run] >= 0xDC80 && path_[run] <= 0xDCFF &&
                                       (run == 0 || path_[run - 1] < 0xD800 || path_[run - 1] > 0xDBFF)))
            ++run;
        const QByteArray b = QString::fromUtf16(path_.data() + i, static_cast<qsizetype>(run - i)).toUtf8();
        out.append(b.constData(), static_cast<std::size_t>(b.size()));
        if (run < path_.size())
            out.push_back(static_cast<char>(path_[run] - kEscapedByte));
        // Past the last run this is size + 1, which still ends the loop.
        i = run + 1;
    }
    return out;
}

