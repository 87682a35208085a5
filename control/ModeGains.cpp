/*
 * Keeps each gain's parameter, its sub-range and the shared range bound to one another, with the
 * stored value beside them as the one that binding shows again. Reading a record leaves the set
 * callbacks unmapped, so the mode calls bind after getFrom and then maps its callbacks.
 */
#include "control/ModeGains.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

// The count is held to 0 to kMaxGains because it bounds the loops over the fixed arrays: 6 becomes
// 4 and -1 becomes 0.
ModeGains::ModeGains(int count) : count_(count < 0 ? 0 : (count > kMaxGains ? kMaxGains : count)) {}

ModeGains::~ModeGains()
{
    release();
}

void ModeGains::init(const Default* defaults)
{
    range_.setLimits(0.0f, kGainRangeMax);
    for (int g = 0; g < count_; ++g) {
        stored_[g] = defaults[g].value;
        subRanges_[g].setParentRange(&range_);
        subRanges_[g].setLimits(defaults[g].subRangeMin, defaults[g].subRangeMax);
        parms_[g].setParmName(Text::resource(defaults[g].nameString));
    }
    noteStartingSubRanges(defaults);
    bind();
}

void ModeGains::noteStartingSubRanges(const Default* defaults)
{
    for (int g = 0; g < count_; ++g)
        parms_[g].setStartingSubRange(defaults[g].subRangeMin, defaults[g].subRangeMax);
}

void ModeGains::bind()
{
    for (int g = 0; g < count_; ++g) {
        // The limits are saved first and set again once the parent range is attached, so that
        // attaching it cannot leave them changed.
        const float low = subRanges_[g].getMinimum();
        const float high = subRanges_[g].getMaximum();
        parms_[g].setRange(&range_);
        subRanges_[g].setParentRange(&range_);
        subRanges_[g].setLimits(low, high);
        parms_[g].setSubRange(&subRanges_[g]);
        MStatus ignored;
        parms_[g].setValue(stored_[g], &ignored);
    }
}

void ModeGains::disconnect()
{
    for (int g = 0; g < count_; ++g)
        parms_[g].unmapSetCB();
}

void ModeGains::release()
{
    for (int g = 0; g < count_; ++g) {
        parms_[g].lock(0);
        parms_[g].unmapSetCB();
        // The ranges are declared after the parameters and are destroyed before them, so the
        // pointers to them are dropped here.
        parms_[g].setSubRange(nullptr);
        parms_[g].releaseRange();
        subRanges_[g].setParentRange(nullptr);
    }
}

void ModeGains::readBack(const float* values)
{
    disconnect();
    for (int g = 0; g < count_; ++g) {
        SubRange& sub = subRanges_[g];
        // The sub-range grows before the value is set, so the value fits: with limits of 0.1 and
        // 10, a reported 12 moves the maximum to 12 and a reported 0.05 moves the minimum to 0.05.
        if (values[g] > sub.getMaximum())
            sub.setMaximum(values[g]);
        if (values[g] < sub.getMinimum())
            sub.setMinimum(values[g]);
        MStatus ignored;
        parms_[g].setValue(values[g], &ignored);
        parms_[g].setShownValue(values[g]);
        // Stored as the parameter gives it back, so the two agree even if it adjusted the value.
        stored_[g] = parms_[g].getValue();
    }
}

void ModeGains::withValue(int g, float value, float* out) const
{
    for (int i = 0; i < count_; ++i)
        out[i] = i == g ? value : stored_[i];
}

int ModeGains::isEqual(const ModeGains& other) const
{
    if (other.count_ != count_ || !other.range_.isEqual(&range_))
        return 0;
    for (int g = 0; g < count_; ++g)
        if (!other.parms_[g].isEqual(&parms_[g]) || !other.subRanges_[g].isEqual(&subRanges_[g]))
            return 0;
    return 1;
}

void ModeGains::putTo(VArchiver& archiver)
{
    // getFrom reads in this same order, so a change here must be made there too.
    archiver.putObject(&range_);
    for (int g = 0; g < count_; ++g) {
        archiver.putDouble(stored_[g]);
        archiver.putObject(&subRanges_[g]);
        archiver.putObject(&parms_[g]);
    }
}

void ModeGains::getFrom(VArchiver& archiver)
{
    disconnect();
    archiver.getObject(&range_);
    for (int g = 0; g < count_; ++g) {
        stored_[g] = static_cast<float>(archiver.getDouble());
        archiver.getObject(&subRanges_[g]);
        archiver.getObject(&parms_[g]);
    }
}
