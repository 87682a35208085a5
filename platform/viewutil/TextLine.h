#pragma once
// TextLine: a one-line entry of a Number (an edit line that verifies through the
// Number like VfyEditLineView).

#include "platform/viewutil/VfyEditLineView.h"

class TextLine : public VfyEditLineView
{
    CV_CLASS(TextLine)
public:
    TextLine();
    TextLine(Number* number, const VFrame& frame, QWidget* parent, int style = 0);
    ~TextLine() override;
};
