#include "platform/viewutil/DialogUnits.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace {
// The character metrics of the fonts measured so far. Windows use a handful of fonts,
// and every frame placed asks for them, so each font is measured once.
struct Measured
{
    QFont font;
    double charWidth;
    double charHeight;
};
constexpr std::size_t kRemembered = 32;

std::pair<double, double> metricsOf(const QFont& font)
{
    static std::mutex mutex;
    static std::vector<Measured> measured;
    {
        const std::lock_guard lock(mutex);
        for (const Measured& m : measured)
            if (m.font == font && m.font.resolveMask() == font.resolveMask())
                return {m.charWidth, m.charHeight};
    }
    const QFontMetricsF fm(font);
    // The average width of the Latin letters, rounded the way dialog templates have
    // always rounded it, so that the same frame gives the same pixels every time.
    const double letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const double width = std::max(1.0, std::floor((letters / 26.0 + 1.0) / 2.0));
    const double height = std::max(1.0, std::ceil(fm.height()));
    const std::lock_guard lock(mutex);
    if (measured.size() >= kRemembered)
        measured.erase(measured.begin());
    measured.push_back({font, width, height});
    return {width, height};
}
} // namespace

DialogUnits::DialogUnits() : DialogUnits(QApplication::font()) {}

DialogUnits::DialogUnits(const QFont& font)
{
    std::tie(charWidth_, charHeight_) = metricsOf(font);
}

int DialogUnits::toPixelsX(int units) const { return static_cast<int>(std::lround(units * charWidth_ / 4.0)); }
int DialogUnits::toPixelsY(int units) const { return static_cast<int>(std::lround(units * charHeight_ / 8.0)); }
int DialogUnits::fromPixelsX(int pixels) const { return static_cast<int>(std::lround(pixels * 4.0 / charWidth_)); }
int DialogUnits::fromPixelsY(int pixels) const { return static_cast<int>(std::lround(pixels * 8.0 / charHeight_)); }
