#include "platform/viewutil/XYViewer.h"

#include "platform/parameters/XYData.h"
#include "platform/viewutil/ReportWriter.h"
#include "platform/viewutil/VPrinter.h"

#include <QPainter>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#include <cmath>
#include <limits>

CV_REGISTER(XYViewer, VWindow)

namespace {
constexpr int kTicks = 5;
} // namespace

XYViewer::XYViewer() : XYViewer(VFrame(), nullptr) {}

XYViewer::XYViewer(const VFrame& frame, QWidget* parent, int) : VWindow(parent)
{
    background_ = palette().window();
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!frame.isEmpty())
        setFrame(frame);
}

XYViewer::~XYViewer() = default;

void XYViewer::addXYData(int index, XYData* data)
{
    forgetTraces(index);
    if (data)
        series_[index] = data;
    else
        series_.erase(index);
    refresh();
}

void XYViewer::removeXYData(int index)
{
    forgetTraces(index);
    series_.erase(index);
    refresh();
}

void XYViewer::forgetTraces(int index)
{
    std::erase_if(reduced_, [index](const auto& entry) {
        return entry.first.first == index || entry.first.second == index;
    });
}

const XYViewer::Shapes& XYViewer::reducedTrace(int xIndex, int yIndex, const XYData* xs, const XYData& ys, int n,
                                               const Mapping& m, int width) const
{
    Reduced& r = reduced_[{xIndex, yIndex}];
    const unsigned long long xRevision = xs ? xs->getRevision() : 0;
    if (r.x != xs || r.xRevision != xRevision || r.y != &ys || r.yRevision != ys.getRevision() || r.n != n ||
        r.width != width || !(r.m == m)) {
        r.x = xs;
        r.xRevision = xRevision;
        r.y = &ys;
        r.yRevision = ys.getRevision();
        r.n = n;
        r.width = width;
        r.m = m;
        r.envelope.follow(ys);
        QPolygonF line;
        if (!r.envelope.reduce(xs, ys, n, m, width, line))
            line = reduce(xs ? xs->orderedValues() : nullptr, ys.orderedValues(), n, m, width);
        r.shapes = shapesOf(line);
        ++reductions_;
    }
    return r.shapes;
}

XYViewer::Shapes XYViewer::shapesOf(const QPolygonF& line)
{
    Shapes shapes;
    bool forward = true;
    for (qsizetype i = 1; i < line.size() && forward; ++i)
        forward = line[i].x() >= line[i - 1].x();
    if (!forward) {
        shapes.lines.reserve(line.size());
        for (qsizetype i = 1; i < line.size(); ++i)
            shapes.lines.append(QLineF(line[i - 1], line[i]));
        return shapes;
    }
    shapes.bars.reserve(static_cast<size_t>(line.size()));
    for (qsizetype i = 0; i < line.size();) {
        Bar bar{line[i].x(), line[i].y(), line[i].y()};
        qsizetype j = i + 1;
        for (; j < line.size() && line[j].x() == bar.x; ++j) {
            bar.top = std::min(bar.top, line[j].y());
            bar.bottom = std::max(bar.bottom, line[j].y());
        }
        if (i > 0) {
            // From the column just before, the line goes on within this column's bar;
            // from further away it is a line of its own.
            const QPointF& before = line[i - 1];
            if (bar.x - before.x() <= 1.0) {
                bar.top = std::min(bar.top, before.y());
                bar.bottom = std::max(bar.bottom, before.y());
            } else {
                shapes.lines.append(QLineF(before, line[i]));
            }
        }
        shapes.bars.push_back(bar);
        i = j;
    }
    return shapes;
}

XYData* XYViewer::getXYData(int index) const
{
    const auto it = series_.find(index);
    return it == series_.end() ? nullptr : it->second;
}

void XYViewer::setBackground(const QBrush& brush, int redraw)
{
    background_ = brush;
    if (redraw)
        refresh();
}

void XYViewer::refreshOn(int on)
{
    refreshOn_ = on != 0;
    if (refreshOn_ && refreshWanted_) {
        refreshWanted_ = false;
        update();
    }
}

void XYViewer::refresh()
{
    ++refreshes_;
    if (!refreshOn_) {
        refreshWanted_ = true;
        return;
    }
    update();
}

XYViewer::Span XYViewer::xSpanOf(int index) const
{
    XYData* d = getXYData(index);
    if (!d)
        return {};
    // A series drawn against its point number spans its capacity.
    SubRange* sub = d->getXSubRange();
    Span s{sub ? sub->getMinimum() : 0.0, sub ? sub->getMaximum() : d->getXMaximum()};
    if (!(s.hi > s.lo))
        s = {0.0, std::max(1.0, static_cast<double>(d->getXMaximum()))};
    return s;
}

XYViewer::Span XYViewer::ySpanOf(int index) const
{
    XYData* d = getXYData(index);
    if (!d)
        return {};
    SubRange* sub = d->getYSubRange();
    Span s{sub ? sub->getMinimum() : d->getYMinimum(), sub ? sub->getMaximum() : d->getYMaximum()};
    if (!(s.hi > s.lo) && autoY_) {
        float lo = 0, hi = 0;
        if (d->getYExtremes(lo, hi))
            s = {lo, hi};
    }
    if (!(s.hi > s.lo))
        s = {s.lo - 1.0, s.lo + 1.0};
    return s;
}

QPolygonF XYViewer::reduce(const float* xs, const float* ys, int n, const Mapping& m, int width)
{
    QPolygonF out;
    if (n <= 0 || !ys || width <= 0)
        return out;
    auto pxOf = [&](int i) { return ((xs ? xs[i] : static_cast<double>(i)) - m.x0) * m.sx + m.left; };
    auto pyOf = [&](int i) { return m.bottom - (ys[i] - m.y0) * m.sy; };

    // Column reduction; valid while x does not go back.
    bool monotonic = true;
    {
        const double left = m.left;
        long column = std::numeric_limits<long>::min();
        double minY = 0, maxY = 0;
        int minAt = 0, maxAt = 0;
        double lastPx = -std::numeric_limits<double>::infinity();
        QPointF beforeLeft;
        bool haveBefore = false;
        bool pastRight = false;
        auto flush = [&] {
            if (column == std::numeric_limits<long>::min())
                return;
            const double x = left + column + 0.5;
            if (minY == maxY) {
                out << QPointF(x, minY);
            } else if (minAt < maxAt) {
                out << QPointF(x, minY) << QPointF(x, maxY);
            } else {
                out << QPointF(x, maxY) << QPointF(x, minY);
            }
        };
        out.reserve(2 * width + 4);
        for (int i = 0; i < n; ++i) {
            const double px = pxOf(i);
            const double py = pyOf(i);
            if (!std::isfinite(px) || !std::isfinite(py))
                continue;
            if (px < lastPx) {
                monotonic = false;
                break;
            }
            lastPx = px;
            const long c = static_cast<long>(std::floor(px - left));
            if (c < 0) {
                // Left of the plot: only the last such point matters (it leads in).
                beforeLeft = QPointF(px, py);
                haveBefore = true;
                continue;
            }
            if (c >= width) {
                // Right of the plot: the first such point leads out; the rest is unseen.
                if (!pastRight) {
                    flush();
                    column = std::numeric_limits<long>::min();
                    out << QPointF(px, py);
                    pastRight = true;
                }
                continue;
            }
            if (haveBefore && out.isEmpty() && column == std::numeric_limits<long>::min()) {
                out << beforeLeft;
                haveBefore = false;
            }
            if (c != column) {
                flush();
                column = c;
                minY = maxY = py;
                minAt = maxAt = i;
            } else {
                if (py < minY) {
                    minY = py;
                    minAt = i;
                }
                if (py > maxY) {
                    maxY = py;
                    maxAt = i;
                }
            }
        }
        if (monotonic) {
            if (!pastRight)
                flush();
            return out;
        }
    }

    // X goes back (a series drawn against another): the distinct pixels the line
    // passes; when that is still more than the width allows, the per-column envelope.
    out.clear();
    QPoint last(std::numeric_limits<int>::min(), 0);
    for (int i = 0; i < n; ++i) {
        const double px = pxOf(i);
        const double py = pyOf(i);
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        const QPoint p(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
        if (p != last) {
            out << QPointF(px, py);
            last = p;
        }
        if (out.size() > 2 * width + 1)
            break;
    }
    if (out.size() <= 2 * width + 1)
        return out;
    std::vector<double> lo(static_cast<size_t>(width), std::numeric_limits<double>::infinity());
    std::vector<double> hi(static_cast<size_t>(width), -std::numeric_limits<double>::infinity());
    for (int i = 0; i < n; ++i) {
        const double px = pxOf(i);
        const double py = pyOf(i);
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        const long c = static_cast<long>(std::floor(px - m.left));
        if (c < 0 || c >= width)
            continue;
        lo[static_cast<size_t>(c)] = std::min(lo[static_cast<size_t>(c)], py);
        hi[static_cast<size_t>(c)] = std::max(hi[static_cast<size_t>(c)], py);
    }
    out.clear();
    for (int c = 0; c < width; ++c)
        if (lo[static_cast<size_t>(c)] <= hi[static_cast<size_t>(c)])
            out << QPointF(m.left + c + 0.5, lo[static_cast<size_t>(c)])
                << QPointF(m.left + c + 0.5, hi[static_cast<size_t>(c)]);
    return out;
}

QString XYViewer::captionOf(int index) const
{
    XYData* d = getXYData(index);
    Range* values = d ? d->getYRange() : nullptr;
    if (!values)
        return {};
    const SubRange* sub = d->getYSubRange();
    const Text unit = (sub ? sub->getDisplayUnit() : values->getDisplayUnit()).symbol();
    const QString name = QString::fromStdU16String(values->getParmName().str());
    if (unit.isEmpty())
        return name;
    const QString inUnit = QStringLiteral("(") + QString::fromStdU16String(unit.str()) + QStringLiteral(")");
    return name.isEmpty() ? inUnit : name + QStringLiteral(" ") + inUnit;
}

QString XYViewer::axisCaption(int axis) const
{
    // The same series the axes take their spans from (see paintGraph).
    const bool leftFromRight = sameY_ && !getXYData(1) && getXYData(2);
    const int leftIndex = leftFromRight ? 2 : 1;
    switch (axis) {
    case 0:
        return yyMode_ && getXYData(0) ? captionOf(0) : QString();
    case 1:
        return captionOf(leftIndex);
    case 2:
        return captionOf(getXYData(2) ? 2 : leftIndex);
    default:
        return {};
    }
}

QList<QString> XYViewer::tickLabels(double lo, double hi)
{
    QList<QString> out;
    double values[kTicks + 1];
    double largest = 0.0;
    for (int t = 0; t <= kTicks; ++t) {
        values[t] = lo + (hi - lo) * t / kTicks;
        largest = std::max(largest, std::fabs(values[t]));
    }
    const double step = std::fabs(hi - lo) / kTicks;
    auto write = [](const char* format, int digits, double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, format, digits, v);
        QString text = QString::fromLatin1(buf);
        // A tick at zero reads "0", whatever rounding left of its sign.
        static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
        if (text.startsWith(QLatin1Char('-')) && !text.mid(1).section(QLatin1Char('e'), 0, 0).contains(nonZero))
            text.remove(0, 1);
        return text;
    };
    // Told apart, and each within a tenth of a step of its tick.
    auto readable = [&](const QList<QString>& labels) {
        for (qsizetype i = 0; i < labels.size(); ++i)
            if ((i > 0 && labels[i] == labels[i - 1]) || std::fabs(labels[i].toDouble() - values[i]) > step / 10.0)
                return false;
        return true;
    };
    if (!std::isfinite(largest) || !std::isfinite(step)) {
        for (double v : values)
            out.push_back(QString::fromStdU16String(ReportWriter::formatFloat(v, 4).str()));
        return out;
    }
    // Plain digits while they stay short: up to six before the point and four zeros after it.
    const bool plain = largest < 1.0e6 && (step == 0.0 || step >= 1.0e-4 || largest >= 1.0e-3);
    const int first = step > 0.0 ? std::max(0, -static_cast<int>(std::floor(std::log10(step)))) : 0;
    for (int digits = plain ? first : 1; digits <= (plain ? first + 6 : 8); ++digits) {
        out.clear();
        for (double v : values)
            out.push_back(write(plain ? "%.*f" : "%.*e", digits, v));
        if (step == 0.0 || readable(out))
            break;
    }
    return out;
}

void XYViewer::drawAxes(QPainter& p, const QRect& plot, const AxisLabels& labels) const
{
    const QFontMetrics fm(p.font());
    for (int t = 0; t <= kTicks; ++t) {
        const double f = static_cast<double>(t) / kTicks;
        const int x = plot.left() + static_cast<int>(std::lround(f * plot.width()));
        const int y = plot.bottom() - static_cast<int>(std::lround(f * plot.height()));
        if (grid_) {
            p.setPen(QPen(gridColor_, 0, Qt::DotLine));
            p.drawLine(x, plot.top(), x, plot.bottom());
            p.drawLine(plot.left(), y, plot.right(), y);
        }
        if (axes_[0] && t < labels.bottom.size()) {
            p.setPen(axisColor_[0]);
            const QString& s = labels.bottom[t];
            p.drawText(x - fm.horizontalAdvance(s) / 2, plot.bottom() + fm.ascent() + 2, s);
        }
        if (axes_[1] && t < labels.left.size()) {
            p.setPen(axisColor_[1]);
            const QString& s = labels.left[t];
            p.drawText(plot.left() - fm.horizontalAdvance(s) - 3, y + fm.ascent() / 2, s);
        }
        if (axes_[2] && t < labels.right.size()) {
            p.setPen(axisColor_[2]);
            p.drawText(plot.right() + 3, y + fm.ascent() / 2, labels.right[t]);
        }
    }
    p.setPen(axisColor_[0]);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

XYViewer::Spans XYViewer::spansNow() const
{
    // Axis spans: bottom from the X series (or the point numbers), left from
    // series 1, right from series 2; with the same y scale both sides share
    // the left one's span when only one of them has a series.
    Spans s;
    s.bottom = yyMode_ && getXYData(0) ? ySpanOf(0) : xSpanOf(1);
    s.left = ySpanOf(1);
    s.right = getXYData(2) ? ySpanOf(2) : s.left;
    const bool leftFromRight = sameY_ && !getXYData(1) && getXYData(2);
    if (leftFromRight)
        s.left = s.right;
    s.leftIndex = leftFromRight ? 2 : 1;
    return s;
}

XYViewer::AxisLabels XYViewer::labelsOf(const Spans& spans) const
{
    // The labels read in the unit of each series' signal; the traces stay in the
    // stored values, which the spans map linearly.
    auto shown = [this](int index, const Span& span, bool isX) {
        XYData* d = getXYData(index);
        SubRange* sub = d ? (isX ? d->getXSubRange() : d->getYSubRange()) : nullptr;
        return sub ? Span{sub->toDisplay(span.lo), sub->toDisplay(span.hi)} : span;
    };
    auto ticks = [](const Span& s) { return tickLabels(s.lo, s.hi); };
    AxisLabels labels;
    if (axes_[0])
        labels.bottom = ticks(yyMode_ && getXYData(0) ? shown(0, spans.bottom, false) : shown(1, spans.bottom, true));
    if (axes_[1])
        labels.left = ticks(shown(spans.leftIndex, spans.left, false));
    if (axes_[2])
        labels.right = ticks(shown(getXYData(2) ? 2 : spans.leftIndex, spans.right, false));
    return labels;
}

QList<QString> XYViewer::axisLabels(int axis) const
{
    const AxisLabels labels = labelsOf(spansNow());
    return axis == 0 ? labels.bottom : axis == 1 ? labels.left : axis == 2 ? labels.right : QList<QString>();
}

void XYViewer::paintGraph(QPainter& p, const QRect& area) const
{
    lastSegments_.clear();
    p.fillRect(area, background_);
    const QFontMetrics fm(p.font());

    const Spans spans = spansNow();
    const Span& bottom = spans.bottom;
    const Span& left = spans.left;
    const Span& right = spans.right;
    const AxisLabels labels = labelsOf(spans);
    // Each side's room is as wide as its widest label at the window's font.
    auto widest = [&fm](const QList<QString>& texts) {
        int w = 0;
        for (const QString& t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w + 6;
    };
    // The captions: the left and right ones above the plot, the bottom one under its labels.
    const QString captions[3] = {axes_[0] ? axisCaption(0) : QString(), axes_[1] ? axisCaption(1) : QString(),
                                 axes_[2] ? axisCaption(2) : QString()};
    const bool captionAbove = !captions[1].isEmpty() || !captions[2].isEmpty();
    // A side label stands half its height above its tick: the top ones clear of the
    // captions above them.
    const int overTop = axes_[1] || axes_[2] ? fm.ascent() / 2 + 2 : 0;
    const int top = std::max(4, (axes_[3] || captionAbove ? fm.height() + 2 : 0) + overTop);
    const int bottomRoom = axes_[0] ? fm.height() + 4 + (captions[0].isEmpty() ? 0 : fm.height())
                                    : std::max(4, axes_[1] || axes_[2] ? fm.descent() + fm.ascent() / 2 + 2 : 0);
    // The bottom labels stand centred on their ticks: the first and last half out.
    const int halfBottom = labels.bottom.isEmpty()
                               ? 0
                               : std::max(fm.horizontalAdvance(labels.bottom.front()),
                                          fm.horizontalAdvance(labels.bottom.back())) / 2 + 2;
    const int leftRoom = std::max(axes_[1] ? widest(labels.left) : 4, halfBottom);
    const int rightRoom = std::max(axes_[2] ? widest(labels.right) : 4, halfBottom);
    const QRect plot = area.adjusted(leftRoom, top, -rightRoom, -bottomRoom);
    if (plot.width() <= 2 || plot.height() <= 2)
        return;
    p.fillRect(plot, graphBackground_);
    drawAxes(p, plot, labels);
    const int captionBase = area.top() + fm.ascent() + 1;
    if (!captions[1].isEmpty()) {
        p.setPen(axisColor_[1]);
        p.drawText(area.left() + 2, captionBase, captions[1]);
    }
    if (!captions[2].isEmpty()) {
        p.setPen(axisColor_[2]);
        p.drawText(area.right() - 2 - fm.horizontalAdvance(captions[2]), captionBase, captions[2]);
    }
    if (!captions[0].isEmpty()) {
        p.setPen(axisColor_[0]);
        p.drawText(plot.center().x() - fm.horizontalAdvance(captions[0]) / 2,
                   plot.bottom() + fm.height() + fm.ascent() + 4, captions[0]);
    }

    // Traces as thick as the strokes of the labels' font (two pixels at the least
    // on a screen), so that a reader sees them as easily as the labels.
    const qreal traceWidth = std::max(2.0, std::round(fm.height() / 8.0));
    auto mapping = [&](const Span& xs_, const Span& ys_) {
        Mapping m;
        m.x0 = xs_.lo;
        m.sx = plot.width() / (xs_.hi - xs_.lo);
        m.left = plot.left();
        m.y0 = ys_.lo;
        m.sy = plot.height() / (ys_.hi - ys_.lo);
        m.bottom = plot.bottom() + 1;
        return m;
    };
    struct Trace
    {
        QColor color;
        const Shapes* shapes = nullptr;
    };
    std::vector<Trace> traces;
    bool opaque = true;
    auto addTrace = [&](const QColor& color, const Shapes& shapes) {
        traces.push_back({color, &shapes});
        opaque = opaque && color.alpha() == 255;
    };
    for (const auto& [index, data] : series_) {
        if (!data || data->getCount() == 0)
            continue;
        const Span ySpan = index == 1 ? left : index == 0 ? ySpanOf(0) : right;
        if (yyMode_ && index != 0 && getXYData(0)) {
            XYData* xData = getXYData(0);
            const int n = std::min(xData->getCount(), data->getCount());
            const auto c = traceColor_.find({0, index});
            addTrace(c != traceColor_.end() ? c->second : axisColor_[index == 1 ? 1 : 2],
                     reducedTrace(0, index, xData, *data, n, mapping(bottom, ySpan), plot.width()));
        }
        if (xyMode_) {
            const auto c = traceColor_.find({-1, index});
            addTrace(c != traceColor_.end() ? c->second : axisColor_[index == 1 ? 1 : 2],
                     reducedTrace(-1, index, nullptr, *data, data->getCount(), mapping(xSpanOf(index), ySpan),
                                  plot.width()));
        }
    }

    // A bar covers the pixels a line of the trace's width along it would: those
    // whose centres lie within half that width of it.
    std::vector<QRect> rects;
    auto firstPixel = [&](double edge) { return static_cast<int>(std::ceil(edge - traceWidth / 2 - 0.5)); };
    auto lastPixel = [&](double edge) { return static_cast<int>(std::ceil(edge + traceWidth / 2 - 0.5)) - 1; };
    auto barsOf = [&](const Shapes& shapes) -> const std::vector<QRect>& {
        rects.clear();
        for (const Bar& b : shapes.bars)
            rects.emplace_back(QPoint(firstPixel(b.x), firstPixel(b.top)), QPoint(lastPixel(b.x), lastPixel(b.bottom)));
        lastSegments_.push_back(static_cast<int>(shapes.bars.size() + static_cast<size_t>(shapes.lines.size())));
        return rects;
    };
    // On the screen's pictures long traces are drawn apart and laid over the plot in one
    // piece; elsewhere (a printer), for colours that let what is under them show, and
    // for a few short bars, each trace is painted in turn. Both give the same pixels.
    // The layer costs its whole plot (cleared, then laid over), about a third of a
    // nanosecond a pixel; a painter costs about 150 ns a bar and 3 ns a row of a bar.
    // Few short bars are painted at once; long traces go through the layer.
    double painterNs = 0;
    for (const Trace& t : traces)
        for (const Bar& b : t.shapes->bars)
            painterNs += 150.0 + 3.0 * (b.bottom - b.top + traceWidth);
    const QPaintEngine* engine = p.paintEngine();
    const bool layered = painterNs > 0.3 * plot.width() * plot.height() && opaque && engine && engine->type() == QPaintEngine::Raster && p.device() &&
                         p.device()->devicePixelRatio() == 1.0 && p.transform().type() <= QTransform::TxTranslate;
    if (layered) {
        traceLayer_.begin(plot);
        for (const Trace& t : traces) {
            traceLayer_.fillBars(barsOf(*t.shapes), t.color);
            traceLayer_.drawLines(t.shapes->lines, t.color, traceWidth);
        }
        traceLayer_.paintOn(p);
        return;
    }
    p.save();
    p.setClipRect(plot);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Trace& t : traces) {
        const std::vector<QRect>& bars = barsOf(*t.shapes);
        p.setPen(Qt::NoPen);
        p.setBrush(t.color);
        p.drawRects(bars.data(), static_cast<int>(bars.size()));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(t.color, traceWidth));
        p.drawLines(t.shapes->lines);
    }
    p.restore();
}

void XYViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintGraph(p, rect());
}

bool XYViewer::print(VPrinter* printer)
{
    if (!printer || !printer->prepare())
        return false;
    QPainter p;
    if (!p.begin(&printer->printer()))
        return false;
    paintGraph(p, p.viewport());
    p.end();
    return true;
}
