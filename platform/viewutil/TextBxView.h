#pragma once
// TextBxView: a read-only value box. It shows a text (TextParm), the name of a
// choice's selection (OneOfList, TwoState), or a Number: its value (flag 0) or its
// unit (flag 1); or, bound to nothing, a text given to it. Used on its own and as
// the read-only twin of an editing control.

#include "platform/viewutil/VControl.h"

class Number;
class OneOfList;
class QLabel;
class TextParm;

class TextBxView : public VControl
{
    CV_CLASS(TextBxView)
public:
    TextBxView();
    TextBxView(const VFrame& frame, QWidget* parent, int style = 0);
    TextBxView(TextParm* text, const VFrame& frame, QWidget* parent, int style = 0);
    TextBxView(OneOfList* choice, const VFrame& frame, QWidget* parent, int style = 0);
    TextBxView(Number* number, int unitFlag, const VFrame& frame, QWidget* parent, int style = 0);
    ~TextBxView() override;

    void setupText(TextParm* text);
    void setupOneOfList(OneOfList* choice);
    void setupNumber(Number* number, int unitFlag = 0);
    // How a Number's value is written: 0 the short form ("%g", six significant
    // digits); 1 every digit the value has down to its range's resolution (a float's
    // own digits where the range has none), so no digit of a reading is lost.
    void setNumberFormat(int format);
    static Text formatValue(float value, float resolution);
    // A number's shown value in its governing unit: as Text::number, or (format 1)
    // as formatValue with the resolution converted to that unit.
    static Text formatShown(const Number& number, int format);
    // Shows `text` (the box then follows no parameter).
    void setText(const Text& text);
    Text getText() const;

    // Shows `parameter` in place of the one it shows; none leaves the box empty, as a
    // box made for none is.
    void rebindParameter(Parameter* parameter) override;

    void refresh() override;
    // A box showing a text given to it (bound to no parameter) is kept for none; its
    // text stays until it is given another.
    bool rebind(VObject* model) override;

private:
    QLabel* label() const;
    // The label shows `text`; a label given the text it shows already is not touched
    // (it would be laid out and painted again).
    void showText(const QString& text);
    int unitFlag_ = 0;
    int numberFormat_ = 0;
};
