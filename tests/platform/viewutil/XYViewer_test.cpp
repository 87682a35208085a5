#include "platform/parameters/Range.h"
#include "platform/parameters/XYData.h"
#include "platform/viewutil/VPrinter.h"
#include "platform/viewutil/XYViewer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace {
std::vector<float> wave(int n, double cycles, double phase = 0)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(std::sin(phase + 2 * M_PI * cycles * i / n));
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

TEST(XYViewer, DrawsAMillionPointSeriesAndPrints)
{
    Range x(0.0f, 1000000.0f);
    Range y(-1.0f, 1.0f);
    XYData time(x, y), series(x, y);
    const int n = 1000000;
    std::vector<float> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        t[static_cast<size_t>(i)] = -1.0f + 2.0f * static_cast<float>(i) / n;
    time.append(t.data(), n);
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
