#include "platform/parameters/Range.h"
#include "platform/parameters/XYData.h"
#include "platform/viewutil/VPrinter.h"
#include "platform/viewutil/XYViewer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {
std::vector<float> wave(int n, double cycles, double phase = 0)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(std::sin(phase + 2 * M_PI * cycles * i / n));
    return v;
}

// n values rising evenly from -1 (a time axis).
std::vector<float> ramp(int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
    return v;
}
} // namespace

TEST(XYViewer, ReductionKeepsEveryColumnsExtremesWithinTwiceTheWidth)
{
    // A spike in one column survives the reduction.
    std::vector<float> y(10000, 0.0f);
    y[5003] = 1.0f;
    XYViewer::Mapping m;
    m.sx = 100.0 / 10000; // 100 pixels wide
    m.sy = 50;
    m.bottom = 60;
    const QPolygonF line = XYViewer::reduce(nullptr, y.data(), 10000, m, 100);
    EXPECT_LE(line.size(), 2 * 100 + 1);
    double top = 1e9;
    for (const QPointF& p : line)
        top = std::min(top, p.y());
    EXPECT_DOUBLE_EQ(top, 10.0) << "the spike's pixel is drawn";

    // Points left and right of the plot only lead in and out.
    std::vector<float> xs(1000);
    for (int i = 0; i < 1000; ++i)
        xs[static_cast<size_t>(i)] = static_cast<float>(i) - 500.0f;
    XYViewer::Mapping edge;
    edge.x0 = 0;
    edge.sx = 1;
    EXPECT_LE(XYViewer::reduce(xs.data(), y.data(), 1000, edge, 100).size(), 2 * 100 + 2);

    // X going back and forth (series against series): never more than the bound.
    const std::vector<float> lx = wave(200000, 7), ly = wave(200000, 11, 0.3);
    XYViewer::Mapping lis;
    lis.x0 = -1;
    lis.sx = 50;
    lis.y0 = -1;
    lis.sy = 50;
    lis.bottom = 100;
    EXPECT_LE(XYViewer::reduce(lx.data(), ly.data(), 200000, lis, 100).size(), 2 * 100 + 1);
    // NaN values are skipped, not drawn.
    std::vector<float> gaps{0.0f, std::nanf(""), 1.0f};
    EXPECT_EQ(XYViewer::reduce(nullptr, gaps.data(), 3, m, 100).size(), 2);
}

// A trace is drawn thick enough to be seen: a flat series crosses every column of
// the plot as a line at least two pixels high.
TEST(XYViewer, TracesAreAtLeastTwoPixelsThick)
{
    Range x(0.0f, 100.0f);
    Range y(-1.0f, 1.0f);
    XYData series(x, y);
    const std::vector<float> flat(100, 0.0f);
    series.append(flat.data(), 100);
    XYViewer viewer(VFrame(0, 0, 400, 300, VFrame::Pixels), nullptr);
    viewer.addXYData(1, &series);
    viewer.setXYDataColor(1, Qt::green);
    viewer.showXYData(1);
    QImage image(viewer.size(), QImage::Format_ARGB32);
    {
        QPainter p(&image);
        viewer.paintGraph(p, image.rect());
    }
    const int column = image.width() / 2;
    int thick = 0;
    for (int yy = 0; yy < image.height(); ++yy) {
        const QColor c = image.pixelColor(column, yy);
        thick += c.green() > 200 && c.red() < 80 && c.blue() < 80;
    }
    EXPECT_GE(thick, 2);
}

// The screen's traces are drawn apart and laid over the plot in one piece where every
// trace is opaque; a graph with a trace of a colour that lets what is under it show is
// painted trace by trace, as a printer's is. The two give the same picture, pixel for
// pixel, for a dense trace drawn over by a steep one with a gap and a trace running out
// of the plot (a series without a finite point, in a translucent colour, turns the
// graph to the painter's way and draws nothing); and a translucent trace blends.
TEST(XYViewer, TheScreensTracesAreWhatAPainterGivesPixelForPixel)
{
    const int n = 200000;
    Range x(0.0f, static_cast<float>(n));
    Range y(-1.0f, 1.0f);
    XYData dense(x, y), steep(x, y), outside(x, y), none(x, y);
    dense.append(wave(n, 4000).data(), n);
    std::vector<float> s = wave(n, 12, 0.5);
    for (int i = n / 3; i < n / 3 + n / 50; ++i)
        s[static_cast<size_t>(i)] = std::numeric_limits<float>::quiet_NaN();
    steep.append(s.data(), n);
    std::vector<float> o = wave(n, 2, 1.0);
    for (float& v : o)
        v *= 1.6f;
    outside.append(o.data(), n);
    const std::vector<float> nan(100, std::numeric_limits<float>::quiet_NaN());
    none.append(nan.data(), 100);

    XYViewer viewer(VFrame(0, 0, 500, 320, VFrame::Pixels), nullptr);
    viewer.showGrid(1);
    viewer.showBottomAxis(1);
    viewer.showLeftAxis(1);
    viewer.addXYData(1, &dense);
    viewer.addXYData(2, &steep);
    viewer.addXYData(3, &outside);
    viewer.showXYData(1);
    viewer.setXYDataColor(1, QColor(200, 30, 30));
    viewer.setXYDataColor(2, QColor(30, 30, 30));
    viewer.setXYDataColor(3, Qt::darkGreen);
    auto onScreen = [&viewer] {
        QImage screen(viewer.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&screen);
        viewer.paintGraph(p, screen.rect());
        return screen;
    };
    const QImage screen = onScreen();
    viewer.addXYData(4, &none);
    viewer.setXYDataColor(4, QColor(0, 0, 0, 100));
    const QImage painted = onScreen();
    viewer.removeXYData(4);
    int differing = 0, red = 0, dark = 0;
    for (int yy = 0; yy < screen.height(); ++yy)
        for (int xx = 0; xx < screen.width(); ++xx) {
            differing += screen.pixel(xx, yy) != painted.pixel(xx, yy);
            red += screen.pixelColor(xx, yy) == QColor(200, 30, 30);
            dark += screen.pixelColor(xx, yy) == QColor(30, 30, 30);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(red, 20000) << "the dense trace fills a band";
    EXPECT_GT(dark, 2000) << "the steep trace shows over it";

    // Blue at 120 of 255 over the dense trace's red: 120/255 of the blue and the rest
    // of the red.
    viewer.setXYDataColor(3, QColor(0, 0, 255, 120));
    const QImage blended = onScreen();
    const double a = 120.0 / 255.0;
    const QColor over(static_cast<int>(std::lround((1 - a) * 200)), static_cast<int>(std::lround((1 - a) * 30)),
                      static_cast<int>(std::lround(a * 255 + (1 - a) * 30)));
    int mixed = 0;
    for (int yy = 0; yy < blended.height(); ++yy)
        for (int xx = 0; xx < blended.width(); ++xx) {
            const QColor c = blended.pixelColor(xx, yy);
            mixed += std::abs(c.red() - over.red()) <= 2 && std::abs(c.green() - over.green()) <= 2 &&
                     std::abs(c.blue() - over.blue()) <= 2;
        }
    EXPECT_GT(mixed, 100) << "the translucent trace shows the dense one under it";
}

TEST(XYViewer, DrawsAMillionPointSeriesAndPrints)
{
    Range x(0.0f, 1000000.0f);
    Range y(-1.0f, 1.0f);
    XYData time(x, y), series(x, y);
    const int n = 1000000;
    time.append(ramp(n).data(), n);
    const std::vector<float> v = wave(n, 50);
    series.append(v.data(), n);
    ASSERT_EQ(series.getCount(), n);

    XYViewer viewer(VFrame(0, 0, 400, 300, VFrame::Pixels), nullptr);
    viewer.showGrid(1);
    viewer.showBottomAxis(1);
    viewer.showLeftAxis(1);
    viewer.refreshOn(0);
    viewer.addXYData(0, &time);
    viewer.addXYData(1, &series);
    viewer.setYYDataColor(0, 1, Qt::green);
    viewer.refreshOn(1);
    viewer.show();

    QImage image(viewer.size(), QImage::Format_ARGB32);
    {
        QPainter p(&image);
        viewer.paintGraph(p, image.rect());
    }
    ASSERT_EQ(viewer.lastSegmentCounts().size(), 1u);
    EXPECT_GT(viewer.lastSegmentCounts()[0], 100);
    EXPECT_LE(viewer.lastSegmentCounts()[0], 2 * viewer.width());
    int green = 0;
    for (int yy = 0; yy < image.height(); ++yy)
        for (int xx = 0; xx < image.width(); ++xx)
            green += image.pixelColor(xx, yy) == QColor(Qt::green);
    EXPECT_GT(green, 1000) << "the trace is drawn";

    // Against the point number as well.
    viewer.showXYData(1);
    {
        QPainter p(&image);
        viewer.paintGraph(p, image.rect());
    }
    EXPECT_EQ(viewer.lastSegmentCounts().size(), 3u);
    for (int s : viewer.lastSegmentCounts())
        EXPECT_LE(s, 2 * viewer.width());

    // A removed series is simply no longer drawn.
    viewer.removeXYData(1);
    EXPECT_EQ(viewer.getXYData(1), nullptr);

    QTemporaryDir dir;
    VPrinter printer(Text(u"Scope"));
    printer.printToFile(Text(dir.filePath(QStringLiteral("scope.pdf")).toStdU16String()));
    ASSERT_TRUE(viewer.print(&printer));
    QFile f(dir.filePath(QStringLiteral("scope.pdf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

namespace {
// The pixel rows, by column, that the reduction's reference gives: for each column
// of the plot the lowest and highest mapped y of the points falling in it.
struct ColumnExtremes
{
    std::vector<double> lo, hi;
};
ColumnExtremes referenceColumns(const float* xs, const float* ys, int n, const XYViewer::Mapping& m, int width)
{
    ColumnExtremes r{std::vector<double>(static_cast<size_t>(width), 1e300),
                     std::vector<double>(static_cast<size_t>(width), -1e300)};
    for (int i = 0; i < n; ++i) {
        const double px = ((xs ? xs[i] : i) - m.x0) * m.sx + m.left;
        const double py = m.bottom - (ys[i] - m.y0) * m.sy;
        const long c = static_cast<long>(std::floor(px - m.left));
        if (c < 0 || c >= width)
            continue;
        r.lo[static_cast<size_t>(c)] = std::min(r.lo[static_cast<size_t>(c)], py);
        r.hi[static_cast<size_t>(c)] = std::max(r.hi[static_cast<size_t>(c)], py);
    }
    return r;
}

struct ReductionCase
{
    const char* what;
    int n;
    bool againstSeries; // x from a rising series of uneven steps, else the point number
};
} // namespace

// Whatever the number of points per column, the line drawn in each column reaches
// exactly the lowest and highest point of that column and goes no further, and a
// column without points gets no vertex of its own.
TEST(XYViewer, ReducedLineReachesEachColumnsPeaksAndNoFurther)
{
    const ReductionCase cases[] = {
        {"many points a column", 100000, false},
        {"fewer points than columns", 150, false},
        {"against a series of uneven steps", 50000, true},
    };
    const int width = 300;
    for (const ReductionCase& c : cases) {
        std::vector<float> ys(static_cast<size_t>(c.n)), xs(static_cast<size_t>(c.n));
        unsigned seed = 12345;
        float x = 0.0f;
        for (int i = 0; i < c.n; ++i) {
            seed = seed * 1103515245u + 12345u;
            const float noise = static_cast<float>((seed >> 8) % 1000) / 1000.0f - 0.5f;
            ys[static_cast<size_t>(i)] = static_cast<float>(std::sin(i * 0.0007)) + 0.3f * noise;
            x += 0.2f + 1.8f * static_cast<float>((seed >> 4) % 100) / 100.0f;
            xs[static_cast<size_t>(i)] = x;
        }
        XYViewer::Mapping m;
        m.left = 20;
        m.x0 = 0;
        m.sx = width / (c.againstSeries ? static_cast<double>(x) : static_cast<double>(c.n));
        m.y0 = -1.5;
        m.sy = 200 / 3.0;
        m.bottom = 210;
        const float* xp = c.againstSeries ? xs.data() : nullptr;
        const QPolygonF line = XYViewer::reduce(xp, ys.data(), c.n, m, width);
        const ColumnExtremes ref = referenceColumns(xp, ys.data(), c.n, m, width);

        std::vector<double> lo(static_cast<size_t>(width), 1e300), hi(static_cast<size_t>(width), -1e300);
        std::vector<int> vertices(static_cast<size_t>(width), 0);
        for (const QPointF& p : line) {
            const long col = static_cast<long>(std::floor(p.x() - m.left));
            if (col < 0 || col >= width)
                continue;
            ++vertices[static_cast<size_t>(col)];
            lo[static_cast<size_t>(col)] = std::min(lo[static_cast<size_t>(col)], p.y());
            hi[static_cast<size_t>(col)] = std::max(hi[static_cast<size_t>(col)], p.y());
        }
        int columnsWithPoints = 0;
        for (int col = 0; col < width; ++col) {
            const size_t k = static_cast<size_t>(col);
            if (ref.lo[k] > ref.hi[k]) {
                EXPECT_EQ(vertices[k], 0) << c.what << ": column " << col << " has no point";
                continue;
            }
            ++columnsWithPoints;
            EXPECT_DOUBLE_EQ(lo[k], ref.lo[k]) << c.what << ": the top of column " << col;
            EXPECT_DOUBLE_EQ(hi[k], ref.hi[k]) << c.what << ": the bottom of column " << col;
            EXPECT_LE(vertices[k], 2) << c.what << ": column " << col;
        }
        EXPECT_GT(columnsWithPoints, c.n < width ? c.n / 2 : width - 2) << c.what;

        // As drawn: one bar a column with points, from the column's peak to its
        // trough, reaching on at most to the column before; lines only between
        // points further apart than a column.
        const XYViewer::Shapes shapes = XYViewer::shapesOf(line);
        std::vector<const XYViewer::Bar*> barOf(static_cast<size_t>(width), nullptr);
        for (const XYViewer::Bar& b : shapes.bars) {
            const long col = static_cast<long>(std::floor(b.x - m.left));
            if (col < 0 || col >= width)
                continue;
            EXPECT_EQ(barOf[static_cast<size_t>(col)], nullptr) << c.what << ": a second bar in column " << col;
            barOf[static_cast<size_t>(col)] = &b;
        }
        double before = -1;
        for (int col = 0; col < width; ++col) {
            const size_t k = static_cast<size_t>(col);
            const XYViewer::Bar* b = barOf[k];
            if (ref.lo[k] > ref.hi[k]) {
                EXPECT_EQ(b, nullptr) << c.what << ": column " << col << " has no point";
                continue;
            }
            ASSERT_NE(b, nullptr) << c.what << ": column " << col;
            EXPECT_LE(b->top, ref.lo[k]) << c.what << ": column " << col;
            EXPECT_GE(b->bottom, ref.hi[k]) << c.what << ": column " << col;
            const bool joined = before >= 0 && col - before == 1;
            EXPECT_GE(b->top, joined ? std::min(ref.lo[k], ref.lo[k - 1]) : ref.lo[k]) << c.what << ": column " << col;
            EXPECT_LE(b->bottom, joined ? std::max(ref.hi[k], ref.hi[k - 1]) : ref.hi[k]) << c.what << ": column " << col;
            before = col;
        }
        for (const QLineF& l : shapes.lines)
            EXPECT_GT(std::abs(l.dx()), 1.0) << c.what << ": a line where a bar joins";
    }
}

namespace {
// A series that fills its buffer its own way, as special series do.
class FilledSeries : public XYData
{
public:
    FilledSeries(Range& x, Range& y) : XYData(x, y) {}
    void fill(float step)
    {
        const std::span<float> v = values();
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = -1.0f + step * static_cast<float>(i);
        setCount(static_cast<int>(v.size()));
    }
};

QImage drawn(const XYViewer& viewer, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    viewer.paintGraph(p, image.rect());
    return image;
}

struct GraphChange
{
    const char* what;
    // What changes in the data (once), and in each viewer (none: nothing).
    std::function<void(XYData& time, XYData& y1, FilledSeries& y2, Range& x)> data;
    std::function<void(XYViewer& viewer, FilledSeries& y2)> view;
};
} // namespace

// A graph drawn again after its data, scale, size or series changed shows what a
// graph drawn afresh on the same data shows; drawn again without a change, it draws
// the same picture without going through the points again.
TEST(XYViewer, GraphDrawnAgainShowsWhatAFreshGraphShows)
{
    const int n = 20000;
    const std::vector<float> block = wave(2000, 3, 1.0);
    auto none = [](XYData&, XYData&, FilledSeries&, Range&) {};
    const GraphChange changes[] = {
        {"new points", [&](XYData&, XYData& y1, FilledSeries&, Range&) { y1.append(block.data(), 2000); }, {}},
        {"the series cleared",
         [&](XYData&, XYData& y1, FilledSeries&, Range&) {
             y1.clear();
             y1.append(block.data(), 1000);
         },
         {}},
        {"filled its own way", [&](XYData&, XYData&, FilledSeries& y2, Range&) { y2.fill(1.0f / n); }, {}},
        {"the X series moved",
         [&](XYData& time, XYData&, FilledSeries&, Range&) {
             std::vector<float> later(500);
             for (size_t i = 0; i < later.size(); ++i)
                 later[i] = 1.0f + static_cast<float>(i) / 500.0f;
             time.append(later.data(), 500);
         },
         {}},
        {"a slider narrowed the left axis",
         [&](XYData&, XYData& y1, FilledSeries&, Range&) {
             y1.getYSubRange()->setMinimum(-0.25f);
             y1.getYSubRange()->setMaximum(0.5f);
         },
         {}},
        {"a series replaced", none, [](XYViewer& v, FilledSeries& y2) { v.addXYData(1, &y2); }},
        {"the point count changed",
         [&](XYData& time, XYData& y1, FilledSeries& y2, Range& x) {
             x.setLimits(0.0f, 5000.0f);
             time.append(ramp(5000).data(), 5000);
             const std::vector<float> v = wave(5000, 2);
             y1.append(v.data(), 5000);
             y2.fill(2.0f / 5000);
         },
         {}},
    };
    for (const GraphChange& c : changes) {
        Range x(0.0f, static_cast<float>(n));
        Range y(-1.0f, 1.0f);
        XYData time(x, y), y1(x, y);
        FilledSeries y2(x, y);
        time.append(ramp(n).data(), n);
        const std::vector<float> v = wave(n, 5);
        y1.append(v.data(), n);
        y2.fill(1.5f / n);
        auto build = [&](XYViewer& viewer) {
            viewer.showBottomAxis(1);
            viewer.showLeftAxis(1);
            viewer.showRightAxis(1);
            viewer.showXYData(1);
            viewer.addXYData(0, &time);
            viewer.addXYData(1, &y1);
            viewer.addXYData(2, &y2);
            viewer.setYYDataColor(0, 1, Qt::green);
            viewer.setYYDataColor(0, 2, Qt::yellow);
            viewer.setXYDataColor(1, Qt::cyan);
            viewer.setXYDataColor(2, Qt::magenta);
        };
        XYViewer kept(VFrame(0, 0, 500, 300, VFrame::Pixels), nullptr);
        build(kept);
        const QImage before = drawn(kept, kept.size());
        const long reduced = kept.reductionCount();
        EXPECT_EQ(drawn(kept, kept.size()), before) << c.what;
        EXPECT_EQ(kept.reductionCount(), reduced) << c.what << ": nothing changed, nothing reduced again";

        c.data(time, y1, y2, x);
        if (c.view)
            c.view(kept, y2);
        const QImage after = drawn(kept, kept.size());
        EXPECT_NE(after, before) << c.what << ": the change shows";
        XYViewer fresh(VFrame(0, 0, 500, 300, VFrame::Pixels), nullptr);
        build(fresh);
        if (c.view)
            c.view(fresh, y2);
        EXPECT_EQ(after, drawn(fresh, fresh.size())) << c.what;
        // Another size: every trace is reduced again for it.
        EXPECT_EQ(drawn(kept, QSize(420, 260)), drawn(fresh, QSize(420, 260))) << c.what;
    }
}

// An axis label reads at a glance: each is the whole number at its tick to within half
// the step the labels print, with its sign and its leading zero, the ticks told apart,
// and no longer than a reading needs.
TEST(XYViewer, AxisLabelsAreWholeNumbersAtTheirTicks)
{
    struct Case
    {
        double lo, hi;
        const char* first; // the first label, as it reads
        const char* last;
    };
    const Case cases[] = {
        {-22480.9, 22480.9, "-22481", "22481"},        // 100 kN in lbf
        {-3.93701, 3.93701, "-3.9", "3.9"}, // 100 mm in inches
        {-13.49, 13.49, "-13", "13"},
        {0.002, 0.0035, "0.0020", "0.0035"},           // zoomed in
        {-0.0027, -0.0012, "-0.0027", "-0.0012"},
        {-1.0, 1.0, "-1.0", "1.0"},
        {0.0, 1.0e30, "0.0e+00", "1.0e+30"},           // the time signal's range
        {-2.5e7, 2.5e7, "-2.5e+07", "2.5e+07"},
        {1.0e-6, 6.0e-6, "1.0e-06", "6.0e-06"},
        {5.0, 5.0, "5", "5"},
    };
    for (const Case& c : cases) {
        const QList<QString> labels = XYViewer::tickLabels(c.lo, c.hi);
        const std::string what = std::to_string(c.lo) + " to " + std::to_string(c.hi);
        ASSERT_EQ(labels.size(), 6) << what;
        EXPECT_EQ(labels.front().toStdString(), c.first) << what;
        EXPECT_EQ(labels.back().toStdString(), c.last) << what;
        for (int t = 0; t < labels.size(); ++t) {
            const QString& label = labels[t];
            const double tick = c.lo + (c.hi - c.lo) * t / 5;
            bool ok = false;
            const double read = label.toDouble(&ok);
            ASSERT_TRUE(ok) << what << ": \"" << label.toStdString() << "\" is no number";
            // The step of the last digit printed.
            const QString mantissa = label.section(QLatin1Char('e'), 0, 0);
            const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
            const int decimals = point < 0 ? 0 : static_cast<int>(mantissa.size() - point - 1);
            const int exponent = label.contains(QLatin1Char('e')) ? label.section(QLatin1Char('e'), 1).toInt() : 0;
            const double step = std::pow(10.0, exponent - decimals);
            EXPECT_LE(std::fabs(read - tick), step / 2 * (1 + 1e-9)) << what << ": " << label.toStdString();
            EXPECT_FALSE(label.startsWith(QLatin1Char('.')) || label.startsWith(QStringLiteral("-.")))
                << what << ": " << label.toStdString();
            EXPECT_EQ(label.startsWith(QLatin1Char('-')), read < 0) << what << ": " << label.toStdString();
            EXPECT_LE(label.size(), 9) << what << ": " << label.toStdString();
            if (t > 0 && c.hi != c.lo) {
                EXPECT_NE(label, labels[t - 1]) << what;
            }
        }
    }
}
