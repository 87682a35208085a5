/*
 * Collects traces in a shared picture whose top left corner stands for the plot's. A layer starts
 * with begin, takes bars and lines in painter coordinates, shifted by the plot's origin, and ends
 * with paintOn. Since the pixels are shared, another layer's begin before paintOn would wipe them.
 */
#include "platform/viewutil/TraceLayer.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

QImage& TraceLayer::picture()
{
    static QImage shared;
    return shared;
}

void TraceLayer::begin(const QRect& plot)
{
    // An invalid rectangle becomes an empty one, which the later calls skip.
    plot_ = plot.isValid() ? plot : QRect(plot.topLeft(), QSize(0, 0));
    QImage& image = picture();
    // Each side only grows: an 800x300 picture and a 600x400 plot give 800x400. A new image starts
    // uninitialised, so the clearing below is needed either way.
    if (image.width() < plot_.width() || image.height() < plot_.height())
        image = QImage(std::max(image.width(), plot_.width()), std::max(image.height(), plot_.height()),
                       QImage::Format_ARGB32_Premultiplied);
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    for (int y = 0; y < plot_.height(); ++y)
        std::fill_n(bits + y * stride, plot_.width(), QRgb(0));
}

void TraceLayer::fillBars(const std::vector<QRect>& bars, const QColor& color)
{
    byRuns_ = false;
    if (bars.empty() || plot_.isEmpty())
        return;
    QImage& image = picture();
    const QRect layer(QPoint(0, 0), plot_.size());
    const QPoint origin = plot_.topLeft();
    clipped_.clear();
    // Ten bars of 100 rows, both edges moving one pixel per column, give 18 edge moves; 18 * 8 =
    // 144 is below 1000 rows, so runs are written.
    long long rows = 0, edgeMoves = 0;
    for (const QRect& b : bars) {
        const QRect r = b.translated(-origin).intersected(layer);
        if (r.isEmpty())
            continue;
        if (!clipped_.empty()) {
            edgeMoves += std::abs(r.top() - clipped_.back().top());
            edgeMoves += std::abs(r.bottom() - clipped_.back().bottom());
        }
        rows += r.height();
        clipped_.push_back(r);
    }
    if (clipped_.empty())
        return;
    const QRgb pixel = color.rgba(); // opaque: premultiplied as it is
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    // A run along a row costs about what its trace's edges move from column to column;
    // a bar costs its rows. Runs pay where the edges stay while the bars are tall.
    byRuns_ = edgeMoves * 8 < rows;
    if (byRuns_) {
        for (const QRect& run : runs_.of(clipped_, layer))
            std::fill_n(bits + run.top() * stride + run.left(), run.width(), pixel);
        return;
    }
    for (const QRect& r : clipped_) {
        QRgb* row = bits + r.top() * stride + r.left();
        const int width = r.width();
        // QRect's bottom is the last row inside it, hence the inclusive test.
        for (int y = r.top(); y <= r.bottom(); ++y, row += stride)
            std::fill_n(row, width, pixel);
    }
}

void TraceLayer::drawLines(const QList<QLineF>& lines, const QColor& color, double width)
{
    if (lines.isEmpty() || plot_.isEmpty())
        return;
    QPainter p(&picture());
    // Set before the translation, so the clip is in picture coordinates.
    p.setClipRect(QRect(QPoint(0, 0), plot_.size()));
    p.translate(-plot_.topLeft());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(color, width));
    p.drawLines(lines);
}

void TraceLayer::paintOn(QPainter& p) const
{
    if (!plot_.isEmpty())
        p.drawImage(plot_.topLeft(), picture(), QRect(QPoint(0, 0), plot_.size()));
}
