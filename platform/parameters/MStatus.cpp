#include "platform/parameters/MStatus.h"

#include "platform/parameters/ViewsErrorManager.h"

CV_REGISTER(MStatus, VObject)

void MStatus::set(long number, int severity)
{
    number_ = number;
    severity_ = number ? severity : 0;
    text_.clear();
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

void MStatus::putTo(VArchiver& archiver)
{
    VObject::putTo(archiver);
}

void MStatus::getFrom(VArchiver& archiver)
{
    VObject::getFrom(archiver);
}
