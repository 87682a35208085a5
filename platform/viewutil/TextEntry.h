#pragma once
// TextEntry: a multi-line entry of a TextParm. The text is handed to the
// parameter when the entry loses the focus (or commit() is called); a refusal
// shows the model's status and keeps the typed text for the operator to mend,
// the cursor where the status places the fault. Tab moves the focus on, as in
// every other control; it types no tab character.

#include "platform/viewutil/VControl.h"

class QPlainTextEdit;
#include <QString>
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
    void refused(const MStatus& status) override;

private:
    // The text last refused, as typed: handing it in again unchanged is not retried.
    QString refusedEntry_;
    bool hasRefusedEntry_ = false;
};
