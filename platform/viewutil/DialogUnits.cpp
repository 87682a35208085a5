#include "platform/viewutil/DialogUnits.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPointer>

#include <cmath>
#include <mutex>
#include <vector>

namespace {
// The character metrics of the fonts measured so far. Every window and every control
// placed in dialog units asks for its font's units, and a program shows a handful of
// fonts, so each is measured once. A font is known by all it is (family, size, weight,
// style, ...) and by the resolution it is measured at, the screen's; a change in the
// fonts the program can find (a font added or removed) forgets them all, as does a new
// application object.
class MeasuredFonts
{
public:
    static MeasuredFonts& instance()
    {
        static MeasuredFonts fonts;
        return fonts;
    }

    void metrics(const QFont& font, double& charWidth, double& charHeight)
    {
        const QFontMetricsF fm(font);
        const qreal dpi = fm.fontDpi();
        {
            const std::lock_guard lock(mutex_);
            followApplication();
            for (const Entry& e : entries_)
                if (e.dpi == dpi && e.font == font) {
                    charWidth = e.charWidth;
                    charHeight = e.charHeight;
                    return;
                }
        }
        // The average width of the Latin letters, rounded the way dialog templates have
        // always rounded it, so that the same frame gives the same pixels every time.
        const double letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        charWidth = std::max(1.0, std::floor((letters / 26.0 + 1.0) / 2.0));
        charHeight = std::max(1.0, std::ceil(fm.height()));
        const std::lock_guard lock(mutex_);
        if (entries_.size() >= kRemembered)
            entries_.erase(entries_.begin());
        entries_.push_back({font, dpi, charWidth, charHeight});
    }

    void forget()
    {
        const std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    struct Entry
    {
        QFont font;
        qreal dpi;
        double charWidth;
        double charHeight;
    };
    static constexpr std::size_t kRemembered = 64;

    // Under the lock: the fonts are measured for the application object there is; its
    // font database's changes forget them.
    void followApplication()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == application_.data())
            return;
        entries_.clear();
        application_ = app;
        if (auto* gui = qobject_cast<QGuiApplication*>(app))
            QObject::connect(gui, &QGuiApplication::fontDatabaseChanged, gui, [this] { forget(); });
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    QPointer<QCoreApplication> application_;
};
} // namespace

DialogUnits::DialogUnits() : DialogUnits(QApplication::font()) {}

DialogUnits::DialogUnits(const QFont& font) { MeasuredFonts::instance().metrics(font, charWidth_, charHeight_); }

int DialogUnits::toPixelsX(int units) const { return static_cast<int>(std::lround(units * charWidth_ / 4.0)); }
int DialogUnits::toPixelsY(int units) const { return static_cast<int>(std::lround(units * charHeight_ / 8.0)); }
int DialogUnits::fromPixelsX(int pixels) const { return static_cast<int>(std::lround(pixels * 4.0 / charWidth_)); }
int DialogUnits::fromPixelsY(int pixels) const { return static_cast<int>(std::lround(pixels * 8.0 / charHeight_)); }
