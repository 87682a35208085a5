/*
 * Pairs an editing control with a TextBxView laid over the same frame and bound to the same
 * parameter, so that switching between them only flips which one is visible.
 */
#include "platform/viewutil/ReadOnlyTwin.h"

#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TextParm.h"
#include "platform/viewutil/TextBxView.h"

ReadOnlyTwin::ReadOnlyTwin(VControl* editor) : editor_(editor)
{
    if (!editor)
        return;
    twin_ = new TextBxView(editor->frame(), editor->parentWidget());
    twin_->setGeometry(editor->geometry());
    rebindTwin();
    showReadOnly(false);
}

void ReadOnlyTwin::rebindTwin()
{
    if (!editor_ || !twin_)
        return;
    // The first type that fits picks the setup; a parameter of another type, or none, unbinds the
    // twin from its former one.
    Parameter* p = editor_->getParameter();
    if (auto* t = dynamic_cast<TextParm*>(p))
        twin_->setupText(t);
    else if (auto* c = dynamic_cast<OneOfList*>(p))
        twin_->setupOneOfList(c);
    else if (auto* n = dynamic_cast<Number*>(p))
        twin_->setupNumber(n, 0);
    else
        twin_->rebindParameter(nullptr);
}

void ReadOnlyTwin::showReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    if (editor_)
        editor_->setVisible(!readOnly);
    if (twin_)
        twin_->setVisible(readOnly);
}

void ReadOnlyTwin::followLock()
{
    // An editor already destroyed, or one without a parameter, counts as unlocked.
    const bool locked = editor_ && editor_->getParameter() && editor_->getParameter()->isLocked();
    showReadOnly(locked);
}
