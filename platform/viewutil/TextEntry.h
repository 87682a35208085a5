#pragma once
// TextEntry: a multi-line entry of a TextParm. The text is handed to the
// parameter when the entry loses the focus (or commit() is called); a refusal
// shows the model's status and the entry shows the unchanged text.

#include "platform/viewutil/VControl.h"

class QPlainTextEdit;
class TextParm;

class TextEntry : public VControl
{
    CV_CLASS(TextEntry)
public:
    TextEntry();
    TextEntry(TextParm* text, const VFrame& frame, QWidget* parent, int style = 0);
    ~TextEntry() override;

    void setupText(TextParm* text);
    QPlainTextEdit* editor() const;
    int commit();

    void refresh() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
