#include "platform/parameters/Number.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Range.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <cmath>

CV_REGISTER(Number, Parameter)

namespace {
// A converted value to be shown, cut to a float's seven significant digits.
double shownDigits(double value)
{
    // A value is held as a float: digits beyond its seven are the conversion's, not the
    // value's (4000 lbf stored in kN shows again as 4000, not 3999.9998).
    if (value == 0.0 || !std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, 6 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    if (!std::isfinite(scale) || !(scale > 0.0) || !std::isfinite(value * scale))
        return value;
    return std::round(value * scale) / scale;
}

// The step of the last digit "%g" prints of `value` (six significant digits).
double printedStep(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return 0.0;
    return std::pow(10.0, static_cast<int>(std::floor(std::log10(std::fabs(value)))) - 5);
}

} // namespace

Number::Number() = default;

Number::Number(float value) : value_(value), shown_(value) {}

Number::Number(const Text& name, float value) : Parameter(name), value_(value), shown_(value) {}

Number::~Number()
{
    setDeletingFlag();
    if (range_)
        range_->disconSetupChangeCB(this, &Number::rangeChangedCB);
}

float Number::getValue() const
{
    float v = value_;
    getValue(&v, nullptr);
    return v;
}

int Number::getValue(float* out, MStatus* status) const
{
    if (!out)
        return 0;
    if (getCB_.willCall()) {
        float fetched = value_;
        if (getCB_.call(0, &fetched, status)) {
            *out = fetched;
            return 1;
        }
    }
    *out = value_;
    if (status)
        status->clear();
    return 1;
}

int Number::isInRange(float value) const
{
    return !range_ || range_->contains(value) ? 1 : 0;
}

int Number::setValue(float value, MStatus* status)
{
    if (!isInRange(value)) {
        // The operator reads the refusal in the unit the value was typed in.
        const Text unit = getUnitId().symbol();
        const Text suffix = unit.isEmpty() ? Text() : Text(u" ") + unit;
        MStatus s(1);
        s << u"The value " << Text::number(toDisplay(value)) << suffix << u" is outside its range, "
          << Text::number(toDisplay(range_->getMinimum())) << u" to "
          << Text::number(toDisplay(range_->getMaximum())) << suffix << u".";
        MStatus::handleIt(s, status);
        return 0;
    }
    bool handled = setCB_.willCall();
    if (handled && !setCB_.call(1, value, status))
        return 0;
    if (!handled && status)
        status->clear();
    // A number that reads its value from its owner keeps what the owner took, which
    // may not be what was asked: a controller's clock runs at the rate it divides
    // down to nearest the one asked for.
    float taken = value;
    if (handled && getCB_.willCall() && !getCB_.call(0, &taken, nullptr))
        taken = value;
    const bool differs = taken != value_ || taken != shown_;
    value_ = taken;
    shown_ = taken;
    if (differs)
        changed(status);
    return 1;
}

int Number::setup(float value, Range& range, MStatus* status)
{
    setRange(&range);
    return setValue(value, status);
}

void Number::setRange(Range* range)
{
    if (range == range_)
        return;
    if (range_)
        range_->disconSetupChangeCB(this, &Number::rangeChangedCB);
    range_ = range;
    if (range_)
        range_->conSetupChangeCB(this, &Number::rangeChangedCB);
    dispatchSetupChanges();
}

int Number::rangeChangedCB(Parameter& range, MStatus*)
{
    if (range.isDeleting()) {
        range.disconSetupChangeCB(this, &Number::rangeChangedCB);
        range_ = nullptr;
    }
    dispatchSetupChanges();
    return 1;
}

void Number::setShownValue(float value)
{
    if (value == shown_)
        return;
    shown_ = value;
    dispatchSetupChanges();
}

UnitId Number::getUnitId() const
{
    if (!range_)
        return UnitId();
    const DimId& dimension = range_->getDimension();
    if (dimension.isNone())
        return UnitId();
    // A unit text of its own governs; one that names no unit of the dimension is a
    // label, and nothing converts.
    if (!unit_.isEmpty())
        return dimension.findUnit(unit_);
    return range_->getDisplayUnit();
}

Text Number::getUnit() const
{
    const UnitId governing = getUnitId();
    return governing.isNone() ? unit_ : governing.symbol();
}

bool Number::isDifference() const
{
    return difference_ || (range_ && range_->isDifference());
}

double Number::toDisplay(double stored) const
{
    if (!range_)
        return stored;
    const UnitId unit = getUnitId();
    const UnitId storage = range_->storageUnit();
    return unit == storage ? stored : shownDigits(Range::convert(stored, storage, unit, isDifference()));
}

double Number::shownResolution() const
{
    double resolution = std::max<double>(range_ ? range_->getResolution() : 0.0, readingResolution_);
    if (!(resolution > 0.0) || !std::isfinite(resolution))
        return 0.0;
    // A step converts by the factor alone.
    return std::fabs(toDisplay(resolution) - toDisplay(0.0));
}

double Number::toStorage(double shown) const
{
    if (!range_)
        return shown;
    const UnitId unit = getUnitId();
    const UnitId storage = range_->storageUnit();
    if (unit != storage) {
        // A range end reads in another unit with the six digits the display prints
        // ("3.93701 in" for 100 mm): a value typed as it reads is that end, not a
        // hair beyond it.
        for (const float end : {range_->getMinimum(), range_->getMaximum()}) {
            const double endShown = Range::convert(end, storage, unit, isDifference());
            if (std::isfinite(endShown) && std::fabs(shown - endShown) <= printedStep(endShown) / 2.0)
                return end;
        }
    }
    return Range::convert(shown, unit, storage, isDifference());
}

int Number::setDisplayValue(double shown, MStatus* status)
{
    return setValue(static_cast<float>(toStorage(shown)), status);
}

void Number::setUnit(const Text& unit)
{
    if (unit == unit_)
        return;
    unit_ = unit;
    dispatchSetupChanges();
}

Number::SetCB* Number::mapSetCB(const Callback& callback)
{
    if (isLocked() || callback.signature() != SetCB::signatureTag())
        return nullptr;
    return setCB_.map(static_cast<const SetCB&>(callback));
}

void Number::unmapSetCB()
{
    setCB_.unmap();
}

Number::GetCB* Number::mapGetCB(const Callback& callback)
{
    if (isLocked() || callback.signature() != GetCB::signatureTag())
        return nullptr;
    return getCB_.map(static_cast<const GetCB&>(callback));
}

void Number::unmapGetCB()
{
    getCB_.unmap();
}

int Number::isEqual(const VObject* other) const
{
    const Number* o = cvCast<Number>(other);
    if (!o || !Parameter::isEqual(other))
        return 0;
    if (o == this)
        return 1;
    bool rangesEqual = o->range_ == range_ || (o->range_ && range_ && o->range_->isEqual(range_));
    return o->value_ == value_ && o->unit_ == unit_ && rangesEqual;
}

// Record (version 1): version, the Parameter record, value, shown value (doubles), unit
// text. The range binding is not stored: the range belongs to the model, which binds it
// again (a stored binding would make the archive create a second, unowned range).
void Number::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
    archiver.putDouble(value_);
    archiver.putDouble(shown_);
    archiver.putString(unit_.str());
}

void Number::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
    const double value = archiver.getDouble();
    const double shown = archiver.getDouble();
    unit_ = Text(archiver.getString());
    // A value is a float: NaN, an infinity or a larger number is damage, not a setting.
    // What is shown may be NaN: the mark of no value (a row without a signal, a
    // calculation without a value), which a save keeps as it stood.
    if (!VArchiver::isFloatValue(value) || !(std::isnan(shown) || VArchiver::isFloatValue(shown))) {
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
        return;
    }
    value_ = static_cast<float>(value);
    shown_ = static_cast<float>(shown);
}
