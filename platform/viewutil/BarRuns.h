#pragma once
// BarRuns: the pixels of a trace's bars, the upright rectangles XYViewer draws a trace
// with, as runs along the pixel rows: each row's covered pixels in runs from left to
// right, no two runs of a row touching, the rows from top to bottom.
//
// A dense trace's bars are as tall as the plot and each overlaps its neighbours (a bar
// is as wide as the trace, the columns one pixel apart): filled bar by bar, every pixel
// is written twice, a row piece of two pixels at a time. Its runs are a few hundred
// rows the width of the plot. The runs are found by sweeping the pixel columns and
// following only the rows whose coverage changes from one column to the next, so they
// cost what the trace's edges move, not its pixels.

#include <QRect>

#include <vector>

class BarRuns
{
public:
    // The runs of the pixels covered by `bars` inside `clip`, as one-pixel-high
    // rectangles in row order. A bar's pixels are those a painter fills for its QRect
    // (one given upside down, the same turned the right way up).
    const std::vector<QRect>& of(const std::vector<QRect>& bars, const QRect& clip);

private:
    struct Span
    {
        int top = 0, bottom = 0;
    };
    // The rows covered in a pixel column: the spans of the bars over it, joined.
    void coverage(int x, std::size_t from, std::size_t to);
    // Rows in `a` and not in `b` (both sorted and apart), handed to `each(top, bottom)`.
    template <typename Each>
    static void difference(const std::vector<Span>& a, const std::vector<Span>& b, Each each);

    std::vector<QRect> bars_;
    std::vector<Span> was_, now_;
    // Where each row's run began, by row below the clip's top.
    std::vector<int> startOf_;
    // Runs as they end (column order), then by row.
    std::vector<QRect> ended_;
    std::vector<int> perRow_;
    std::vector<QRect> runs_;
};
