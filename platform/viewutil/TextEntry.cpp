#include "platform/viewutil/TextEntry.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/TextParm.h"

#include <QEvent>
#include <QPlainTextEdit>

CV_REGISTER(TextEntry, VControl)

TextEntry::TextEntry() : TextEntry(nullptr, VFrame(), nullptr) {}

TextEntry::TextEntry(TextParm* text, const VFrame& frame, QWidget* parent, int)
    : VControl(new QPlainTextEdit, frame, parent)
{
    editor()->installEventFilter(this);
    setupText(text);
}

TextEntry::~TextEntry() = default;

QPlainTextEdit* TextEntry::editor() const
{
    return static_cast<QPlainTextEdit*>(widget());
}

void TextEntry::setupText(TextParm* text)
{
    bindParameter(text);
}

bool TextEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor() && event->type() == QEvent::FocusOut)
        commit();
    return VControl::eventFilter(watched, event);
}

int TextEntry::commit()
{
    auto* t = dynamic_cast<TextParm*>(getParameter());
    if (!t || t->isLocked())
        return 0;
    const Text entry(editor()->toPlainText().toStdU16String());
    if (entry == t->gets())
        return 1;
    return writeBack([&](MStatus& status) { return t->puts(entry, &status); });
}

void TextEntry::refresh()
{
    auto* t = dynamic_cast<TextParm*>(getParameter());
    editor()->setReadOnly(!t || t->isLocked());
    if (!t || writing())
        return;
    const QString text = QString::fromStdU16String(t->gets().str());
    if (editor()->toPlainText() != text)
        editor()->setPlainText(text);
}
