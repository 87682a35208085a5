/*
 * Loads a sensor's ranges, or one range given by value, into the controller record behind
 * condHandle and keeps a calibration date and word beside it for the ranges. A set-up resets the
 * record, defines its type and then sends scale and polarity. The Cond calls work on the handle,
 * so allocate must have run with an owner input first; the Cd calls that pick the current range or
 * unassign the sensor go by the input number. Outside RealController the set-up sends nothing to
 * the controller and succeeds, but a sensor without ranges is still refused.
 */
#include "signals/ExternalRangeOnly.h"

#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/ExternalInput.h"
#include "signals/SensorRecord.h"

#include <algorithm>
#include <vector>

CV_REGISTER(ExternalRangeOnly, KRMSysObject)

ExternalRangeOnly::ExternalRangeOnly(System* owner, ExternalInput* input, short number)
    : KRMSysObject(owner, nullptr), inputNumber(number), ownerInput(input)
{
    allocate();
}

// The leading int only selects this overload; its value is ignored and the object is allocated in
// the same way.
ExternalRangeOnly::ExternalRangeOnly(int, System* owner, ExternalInput* input, short number)
    : ExternalRangeOnly(owner, input, number)
{
}

ExternalRangeOnly::~ExternalRangeOnly()
{
    setDeletingFlag();
    // With the controller gone there is nothing to answer a close, so the handle is just let go.
    if (controllerGone())
        condHandle.release();
    else
        condHandle.close(statusWord());
}

// The channel comes from ownerInput, so a default-constructed object gets no record until getFrom
// has read its owner.
void ExternalRangeOnly::allocate()
{
    if (programRunMode == RealController && ownerInput)
        CondAllocate(condHandle.receive(), ownerInput->channel, statusWord());
}

int ExternalRangeOnly::setupFromSensor(const Text& dimensionName, const Text& sensor, MStatus* status)
{
    clearStatus();
    KrmList* ranges = SnExtGetRanges(0, sensor.gets(), dimensionName.gets(), statusWord());
    // Each exit below has to free the list. The pointer is set to null afterwards, so a further
    // call would do nothing.
    auto freeRanges = [&] {
        if (ranges)
            SnExtFreeList(ranges);
        ranges = nullptr;
    };
    if (getStatus() != 0 || !ranges || ListLength(ranges) == 0) {
        freeRanges();
        return SensorRecord::refuseNotFound(true, sensor, status);
    }
    const bool real = programRunMode == RealController;
    if (real) {
        CondResetConditioner(condHandle, statusWord());
        if (!isStatusOk()) {
            freeRanges();
            return MStatus::refuse(1230, status);
        }
        // Type 3 is the range-only conditioner. It is defined on the freshly reset record, before
        // any range is added.
        CondDefType(condHandle, 3, statusWord());
        if (!isStatusOk()) {
            freeRanges();
            return MStatus::refuse(1234, status);
        }
    }
    std::vector<unsigned char> record(KRM_EXT_SENSOR_RECORD_SIZE);
    bool failed = false;
    // r walks the names in the file while i counts the ranges loaded. With three names and no
    // record for the second, the first and third become ranges 1 and 2, kept in slots 0 and 1.
    // Loading stops after six.
    int i = 0;
    const int32_t count = ListLength(ranges);
    for (int32_t r = 0; r < count && i < kRanges && !failed; ++r) {
        int16_t word = 0;
        const char16_t* rangeName = ListFindIth(ranges, r, &word);
        if (!rangeName || word != 0)
            continue;
        // The buffer is reused, so it is zeroed to keep the previous range's bytes out of this
        // one.
        std::fill(record.begin(), record.end(), 0);
        if (!SnExtGetSensor(0, record.data(), sensor.gets(), rangeName))
            continue; // a missing record uses no range number
        // The card takes the full scale in the storage unit, as the program reads it, and
        // an offset that holds the shift between the zeros of the two units.
        const Text recordUnit = SensorRecord::textAt(record, SensorRecord::kExtUnitField);
        const double factor = SensorRecord::storageFactor(recordUnit, dimensionName);
        float fullScale = SensorRecord::storedAt(record, SensorRecord::kFullScaleAt, factor);
        int16_t polarity = 0;
        // The negated test also takes zero and not-a-number this way. A full scale of -10 goes out
        // as 10 with polarity 1, one of 10 as 10 with polarity 0.
        if (!(fullScale > 0.0f)) {
            // An inverted sensor: the card gets the magnitude and the inverted polarity.
            polarity = 1;
            fullScale = -fullScale;
        }
        if (real) {
            clearStatus();
            // The scale and polarity calls carry no range number, so the range is added and
            // selected before them. A failed step skips the rest.
            CondAddRange(condHandle, statusWord());
            if (isStatusOk())
                CondSetRange(condHandle, static_cast<int16_t>(i + 1), statusWord());
            if (isStatusOk())
                CondSetADRangeScale(condHandle, fullScale,
                                    SensorRecord::storedOffset(record, recordUnit, dimensionName), statusWord());
            if (isStatusOk())
                CondSetADPolarity(condHandle, polarity, statusWord());
            if (!isStatusOk()) {
                // Leaves the loop instead of returning, so that the list is freed before the
                // refusal.
                failed = true;
                break;
            }
        }
        // Slots count from 0, controller ranges from 1. This also runs without a controller, so
        // the dates are known in simulation too.
        rangeCalDates[static_cast<std::size_t>(i)] = SensorRecord::longAt(record, SensorRecord::kCalDateAt);
        rangeCalWords[static_cast<std::size_t>(i)] = SensorRecord::longAt(record, SensorRecord::kCalWordAt);
        ++i;
    }
    freeRanges();
    if (failed)
        return MStatus::refuse(1232, status);
    if (status)
        status->clear();
    return 1;
}

// Adds and selects no range: the scale and polarity go straight to the freshly reset record.
int ExternalRangeOnly::setupOneRange(float fullScale, float offset, long polarity, MStatus* status)
{
    bool failed = false;
    if (programRunMode == RealController) {
        clearStatus();
        CondResetConditioner(condHandle, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1230, status);
        CondDefType(condHandle, 3, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1234, status);
        CondSetADRangeScale(condHandle, fullScale, offset, statusWord());
        // The result is kept before the status is cleared for the polarity call, which is sent
        // even after a refused scale; either failure refuses the set-up.
        failed = !isStatusOk();
        clearStatus();
        CondSetADPolarity(condHandle, static_cast<int16_t>(polarity), statusWord());
        failed = !isStatusOk() || failed;
    }
    // Values given directly have no calibration record, so those of an earlier sensor are dropped
    // from slot 0. A refused reset or type returns earlier and keeps them.
    rangeCalDates[0] = 0;
    rangeCalWords[0] = 0;
    if (failed)
        return MStatus::refuse(1232, status);
    if (status)
        status->clear();
    return 1;
}

// The number is passed on unchecked; setupFromSensor numbers its ranges from 1.
int ExternalRangeOnly::setCurrentRange(short range, MStatus* status)
{
    if (programRunMode == RealController) {
        clearStatus();
        CdSetInputCurrentRange(inputNumber, range, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1232, status);
    }
    if (status)
        status->clear();
    return 1;
}

// On 0 the reason is left in this object's own status word, as there is no MStatus to fill.
int ExternalRangeOnly::unassignSensor()
{
    if (programRunMode == RealController) {
        clearStatus();
        CdUnassignSensor(inputNumber, statusWord());
        if (!isStatusOk())
            return 0;
    }
    return 1;
}

// Outside RealController the caller's status word is not touched, so the caller must clear it
// beforehand. The same holds for setADRangeScale.
void ExternalRangeOnly::setADPolarity(long polarity, int16_t* status)
{
    if (programRunMode == RealController)
        CondSetADPolarity(condHandle, static_cast<int16_t>(polarity), status);
}

void ExternalRangeOnly::setADRangeScale(float fullScale, float offset, int16_t* status)
{
    if (programRunMode == RealController)
        CondSetADRangeScale(condHandle, fullScale, offset, status);
}

// i counts from 0, so range 1 is read with 0. An i outside 0 to 5 gives 0, the same as a range set
// up by value.
long ExternalRangeOnly::getRangeCalDate(short i) const
{
    return i >= 0 && i < kRanges ? rangeCalDates[static_cast<std::size_t>(i)] : 0;
}

long ExternalRangeOnly::getRangeCalWord(short i) const
{
    return i >= 0 && i < kRanges ? rangeCalWords[static_cast<std::size_t>(i)] : 0;
}

void ExternalRangeOnly::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putLong(inputNumber);
    archiver.putObject(ownerInput);
    archiver.putLong(kRanges);
    for (int i = 0; i < kRanges; ++i) {
        archiver.putLong(rangeCalDates[static_cast<std::size_t>(i)]);
        archiver.putLong(rangeCalWords[static_cast<std::size_t>(i)]);
    }
    archiver.putObject(&name_);
}

void ExternalRangeOnly::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version == 1) {
        inputNumber = static_cast<short>(archiver.getLong());
        ownerInput = archiver.getOwnerAs<ExternalInput>();
        // A date and a word (two longs, ten bytes) for each range.
        const long count = archiver.getCount(10);
        for (long i = 0; i < count && archiver.ok(); ++i) {
            const long date = archiver.getLong();
            const long word = archiver.getLong();
            // Six ranges: further pairs of a damaged file are read and dropped.
            if (i < kRanges) {
                rangeCalDates[static_cast<std::size_t>(i)] = date;
                rangeCalWords[static_cast<std::size_t>(i)] = word;
            }
        }
    } else {
        reportInvalidVersion(archiver, ExternalRangeOnly::classInfo());
    }
    // The handle is not archived, so a new record is requested here, after ownerInput has been
    // read because its channel is needed.
    allocate();
    readCheckMark(archiver);
}

int ExternalRangeOnly::isEqual(const VObject* other) const
{
    const ExternalRangeOnly* o = cvCast<ExternalRangeOnly>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The calibration dates and words are not compared, so a difference in them alone leaves two
    // objects equal.
    return KRMSysObject::isEqual(other) && o->condHandle == condHandle && o->inputNumber == inputNumber &&
           sameOrEqual(o->ownerInput, ownerInput);
}
