#pragma once
// StrTextBox: a label: a string-table text or a given text.

#include "platform/viewutil/VWindow.h"

class QLabel;

class StrTextBox : public VWindow
{
    CV_CLASS(StrTextBox)
public:
    StrTextBox();
    StrTextBox(int textId, const VFrame& frame, QWidget* parent, int style = 0);
    StrTextBox(const Text& text, const VFrame& frame, QWidget* parent, int style = 0);
    ~StrTextBox() override;

    // Replaces the label with string-table entry `textId`.
    void putResText(int textId);
    void putText(const Text& text);
    Text getText() const;

    void placeChildren() override;

private:
    QLabel* label_;
};
