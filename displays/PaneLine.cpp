/*
 * Keeps one editable line of text in two places: lineText, which a pane reads through getPaneLine,
 * and textParm, through which the text is edited. An edit reaches setLineTextCB, which checks the
 * length, stores the text in lineText and then tells the followers. The callback is taken off
 * before the parameter is read from an archive or destroyed, and bound again after reading.
 */
#include "displays/PaneLine.h"

#include "core/system/System.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(PaneLine, KRMValidObject)

PaneLine::PaneLine()
{
    bindTextCB();
}

PaneLine::PaneLine(System* owner, const Text& name, const Text* text)
    : KRMValidObject(owner, &name)
{
    init(text);
    if (owner_)
        owner_->registerPaneItem(this);
}

PaneLine::PaneLine(int, System* owner, const Text& name, const Text* text)
    : KRMValidObject(owner, &name)
{
    init(text);
}

PaneLine::~PaneLine()
{
    setDeletingFlag();
    textParm.lock(0);
    textParm.unmapSetTextCB();
}

void PaneLine::init(const Text* text)
{
    lineText = text ? *text : Text();
    // The first text goes in before bindTextCB, so it does not pass through setLineTextCB and no
    // follower is told.
    textParm.puts(lineText);
    nameChanged();
    setDefined(1);
    bindTextCB();
}

void PaneLine::bindTextCB()
{
    // The callback can be bound on a locked parameter too: the lock is lifted for the binding and
    // then put back as it was.
    const int locked = textParm.isLocked();
    textParm.lock(0);
    textParm.mapSetTextCB(this, &PaneLine::setLineTextCB);
    textParm.lock(locked);
}

int PaneLine::setLineTextCB(Text& text, MStatus* status)
{
    // A text of 40 characters is accepted; one of 41 is refused with 1314, and lineText and the
    // followers are left untouched.
    if (text.length() > kMaxLineLength) {
        MStatus(1314).handleIt(status);
        return 0;
    }
    lineText = text;
    textChanges_.fire(*this, status);
    if (status)
        status->clear();
    return 1;
}

int PaneLine::getPaneLine(Text& line)
{
    line = lineText;
    return 1;
}

void PaneLine::nameChanged()
{
    setTag(name_);
}

Callback* PaneLine::conTextChangeCB(const Callback& cb)
{
    return textChanges_.add(cb);
}

void PaneLine::disconTextChangeCB(const Callback& cb)
{
    textChanges_.disconnect(cb);
}

int PaneLine::isEqual(const VObject* other) const
{
    const PaneLine* o = cvCast<PaneLine>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMValidObject::isEqual(other) && o->lineText == lineText && o->textParm.isEqual(&textParm);
}

void PaneLine::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMValidObject::putTo(archiver);
    archiver.putObject(&lineText);
    archiver.putObject(&textParm);
    archiver.putObject(&name_);
}

void PaneLine::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    if (version == 1) {
        archiver.getObject(&lineText);
        textParm.lock(0);
        textParm.unmapSetTextCB();
        archiver.getObject(&textParm);
    } else {
        reportInvalidVersion(archiver, PaneLine::classInfo());
    }
    nameChanged();
    bindTextCB();
    readCheckMark(archiver);
}
