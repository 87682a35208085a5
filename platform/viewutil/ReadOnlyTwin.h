#pragma once
// ReadOnlyTwin: an editing control and its read-only twin, a TextBxView of the
// same parameter placed at exactly the same frame; exactly one of them is shown.
// Groups switch them by the system's states or by the parameter's lock.

#include <QPointer>

class TextBxView;
class VControl;

class ReadOnlyTwin
{
public:
    ReadOnlyTwin() = default;
    // Makes the twin of `editor` (a TextBxView bound to the editor's parameter, in
    // the same parent at the same frame) and shows the editor.
    explicit ReadOnlyTwin(VControl* editor);

    // Shows the twin (true) or the editor (false).
    void showReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    // Binds the twin to the editor's parameter again, after the editor was bound to
    // another one (a view kept over File > Open).
    void rebindTwin();
    // Shows the twin while the parameter is locked, else the editor.
    void followLock();

    VControl* editor() const { return editor_; }
    TextBxView* twin() const { return twin_; }

private:
    QPointer<VControl> editor_;
    QPointer<TextBxView> twin_;
    bool readOnly_ = false;
};
