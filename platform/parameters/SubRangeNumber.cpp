#include "platform/parameters/SubRangeNumber.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SubRangeNumber, Number)

SubRangeNumber::SubRangeNumber()
{
    own_.conSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
}

SubRangeNumber::SubRangeNumber(float value) : Number(value)
{
    own_.conSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
}

SubRangeNumber::SubRangeNumber(const Text& name, float value) : Number(name, value)
{
    own_.conSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
}

SubRangeNumber::~SubRangeNumber()
{
    setDeletingFlag();
    if (sub_)
        sub_->disconSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
    // The number's range binding is dropped before own_ goes, so nothing calls back.
    releaseRange();
}

void SubRangeNumber::setSubRange(SubRange* subRange)
{
    SubRange* next = subRange ? subRange : &own_;
    if (next == sub_)
        return;
    if (sub_)
        sub_->disconSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
    sub_ = next;
    sub_->conSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
    dispatchSetupChanges();
}

void SubRangeNumber::setRange(Range* range)
{
    own_.setParentRange(range);
    Number::setRange(range);
}

void SubRangeNumber::setStartingSubRange(float minimum, float maximum)
{
    hasStarting_ = minimum < maximum;
    startingMin_ = minimum;
    startingMax_ = maximum;
}

bool SubRangeNumber::getStartingSubRange(float& minimum, float& maximum) const
{
    minimum = startingMin_;
    maximum = startingMax_;
    return hasStarting_;
}

void SubRangeNumber::widenSubRangeTo(float value)
{
    if (!sub_)
        return;
    if (value > sub_->getMaximum())
        sub_->setMaximum(value);
    if (value < sub_->getMinimum())
        sub_->setMinimum(value);
}

int SubRangeNumber::rangeChangedCB(Parameter& range, MStatus* status)
{
    if (range.isDeleting())
        own_.setParentRange(nullptr);
    return Number::rangeChangedCB(range, status);
}

int SubRangeNumber::subRangeChangedCB(Parameter& subRange, MStatus*)
{
    if (subRange.isDeleting() && &subRange != &own_) {
        subRange.disconSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
        sub_ = &own_;
        own_.conSetupChangeCB(this, &SubRangeNumber::subRangeChangedCB);
    }
    if (!isDeleting())
        dispatchSetupChanges();
    return 1;
}

int SubRangeNumber::isEqual(const VObject* other) const
{
    const SubRangeNumber* o = cvCast<SubRangeNumber>(other);
    return o && Number::isEqual(other) && (o == this || o->sub_->isEqual(sub_));
}

void SubRangeNumber::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Number::putTo(archiver);
    archiver.putDouble(own_.getMinimum());
    archiver.putDouble(own_.getMaximum());
}

void SubRangeNumber::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Number::getFrom(archiver);
    float minimum = static_cast<float>(archiver.getDouble());
    float maximum = static_cast<float>(archiver.getDouble());
    if (minimum <= maximum)
        own_.setRange(minimum, maximum, own_.getDimension(), own_.getResolution());
}
