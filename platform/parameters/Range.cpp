/*
 * Holds the limits, resolution and dimension of a value and converts between the storage unit and
 * the unit shown. Changes to the stored fields pass through store(), which marks the range
 * modified and fires the callbacks once. The display unit, unit source and difference flag only
 * fire the callbacks, because they are not part of the record. A range with a unit source listens
 * to it and fires in turn when the source's unit changes, so a change travels down a chain of
 * ranges.
 */
#include "platform/parameters/Range.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

#include <cmath>

CV_REGISTER(Range, Parameter)

Range::Range() = default;

Range::Range(float minimum, float maximum, const DimId& dimension, float resolution)
    : minimum_(minimum), maximum_(maximum), resolution_(resolution), dimension_(dimension)
{
}

Range::~Range()
{
    // Followers hear of the deletion before the range lets go of its own source.
    setDeletingFlag();
    if (unitSource_)
        unitSource_->disconSetupChangeCB(this, &Range::unitSourceChangedCB);
}

UnitId Range::chosenUnit() const
{
    if (dimension_.isNone())
        return UnitId();
    // A unit set here wins over the source's, but only if it fits the dimension; a misfit is
    // skipped, not cleared, and counts again if the dimension later matches.
    if (!displayUnit_.isNone() && displayUnit_.dimensionIndex() == dimension_.index())
        return displayUnit_;
    // A chain of sources ends: every step goes to another range, and a range never
    // takes itself as its source; the depth cap guards against a ring made by hand.
    int depth = 0;
    // Looks at up to 16 sources, nearest first. It reads displayUnit_ and not getDisplayUnit(), so
    // a source's fallback unit does not pass for an explicit choice.
    for (const Range* r = unitSource_; r && depth < 16; r = r->unitSource_, ++depth) {
        const UnitId unit = r->displayUnit_;
        if (!unit.isNone() && unit.dimensionIndex() == dimension_.index())
            return unit;
    }
    return UnitId();
}

UnitId Range::getDisplayUnit() const
{
    if (dimension_.isNone())
        return UnitId();
    UnitId unit = chosenUnit();
    // Without an explicit choice the dimension's assigned unit is used, and failing that the
    // storage unit, which needs no conversion.
    if (unit.isNone())
        unit = dimension_.unit();
    if (unit.isNone())
        unit = dimension_.storageUnit();
    return unit;
}

void Range::setDisplayUnit(const UnitId& unit)
{
    if (unit == displayUnit_)
        return;
    displayUnit_ = unit;
    dispatchSetupChanges();
}

void Range::setUnitSource(Range* source)
{
    if (source == this || source == unitSource_)
        return;
    // The old source must lose its callback before the pointer is replaced, or it would go on
    // calling this range.
    if (unitSource_)
        unitSource_->disconSetupChangeCB(this, &Range::unitSourceChangedCB);
    unitSource_ = source;
    if (unitSource_)
        unitSource_->conSetupChangeCB(this, &Range::unitSourceChangedCB);
    // Remembers the unit now in force, so that unitSourceChangedCB can tell a change of unit from
    // other changes of the source.
    sourceUnitSeen_ = unitSource_ ? unitSource_->getDisplayUnit() : UnitId();
    dispatchSetupChanges();
}

int Range::unitSourceChangedCB(Parameter& source, MStatus*)
{
    if (source.isDeleting()) {
        source.disconSetupChangeCB(this, &Range::unitSourceChangedCB);
        // Cleared before firing, because a follower may ask for the display unit, which walks
        // through unitSource_.
        unitSource_ = nullptr;
        sourceUnitSeen_ = UnitId();
        dispatchSetupChanges();
        return 1;
    }
    // Only a change of the source's unit concerns this range: its numbers show afresh.
    const UnitId unit = unitSource_ ? unitSource_->getDisplayUnit() : UnitId();
    if (unit == sourceUnitSeen_)
        return 1;
    // Stored before firing, so a repeated notification with the same unit stops at the test above.
    sourceUnitSeen_ = unit;
    dispatchSetupChanges();
    return 1;
}

bool Range::isDifference() const
{
    int depth = 0;
    // One range of differences anywhere along the chain is enough; the walk covers this range and
    // up to 15 sources.
    for (const Range* r = this; r && depth < 16; r = r->unitSource_, ++depth)
        if (r->difference_)
            return true;
    return false;
}

void Range::setDifference(bool difference)
{
    if (difference == difference_)
        return;
    difference_ = difference;
    dispatchSetupChanges();
}

double Range::convert(double value, const UnitId& from, const UnitId& to, bool difference)
{
    if (from == to || from.isNone() || to.isNone())
        return value;
    double out = value;
    if (!from.convert(value, to, out))
        return value;
    // Subtracting the converted zero removes the offset and leaves the factor: 10 degC converts to
    // 50 degF and 0 degC to 32 degF, so a band of 10 becomes 50 - 32 = 18.
    if (difference) {
        double zero = 0.0;
        from.convert(0.0, to, zero);
        out -= zero;
    }
    return out;
}

int Range::refuse(MStatus* status, const char16_t* text)
{
    MStatus s(1);
    s << text;
    MStatus::handleIt(s, status);
    // Always 0, so a setter can return this call directly as its refusal.
    return 0;
}

void Range::store(float minimum, float maximum, const DimId& dimension, float resolution, MStatus* status)
{
    // Setting the values already held fires nothing and does not mark the range modified.
    if (minimum == minimum_ && maximum == maximum_ && dimension == dimension_ && resolution == resolution_)
        return;
    minimum_ = minimum;
    maximum_ = maximum;
    dimension_ = dimension;
    resolution_ = resolution;
    // All four fields are in place by now, so followers never see a half-changed range.
    changed(status);
}

int Range::setMinimum(float minimum, MStatus* status)
{
    if (minimum > maximum_)
        return refuse(status, u"The minimum must not be greater than the maximum.");
    // Cleared before store(), which hands the same status to the callbacks; clearing it afterwards
    // would wipe what they report.
    if (status)
        status->clear();
    store(minimum, maximum_, dimension_, resolution_, status);
    return 1;
}

int Range::setMaximum(float maximum, MStatus* status)
{
    if (maximum < minimum_)
        return refuse(status, u"The maximum must not be less than the minimum.");
    if (status)
        status->clear();
    store(minimum_, maximum, dimension_, resolution_, status);
    return 1;
}

void Range::setResolution(float resolution)
{
    store(minimum_, maximum_, dimension_, resolution);
}

void Range::setDimension(const DimId& dimension)
{
    store(minimum_, maximum_, dimension, resolution_);
}

int Range::setRange(float minimum, float maximum, const DimId& dimension, float resolution, MStatus* status)
{
    // Checks the new limits against each other, not against the old ones. From 0..1 a move to
    // 5..10 works here, while setMinimum(5) alone is refused because 5 > 1.
    if (minimum > maximum)
        return refuse(status, u"The minimum must not be greater than the maximum.");
    if (status)
        status->clear();
    store(minimum, maximum, dimension, resolution, status);
    return 1;
}

int Range::contains(float value) const
{
    // With limits 0..10 and resolution 0.5 the slack is 0.25, so -0.25 to 10.25 is accepted. A
    // resolution of zero or less gives no slack.
    float slack = resolution_ > 0.0f ? resolution_ / 2 : 0.0f;
    return value >= minimum_ - slack && value <= maximum_ + slack ? 1 : 0;
}

int Range::isEqual(const VObject* other) const
{
    const Range* o = cvCast<Range>(other);
    if (!o || !Parameter::isEqual(other))
        return 0;
    // Display unit, unit source and difference flag are left out of the comparison, as they are
    // out of the record.
    return o == this || (o->minimum_ == minimum_ && o->maximum_ == maximum_ &&
                         o->resolution_ == resolution_ && o->dimension_ == dimension_);
}

void Range::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
    archiver.putDouble(minimum_);
    archiver.putDouble(maximum_);
    archiver.putDouble(resolution_);
    archiver.putObject(&dimension_, 1);
}

void Range::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
    const double minimum = archiver.getDouble();
    const double maximum = archiver.getDouble();
    const double resolution = archiver.getDouble();
    archiver.getObject(&dimension_);
    // Tested as doubles before narrowing; a value that fails the test fails the archive and leaves
    // the old limits and resolution in place.
    if (!VArchiver::isFloatValue(minimum) || !VArchiver::isFloatValue(maximum) ||
        !VArchiver::isFloatValue(resolution)) {
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
        return;
    }
    minimum_ = static_cast<float>(minimum);
    maximum_ = static_cast<float>(maximum);
    resolution_ = static_cast<float>(resolution);
    // Keeps minimum <= maximum whatever the record holds: 5 and 3 load as 5..5.
    if (minimum_ > maximum_)
        maximum_ = minimum_;
}
