#pragma once
// LabelRoom: the room a label needs to show a text whole on one line: the text at
// the label's font, its contents margins (a frame's width among them), its margin,
// and the indent a framed label keeps on its aligned side (half an "x" when no
// indent is set).

class QLabel;
class QString;

namespace LabelRoom {

int width(const QLabel& label, const QString& text);
// `lines` lines of text.
int height(const QLabel& label, int lines);

} // namespace LabelRoom
