#include "platform/parameters/Text.h"

#include "platform/winkit/VArchiver.h"
#include "resources/StringTable.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>

CV_REGISTER(Text, VObject)

Text Text::fromUtf8(std::string_view utf8)
{
    QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return Text(std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<size_t>(q.size())));
}

Text Text::fromLatin1(std::string_view latin1)
{
    std::u16string s;
    s.reserve(latin1.size());
    for (char c : latin1)
        s.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return Text(std::move(s));
}

namespace {
std::atomic<int> oemConversion{0};

// Characters 0x80..0xFF of the OEM code page (the DOS Latin-US page).
constexpr char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
} // namespace

void Text::setDoOEMConversion(int on)
{
    oemConversion = on ? 1 : 0;
}

int Text::getDoOEMConversion()
{
    return oemConversion;
}

Text Text::fromOEM(std::u16string_view units)
{
    std::u16string s(units);
    for (char16_t& c : s)
        if (c >= 0x80 && c <= 0xFF)
            c = kOemHigh[c - 0x80];
    return Text(std::move(s));
}

Text Text::resource(int id)
{
    Text t;
    t.getResource(id);
    return t;
}

std::string Text::toUtf8() const
{
    QByteArray b = QString::fromUtf16(s_.data(), static_cast<qsizetype>(s_.size())).toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

std::string Text::toLatin1() const
{
    std::string out;
    out.reserve(s_.size());
    for (char16_t c : s_)
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

int Text::getResource(int id)
{
    if (auto found = StringTable::find(id)) {
        s_.assign(*found);
        return 1;
    }
    s_.clear();
    return 0;
}

bool Text::isWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

Text& Text::trim()
{
    size_t b = 0, e = s_.size();
    while (b < e && isWhiteSpace(s_[b]))
        ++b;
    while (e > b && isWhiteSpace(s_[e - 1]))
        --e;
    s_ = s_.substr(b, e - b);
    return *this;
}

namespace {
QString toQ(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
Text fromQ(const QString& q)
{
    return Text(std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<size_t>(q.size())));
}

// The parts of a format around its single conversion.
struct Conversion
{
    std::u16string before, after;
    std::string conv; // "%-8.3" etc. without the conversion letter(s)
    char letter = 0;  // 0 when the format has no conversion
    std::string lengthMod;
};

Conversion parse(const std::u16string& f)
{
    Conversion c;
    size_t i = 0;
    std::u16string* out = &c.before;
    while (i < f.size()) {
        char16_t ch = f[i];
        if (ch != u'%') {
            out->push_back(ch);
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == u'%') {
            out->push_back(u'%');
            i += 2;
            continue;
        }
        if (c.letter) { // a second conversion has no argument: keep it as written
            out->push_back(ch);
            ++i;
            continue;
        }
        size_t j = i + 1;
        std::string conv = "%";
        while (j < f.size() && std::u16string_view(u"-+ #0123456789.").find(f[j]) != std::u16string_view::npos)
            conv.push_back(static_cast<char>(f[j++]));
        std::string mod;
        while (j < f.size() && (f[j] == u'l' || f[j] == u'h'))
            mod.push_back(static_cast<char>(f[j++]));
        if (j < f.size() && std::u16string_view(u"sSdiuxXfFeEgGc").find(f[j]) != std::u16string_view::npos) {
            c.conv = conv;
            c.lengthMod = mod;
            c.letter = static_cast<char>(f[j]);
            out = &c.after;
            i = j + 1;
        } else {
            out->push_back(ch);
            ++i;
        }
    }
    return c;
}

std::string printfNumber(const std::string& conv, char letter, long iv, double dv, bool isReal)
{
    char buf[512];
    std::string f = conv;
    switch (letter) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'c':
        f += "l";
        f.push_back(letter == 'c' ? 'd' : letter);
        std::snprintf(buf, sizeof buf, f.c_str(), isReal ? static_cast<long>(dv) : iv);
        break;
    default:
        f.push_back(letter);
        std::snprintf(buf, sizeof buf, f.c_str(), isReal ? dv : static_cast<double>(iv));
        break;
    }
    return buf;
}

// Pads a text argument to the width of a "%-10s" style conversion.
std::u16string padText(const std::string& conv, const std::u16string& s)
{
    bool left = conv.find('-') != std::string::npos;
    size_t k = 1;
    while (k < conv.size() && (conv[k] == '-' || conv[k] == '+' || conv[k] == ' ' || conv[k] == '#' || conv[k] == '0'))
        ++k;
    size_t width = 0;
    while (k < conv.size() && conv[k] >= '0' && conv[k] <= '9')
        width = width * 10 + static_cast<size_t>(conv[k++] - '0');
    std::u16string v = s;
    if (k < conv.size() && conv[k] == '.') {
        size_t prec = 0;
        ++k;
        while (k < conv.size() && conv[k] >= '0' && conv[k] <= '9')
            prec = prec * 10 + static_cast<size_t>(conv[k++] - '0');
        if (v.size() > prec)
            v.resize(prec);
    }
    width = std::min<size_t>(width, 4096);
    if (v.size() < width) {
        std::u16string pad(width - v.size(), u' ');
        v = left ? v + pad : pad + v;
    }
    return v;
}
} // namespace

int Text::compareNoCase(const Text& other) const
{
    // Compared in place: no copy of either text.
    return QStringView(s_.data(), static_cast<qsizetype>(s_.size()))
        .compare(QStringView(other.s_.data(), static_cast<qsizetype>(other.s_.size())), Qt::CaseInsensitive);
}

Text Text::toLower() const
{
    return fromQ(toQ(s_).toLower());
}

Text Text::foldCase() const
{
    return Text(foldCase(s_));
}

std::u16string Text::foldCase(std::u16string_view s)
{
    // Names are mostly plain ASCII, whose folding is A-Z to a-z.
    std::u16string folded(s);
    for (char16_t& c : folded) {
        if (c >= 0x80) {
            const QString q = QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded();
            return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size()));
        }
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    }
    return folded;
}

std::ostream& operator<<(std::ostream& out, const Text& text)
{
    return out << text.toUtf8();
}

Text Text::toUpper() const
{
    return fromQ(toQ(s_).toUpper());
}

Text Text::format(const Text& fmt, const Text& arg)
{
    Conversion c = parse(fmt.s_);
    if (!c.letter)
        return Text(c.before);
    std::u16string mid;
    if (c.letter == 's' || c.letter == 'S')
        mid = padText(c.conv, arg.s_);
    else
        mid = arg.s_;
    return Text(c.before + mid + c.after);
}

Text Text::format(const Text& fmt, long arg)
{
    Conversion c = parse(fmt.s_);
    if (!c.letter)
        return Text(c.before);
    std::u16string mid;
    if (c.letter == 's' || c.letter == 'S')
        mid = padText(c.conv, fromLatin1(std::to_string(arg)).s_);
    else
        mid = fromLatin1(printfNumber(c.conv, c.letter, arg, 0.0, false)).s_;
    return Text(c.before + mid + c.after);
}

Text Text::format(const Text& fmt, double arg)
{
    Conversion c = parse(fmt.s_);
    if (!c.letter)
        return Text(c.before);
    std::u16string mid;
    if (c.letter == 's' || c.letter == 'S')
        mid = padText(c.conv, number(arg).s_);
    else
        mid = fromLatin1(printfNumber(c.conv, c.letter, 0, arg, true)).s_;
    return Text(c.before + mid + c.after);
}

Text Text::format(const Text& fmt)
{
    Conversion c = parse(fmt.s_);
    return Text(c.before + (c.letter ? std::u16string() : std::u16string()) + c.after);
}

Text Text::number(long value)
{
    return fromLatin1(std::to_string(value));
}

Text Text::number(double value, const char* printfFormat)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, printfFormat, value);
    return fromLatin1(buf);
}

std::string Text::floatDigits(float value)
{
    char buf[64];
    // Nine significant digits tell every float from its neighbours; fewer do for most.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        // Read back as a float reader and as a double reader narrowing to float would.
        if (std::strtof(buf, nullptr) == value &&
            static_cast<float>(std::strtod(buf, nullptr)) == value)
            break;
    }
    return buf;
}

Text Text::floatNumber(float value)
{
    return fromLatin1(floatDigits(value));
}

int Text::isEqual(const VObject* other) const
{
    const Text* t = cvCast<Text>(other);
    return t && t->s_ == s_;
}

void Text::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    archiver.putString(s_);
}

void Text::getFrom(VArchiver& archiver)
{
    if (archiver.getLong() != 1) {
        archiver.refuseVersion(classInfo());
        return;
    }
    s_ = archiver.getString();
    if (oemConversion)
        s_ = fromOEM(s_).s_;
}
