/*
 * Collects report lines and paints them one line spacing apart. print calls paintLines once per
 * page and feeds the index it returns back in as the next page's first line.
 */
#include "platform/viewutil/KRMPort.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

int KRMPort::lineHeight(const QPainter& painter) { return std::max(1, QFontMetrics(painter.font()).lineSpacing()); }

int KRMPort::paintLines(QPainter& painter, const std::vector<Line>& lines, int first, int last, const QRect& area)
{
    const QFontMetrics fm(painter.font());
    const int step = lineHeight(painter);
    const int indent = fm.horizontalAdvance(QString(kIndent, QLatin1Char(' ')));
    int y = area.top();
    int i = std::max(0, first);
    last = std::min<int>(last, static_cast<int>(lines.size()));
    for (; i < last; ++i) {
        // With top 0, height 100 and step 30, lines start at 0, 30 and 60; the one at 90 would end
        // at 120 and is left over. The first line is drawn even in an area lower than one line.
        if (y + step > area.bottom() + 1 && y > area.top())
            break;
        const Line& line = lines[static_cast<size_t>(i)];
        if (!line.text.isEmpty())
            painter.drawText(area.left() + line.level * indent, y + fm.ascent(),
                             QString::fromStdU16String(line.text.str()));
        y += step;
    }
    return i;
}

bool KRMPort::print(QPrinter& printer, const QFont& font) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(font);
    const QRect page = painter.viewport();
    int next = 0;
    const int count = static_cast<int>(lines_.size());
    while (true) {
        const int after = paintLines(painter, lines_, next, count, page);
        // Checked before newPage, so no blank page follows the last line.
        if (after >= count)
            break;
        // A page holds at least one line, so printing always moves on.
        next = after > next ? after : next + 1;
        printer.newPage();
    }
    painter.end();
    return true;
}
