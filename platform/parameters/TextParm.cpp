#include "platform/parameters/TextParm.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(TextParm, Parameter)

TextParm::TextParm() = default;

TextParm::TextParm(const Text& text) : text_(text) {}

TextParm::~TextParm()
{
    setDeletingFlag();
}

Text TextParm::gets() const
{
    Text out;
    getText(out, nullptr);
    return out;
}

int TextParm::getText(Text& out, MStatus* status) const
{
    if (getCB_.willCall()) {
        Text fetched = text_;
        if (getCB_.call(0, fetched, status)) {
            out = fetched;
            return 1;
        }
    }
    out = text_;
    if (status)
        status->clear();
    return 1;
}

int TextParm::puts(const Text& text, MStatus* status)
{
    Text proposed = text;
    bool handled = setCB_.willCall();
    if (handled && !setCB_.call(1, proposed, status))
        return 0;
    if (!handled && status)
        status->clear();
    if (!(proposed == text_)) {
        text_ = proposed;
        changed(status);
    } else if (handled) {
        dispatchSetupChanges(status);
    }
    return 1;
}

TextParm::SetTextCB* TextParm::mapSetTextCB(const Callback& callback)
{
    if (isLocked() || callback.signature() != SetTextCB::signatureTag())
        return nullptr;
    return setCB_.map(static_cast<const SetTextCB&>(callback));
}

void TextParm::unmapSetTextCB()
{
    setCB_.unmap();
}

TextParm::GetTextCB* TextParm::mapGetTextCB(const Callback& callback)
{
    if (isLocked() || callback.signature() != GetTextCB::signatureTag())
        return nullptr;
    return getCB_.map(static_cast<const GetTextCB&>(callback));
}

void TextParm::unmapGetTextCB()
{
    getCB_.unmap();
}

int TextParm::isEqual(const VObject* other) const
{
    const TextParm* o = cvCast<TextParm>(other);
    return o && Parameter::isEqual(other) && (o == this || o->gets() == gets());
}

// Record (version 1): version, the Parameter record, the text (as read through the get
// callback). Reading stores the text without the set callback.
void TextParm::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
    archiver.putString(gets().str());
}

void TextParm::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
    text_ = Text(archiver.getString());
}
