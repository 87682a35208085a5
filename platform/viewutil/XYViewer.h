#pragma once
// XYViewer: the graph of the scope. It draws data series (XYData) either
// against their point number (XY) or series against series (YY: series 0 is
// the X series, every other one is drawn against it), with a grid, bottom,
// left, right and top axes, and colours of its own. Each axis shows the
// sub-range of its series (what the range sliders select). Series 1 belongs to
// the left axis, the others to the right one.
//
// Drawing reduces each trace to the pixels it covers: for each pixel column the
// lowest and highest point, so a trace never takes more than twice the plot's
// width of line segments however many points it holds. A trace whose x does not
// go back is drawn as one bar a column, from the column's lowest to its highest
// point and on to where the column before ended, as wide as the trace; lines join
// what is further apart. The reduction of each trace is kept and drawn again until
// its series change (new points, new ranges) or the plot's scale or size does: a
// redraw without new data reads no point, and new points are taken in by the trace's
// envelope (TraceEnvelope), which reduces again without reading the points it has
// seen.
// Screen and printer draw through the same paint routine. Refresh can be
// suspended while a caller changes several settings.

#include "platform/viewutil/TraceEnvelope.h"
#include "platform/viewutil/TraceLayer.h"
#include "platform/viewutil/VWindow.h"

#include <QBrush>
#include <QColor>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QString>

#include <map>
#include <vector>

class VPrinter;
class XYData;

class XYViewer : public VWindow
{
    CV_CLASS(XYViewer)
public:
    XYViewer();
    XYViewer(const VFrame& frame, QWidget* parent, int style = 0);
    ~XYViewer() override;

    // Series: `data` is not owned; a series replaced or removed is only dropped.
    void addXYData(int index, XYData* data);
    void removeXYData(int index);
    XYData* getXYData(int index) const;
    int getNumXYData() const { return static_cast<int>(series_.size()); }

    // The labels of an axis from `lo` to `hi` at its ticks, bottom (left) first: as
    // many decimals as tell the ticks apart ("-22481", "0.00278"), a power of ten
    // written whole ("1.5e+07") where plain digits would run long, no "-0".
    static QList<QString> tickLabels(double lo, double hi);

    // Settings.
    void showXYData(int on) { xyMode_ = on != 0; refresh(); }
    void showYYData(int on) { yyMode_ = on != 0; refresh(); }
    void showGrid(int on) { grid_ = on != 0; refresh(); }
    void showBottomAxis(int on) { axes_[0] = on != 0; refresh(); }
    void showLeftAxis(int on) { axes_[1] = on != 0; refresh(); }
    void showRightAxis(int on) { axes_[2] = on != 0; refresh(); }
    void showTopAxis(int on) { axes_[3] = on != 0; refresh(); }
    void setAutoScaleX(int on) { autoX_ = on != 0; refresh(); }
    void setAutoScaleY(int on) { autoY_ = on != 0; refresh(); }
    void setSameYScale(int on) { sameY_ = on != 0; refresh(); }
    void setSameXScale(int on) { sameX_ = on != 0; refresh(); }
    void setCursor(int on) { cursor_ = on != 0; }
    // Whether an axis is shown: 0 bottom, 1 left, 2 right, 3 top.
    int isAxisShown(int axis) const { return axis >= 0 && axis < 4 && axes_[axis] ? 1 : 0; }
    // The caption of axis 0 (bottom), 1 (left) or 2 (right): the name of the values the
    // axis measures and the unit its labels read in, "Load (lbf)"; empty for an axis of
    // point numbers or without a series. Drawn above the plot (left, right) and below
    // the bottom labels while the axis is shown.
    QString axisCaption(int axis) const;
    // The labels axis 0 (bottom), 1 (left) or 2 (right) shows at its ticks now, bottom
    // (left) first, in the unit of its caption; none for an axis not shown.
    QList<QString> axisLabels(int axis) const;
    // The colour of a trace (see setYYDataColor); invalid when none was set.
    QColor traceColor(int x, int y) const
    {
        const auto it = traceColor_.find({x, y});
        return it == traceColor_.end() ? QColor() : it->second;
    }

    // Colours.
    void setBackground(const QBrush& brush, int redraw = 1);
    void setGraphBackground(const QColor& c) { graphBackground_ = c; refresh(); }
    void setGridColor(const QColor& c) { gridColor_ = c; refresh(); }
    void setBottomAxisColor(const QColor& c) { axisColor_[0] = c; refresh(); }
    void setLeftAxisColor(const QColor& c) { axisColor_[1] = c; refresh(); }
    void setRightAxisColor(const QColor& c) { axisColor_[2] = c; refresh(); }
    // The trace colour of series `y` drawn against series `x` (YY), or of series
    // `y` against its point number (XY, x = -1).
    void setYYDataColor(int x, int y, const QColor& c) { traceColor_[{x, y}] = c; refresh(); }
    void setXYDataColor(int y, const QColor& c) { setYYDataColor(-1, y, c); }

    // 0 suspends redrawing, 1 resumes it (and redraws once when anything was asked for).
    void refreshOn(int on);
    int isRefreshOn() const { return refreshOn_ ? 1 : 0; }
    // Redraws (unless suspended).
    void refresh();
    // How often refresh was asked for, suspended or not (tests, benchmarks).
    long refreshCount() const { return refreshes_; }
    // Prints the graph on a page of the printer; false when it could not print.
    bool print(VPrinter* printer);

    // The shared paint routine: the whole graph in `area`.
    void paintGraph(QPainter& painter, const QRect& area) const;
    // Bars and line segments drawn by the last paint, for each trace (tests,
    // benchmarks).
    const std::vector<int>& lastSegmentCounts() const { return lastSegments_; }
    // How many traces were reduced from their points so far (tests, benchmarks).
    long reductionCount() const { return reductions_; }

    // The reduction: `n` points (x from `xs`, or the point number when none; y
    // from `ys`) mapped by x -> px = (x - x0) * sx + left and y -> py likewise into
    // a plot `width` pixels wide, reduced to at most two points per pixel column
    // when x does not go back, else to the distinct pixels the line passes.
    using Mapping = TraceMapping;
    static QPolygonF reduce(const float* xs, const float* ys, int n, const Mapping& m, int width);

    // What a reduced line is drawn as: a bar for each column (its centre x, top and
    // bottom) and the lines between points further apart.
    struct Bar
    {
        double x = 0, top = 0, bottom = 0;
    };
    struct Shapes
    {
        std::vector<Bar> bars;
        QList<QLineF> lines;
    };
    // The shapes of a reduced line: where x does not go back, each run of points on
    // one x (a column) is a bar reaching on to the end of the column just before it;
    // anything else is drawn as its lines.
    static Shapes shapesOf(const QPolygonF& line);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Span
    {
        double lo = 0, hi = 1;
    };
    Span xSpanOf(int index) const;
    // The caption of series `index`'s values (its y range's name and display unit).
    QString captionOf(int index) const;
    Span ySpanOf(int index) const;
    struct AxisLabels
    {
        QList<QString> bottom, left, right;
    };
    void drawAxes(QPainter& p, const QRect& plot, const AxisLabels& labels) const;
    // The spans of the axes now (in the stored values), and the series whose unit the
    // left axis reads in.
    struct Spans
    {
        Span bottom, left, right;
        int leftIndex = 1;
    };
    Spans spansNow() const;
    AxisLabels labelsOf(const Spans& spans) const;
    // The trace of series `y` against series `x` (or against the point number, `xs`
    // null) as it is drawn, reduced again only when either series, the number of
    // points, the mapping or the width changed since it was kept.
    const Shapes& reducedTrace(int xIndex, int yIndex, const XYData* xs, const XYData& ys, int n,
                               const Mapping& m, int width) const;
    // Drops the kept reductions of the traces that draw series `index`.
    void forgetTraces(int index);

    // A trace's shapes and what they were reduced from.
    struct Reduced
    {
        const XYData* x = nullptr;
        unsigned long long xRevision = 0;
        const XYData* y = nullptr;
        unsigned long long yRevision = 0;
        int n = 0;
        int width = 0;
        Mapping m;
        Shapes shapes;
        // What is kept of the y series' points between reductions.
        TraceEnvelope envelope;
    };

    std::map<int, XYData*> series_;
    std::map<std::pair<int, int>, QColor> traceColor_;
    QBrush background_;
    QColor graphBackground_ = Qt::black;
    QColor gridColor_ = Qt::darkGray;
    QColor axisColor_[3] = {Qt::darkGray, Qt::green, Qt::yellow};
    bool axes_[4] = {false, false, false, false};
    bool xyMode_ = false;
    bool yyMode_ = true;
    bool grid_ = true;
    bool autoX_ = true;
    bool autoY_ = true;
    bool sameY_ = true;
    bool sameX_ = true;
    bool cursor_ = false;
    bool refreshOn_ = true;
    bool refreshWanted_ = false;
    long refreshes_ = 0;
    mutable std::vector<int> lastSegments_;
    // By trace: (x series index or -1 for the point number, y series index).
    mutable std::map<std::pair<int, int>, Reduced> reduced_;
    mutable long reductions_ = 0;
    // Where the screen's traces are drawn before they are laid over the plot.
    mutable TraceLayer traceLayer_;
};
