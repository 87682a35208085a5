/*
 * Sets up, stores and compares the time signal, which has input number 0 and takes its name from
 * string 3110. The constructors with an owner also choose the dimension, set the range and mark it
 * defined; the default constructor sets only the name. The record adds just a version and a
 * closing name to the base's data.
 */
#include "signals/TimeSignal.h"

#include "platform/parameters/Dimension.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(TimeSignal, InputSignal)

TimeSignal::TimeSignal()
{
    setTimeName();
}

TimeSignal::TimeSignal(System* owner) : InputSignal(owner, 0, nullptr, nullptr, nullptr)
{
    initTime();
}

TimeSignal::TimeSignal(int, System* owner) : TimeSignal(owner) {}

TimeSignal::~TimeSignal()
{
    setDeletingFlag();
}

void TimeSignal::setTimeName()
{
    KRMSysObject::setDefaultName(Text::resource(3110));
    // "Time" is the reserved name of this very signal: no rename check applies.
    setNameDirect(Text::resource(3110));
    nameChanged();
}

void TimeSignal::initTime()
{
    setTimeName();
    // Must come before setRange(), which is given the dimId of the chosen dimension.
    selectDimension(u"Time");
    // Starts at 0, as time does not run negative; the resolution is passed back unchanged.
    fullScaleRange.setRange(0.0f, 1.0e30f, dimId, fullScaleRange.getResolution());
    setDefined(1);
}

void TimeSignal::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    InputSignal::putTo(archiver);
    archiver.putObject(&name_);
}

void TimeSignal::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { InputSignal::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, TimeSignal::classInfo());
        return;
    }
    readCheckMark(archiver);
}

int TimeSignal::isEqual(const VObject* other) const
{
    return cvCast<TimeSignal>(other) && InputSignal::isEqual(other);
}
