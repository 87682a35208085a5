#pragma once
// VfyEditLineView: a one-line entry of a TextParm or a Number. The entry is
// handed to the parameter when the operator presses Return or leaves the line;
// the parameter (its model) verifies it: a refusal shows the model's status and
// the line shows the parameter's unchanged value. A locked parameter's line is
// read-only and greyed. A number typed beyond the span of a SubRangeNumber's
// scroll bar widens that span to it.

#include "platform/viewutil/VControl.h"

class Number;
class QLineEdit;
class TextParm;

class VfyEditLineView : public VControl
{
    CV_CLASS(VfyEditLineView)
public:
    VfyEditLineView();
    VfyEditLineView(TextParm* text, const VFrame& frame, QWidget* parent, int style = 0);
    VfyEditLineView(Number* number, const VFrame& frame, QWidget* parent, int style = 0);
    ~VfyEditLineView() override;

    void setupText(TextParm* text);
    void setupNumber(Number* number);

    QLineEdit* lineEdit() const;
    // Hands the present entry to the parameter, as Return does; 1 when taken.
    int commit();

    void refresh() override;

private:
    Text shownText() const;
};
