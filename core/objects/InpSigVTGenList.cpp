/*
 * Supplies a list of input signals with new values on each timer tick. The run mode decides the
 * source: one controller read that fills values_, or a counter that takes its place. The tick then
 * walks the list and gives each polled signal the entry at its channel number. initValues sizes
 * the buffer in the constructors, before a tick can use it.
 */
#include "core/objects/InpSigVTGenList.h"

#include "core/objects/PolledInputSignal.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>

CV_REGISTER(InpSigVTGenList, ValidTimerGenList)

float InpSigVTGenList::simulationCounter = 0.0f;

namespace {
constexpr short kSimulatedValueCount = 14;
}

InpSigVTGenList::InpSigVTGenList()
{
    initValues();
}

InpSigVTGenList::InpSigVTGenList(System* owner) : ValidTimerGenList(owner)
{
    initValues();
}

InpSigVTGenList::~InpSigVTGenList()
{
    setDeletingFlag();
}

void InpSigVTGenList::initValues()
{
    if (KRMObject::programRunMode == KRMObject::RunModeUnknown)
        KRMObject::readProgramRunMode();
    valueCount_ = KRMObject::programRunMode == KRMObject::RealController ? static_cast<short>(KRM_AD_VALUE_COUNT)
                                                                         : kSimulatedValueCount;
    // Room for every value the controller read gives, whatever the count in use.
    values_.assign(static_cast<std::size_t>(std::max<int>(valueCount_, KRM_AD_VALUE_COUNT)), 0.0f);
}

void InpSigVTGenList::timerTick()
{
    if (KRMObject::programRunMode == KRMObject::RealController) {
        int16_t status = 0;
        AioADReadAllPlusSgc(values_.data(), &status);
        // A failed read ends the tick here, so no signal takes a value from it.
        if (status != 0) {
            reportLostLink(status);
            return;
        }
    } else {
        simulationCounter += 1.0f;
        // The counter runs from 1 to 100 and then to 0; at 5, channel 3 gets 3 + 5 = 8.
        if (simulationCounter > 100.0f)
            simulationCounter = 0.0f;
        for (short i = 0; i < valueCount_; ++i)
            values_[static_cast<std::size_t>(i)] = static_cast<float>(i) + simulationCounter;
    }
    setListLocked(1);
    for (int i = 0; i < getCount(); ++i) {
        auto* signal = dynamic_cast<PolledInputSignal*>(getItemAt(i));
        if (!signal)
            continue;
        short channel = signal->getControllerChannel();
        // Channel 0 and numbers from valueCount_ up are left out: with a count of 14, channels 1
        // to 13 are served.
        if (channel > 0 && channel < valueCount_)
            signal->setCurrentValue(values_[static_cast<std::size_t>(channel)]);
    }
    setListLocked(0);
}

int InpSigVTGenList::isEqual(const VObject* other) const
{
    const InpSigVTGenList* o = cvCast<InpSigVTGenList>(other);
    return o && (o == this || ValidTimerGenList::isEqual(other));
}

void InpSigVTGenList::putTo(VArchiver& archiver)
{
    ValidTimerGenList::putTo(archiver);
    archiver.putLong(1);
}

void InpSigVTGenList::getFrom(VArchiver& archiver)
{
    // The base part comes before the version, in the order putTo writes them.
    ValidTimerGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, InpSigVTGenList::classInfo());
}
