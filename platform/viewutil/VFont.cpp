/*
 * Translates fonts between the stored form and QFont in both directions. The character set is not
 * carried over: toQFont() ignores it and fromQFont() leaves it at 0, yet it still counts in
 * comparisons.
 */
#include "platform/viewutil/VFont.h"

#include <QApplication>

CV_REGISTER(VFont, VObject)

VFont::VFont() { *this = fromQFont(QApplication::font()); }

VFont::VFont(const Text& faceName, int pointSize, std::array<int, 4> attributes, std::uint8_t charSet)
    : face_(faceName), pointSize_(pointSize), attributes_(attributes), charSet_(charSet)
{
}

VFont VFont::fromQFont(const QFont& font)
{
    // Qt answers -1 for a font sized in pixels; such a font is kept as 9 points.
    VFont f(Text(font.family().toStdU16String()), font.pointSize() > 0 ? font.pointSize() : 9);
    // Normal weight is kept as 0, which toQFont() leaves at Qt's default, so it comes back as
    // normal.
    f.attributes_ = {font.weight() == QFont::Normal ? 0 : static_cast<int>(font.weight()), font.italic() ? 1 : 0,
                     font.underline() ? 1 : 0, font.strikeOut() ? 1 : 0};
    return f;
}

QFont VFont::toQFont() const
{
    QFont f(QString::fromStdU16String(face_.str()));
    if (pointSize_ > 0)
        f.setPointSize(pointSize_);
    if (attributes_[Weight] > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(attributes_[Weight], 1, 1000)));
    f.setItalic(attributes_[Italic] != 0);
    f.setUnderline(attributes_[Underline] != 0);
    f.setStrikeOut(attributes_[StrikeOut] != 0);
    return f;
}

int VFont::isEqual(const VObject* other) const
{
    const auto* f = cvCast<VFont>(other);
    return f && *f == *this;
}
