/*
 * Recasts the high and low that PeakValleyMeter delivers through showPair as their difference in
 * row 1 and their midpoint in row 2. The measuring itself is inherited; this class adds its own
 * kind, name and archive version around the base class's record.
 */
#include "displays/SpanMeanMeter.h"

#include "core/system/System.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SpanMeanMeter, PeakValleyMeter)

SpanMeanMeter::SpanMeanMeter()
{
    kind = KindSpanMean;
    kindName = Text::resource(5003);
    // The span is a difference (a 100 degC swing is 180 degF), the mean a value.
    value1Number.setDifference(true);
}

SpanMeanMeter::SpanMeanMeter(System* owner, short number) : PeakValleyMeter(0, owner, number)
{
    kind = KindSpanMean;
    kindName = Text::resource(5003);
    value1Number.setDifference(true);
    // Registration comes last, so the owner receives a meter whose kind, name and number format
    // are set.
    if (owner_)
        owner_->registerMeter(this);
}

SpanMeanMeter::~SpanMeanMeter() = default;

void SpanMeanMeter::showPair(float high, float low)
{
    // A high of 8 and a low of -2 give 10 in row 1 and 3 in row 2.
    showValue(1, high - low);
    showValue(2, (high + low) / 2.0f);
}

int SpanMeanMeter::isEqual(const VObject* other) const
{
    return cvCast<SpanMeanMeter>(other) && PeakValleyMeter::isEqual(other);
}

void SpanMeanMeter::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    writePeakValleyRecord(archiver);
}

void SpanMeanMeter::getFrom(VArchiver& archiver)
{
    bool read = false;
    const long version = readVersionAndBase(archiver, [&] { read = readPeakValleyRecord(archiver); });
    kind = KindSpanMean;
    kindName = Text::resource(5003);
    concrete_ = 1;
    if (version != 1)
        reportInvalidVersion(archiver, SpanMeanMeter::classInfo());
    else if (read)
        afterReading();
    connectCallbacks();
    bindSensitivityCB();
}
