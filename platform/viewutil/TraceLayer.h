#pragma once
// TraceLayer: the traces of a graph's plot drawn into a picture of their own, clear
// where no trace is, then laid over the plot in one piece. XYViewer draws a trace as
// upright bars (a column's lowest to highest point, as wide as the trace) and lines;
// a painter fills each bar row by row and pays for every bar, which for eight long
// traces redrawn at every new block of points was most of the frame. Here a bar's
// pixels are written directly, and a dense trace (bars as tall as the plot, each
// overlapping the next) is written as its runs along the rows (`BarRuns`).
//
// The pixels are those a painter gives the same bars and lines without antialiasing,
// for opaque colours (a pixel takes the last trace drawn over it); XYViewer draws
// traces of other colours, and on other devices than the screen's pictures, as before.
//
// The picture is one for the whole program (graphs paint one at a time, on the GUI
// thread), as large as the largest plot drawn so far: a graph made anew with each file
// opened does not allocate and free a picture of its plot's size each time.

#include "platform/viewutil/BarRuns.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRect>

#include <vector>

class QPainter;

class TraceLayer
{
public:
    // Starts a layer over `plot` (in the painter's coordinates), every pixel clear.
    void begin(const QRect& plot);
    // The pixels a painter fills for `bars`, clipped to the plot.
    void fillBars(const std::vector<QRect>& bars, const QColor& color);
    // Lines as a painter draws them with a pen of `width`, without antialiasing.
    void drawLines(const QList<QLineF>& lines, const QColor& color, double width);
    // Lays the layer over the plot.
    void paintOn(QPainter& p) const;

    // Whether the last fillBars wrote runs (tests, benchmarks).
    bool lastFilledByRuns() const { return byRuns_; }

private:
    // The picture every layer draws into; the plot's part of it is at its top left.
    static QImage& picture();
    QRect plot_;
    BarRuns runs_;
    std::vector<QRect> clipped_;
    bool byRuns_ = false;
};
