/*
 * Builds, shows and archives the outcome of an operation. Setting a number starts the text afresh,
 * and the append operators then add to it. The finished status goes to the caller's MStatus when
 * there is one, else into a modal box. Record readers in other classes start with the version
 * check here and stop when it gives false.
 */
#include "platform/parameters/MStatus.h"

#include "platform/parameters/ViewsErrorManager.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(MStatus, VObject)

void MStatus::set(long number, int severity)
{
    number_ = number;
    // Number 0 forces severity 0, so set(0, 4) still gives a plain ok status.
    severity_ = number ? severity : 0;
    text_.clear();
    position_ = -1;
    if (number != 0 && number != 1)
        text_.getResource(static_cast<int>(number));
}

MStatus& MStatus::operator<<(const Text& text)
{
    text_.append(text);
    return *this;
}

MStatus& MStatus::operator<<(const char16_t* text)
{
    if (text)
        text_.append(std::u16string_view(text));
    return *this;
}

MStatus& MStatus::operator<<(const char* utf8)
{
    if (utf8)
        text_.append(Text::fromUtf8(utf8));
    return *this;
}

MStatus& MStatus::operator<<(long value)
{
    text_.append(Text::number(value));
    return *this;
}

MStatus& MStatus::operator<<(double value)
{
    text_.append(Text::number(value));
    return *this;
}

void MStatus::handleIt(const MStatus& status, MStatus* out)
{
    if (out)
        *out = status;
    else
        status.display();
}

void MStatus::display() const
{
    ViewsErrorManager::displayWinModal(nullptr, *this);
}

Text MStatus::displayText() const
{
    if (!text_.isEmpty())
        return text_;
    return Text::format(Text(u"Error %ld"), number_);
}

int MStatus::isEqual(const VObject* other) const
{
    const MStatus* o = cvCast<MStatus>(other);
    if (!o)
        return 0;
    return o == this || (o->number_ == number_ && o->severity_ == severity_ && o->text_ == text_);
}

bool MStatus::readVersion(VArchiver& archiver, const VClass& cls, long known)
{
    if (archiver.getLong() == known)
        return true;
    // False also comes back when the refusal yields no error; then nothing is shown, but the
    // caller must still stop reading.
    VArchiveError refused = archiver.refuseVersion(cls);
    if (refused.isError()) {
        MStatus status(1);
        status << Text(refused.text);
        handleIt(status, nullptr);
    }
    return false;
}

void MStatus::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    archiver.putLong(number_);
    archiver.putLong(severity_);
    archiver.putString(text_.str());
}

void MStatus::getFrom(VArchiver& archiver)
{
    if (!readVersion(archiver, classInfo()))
        return;
    number_ = archiver.getLong();
    severity_ = static_cast<int>(archiver.getLong());
    // The stored text is taken as it is, so the string table is not asked again.
    text_ = Text(archiver.getString());
}
