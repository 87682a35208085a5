/*
 * Holds a compensator's convergence rate as a ranged parameter and keeps the controller's copy in
 * step with it. A change of convergenceRate runs convergenceRateCB, which offers the value to the
 * controller and stores it in rateValue only when it is accepted. Construction, archive reading
 * and resendRecords send rateValue directly instead, since the callback is not the route there.
 * The parameter refers to the two range members, so making, reading and destroying must bind and
 * unbind them in order.
 */
#include "control/CompensatorValues.h"

#include "control/ControlChannel.h"
#include "core/system/ProfileKeys.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(CompensatorValues, Compensator)

namespace {
// The top of the range every compensator value lies in.
constexpr float kValueRangeMax = 1.0e6f;
} // namespace

CompensatorValues::CompensatorValues(int, System* owner, ControlChannel* ch, short number)
    : Compensator(0, owner, ch, number)
{
    rateRange.setLimits(0.0f, kValueRangeMax);
    rateValue = 1.0f;
    convergenceRate.setRange(&rateRange);
    rateSubRange.setParentRange(&rateRange);
    rateSubRange.setLimits(0.0f, 2.0f);
    convergenceRate.setSubRange(&rateSubRange);
    convergenceRate.setParmName(Text::resource(8085));
    MStatus ignored;
    convergenceRate.setValue(rateValue, &ignored);
    // The callback is not mapped yet, so setValue above did not reach the controller; the starting
    // rate 1.0 is sent here and noteMade keeps a refusal.
    sendConvergenceRate();
    noteMade();
    mapRateCB();
}

CompensatorValues::~CompensatorValues()
{
    // Members are destroyed in reverse order of declaration: rateRange, rateSubRange, then
    // convergenceRate. The parameter thus outlives both ranges and must let go of them here.
    convergenceRate.lock(0);
    convergenceRate.unmapSetCB();
    convergenceRate.setSubRange(nullptr);
    convergenceRate.releaseRange();
    rateSubRange.setParentRange(nullptr);
}

void CompensatorValues::mapRateCB()
{
    mapUnlocked(convergenceRate, this, &CompensatorValues::convergenceRateCB);
}

void CompensatorValues::setRate(float value, float subRangeMax)
{
    // The new top goes in before the value, so a rate above the constructor's top of 2.0 is set
    // against the widened sub-range.
    rateSubRange.setMaximum(subRangeMax);
    convergenceRate.setStartingSubRange(rateSubRange.getMinimum(), subRangeMax);
    MStatus ignored;
    convergenceRate.setValue(value, &ignored);
    noteMade();
}

void CompensatorValues::resendRecords()
{
    Compensator::resendRecords();
    sendConvergenceRate();
    clearStatus();
}

void CompensatorValues::sendConvergenceRate()
{
    if (programRunMode == RealController && channel)
        SgcSetCompCRate(sgcHandle(), compNumber, rateValue, statusWord());
}

int CompensatorValues::convergenceRateCB(float value, MStatus* status)
{
    // An old error left in the status would otherwise read as a refusal below. Outside
    // RealController nothing is sent, the status stays 0 and the value is accepted.
    clearStatus();
    if (programRunMode == RealController)
        SgcSetCompCRate(sgcHandle(), compNumber, value, statusWord());
    if (getStatus() != 0)
        return MStatus::refuse(1390, status);
    if (status)
        status->clear();
    rateValue = value;
    return 1;
}

template <class Writer> void CompensatorValues::writeRate(Writer& writer)
{
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
    writer.beginGroup();
    writer.writeConvText(width, 8090, convergenceRate);
    writer.endGroup();
}

void CompensatorValues::printToPort(KRMPort& port)
{
    KRMSysObject::printToPort(port);
    writeRate(port);
}

void CompensatorValues::printToFile(KRMFile& file)
{
    KRMSysObject::printToFile(file);
    writeRate(file);
}

int CompensatorValues::isEqual(const VObject* other) const
{
    const CompensatorValues* o = cvCast<CompensatorValues>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return Compensator::isEqual(other) && o->convergenceRate.isEqual(&convergenceRate) &&
           o->rateSubRange.isEqual(&rateSubRange) && o->rateRange.isEqual(&rateRange);
}

void CompensatorValues::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Compensator::putTo(archiver);
    archiver.putObject(&rateRange);
    archiver.putDouble(rateValue);
    archiver.putObject(&rateSubRange);
    archiver.putObject(&convergenceRate);
    archiver.putObject(&name_);
}

void CompensatorValues::getFrom(VArchiver& archiver)
{
    // Unmapped so that restoring the parameter does not run the callback; mapRateCB puts it back
    // after either branch.
    convergenceRate.unmapSetCB();
    if (archiver.getLong() == 1) {
        Compensator::getFrom(archiver);
        archiver.getObject(&rateRange);
        rateValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&rateSubRange);
        archiver.getObject(&convergenceRate);
        // The bindings are not part of the records.
        const float low = rateSubRange.getMinimum();
        const float high = rateSubRange.getMaximum();
        // The limits just read were saved first and are set again once the parent is bound, so
        // binding cannot change them.
        convergenceRate.setRange(&rateRange);
        rateSubRange.setParentRange(&rateRange);
        rateSubRange.setLimits(low, high);
        convergenceRate.setSubRange(&rateSubRange);
    } else {
        reportInvalidVersion(archiver, CompensatorValues::classInfo());
        markUnread();
    }
    sendConvergenceRate();
    mapRateCB();
    readCheckMark(archiver);
}
