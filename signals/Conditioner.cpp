/*
 * Keeps a conditioner card on the controller in step with its input. An object allocates its card
 * as soon as it knows the input, and a download then resets that card and fills it with one card
 * range per readable database range, handing each record to the kind's sendRange() and
 * keepRange(). Card settings are sent only in RealController mode; in the other modes the same
 * methods update the program's own state and succeed. The controller calls made through the
 * object's handle mostly share one status word, which an operation clears first and tests after
 * each step, so a later call never hides an earlier refusal.
 */
#include "signals/Conditioner.h"

#include "core/objects/ControllerRefusal.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/CondInputSignal.h"
#include "signals/SensorRecord.h"

#include <algorithm>
#include <memory>

namespace {
constexpr long kDetachRefused = 1426; // "Error in disconnecting the analog bus"
} // namespace

CV_REGISTER_ABSTRACT(Conditioner, HardwareSlot)

namespace {
using SensorRecord::floatAt;
using SensorRecord::longAt;
using SensorRecord::shortAt;

} // namespace

// An object made this way has no input yet, so no card is allocated. getFrom() sets the input and
// allocates then.
Conditioner::Conditioner()
{
    setMaxNameLength(98);
}

// allocate() reads the channel from ownerInput, so the input must be set by then. The name is
// taken once here, and followOwner() keeps it current afterwards.
Conditioner::Conditioner(System* owner, CondInputSignal* input, short slot)
    : HardwareSlot(owner, slot, Text()), ownerInput(input)
{
    setMaxNameLength(98);
    allocate();
    takeOwnerName();
    followOwner();
}

// The leading int only selects this overload; its value is not used.
Conditioner::Conditioner(int, System* owner, CondInputSignal* input, short slot)
    : Conditioner(owner, input, slot)
{
}

Conditioner::~Conditioner()
{
    // With the controller gone the handle is dropped without a call, since there is nothing left
    // to close the card on.
    setDeletingFlag();
    if (controllerGone())
        condHandle.release();
    else
        condHandle.close(statusWord());
    unfollowOwner();
}

void Conditioner::followOwner()
{
    // unfollowOwner() must name the same object and method to take this callback off again.
    if (ownerInput)
        ownerInput->conNameChangeCB(KRMSysObject::NameChangeCB(this, &Conditioner::ownerRenamed));
}

// A second call does nothing. The input is let go before the base call, because unfollowOwner()
// skips its work once linksReleased() is true.
void Conditioner::releaseLinks()
{
    if (linksReleased())
        return;
    unfollowOwner();
    HardwareSlot::releaseLinks();
}

void Conditioner::unfollowOwner()
{
    // Released with its configuration, it follows its input no more.
    if (ownerInput && !linksReleased())
        ownerInput->disconNameChangeCB(KRMSysObject::NameChangeCB(this, &Conditioner::ownerRenamed));
}

void Conditioner::takeOwnerName()
{
    // An input named "Load" gives "Load:" followed by string 3095.
    if (ownerInput)
        setNameDirect(ownerInput->getName() + Text(u":") + Text::resource(3095));
}

int Conditioner::ownerRenamed(KRMSysObject&, MStatus* status)
{
    takeOwnerName();
    if (status)
        status->clear();
    return 1;
}

// A new card is left with excitation 0 and interlock 1 until a download sets it up. Each step runs
// only when the one before gave status 0, and a failure is left in the status word, as there is no
// return value.
void Conditioner::allocate()
{
    if (programRunMode != RealController || !ownerInput)
        return;
    clearStatus();
    CondAllocate(condHandle.receive(), ownerInput->channel, statusWord());
    if (getStatus() == 0)
        CondSetExcitation(condHandle, 0.0f, statusWord());
    if (getStatus() == 0)
        CondSetIntlk(condHandle, 1, statusWord());
}

// The base card cannot download and refuses; a kind overrides this and calls runDownload() with
// its card type.
int Conditioner::downloadSensor(const Text&, const Text&, MStatus* status)
{
    return MStatus::refuse(1231, status);
}

// No steps to send, so none can fail.
void Conditioner::sendRange(const std::vector<unsigned char>&, int16_t, int* failedStep)
{
    *failedStep = 0;
}

// Seven calls are counted from 6, so 13 is returned for the kind's next step. If the third call,
// the fine gain, fails, *failedStep becomes 8, the other four calls are skipped, yet the count
// still reaches 13.
int Conditioner::sendCommonRange(const std::vector<unsigned char>& r, int* failedStep)
{
    int step = 6;
    *failedStep = 0;
    sendStep(step, failedStep, [&] { CondSetSummingGain(condHandle, shortAt(r, 2584), statusWord()); });
    sendStep(step, failedStep, [&] { CondSetCoarseGain(condHandle, shortAt(r, 2586), statusWord()); });
    sendStep(step, failedStep, [&] { CondSetFineGain(condHandle, floatAt(r, 2580), statusWord()); });
    sendStep(step, failedStep, [&] { CondSetDeltaK(condHandle, floatAt(r, 2576), statusWord()); });
    sendStep(step, failedStep, [&] { CondSetExcitation(condHandle, floatAt(r, 2588), statusWord()); });
    sendStep(step, failedStep, [&] { CondSetXducerPolarity(condHandle, shortAt(r, 2596), statusWord()); });
    sendStep(step, failedStep, [&] { CondSetFilter(condHandle, shortAt(r, 2598), statusWord()); });
    return step;
}

// `index` counts from 0, one below the card's own range number, and must stay under kRanges as it
// is not checked here.
void Conditioner::keepRange(const std::vector<unsigned char>& record, int index)
{
    rangeCalDates[static_cast<std::size_t>(index)] = longAt(record, SensorRecord::kCalDateAt);
    rangeCalWords[static_cast<std::size_t>(index)] = longAt(record, SensorRecord::kCalWordAt);
}

// Card ranges are numbered without gaps. For database ranges A, B and C with B unreadable, A
// becomes card range 1 and C card range 2, kept at indexes 0 and 1. A sensor with eight readable
// ranges fills six and the rest are left out.
int Conditioner::runDownload(const Text& dimension, const Text& sensor, int16_t cardType, MStatus* status)
{
    std::vector<unsigned char> record(kRecordSize);
    clearStatus();
    KrmList* ranges = SnGetRanges(0, sensor.gets(), dimension.gets(), statusWord());
    // Every way out must free the database's list. The pointer is cleared so that a second call
    // cannot free it twice.
    auto freeRanges = [&] {
        if (ranges)
            SnFreeList(ranges);
        ranges = nullptr;
    };
    // A database error, a missing list and an empty one are all answered as a sensor that was not
    // found, before the card is touched.
    if (getStatus() != 0 || !ranges || ListLength(ranges) == 0) {
        freeRanges();
        return SensorRecord::refuseNotFound(false, sensor, status);
    }
    const bool real = programRunMode == RealController;
    // The old set-up is reset and the card type defined before the first range is added. The
    // refusals differ: 1230 for the reset, 1234 for the type.
    if (real) {
        CondResetConditioner(condHandle, statusWord());
        if (!isStatusOk()) {
            freeRanges();
            return MStatus::refuse(1230, status);
        }
        CondDefType(condHandle, cardType, statusWord());
        if (!isStatusOk()) {
            freeRanges();
            return MStatus::refuse(1234, status);
        }
    }
    bool failed = false;
    int i = 0;
    const int32_t count = ListLength(ranges);
    for (int32_t r = 0; r < count && i < kRanges && !failed; ++r) {
        int16_t word = 0;
        const char16_t* rangeName = ListFindIth(ranges, r, &word);
        if (!rangeName || word != 0)
            continue;
        // One buffer serves all ranges, so it is cleared to keep values of the previous range out
        // of the next.
        std::fill(record.begin(), record.end(), 0);
        if (!SnGetSensor(0, record.data(), sensor.gets(), rangeName))
            continue; // a range whose record cannot be read uses no card range
        // The card takes the range's full scale in the storage unit, as the program reads
        // it, and an offset that holds the shift between the zeros of the two units.
        const Text recordUnit = SensorRecord::textAt(record, SensorRecord::kCondUnitField);
        const double recordFactor = SensorRecord::storageFactor(recordUnit, dimension);
        if (real) {
            const int16_t cardRange = static_cast<int16_t>(i + 1);
            // The calls after CondSetRange carry no range number, so the range must be added and
            // selected before its settings. The first refusal skips the rest of the chain and ends
            // the download.
            clearStatus();
            CondAddRange(condHandle, statusWord());
            if (isStatusOk())
                CondSetRange(condHandle, cardRange, statusWord());
            if (isStatusOk())
                CondSetIntlk(condHandle, 0, statusWord());
            if (isStatusOk())
                CondSetADRangeScale(condHandle, SensorRecord::storedAt(record, SensorRecord::kFullScaleAt, recordFactor),
                                    SensorRecord::storedOffset(record, recordUnit, dimension), statusWord());
            if (isStatusOk())
                CondSetADPolarity(condHandle, 0, statusWord());
            if (!isStatusOk()) {
                failed = true;
                break;
            }
            int failedStep = 0;
            sendRange(record, cardRange, &failedStep);
            if (failedStep) {
                // The interlock call gets its own status word, so the status of the failed step
                // stays in the object's. With the default limit of 6, a failure at step 8 sets
                // interlock 1; one at step 5 would leave it at 0.
                if (failedStep >= interlockFromStep()) {
                    int16_t intlk = 0;
                    CondSetIntlk(condHandle, 1, &intlk);
                }
                failed = true;
                break;
            }
        }
        // Reached in simulation too, so the calibration values are kept in every mode. `i`
        // advances only here, which is what leaves skipped ranges without a number.
        keepRange(record, i);
        ++i;
    }
    freeRanges();
    if (failed)
        return MStatus::refuse(1232, status);
    if (status)
        status->clear();
    return 1;
}

// The card is addressed by its slot number here, not by its handle. Outside RealController mode
// any range is accepted.
int Conditioner::setInputCurrentRange(short range, MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController) {
        CdSetInputCurrentRange(getSlotNumber(), range, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1232, status);
    }
    if (status)
        status->clear();
    return 1;
}

// A refusal gives 0 with the reason left in the object's status word; there is no MStatus to fill.
int Conditioner::unassignSensor()
{
    clearStatus();
    if (programRunMode == RealController) {
        CdUnassignSensor(getSlotNumber(), statusWord());
        if (!isStatusOk())
            return 0;
    }
    return 1;
}

// The result goes to the caller's word and the object's own status stays as it was. Outside
// RealController mode *status is not written, so the caller has to set it beforehand.
void Conditioner::setADPolarity(long polarity, int16_t* status)
{
    if (programRunMode == RealController)
        CondSetADPolarity(condHandle, static_cast<int16_t>(polarity), status);
}

// As with the polarity, *status is written only in RealController mode.
void Conditioner::setADRangeScale(float fullScale, float offset, int16_t* status)
{
    if (programRunMode == RealController)
        CondSetADRangeScale(condHandle, fullScale, offset, status);
}

// Both ends are included. The item at position 0 is the one detachAnalogBus() shows again when the
// card leaves the bus.
void Conditioner::buildReadoutChoice(int first, int last)
{
    auto list = std::make_unique<GenList>();
    for (int id = first; id <= last; ++id)
        list->addItem(Text::resource(id), nullptr);
    setSignalChoice(std::move(list));
}

// A bus number of at least 1 must have been set before. The bus is marked in use only after both
// the readout and the bus output were accepted, so a refusal leaves the earlier selection in
// place.
int Conditioner::validateAnalogSignal(short code, MStatus* status)
{
    clearStatus();
    if (busNumber_ < 1)
        return MStatus::refuse(1272, status);
    if (programRunMode == RealController) {
        CondSetReadout(condHandle, busNumber_, code, statusWord());
        if (isStatusOk())
            AioSetBusOut(busNumber_, 1, statusWord());
    }
    if (!isStatusOk())
        return MStatus::refuse(1160, status);
    busInUse_ = 1;
    selectedIndex_ = code;
    return 1;
}

// A card on no bus counts as detached and succeeds. Afterwards busNumber_ is -1, so
// validateAnalogSignal() refuses with 1272 until a bus is chosen again.
int Conditioner::detachAnalogBus(MStatus* status)
{
    if (!busInUse_) {
        if (status)
            status->clear();
        return 1;
    }
    clearStatus();
    if (busNumber_ < 1)
        return MStatus::refuse(1272, status);
    if (programRunMode == RealController) {
        CondSetReadout(condHandle, 0, 0, statusWord());
        // The bus output is switched off only when the readout was let go. The second test covers
        // both calls, since a refusal of the first is still in the status.
        if (ControllerRefusal::took(*this))
            AioSetBusOut(busNumber_, 0, statusWord());
        // A refused detach leaves the device on the bus, as the controller holds it.
        if (!ControllerRefusal::took(*this))
            return ControllerRefusal::refuse(kDetachRefused, *this, status);
    }
    busInUse_ = 0;
    selectedIndex_ = 0;
    busNumber_ = -1;
    GenList* choice = getSignalChoice();
    selectedName_ = choice && choice->getCount() > 0 ? choice->getItemNameAt(0) : Text();
    if (status)
        status->clear();
    return 1;
}

// Needs the card already allocated. A refusal has no caller to go to, so the object is put in
// error instead.
void Conditioner::updateReadout()
{
    clearStatus();
    if (busInUse_ && programRunMode == RealController) {
        CondSetReadout(condHandle, busNumber_, selectedIndex_, statusWord());
        if (getStatus() == 0)
            AioSetBusOut(busNumber_, 1, statusWord());
        if (!isStatusOk())
            setInError(MStatus(1160));
    }
}

// getFrom() reads in this same order, so a change here needs a new version number and a matching
// change there.
void Conditioner::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    HardwareSlot::putTo(archiver);
    archiver.putObject(ownerInput);
    archiver.putLong(kRanges);
    for (int i = 0; i < kRanges; ++i) {
        archiver.putLong(rangeCalDates[static_cast<std::size_t>(i)]);
        archiver.putLong(rangeCalWords[static_cast<std::size_t>(i)]);
    }
}

void Conditioner::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { HardwareSlot::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, Conditioner::classInfo());
        return;
    }
    // The input followed so far is let go before the pointer is replaced; later its callback could
    // no longer be taken off.
    unfollowOwner();
    ownerInput = archiver.getOwnerAs<CondInputSignal>();
    // A date and a word (two longs, ten bytes) for each range.
    const long count = archiver.getCount(10);
    for (long i = 0; i < count && archiver.ok(); ++i) {
        const long date = archiver.getLong();
        const long word = archiver.getLong();
        // The card has six ranges: further pairs of a damaged file are read and dropped.
        if (i < kRanges) {
            rangeCalDates[static_cast<std::size_t>(i)] = date;
            rangeCalWords[static_cast<std::size_t>(i)] = word;
        }
    }
    // Only now are the input and its channel known, so the card is allocated here and the input
    // followed again.
    allocate();
    followOwner();
}

int Conditioner::isEqual(const VObject* other) const
{
    const Conditioner* o = cvCast<Conditioner>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return isSameCard(*o) && sameOrEqual(o->ownerInput, ownerInput);
}

int Conditioner::isSameCard(const Conditioner& other) const
{
    // The handle is the controller's for this session and not part of the card's
    // record: a card read back on the controller gets a new one.
    return iam() == other.iam() && HardwareSlot::isEqual(&other) && other.rangeCalDates == rangeCalDates &&
           other.rangeCalWords == rangeCalWords;
}
