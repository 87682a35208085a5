/*
 * Sets up a VfyEditLineView on a Number with its text right-aligned and vertically centred; the
 * base handles the entry.
 */
#include "platform/viewutil/TextLine.h"

#include <QLineEdit>

CV_REGISTER(TextLine, VfyEditLineView)

TextLine::TextLine() : TextLine(nullptr, VFrame(), nullptr) {}

TextLine::TextLine(Number* number, const VFrame& frame, QWidget* parent, int style)
    : VfyEditLineView(number, frame, parent, style)
{
    lineEdit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

TextLine::~TextLine() = default;
