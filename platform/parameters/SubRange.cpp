/*
 * Keeps a range inside a parent range by clamping limits before the base class checks and stores
 * them. It listens to the parent: a change there refits the limits, copies the parent's dimension
 * and resolution, and fires this range's own callbacks if something changed. When the parent is
 * deleted the link is dropped and the last limits stay.
 */
#include "platform/parameters/SubRange.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>

CV_REGISTER(SubRange, Range)

SubRange::SubRange() = default;

SubRange::SubRange(Range* parent)
{
    setParentRange(parent);
}

SubRange::~SubRange()
{
    setDeletingFlag();
    if (parent_)
        parent_->disconSetupChangeCB(this, &SubRange::parentChangedCB);
}

void SubRange::setParentRange(Range* parent)
{
    if (parent == this)
        return;
    if (parent_)
        parent_->disconSetupChangeCB(this, &SubRange::parentChangedCB);
    parent_ = parent;
    if (parent_) {
        parent_->conSetupChangeCB(this, &SubRange::parentChangedCB);
        // Overwrites limits held before the call, including limits just read from a record. With a
        // null parent they stay as they were.
        store(parent_->getMinimum(), parent_->getMaximum(), parent_->getDimension(),
              parent_->getResolution());
        parentUnitSeen_ = parent_->getDisplayUnit();
    }
}

float SubRange::clamp(float value) const
{
    if (!parent_)
        return value;
    return std::clamp(value, parent_->getMinimum(), parent_->getMaximum());
}

void SubRange::fitToParent()
{
    if (!parent_)
        return;
    float lo = clamp(getMinimum());
    float hi = clamp(getMaximum());
    // A sub-range of 2..8 becomes 2..5 when the parent shrinks to 0..5, and 10..10 when the parent
    // moves to 10..20. A resolution set on the sub-range itself is replaced here.
    store(lo, std::max(lo, hi), parent_->getDimension(), parent_->getResolution());
}

int SubRange::parentChangedCB(Parameter& parent, MStatus*)
{
    if (parent.isDeleting()) {
        parent.disconSetupChangeCB(this, &SubRange::parentChangedCB);
        parent_ = nullptr;
        return 1;
    }
    fitToParent();
    const UnitId unit = parent_->getDisplayUnit();
    // A new unit in the parent changes no stored field, so store() would not fire for it.
    if (!(unit == parentUnitSeen_)) {
        parentUnitSeen_ = unit;
        dispatchSetupChanges();
    }
    return 1;
}

UnitId SubRange::getDisplayUnit() const
{
    const UnitId own = chosenUnit();
    // The parent's unit is used only when no unit was chosen and the dimensions agree.
    if (!own.isNone() || !parent_ || !(parent_->getDimension() == getDimension()))
        return own.isNone() ? Range::getDisplayUnit() : own;
    return parent_->getDisplayUnit();
}

int SubRange::setMinimum(float minimum, MStatus* status)
{
    // Clamping comes first: with parent 0..10 and own limits 2..8, -3 is stored as 0, while 12
    // becomes 10 and is refused because 10 > 8.
    return Range::setMinimum(clamp(minimum), status);
}

int SubRange::setMaximum(float maximum, MStatus* status)
{
    return Range::setMaximum(clamp(maximum), status);
}

int SubRange::setRange(float minimum, float maximum, const DimId& dimension, float resolution,
                       MStatus* status)
{
    // With a parent the dimension passed in is ignored, but the resolution is taken as given.
    return Range::setRange(clamp(minimum), clamp(maximum), parent_ ? parent_->getDimension() : dimension,
                           resolution, status);
}

void SubRange::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Range::putTo(archiver);
}

void SubRange::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Range::getFrom(archiver);
}
