/*
 * Carries text both ways between a plain text editor and its bound TextParm. When the editor loses
 * focus, commit hands changed text over through writeBack. A refused entry is remembered so that
 * commit does not submit it again unchanged, until refresh reloads the parameter's text and
 * forgets it.
 */
#include "platform/viewutil/TextEntry.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/ViewsErrorManager.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

CV_REGISTER(TextEntry, VControl)

TextEntry::TextEntry() : TextEntry(nullptr, VFrame(), nullptr) {}

TextEntry::TextEntry(TextParm* text, const VFrame& frame, QWidget* parent, int)
    : VControl(child<QPlainTextEdit>(), frame, parent)
{
    editor()->installEventFilter(this);
    editor()->setTabChangesFocus(true);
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
    const QString typed = editor()->toPlainText();
    const Text entry(typed.toStdU16String());
    // Unchanged text counts as success and writes nothing.
    if (entry == t->gets())
        return 1;
    if (hasRefusedEntry_ && typed == refusedEntry_)
        return 0;
    return writeBack([&](MStatus& status) { return t->puts(entry, &status); });
}

void TextEntry::refused(const MStatus& status)
{
    // Stored before the message is shown, so a commit running meanwhile returns 0 at once.
    refusedEntry_ = editor()->toPlainText();
    hasRefusedEntry_ = true;
    if (!status.isOk())
        ViewsErrorManager::displayWinModal(this, status);
    if (status.getPosition() >= 0) {
        QTextCursor cursor = editor()->textCursor();
        // A position past the end is held to it: 12 in a five-character text gives 5.
        cursor.setPosition(std::clamp(status.getPosition(), 0, static_cast<int>(editor()->toPlainText().size())));
        editor()->setTextCursor(cursor);
    }
}

void TextEntry::refresh()
{
    auto* t = dynamic_cast<TextParm*>(getParameter());
    editor()->setReadOnly(!t || t->isLocked());
    editor()->setEnabled(t && !t->isLocked());
    // During a write the typed text and any remembered refusal stay as they are.
    if (!t || writing())
        return;
    const QString text = QString::fromStdU16String(t->gets().str());
    hasRefusedEntry_ = false;
    // Setting equal text would still reset the cursor and undo history.
    if (editor()->toPlainText() != text)
        editor()->setPlainText(text);
}
