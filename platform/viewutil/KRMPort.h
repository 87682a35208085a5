#pragma once
// KRMPort: the report for the screen and the printer. It keeps the report's
// lines; the one paint routine draws them on the text window and on printer
// pages alike (a printer set to print to a file makes a PDF).

#include "platform/viewutil/ReportWriter.h"

#include <QFont>
#include <QRect>

class QPainter;
class QPrinter;

class KRMPort : public ReportWriter
{
public:
    KRMPort() = default;

    const std::vector<Line>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

    // The shared paint routine: draws lines [first, last) from the top of `area`,
    // one line height apart, in the painter's font; returns the index after the
    // last line that fitted.
    static int paintLines(QPainter& painter, const std::vector<Line>& lines, int first, int last, const QRect& area);
    // The height of one line in `font` on `device`-like metrics.
    static int lineHeight(const QPainter& painter);

    // Prints every line on the printer's pages in `font`; false when the printer
    // could not be started.
    bool print(QPrinter& printer, const QFont& font) const;

protected:
    void emitLine(const Line& line) override { lines_.push_back(line); }

private:
    std::vector<Line> lines_;
};
