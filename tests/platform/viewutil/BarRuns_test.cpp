#include "platform/viewutil/BarRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {
// The pixels of a set of rectangles inside `clip`, one flag a pixel; a rectangle given
// upside down covers what a painter fills for it, its pixels the right way up.
std::vector<char> pixelsOf(const std::vector<QRect>& rects, const QRect& clip)
{
    std::vector<char> grid(static_cast<size_t>(clip.width() * clip.height()), 0);
    for (const QRect& given : rects) {
        const QRect r = given.normalized();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (clip.contains(x, y))
                    grid[static_cast<size_t>((y - clip.top()) * clip.width() + (x - clip.left()))] = 1;
    }
    return grid;
}

struct BarsCase
{
    const char* what;
    std::function<std::vector<QRect>()> bars;
};

// Bars of a trace: one a column, `width` pixels wide, from top(c) to bottom(c).
std::vector<QRect> traceBars(int columns, int width, const std::function<int(int)>& top,
                             const std::function<int(int)>& bottom)
{
    std::vector<QRect> bars;
    for (int c = 0; c < columns; ++c)
        bars.emplace_back(QPoint(c - width / 2, top(c)), QPoint(c - width / 2 + width - 1, bottom(c)));
    return bars;
}
} // namespace

// Whatever the bars, the runs cover exactly their pixels inside the clip, each pixel
// once, a row at a time from the top, each row's runs from left to right and apart.
TEST(BarRuns, CoverTheBarsPixelsOnceInRowOrder)
{
    const QRect clip(0, 10, 200, 120);
    unsigned seed = 7;
    auto random = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    const BarsCase cases[] = {
        {"a dense trace, bars the plot's height",
         [] { return traceBars(200, 2, [](int c) { return 12 + c % 3; }, [](int c) { return 126 - c % 4; }); }},
        {"a steep thin wave",
         [] {
             return traceBars(200, 2, [](int c) { return 60 + static_cast<int>(50 * std::sin(c * 0.3)); },
                              [](int c) { return 64 + static_cast<int>(50 * std::sin(c * 0.3 + 0.3)); });
         }},
        {"bars three pixels wide, sticking out of the clip on every side",
         [] {
             return traceBars(210, 3, [](int c) { return c % 7 == 0 ? -20 : 40 + c % 30; },
                              [](int c) { return c % 5 == 0 ? 400 : 70 + c % 40; });
         }},
        {"gaps between the bars, and bars wholly outside",
         [] {
             std::vector<QRect> bars;
             for (int c = -30; c < 260; c += 9)
                 bars.emplace_back(QPoint(c, 20 + (c & 15)), QPoint(c + 1, 90 - (c & 31)));
             bars.emplace_back(QPoint(5, 200), QPoint(6, 220));
             return bars;
         }},
        {"random bars of any width, in no order",
         [&] {
             std::vector<QRect> bars;
             for (int i = 0; i < 300; ++i) {
                 const int x = random(220) - 10, y = random(140);
                 bars.emplace_back(x, y, 1 + random(6), 1 + random(60));
             }
             return bars;
         }},
        {"one pixel", [] { return std::vector<QRect>{QRect(50, 50, 1, 1)}; }},
        {"nothing inside", [] { return std::vector<QRect>{QRect(300, 50, 2, 10), QRect(5, 0, 2, 10)}; }},
    };
    BarRuns runs; // one for every case: nothing of a case may stay for the next
    for (const BarsCase& c : cases) {
        const std::vector<QRect> bars = c.bars();
        const std::vector<QRect>& got = runs.of(bars, clip);
        std::vector<char> covered(static_cast<size_t>(clip.width() * clip.height()), 0);
        for (size_t i = 0; i < got.size(); ++i) {
            const QRect& r = got[i];
            ASSERT_EQ(r.height(), 1) << c.what;
            ASSERT_TRUE(clip.contains(r)) << c.what << ": run " << i;
            if (i > 0) {
                const QRect& before = got[i - 1];
                ASSERT_TRUE(before.top() < r.top() || (before.top() == r.top() && before.right() + 1 < r.left()))
                    << c.what << ": run " << i << " is not after the one before and apart from it";
            }
            for (int x = r.left(); x <= r.right(); ++x)
                covered[static_cast<size_t>((r.top() - clip.top()) * clip.width() + (x - clip.left()))] = 1;
        }
        const std::vector<char> want = pixelsOf(bars, clip);
        int shown = 0;
        for (size_t k = 0; k < want.size() && shown < 10; ++k)
            if (want[k] != covered[k]) {
                ++shown;
                ADD_FAILURE() << c.what << ": pixel (" << clip.left() + static_cast<int>(k) % clip.width() << ", "
                              << clip.top() + static_cast<int>(k) / clip.width() << ") "
                              << (want[k] ? "not covered" : "covered outside the bars");
            }
    }
}
