/*
 * Keeps a sensor input whose signal passes through a conditioner card: it assigns database sensors
 * to the card, selects their ranges, and keeps a zero offset in percent of full scale. The
 * operator's lock, offset and auto-zero parameters call back into the object, which asks the
 * controller first and then updates its own state. An assignment downloads the sensor, builds the
 * range list, selects the first range and derives the detector limits; releaseSensor undoes this,
 * also when an assignment fails partway. Two offsets are held, zeroOffset for the one in use and
 * shown and keptZero_ for the one saved. Values are put into parameters with callbacks detached or
 * switched off, so that showing a value does not send it.
 */
#include "signals/CondInputSignal.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/Dimension.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Conditioner.h"
#include "signals/SensorRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

CV_REGISTER_ABSTRACT(CondInputSignal, SensorInputSignal)

namespace {
// Added to the input's index to form the number of its offset event, so input 3 listens to event
// 191.
constexpr int kOffsetEventBase = 188;
// Largest magnitude of the zero offset, in percent. Operator entries and loaded records are both
// held to it.
constexpr float kZeroLimit = 100.0f;


// The record of one range of a conditioned sensor; false when it cannot be read.
bool readRecord(const Text& sensor, const Text& range, std::vector<unsigned char>& record)
{
    // The buffer is zeroed and sized on each call, so one vector can serve several ranges without
    // keeping bytes of the previous record.
    record.assign(KRM_SENSOR_RECORD_SIZE, 0);
    return SnGetSensor(0, record.data(), sensor.gets(), range.gets()) != 0;
}

// The names of a sensor-file list, in its order; the list stays the caller's.
std::vector<Text> namesOf(KrmList* list)
{
    // The names are copied, so the result stays usable after the caller frees the list. A null
    // list gives an empty vector.
    std::vector<Text> names;
    if (!list)
        return names;
    ListIteratorInit(list);
    while (const char16_t* name = ListIteratorNext(list))
        names.emplace_back(name);
    return names;
}

// Deletes the objects attached to the entries of a list that is being discarded. It runs from the
// end so that a removal does not shift the entries still to be visited.
void freeItems(GenList& items)
{
    for (int i = items.getCount() - 1; i >= 0; --i)
        delete items.removeItemAt(i);
}

// The column width is kept as text in the resources, and atoi turns text without a leading number
// into 0.
int labelWidth()
{
    return std::atoi(Text::resource(3130).toLatin1().c_str());
}
} // namespace

// Leaves the callbacks unconnected and asks the controller nothing; getFrom connects them once the
// record has been read.
CondInputSignal::CondInputSignal()
    : zeroOffsetNumber(Text::resource(3083), 0.0f), autoZeroTrigger(Text::resource(3082))
{
    initCondition();
}

CondInputSignal::CondInputSignal(System* owner, short idx, const Text* name, const Text* dimension,
                                 const Text* lbl, float fullScale, float offset, long pol)
    : SensorInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol),
      zeroOffsetNumber(Text::resource(3083), 0.0f), autoZeroTrigger(Text::resource(3082))
{
    initCondition();
    initNew();
}

// The leading int only selects this overload and its value is ignored; the work is done by the
// constructor above.
CondInputSignal::CondInputSignal(int, System* owner, short idx, const Text* name, const Text* dimension,
                                 const Text* lbl, float fullScale, float offset, long pol)
    : CondInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
}

// The sensor is released while the card still exists, because releaseSensor may call into it. Only
// then is the card deleted and the callbacks removed.
CondInputSignal::~CondInputSignal()
{
    setDeletingFlag();
    if (sourceDefined == 1 && !controllerGone())
        unassignSource(nullptr);
    replaceConditioner(nullptr);
    disconnectCallbacks();
    // The number, its subrange and its range are members linked to one another, so the links are
    // cut before the members are destroyed.
    zeroOffsetNumber.setSubRange(nullptr);
    zeroOffsetNumber.releaseRange();
    zeroSubRange.setParentRange(nullptr);
}

void CondInputSignal::initCondition()
{
    fullScaleMax = 0.0f;
    fullScaleMin = 0.0f;
    // State 0 is unlocked and state 1 is locked. The order must agree with the setState calls, and
    // onLockChoice recognises the locked state by the text of resource 3080.
    zeroLock.setStateNames(Text::resource(3081), Text::resource(3080));
    // The zero offset is a percentage of the full scale, -100 to +100.
    const DimId percent = Dimension::find(Text(u"Percent"));
    zeroRange.setRange(-kZeroLimit, kZeroLimit, percent, 0.0f);
    zeroSubRange.setParentRange(&zeroRange);
    zeroOffsetNumber.setRange(&zeroRange);
    zeroOffsetNumber.setSubRange(&zeroSubRange);
}

void CondInputSignal::initNew()
{
    connectorLabel = Text::format(Text(u"J%-d"), long(index));
    zeroLock.setState(zeroLocked ? 1 : 0);
    // A real controller may already hold an offset for this input, and it is adopted here. A
    // failed read or a value that is not finite leaves zeroOffset as it was.
    if (programRunMode == RealController) {
        clearStatus();
        const float percent = CdGetInputOffsetZero(index, statusWord());
        if (isStatusOk() && std::isfinite(percent))
            zeroOffset = percent;
    }
    keptZero_ = zeroOffset;
    // The number is set before the callbacks are connected, so this does not run setZeroOffset and
    // send the offset back.
    MStatus ignored;
    zeroOffsetNumber.setValue(zeroOffset, &ignored);
    connectCallbacks();
}

// Safe to repeat, since callbacksConnected_ stops a second connection. Each parameter is unlocked
// while its callback is attached and then gets back the lock state it had.
void CondInputSignal::connectCallbacks()
{
    if (callbacksConnected_)
        return;
    int locked = zeroLock.isLocked();
    zeroLock.lock(0);
    zeroLock.setSelectCB(this, &CondInputSignal::onLockChoice);
    zeroLock.lock(locked);

    locked = zeroOffsetNumber.isLocked();
    zeroOffsetNumber.lock(0);
    zeroOffsetCB_ = zeroOffsetNumber.mapSetCB(this, &CondInputSignal::setZeroOffset);
    zeroOffsetNumber.lock(locked);

    locked = autoZeroTrigger.isLocked();
    autoZeroTrigger.lock(0);
    autoZeroTrigger.mapSetFireCB(this, &CondInputSignal::autoZero);
    autoZeroTrigger.lock(locked);

    // The event number is worked out from index, and disconnectCallbacks works it out again. The
    // index must therefore not change while the callbacks are connected, or the wrong event would
    // be disconnected.
    connectSystemEvent(kOffsetEventBase + index, EventCB(this, &CondInputSignal::offsetEventCB));
    callbacksConnected_ = true;
}

void CondInputSignal::releaseLinks()
{
    if (linksReleased())
        return;
    disconnectCallbacks();
    SensorInputSignal::releaseLinks();
}

// Counterpart of connectCallbacks, reached from releaseLinks, the destructor and getFrom; a call
// with nothing connected does nothing. zeroOffsetCB_ is cleared with the mapping because
// showZeroOffset would otherwise use a callback that is no longer mapped.
void CondInputSignal::disconnectCallbacks()
{
    if (!callbacksConnected_)
        return;
    int locked = zeroLock.isLocked();
    zeroLock.lock(0);
    zeroLock.clearSelectCB();
    zeroLock.lock(locked);
    locked = zeroOffsetNumber.isLocked();
    zeroOffsetNumber.lock(0);
    zeroOffsetNumber.unmapSetCB();
    zeroOffsetCB_ = nullptr;
    zeroOffsetNumber.lock(locked);
    locked = autoZeroTrigger.isLocked();
    autoZeroTrigger.lock(0);
    autoZeroTrigger.unmapSetFireCB();
    autoZeroTrigger.lock(locked);
    disconnectSystemEvent(kOffsetEventBase + index, EventCB(this, &CondInputSignal::offsetEventCB));
    callbacksConnected_ = false;
}

// Does nothing for an index of 0 or less. The run mode test relies on the order of the mode
// values, not on a single mode.
void CondInputSignal::sendInputType()
{
    if (programRunMode >= ControllerDefSim && index > 0)
        CdSetInputType(index, static_cast<int16_t>(typeCode), statusWord());
}

// Takes over the given card and deletes the previous one; null just removes the card. Passing the
// present card changes nothing, which keeps it from being deleted while in use.
void CondInputSignal::replaceConditioner(Conditioner* card)
{
    if (card == conditioner)
        return;
    if (Conditioner* old = conditioner) {
        // The member is cleared before the deletion, so code reached from deleteSelf finds no card
        // instead of one half destroyed.
        conditioner = nullptr;
        releaseCharge(old);
        old->deleteSelf();
    }
    conditioner = card;
}

// ---- Zeroing ----

int CondInputSignal::onLockChoice(ListItem* item, MStatus* status)
{
    // No item counts as unlocked. The flag is what setZeroOffset and doPaneAction test, while the
    // two locks below cover the number and the trigger themselves.
    zeroLocked = item && item->getName() == Text::resource(3080) ? 1 : 0;
    zeroOffsetNumber.lock(static_cast<int>(zeroLocked));
    autoZeroTrigger.lock(static_cast<int>(zeroLocked));
    if (status)
        status->clear();
    return 1;
}

// Shows an offset without treating it as an operator entry. With the callback left on, setValue
// would run setZeroOffset, which would send the value to the controller and overwrite keptZero_.
void CondInputSignal::showZeroOffset(float percent)
{
    if (zeroOffsetCB_)
        zeroOffsetCB_->callbackOn(0);
    MStatus ignored;
    zeroOffsetNumber.setValue(percent, &ignored);
    if (zeroOffsetCB_)
        zeroOffsetCB_->callbackOn(1);
}

// Handles an offset entered by the operator. The controller must accept it before zeroOffset and
// keptZero_ change, so a refusal leaves both at their previous values.
int CondInputSignal::setZeroOffset(float percent, MStatus* status)
{
    if (zeroLocked)
        return MStatus::refuse(1047, status);
    // Written as a negated range test so that a value that is not a number is refused too;
    // comparing for "below or above" would let it through.
    if (!(percent >= -kZeroLimit && percent <= kZeroLimit))
        return MStatus::refuse(1050, status);
    if (programRunMode == RealController) {
        clearStatus();
        CdSetInputOffsetZero(index, percent, statusWord());
        const int16_t word = getStatus();
        if (!isStatusOk())
            return MStatus::refuse(word == KRM_ZERO_REFUSED ? 1049 : 1050, status);
    }
    zeroOffset = percent;
    keptZero_ = percent;
    if (status)
        status->clear();
    return 1;
}

// Fired by the auto-zero trigger. With a real controller success means only that the zeroing was
// accepted; zeroOffset still holds the old value until onOffsetEvent reads the new one.
int CondInputSignal::autoZero(Trigger&, MStatus* status)
{
    if (!canAlter(status))
        return MStatus::refuse(1049, status);
    if (programRunMode == RealController) {
        clearStatus();
        CdInputAutoZero(index, statusWord());
        const int16_t word = getStatus();
        if (!isStatusOk())
            return MStatus::refuse(word == KRM_ZERO_REFUSED ? 1049 : 1050, status);
        // The offset the controller computed comes back with the offset event.
    } else {
        // Without a controller nothing is measured: the offset shown is made up and
        // not kept (keptZero_).
        zeroOffset = 80.0f;
        showZeroOffset(zeroOffset);
    }
    if (status)
        status->clear();
    return 1;
}

// Auto-zero started from the pane, which reports by message text instead of a status. It does not
// go through the trigger, so the trigger's lock does not cover it and zeroLocked is tested here.
int CondInputSignal::doPaneAction(Text& message)
{
    if (zeroLocked) {
        message = Text::resource(1047);
        return 0;
    }
    MStatus refused;
    if (!canAlter(&refused)) {
        message = Text::resource(1048);
        return 0;
    }
    if (programRunMode == RealController) {
        clearStatus();
        CdInputAutoZero(index, statusWord());
        const int16_t word = getStatus();
        if (!isStatusOk()) {
            message = Text::resource(word == KRM_ZERO_REFUSED ? 1048 : 1050);
            return 0;
        }
    } else {
        // A made-up offset for running without a controller. keptZero_ is left alone, so saving
        // afterwards still writes the earlier offset.
        zeroOffset = 50.0f;
        showZeroOffset(zeroOffset);
    }
    message = Text::resource(3084);
    return 1;
}

int CondInputSignal::getPaneActionLabel(Text& label)
{
    label = Text::resource(3082);
    return 1;
}

// The event's argument is not needed, as the event was connected under this input's own number.
int CondInputSignal::offsetEventCB(int)
{
    return onOffsetEvent();
}

// Fetches the offset after the controller reports a change, which is how the result of an
// auto-zero arrives. A failed read returns 0 and keeps the previous offset.
int CondInputSignal::onOffsetEvent()
{
    if (programRunMode != RealController)
        return 1;
    clearStatus();
    const float percent = CdGetInputOffsetZero(index, statusWord());
    if (!isStatusOk())
        return 0;
    // A value that is not a number differs from everything, so the comparison alone would accept
    // it; the finite test keeps it out.
    if (percent != zeroOffset && std::isfinite(percent)) {
        zeroOffset = percent;
        keptZero_ = percent;
        showZeroOffset(zeroOffset);
    }
    return 1;
}

// Used after loading to put the stored offset into the controller. There is no caller's status to
// fill here, so a refusal puts the input in error with message 1038.
void CondInputSignal::sendZeroOffset()
{
    if (programRunMode != RealController)
        return;
    clearStatus();
    CdSetInputOffsetZero(index, zeroOffset, statusWord());
    if (!isStatusOk())
        setInError(MStatus(1038));
}

// ---- A/D settings on the card ----

bool CondInputSignal::sendADPolarity(long pol)
{
    // The outcome is left in the status word, as the result is true in either case. A missing card
    // is reported there as a bad handle.
    if (conditioner)
        conditioner->setADPolarity(pol, statusWord());
    else
        setStatus(KRM_BAD_HANDLE);
    return true;
}

bool CondInputSignal::sendADScale(float fullScale, float offset)
{
    // The card takes the full scale as it is.
    if (conditioner)
        conditioner->setADRangeScale(fullScale, offset, statusWord());
    else
        setStatus(KRM_BAD_HANDLE);
    return true;
}

// ---- Sensor ----

void CondInputSignal::getCalibrationInfo(const Text& sensor, Text& out, MStatus* status)
{
    // Describes the sensor by the record of its first range. Without a readable range the base
    // class answers instead.
    clearStatus();
    KrmList* ranges = SnGetRanges(0, sensor.gets(), dimensionName.gets(), statusWord());
    Text first;
    if (ranges && getStatus() == 0) {
        // The name belongs to the list, so it is copied into first before the list is freed below.
        const char16_t* name = ListFindIth(ranges, 0, statusWord());
        if (name)
            first = Text(name);
    }
    if (ranges)
        SnFreeList(ranges);
    std::vector<unsigned char> record;
    if (!isStatusOk() || first.isEmpty() || !readRecord(sensor, first, record)) {
        SensorInputSignal::getCalibrationInfo(sensor, out, status);
        return;
    }
    out = calibrationText(record, kModelField, kSerialField);
    if (status)
        status->clear();
}

// Takes over the names list and frees it once the names have been copied. Sensors used by other
// inputs are removed before the entry of resource 3019 is added, so that entry stays at the end of
// the choices.
OneOfList* CondInputSignal::installSensorList(KrmList* names)
{
    auto list = std::make_unique<GenList>();
    for (const Text& name : namesOf(names))
        list->addItem(name, nullptr);
    if (names)
        SnFreeList(names);
    if (owner_)
        owner_->removeUsedSensorNames(*list, this);
    list->addItem(Text::resource(3019), nullptr);
    takeSensorChoices(std::move(list), sensorName);
    return &sensorChoices;
}

int CondInputSignal::refuseSensorUnit(const Text& sensor, const Text& unit, MStatus* status) const
{
    return SensorRecord::refuseUnit(sensor, unit, dimensionName, status);
}

// Builds the range list with each range's full scale attached as a Number. A caller that discards
// the list must delete these with freeItems, and it also still has to free ranges. Null unit or
// unitText means the caller does not want it.
std::unique_ptr<GenList> CondInputSignal::buildRangeItems(const Text& sensor, KrmList* ranges, UnitId* unit,
                                                          Text* unitText)
{
    auto items = std::make_unique<GenList>();
    std::vector<unsigned char> record;
    for (const Text& range : namesOf(ranges)) {
        // The card holds the first ranges whose records can be read, as many as it
        // has; the list offers exactly those, so an entry's position is its card range.
        if (items->getCount() >= Conditioner::kRanges)
            break;
        if (!readRecord(sensor, range, record))
            continue;
        // The range's full scale is an amount of the sensor's unit: held in storage units.
        const Text named = recordText(record, kUnitField);
        auto* number = new Number(
            SensorRecord::storedAt(record, SensorRecord::kFullScaleAt, SensorRecord::storageFactor(named, dimId)));
        number->setRange(&displayRange);
        number->setDifference(true); // a span: 500 degF is a 277.8 degC range
        items->addItem(range, number);
        // Overwritten for each range read, so the caller gets the unit of the last one. When no
        // record can be read, both outputs keep what the caller put in them.
        if (unit)
            *unit = dimId.findUnit(named);
        if (unitText)
            *unitText = named;
    }
    return items;
}

// Downloads the sensor to the card, checks its ranges and unit, and only then takes over its name
// and range list. Once the download has succeeded, a failure in the ranges or the unit releases
// the sensor, because the card has already been set up with the new one.
int CondInputSignal::assignSensor(const Text& sensor, MStatus* status)
{
    if (!conditioner)
        return MStatus::refuse(1231, status);
    // A release inside the assignment keeps the operator's limit actions.
    assigning_ = true;
    // Clears assigning_ on every way out, including the early returns. If it stayed set, a later
    // release from selectRange would keep the limit actions instead of resetting them.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{assigning_};

    MStatus local;
    if (!conditioner->downloadSensor(dimensionName, sensor, &local)) {
        // These two refusals release whatever sensor the input had. After other refusals the
        // input's own state is left unchanged.
        if (local.getNumber() == 1232 || local.getNumber() == 1231)
            releaseSensor(nullptr, false);
        MStatus::handleIt(local, status);
        return 0;
    }
    clearStatus();
    KrmList* ranges = SnGetRanges(0, sensor.gets(), dimensionName.gets(), statusWord());
    if (!ranges || !isStatusOk()) {
        if (ranges)
            SnFreeList(ranges);
        releaseSensor(nullptr, false);
        return SensorRecord::refuseNotFound(false, sensor, status);
    }
    UnitId unit;
    Text unitText;
    std::unique_ptr<GenList> items = buildRangeItems(sensor, ranges, &unit, &unitText);
    SnFreeList(ranges);
    // A sensor whose values are in no unit of the signal's dimension would be read as
    // if they were: refused, naming the sensor and its unit.
    if (unit.isNone() && !unitText.isEmpty()) {
        freeItems(*items);
        releaseSensor(nullptr, false);
        return refuseSensorUnit(sensor, unitText, status);
    }
    sensorUnitId = unit;
    setSensorName(sensor);
    sourceDefined = 1;

    // The new list takes the old one's place (the old items are freed); its first
    // range is then selected on the card.
    takeRangeItems(std::move(items));
    // Marks "no range selected", so the test below can tell whether selectRange picked one.
    currentRangeNumber = -1;
    MStatus rangeStatus;
    if (rangeList.getCount() > 0) {
        ListItem first = rangeList.getList()->getListItemAt(0);
        selectRange(&first, &rangeStatus);
    }
    if (currentRangeNumber == -1) {
        // A card that refused the range released the sensor: its status says why.
        if (!sourceDefined && !rangeStatus.isOk())
            MStatus::handleIt(rangeStatus, status);
        else
            MStatus::handleIt(MStatus(1235), status);
        return 0;
    }

    if (programRunMode != RealController) {
        // No controller to read the A/D settings back from: the first range's record gives them.
        std::vector<unsigned char> record;
        if (readRecord(sensor, rangeList.getItemNameAt(0), record)) {
            currentRangeValue = SensorRecord::storedAt(record, SensorRecord::kFullScaleAt,
                                                       SensorRecord::storageFactor(unitText, dimId));
            adFullScale = currentRangeValue;
            adOffset = SensorRecord::storedOffset(record, unitText, dimId);
        }
        MStatus ignored;
        polarityChoice.setState(0, &ignored);
    }
    // Converts the A/D offset to the sensor's units on a 10 V scale and shifts both limits by it.
    // With a full scale of 500 and an offset of 1, x is 1 / (10 / 500) = 50, giving limits of 450
    // and -550. A full scale of 0 skips the division and gives 0 for both.
    const float fs = adFullScale;
    const float x = fs != 0.0f ? adOffset / (10.0f / fs) : 0.0f;
    fullScaleMax = fs - x;
    fullScaleMin = -x - fs;
    // A negative full scale makes fullScaleMax the smaller value, so the two are ordered for the
    // range. In the example above the span is 1000 and the resolution 0.00005.
    fullScaleRange.setRange(std::min(fullScaleMin, fullScaleMax), std::max(fullScaleMin, fullScaleMax),
                            fullScaleRange.getDimension(), 5e-8f * std::fabs(fullScaleMax - fullScaleMin));
    setDetectorLimits(fullScaleMax, fullScaleMin);
    setDefined(1);
    if (status)
        status->clear();
    return 1;
}

int CondInputSignal::rangePickedCB(ListItem& item, MStatus* status)
{
    return selectRange(&item, status);
}

// Marks a range in the list without selecting it on the card: the select callback is removed while
// the index is set. number counts from 1, so range 1 is list index 0, and numbers outside the list
// are ignored.
void CondInputSignal::showRange(short number)
{
    if (number < 1 || number > rangeList.getCount())
        return;
    const int locked = rangeList.isLocked();
    rangeList.lock(0);
    rangeList.clearSelectCB();
    MStatus ignored;
    rangeList.setSelectedIndex(number - 1, &ignored);
    rangeList.setSelectCB(this, &CondInputSignal::rangePickedCB);
    rangeList.lock(locked);
}

// Selects a range on the card and reads back the A/D settings that go with it. Both the operator's
// choice and assignSensor come through here.
int CondInputSignal::selectRange(ListItem* item, MStatus* status)
{
    if (!canAlter(status))
        return 0;
    GenList* list = rangeList.getList();
    if (!list || !item)
        return 0;
    const int position = list->getIndexOfName(item->getName());
    if (position < 0)
        return 0;
    // List position 0 is card range 1. This depends on buildRangeItems leaving out the ranges
    // whose records cannot be read.
    currentRangeNumber = static_cast<short>(position + 1);
    const auto* number = cvCast<Number>(list->getItemAt(position));
    const float rangeValue = number ? number->getValue() : 0.0f;
    // A calibration sensor's range is noted here but not sent to the card.
    if (!isCalibrationSensor(sensorName)) {
        MStatus local;
        if (!conditioner) {
            local = MStatus(1232);
        } else if (conditioner->setInputCurrentRange(currentRangeNumber, &local)) {
            readADSettings();
        }
        if (!local.isOk()) {
            // 1232, which also stands for a missing card here, releases the sensor. The limit
            // actions are reset unless assignSensor is running, which wants them kept.
            if (local.getNumber() == 1232)
                releaseSensor(status, !assigning_);
            MStatus::handleIt(local, status);
            return 0;
        }
    }
    currentRangeValue = rangeValue;
    if (status)
        status->clear();
    return 1;
}

int CondInputSignal::unassignSource(MStatus* status)
{
    releaseSensor(status, true);
    return 1;
}

// Returns the input to its undefined state: no sensor name, no range, limits of -1 to +1 and an
// empty range list. resetActions is false when the release belongs to an assignment.
void CondInputSignal::releaseSensor(MStatus* status, bool resetActions)
{
    // A refused A/D disconnection stays in the status; the release goes on.
    SensorInputSignal::unassignSource(status);
    setSensorName(Text());
    currentRangeValue = 0.0f;
    currentRangeNumber = -1;
    if (resetActions)
        selectDetectorDefaultActions();
    fullScaleMax = 1.0f;
    fullScaleMin = -1.0f;
    fullScaleRange.setRange(-1.0f, 1.0f, fullScaleRange.getDimension(), 0.00001f * 2.0f);
    setDetectorLimits(1.0f, -1.0f);
    sensorUnitId = UnitId();
    MStatus ignored;
    // The settings are read after the card has let go of the sensor, so they show what remains in
    // force. Without a real controller there is nothing to read, and scale, offset and polarity
    // are set to 0.
    if (programRunMode == RealController) {
        if (conditioner)
            conditioner->unassignSensor();
        readADSettings();
    } else {
        setScale(0.0f, 0.0f, &ignored);
        polarityChoice.setState(0, &ignored);
    }
    takeRangeItems(std::make_unique<GenList>());
    setDefined(0);
}

// ---- After loading ----

void CondInputSignal::restoreAfterLoad()
{
    // Sets the hardware up again from the loaded members: first the input type, then the sensor,
    // its range list and its range. Problems are recorded with setInError, as there is no caller's
    // status.
    sendInputType();
    if (isCalibrationSensor(sensorName)) {
        MStatus local;
        if (!ADInputSignal::setScaleAndPolarity(10.0f, 0.0f, 0, &local))
            setInError(local);
        return;
    }
    if (sensorName.isEmpty())
        return;
    MStatus local;
    if (!conditioner) {
        setInError(MStatus(1231));
        return;
    }
    if (!conditioner->downloadSensor(dimensionName, sensorName, &local)) {
        // A sensor the database no longer holds is released by the check after
        // loading; a card that refused the set-up puts the input in error.
        if (local.getNumber() != 1234)
            setInError(local);
        return;
    }
    restoreRanges();
    // showRange only marks the list entry, so the range has to be sent to the card here. The
    // bounds keep out -1, which means no range.
    if (currentRangeNumber >= 1 && currentRangeNumber <= Conditioner::kRanges) {
        MStatus ignored;
        conditioner->setInputCurrentRange(currentRangeNumber, &ignored);
    }
}

// Rebuilds the range list from the database and accepts it only if the stored range number still
// leads to the stored full scale. The card is not touched here.
void CondInputSignal::restoreRanges()
{
    clearStatus();
    KrmList* ranges = SnGetRanges(0, sensorName.gets(), dimensionName.gets(), statusWord());
    if (!ranges || !isStatusOk()) {
        if (ranges)
            SnFreeList(ranges);
        return; // the check after loading reports the sensor
    }
    UnitId unit;
    std::unique_ptr<GenList> items = buildRangeItems(sensorName, ranges, &unit);
    SnFreeList(ranges);
    const int n = currentRangeNumber;
    // The stored number counts from 1, and anything outside the rebuilt list gives null. A stored
    // range 3 with only two ranges left therefore counts as no match.
    const auto* number = n >= 1 && n <= items->getCount() ? cvCast<Number>(items->getItemAt(n - 1)) : nullptr;
    if (!number || number->getValue() != currentRangeValue) {
        // The stored range no longer matches: the range list stays empty, so the check
        // after loading assigns the sensor again.
        freeItems(*items);
        return;
    }
    sensorUnitId = unit;
    takeRangeItems(std::move(items));
    showRange(static_cast<short>(n));
}

// Compares the loaded range list with the sensor database. A sensor whose ranges cannot be read is
// released and reported; otherwise finishSensorCheck is told whether the list differs.
int CondInputSignal::getErrorStatus(MStatus* out)
{
    if (!SensorInputSignal::getErrorStatus(out))
        return 0;
    // Only a sensor of the database can have changed; an input without one has nothing to check.
    bool changed = false;
    if (!sensorName.isEmpty() && !isCalibrationSensor(sensorName)) {
        clearStatus();
        KrmList* ranges = SnGetRanges(0, sensorName.gets(), dimensionName.gets(), statusWord());
        if (!ranges || !isStatusOk()) {
            if (ranges)
                SnFreeList(ranges);
            // The sensor is named in the refusal: its name goes with the release.
            const Text sensor = sensorName;
            unassignSource(nullptr);
            return SensorRecord::refuseNotFound(false, sensor, out);
        }
        std::unique_ptr<GenList> database = buildRangeItems(sensorName, ranges, nullptr);
        SnFreeList(ranges);
        // Ranges count as changed when their number, names or order differ. Their full scales are
        // not compared here.
        changed = database->getCount() != rangeList.getCount();
        for (int i = 0; !changed && i < database->getCount(); ++i)
            changed = database->getItemNameAt(i) != rangeList.getItemNameAt(i);
        freeItems(*database);
    }
    return finishSensorCheck(changed, out);
}

// ---- Report ----

template <class Sink> void CondInputSignal::printTo(Sink& sink)
{
    // One body serves both the port and the file. The base class has a separate function for each,
    // so the choice is made at compile time from the sink type.
    sink.writeText(getName());
    sink.beginGroup();
    if constexpr (std::is_same_v<Sink, KRMPort>)
        SensorInputSignal::printToPort(sink);
    else
        SensorInputSignal::printToFile(sink);
    const DimId& dimension = zeroRange.getDimension();
    UnitId unit = dimension.unit();
    // With no unit chosen for the dimension, its default unit is printed beside the offset.
    if (unit.isNone())
        unit = dimension.defUnit();
    sink.writeText(labelWidth(), 3135, zeroOffset, unit.symbol(), zeroLock.getStateName(zeroLocked ? 1 : 0));
    sink.endGroup();
}

void CondInputSignal::printToPort(KRMPort& port)
{
    printTo(port);
}

void CondInputSignal::printToFile(KRMFile& file)
{
    printTo(file);
}

// ---- Record ----

void CondInputSignal::putTo(VArchiver& archiver)
{
    // Version of this class's part of the record. getFrom reads the fields in this same order, so
    // a change to either must be matched in the other.
    archiver.putLong(1);
    SensorInputSignal::putTo(archiver);
    archiver.putLong(zeroLocked);
    archiver.putObject(&zeroLock);
    // The offset kept (a controller is zeroed with it); the number's record below holds
    // the one shown.
    archiver.putDouble(keptZero_);
    archiver.putObject(&zeroRange);
    archiver.putObject(&zeroSubRange);
    archiver.putObject(&zeroOffsetNumber);
    archiver.putObject(conditioner);
}

// Reads the record with the callbacks disconnected, so restoring the parameters does not run the
// operator's handlers. They are connected again at the end, after the offset has been sent.
void CondInputSignal::getFrom(VArchiver& archiver)
{
    disconnectCallbacks();
    const long version = readVersionAndBase(archiver, [&] { SensorInputSignal::getFrom(archiver); });
    if (version == 1) {
        zeroLocked = archiver.getLong() != 0 ? 1 : 0;
        archiver.getObject(&zeroLock);
        const double percent = archiver.getDouble();
        // A zero offset beyond the percentage range of a damaged file is not taken.
        zeroOffset =
            std::isfinite(percent) && std::fabs(percent) <= kZeroLimit ? static_cast<float>(percent) : 0.0f;
        archiver.getObject(&zeroRange);
        archiver.getObject(&zeroSubRange);
        archiver.getObject(&zeroOffsetNumber);
        // A card replaces the present one once it can be taken charge of. An object of another
        // type is taken and deleted so that it does not linger, and a null leaves the present card
        // in place.
        VObject* read = archiver.getObject();
        auto* card = cvCast<Conditioner>(read);
        if (card && takeCharge(card)) {
            replaceConditioner(card);
        } else if (read && !card && takeCharge(read)) {
            releaseCharge(read);
            read->deleteSelf();
        }
    } else {
        reportInvalidVersion(archiver, CondInputSignal::classInfo());
    }
    // The offset kept is the record's; a simulation shows again the one its number
    // showed (a made-up one among them), a controller is zeroed only with the kept one.
    keptZero_ = zeroOffset;
    const float shown = zeroOffsetNumber.getValue();
    if (version == 1 && programRunMode != RealController && std::isfinite(shown) &&
        std::fabs(shown) <= kZeroLimit)
        zeroOffset = shown;
    // The zero range is fixed; the number and the lock follow what was read.
    zeroRange.setRange(-kZeroLimit, kZeroLimit, Dimension::find(Text(u"Percent")), zeroRange.getResolution());
    zeroSubRange.setParentRange(&zeroRange);
    zeroOffsetNumber.setRange(&zeroRange);
    zeroOffsetNumber.setSubRange(&zeroSubRange);
    zeroLock.setStateNames(Text::resource(3081), Text::resource(3080));
    zeroLock.setState(zeroLocked ? 1 : 0);
    MStatus ignored;
    zeroOffsetNumber.setValue(zeroOffset, &ignored);
    zeroOffsetNumber.lock(static_cast<int>(zeroLocked));
    autoZeroTrigger.lock(static_cast<int>(zeroLocked));
    sendZeroOffset();
    connectCallbacks();
}

// Cards match when both inputs have none, share one, or have cards that isSameCard accepts; a card
// on one side only makes the inputs unequal.
int CondInputSignal::isEqual(const VObject* other) const
{
    const CondInputSignal* o = cvCast<CondInputSignal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The cards are compared as cards: their owner is the input being compared.
    const Conditioner* a = conditioner;
    const Conditioner* b = o->conditioner;
    const bool sameCard = a == b || (a && b && a->isSameCard(*b));
    return SensorInputSignal::isEqual(other) && o->zeroLock.isEqual(&zeroLock) &&
           o->zeroLocked == zeroLocked && o->zeroOffsetNumber.isEqual(&zeroOffsetNumber) &&
           o->zeroOffset == zeroOffset && o->zeroSubRange.isEqual(&zeroSubRange) &&
           o->zeroRange.isEqual(&zeroRange) && o->autoZeroTrigger.isEqual(&autoZeroTrigger) && sameCard;
}
