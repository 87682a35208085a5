/*
 * Measures a label's text in its own font and adds what surrounds it: contents margins, the margin
 * on both sides and, for text aligned to an edge, one indent.
 */
#include "platform/viewutil/LabelRoom.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStyle>

#include <algorithm>

namespace {
// The indent the label keeps inside its frame, as it lays its text out.
int indentOf(const QLabel& label, const QFontMetrics& fm)
{
    int indent = label.indent();
    // A negative indent means automatic. With an "x" 8 wide and a margin of 1 it is 3; a wide
    // margin could push it below zero, hence the clamp.
    if (indent < 0 && label.frameWidth() > 0)
        indent = fm.horizontalAdvance(QLatin1Char('x')) / 2 - label.margin();
    return std::max(indent, 0);
}
} // namespace

namespace LabelRoom {

int width(const QLabel& label, const QString& text)
{
    const QFontMetrics fm(label.font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    const QMargins m = label.contentsMargins();
    // Without a horizontal flag this yields left or right by layout direction, so the indent
    // counts; centred text gets none.
    const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
    const int indent = align.testAnyFlags(Qt::AlignLeft | Qt::AlignRight) ? indentOf(label, fm) : 0;
    return widest + m.left() + m.right() + 2 * label.margin() + indent;
}

int height(const QLabel& label, int lines)
{
    const QFontMetrics fm(label.font());
    const QMargins m = label.contentsMargins();
    const int indent = label.alignment().testAnyFlags(Qt::AlignTop | Qt::AlignBottom) ? indentOf(label, fm) : 0;
    return lines * fm.height() + m.top() + m.bottom() + 2 * label.margin() + indent;
}

} // namespace LabelRoom
