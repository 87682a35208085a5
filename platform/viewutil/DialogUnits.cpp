#include "platform/viewutil/DialogUnits.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>

DialogUnits::DialogUnits() : DialogUnits(QApplication::font()) {}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetricsF fm(font);
    // The average width of the Latin letters, rounded the way dialog templates have
    // always rounded it, so that the same frame gives the same pixels every time.
    const double letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    charWidth_ = std::max(1.0, std::floor((letters / 26.0 + 1.0) / 2.0));
    charHeight_ = std::max(1.0, std::ceil(fm.height()));
}

int DialogUnits::toPixelsX(int units) const { return static_cast<int>(std::lround(units * charWidth_ / 4.0)); }
int DialogUnits::toPixelsY(int units) const { return static_cast<int>(std::lround(units * charHeight_ / 8.0)); }
int DialogUnits::fromPixelsX(int pixels) const { return static_cast<int>(std::lround(pixels * 4.0 / charWidth_)); }
int DialogUnits::fromPixelsY(int pixels) const { return static_cast<int>(std::lround(pixels * 8.0 / charHeight_)); }
