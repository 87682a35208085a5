#include "platform/viewutil/TraceLayer.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {
struct LayerCase
{
    const char* what;
    std::vector<QRect> bars;
    QList<QLineF> lines;
    bool byRuns;
};

std::vector<QRect> columnBars(int from, int to, int (*top)(int), int (*bottom)(int))
{
    std::vector<QRect> bars;
    for (int c = from; c < to; ++c)
        bars.emplace_back(QPoint(c - 1, top(c)), QPoint(c, bottom(c)));
    return bars;
}

QImage background()
{
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 240));
    QPainter p(&image);
    p.setPen(QPen(Qt::gray, 0, Qt::DotLine));
    for (int x = 0; x < 320; x += 40)
        p.drawLine(x, 0, x, 239);
    return image;
}
} // namespace

// Laid over a plot, the layer leaves the pixels a painter gives when it paints the same
// bars and lines straight onto the plot without antialiasing, clipped to it: for a dense
// trace (written as runs along the rows), a steep one (bar by bar), and traces over
// each other, whose last one shows.
TEST(TraceLayer, GivesThePixelsOfThePaintersBarsAndLines)
{
    const QRect plot(30, 20, 260, 190);
    const LayerCase cases[] = {
        {"a dense trace past the plot's edges",
         columnBars(20, 300, [](int c) { return 15 + c % 5; }, [](int c) { return 215 - c % 7; }), {}, true},
        {"a steep wave",
         columnBars(30, 290, [](int c) { return 110 + static_cast<int>(80 * std::sin(c * 0.25)); },
                    [](int c) { return 116 + static_cast<int>(80 * std::sin(c * 0.25 + 0.25)); }),
         {}, false},
        {"bars with lines across gaps, running out of the plot",
         columnBars(40, 120, [](int c) { return 60 + c % 9; }, [](int c) { return 70 + c % 13; }),
         {QLineF(119.5, 75, 180.5, 30), QLineF(180.5, 30, 400, 260), QLineF(10, 100, 40.5, 64)}, false},
    };
    for (const LayerCase& c : cases) {
        const QColor colours[] = {QColor(200, 30, 30), QColor(20, 90, 220)};
        QImage expected = background();
        {
            QPainter p(&expected);
            p.setClipRect(plot);
            p.setRenderHint(QPainter::Antialiasing, false);
            for (int k = 0; k < 2; ++k) {
                std::vector<QRect> bars = c.bars;
                for (QRect& b : bars)
                    b.translate(0, 7 * k);
                p.setPen(Qt::NoPen);
                p.setBrush(colours[k]);
                p.drawRects(bars.data(), static_cast<int>(bars.size()));
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(colours[k], 2.0));
                p.drawLines(c.lines);
            }
        }
        QImage got = background();
        TraceLayer layer;
        layer.begin(plot);
        for (int k = 0; k < 2; ++k) {
            std::vector<QRect> bars = c.bars;
            for (QRect& b : bars)
                b.translate(0, 7 * k);
            layer.fillBars(bars, colours[k]);
            EXPECT_EQ(layer.lastFilledByRuns(), c.byRuns) << c.what;
            layer.drawLines(c.lines, colours[k], 2.0);
        }
        {
            QPainter p(&got);
            layer.paintOn(p);
        }
        int differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                differing += got.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.what;
    }
}

// A layer begun again, and another graph's layer begun after it, start clear at their
// own plot's place and size: nothing of a larger plot drawn before shows.
TEST(TraceLayer, BegunAgainStartsClearAtTheNewPlot)
{
    TraceLayer first, second;
    for (TraceLayer* next : {&first, &second}) {
        first.begin(QRect(0, 0, 100, 100));
        first.fillBars({QRect(10, 10, 80, 80)}, Qt::red);
        first.drawLines({QLineF(0, 95, 99, 95)}, Qt::red, 2.0);
        next->begin(QRect(50, 40, 60, 30));
        next->fillBars({QRect(55, 45, 2, 2)}, Qt::blue);
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            next->paintOn(p);
        }
        int red = 0, blue = 0, white = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                red += image.pixelColor(x, y) == QColor(Qt::red);
                blue += image.pixelColor(x, y) == QColor(Qt::blue);
                white += image.pixelColor(x, y) == QColor(Qt::white);
            }
        EXPECT_EQ(red, 0);
        EXPECT_EQ(blue, 4);
        EXPECT_EQ(white, 200 * 200 - 4);
        EXPECT_EQ(image.pixelColor(55, 45), QColor(Qt::blue));
    }
}
