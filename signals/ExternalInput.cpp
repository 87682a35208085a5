#include "signals/ExternalInput.h"

#include "core/system/Firmware.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/Dimension.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/ExternalRangeOnly.h"
#include "signals/SensorRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

CV_REGISTER(ExternalInput, SensorInputSignal)

namespace {
// The external sensor record: 1192 bytes; its text fields read here.
constexpr std::size_t kRecordSize = KRM_EXT_SENSOR_RECORD_SIZE;
using SensorRecord::TextField;
// Each text ends at its terminator and never runs past its field.
constexpr TextField kUnitField{286, (SensorRecord::kCalDateAt - 286) / 2};
constexpr TextField kModelField{514, 21};
constexpr TextField kSerialField{556, 32};
constexpr int16_t kFeedbackInUse = 1150;
// Numbers of the range list and of the temporary sensor may hold any value a
// reading can have.
constexpr float kValueLimit = 1.0e20f;

// A range's name made from its full scale: three decimals, the exponent form for
// numbers too large or too small for them.
Text floatString(float value)
{
    const double v = std::fabs(value) < 1e-6 ? 0.0 : static_cast<double>(value);
    char buffer[64];
    if (std::fabs(v) >= 1.0e6 || (v != 0.0 && std::fabs(v) < 1.0e-3))
        std::snprintf(buffer, sizeof buffer, "%.6g", v);
    else
        std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return Text::fromLatin1(buffer);
}

// Maps a parameter's callback with its lock lifted, as every model does.
template <class Parm, class Map> void mapUnlocked(Parm& parm, Map&& map)
{
    const int locked = parm.isLocked();
    parm.lock(0);
    map();
    parm.lock(locked);
}
} // namespace

ExternalInput::ExternalInput()
{
    // For reading an archive: the callbacks come with getFrom.
    initFields();
}

ExternalInput::ExternalInput(System* owner, short idx, const Text* name, const Text* dimension,
                             const Text* lbl, float fullScale, float offset, long pol)
    : SensorInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
    initExternal();
    if (owner)
        owner->registerInputSignal(this);
}

ExternalInput::ExternalInput(int, System* owner, short idx, const Text* name, const Text* dimension,
                             const Text* lbl, float fullScale, float offset, long pol)
    : SensorInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
    initExternal();
}

ExternalInput::~ExternalInput()
{
    disconnectCallbacks();
    setDeletingFlag();
    if (sourceDefined == 1 && !controllerGone())
        unassignSource(nullptr);
    if (programRunMode == RealController && index > 0 && !controllerGone()) {
        AioSetExternalInputState(channel, 0, statusWord());
        if (owner_ && owner_->firmware && owner_->firmware->highSpeedAio)
            HsdSetExternalInputState(channel, 0, statusWord());
    }
    if (ExternalRangeOnly* card = rangeOnly) {
        rangeOnly = nullptr;
        releaseCharge(card);
        card->deleteSelf();
    }
    tempFullScale.releaseRange();
    tempOffset.releaseRange();
}

void ExternalInput::initFields()
{
    concrete_ = 1;
    setType(3);
    tempSensorDefined = 0;
    displayRange.setLimits(-kValueLimit, kValueLimit);
    tempOffsetRange.setRange(-kValueLimit, kValueLimit, Dimension::find(Text(u"Volts")), 0.0f);
    tempFullScale.setup(1.0f, displayRange);
    tempFullScale.setDifference(true); // a span, as a sensor's ranges are
    tempOffset.setup(0.0f, tempOffsetRange);
}

void ExternalInput::initExternal()
{
    initFields();
    sendInputState();
    connectorLabel = connectorOf(index);
    rangeOnly = new ExternalRangeOnly(owner_, this, index);
    MStatus ignored;
    ADInputSignal::setScaleAndPolarity(adFullScale, adOffset, polarity, &ignored);
    connectCallbacks();
}

Text ExternalInput::connectorOf(short idx)
{
    if (idx == 13 || idx == 14)
        return Text::format(Text(u"J42/J%-d"), long(idx + 64));
    return Text(u"J42");
}

void ExternalInput::sendInputState()
{
    if (index <= 0)
        return;
    if (programRunMode >= ControllerDefSim)
        CdSetInputType(index, 3, statusWord());
    if (programRunMode == RealController) {
        AioSetExternalInputState(channel, 1, statusWord());
        if (owner_ && owner_->firmware && owner_->firmware->highSpeedAio)
            HsdSetExternalInputState(channel, 1, statusWord());
    }
}

void ExternalInput::connectCallbacks()
{
    if (externalCallbacks_)
        return;
    mapUnlocked(autoZeroTrigger,
                [&] { autoZeroTrigger.mapSetFireCB(this, &ExternalInput::onAutoZeroFired); });
    externalCallbacks_ = true;
}

void ExternalInput::disconnectCallbacks()
{
    if (!externalCallbacks_)
        return;
    autoZeroTrigger.lock(0);
    autoZeroTrigger.unmapSetFireCB();
    externalCallbacks_ = false;
}

// ---- Load-washer auto zero ----

int ExternalInput::isLoadWasher()
{
    return ExtIsLoadWasher(index, statusWord()) != 0 ? 1 : 0;
}

int16_t ExternalInput::runAutoZero()
{
    // The simulations zero without a controller: the zero always succeeds there.
    if (programRunMode != RealController)
        return 0;
    clearStatus();
    CdInputAutoZero(index, statusWord());
    const int16_t result = getStatus();
    if (isStatusOk())
        return 0;
    return result != 0 ? result : int16_t(1);
}

int ExternalInput::onAutoZeroFired(Trigger&, MStatus* status)
{
    const int16_t result = runAutoZero();
    if (result != 0)
        return MStatus::refuse(result == kFeedbackInUse ? 1049 : 1050, status);
    if (status)
        status->clear();
    return 1;
}

int ExternalInput::hasPaneAction()
{
    return isLoadWasher();
}

int ExternalInput::doPaneAction(Text& message)
{
    const int16_t result = runAutoZero();
    if (result != 0) {
        message = Text::resource(result == kFeedbackInUse ? 1048 : 1050);
        return 0;
    }
    message = Text::resource(3084);
    return 1;
}

int ExternalInput::getPaneActionLabel(Text& label)
{
    label = Text::resource(3082);
    return 1;
}

// ---- Polarity and scale through the range-only conditioner ----

bool ExternalInput::sendADPolarity(long pol)
{
    if (!rangeOnly)
        return false;
    rangeOnly->setADPolarity(pol, statusWord());
    return true;
}

bool ExternalInput::sendADScale(float fullScale, float offset)
{
    if (!rangeOnly)
        return false;
    // The range-only record takes the full scale as it is.
    rangeOnly->setADRangeScale(fullScale, offset, statusWord());
    return true;
}

void ExternalInput::showPolarity(long code)
{
    polarity = code != 0 ? 1 : 0;
    const int locked = polarityChoice.isLocked();
    polarityChoice.lock(0);
    polarityChoice.clearSelectCB();
    polarityChoice.setState(polarity != 0 ? 1 : 0);
    polarityChoice.lock(locked);
    connectPolarityCB();
}

// ---- Sensors ----

ExternalInput::SensorRanges ExternalInput::readSensorRanges(const Text& sensor)
{
    SensorRanges result;
    clearStatus();
    KrmList* names = SnExtGetRanges(0, sensor.gets(), dimensionName.gets(), statusWord());
    if (getStatus() != 0 || !names) {
        if (names)
            SnExtFreeList(names);
        return result;
    }
    result.found = true;
    std::vector<unsigned char> record(kRecordSize);
    const int32_t count = ListLength(names);
    for (int32_t i = 0; i < count && static_cast<int>(result.ranges.size()) < kMaxRanges; ++i) {
        int16_t word = 0;
        const char16_t* rangeName = ListFindIth(names, i, &word);
        if (!rangeName || word != 0)
            continue;
        std::fill(record.begin(), record.end(), 0);
        // A range whose record cannot be read is left out, as the range-only
        // conditioner leaves it out: range numbers stay those of the controller.
        if (!SnExtGetSensor(0, record.data(), sensor.gets(), rangeName))
            continue;
        // Full scales are amounts of the sensor's unit: the program holds them in storage units.
        result.unitName = SensorRecord::textAt(record, kUnitField);
        const double factor = SensorRecord::storageFactor(result.unitName, dimId);
        result.ranges.push_back({Text(rangeName), SensorRecord::storedAt(record, SensorRecord::kFullScaleAt, factor),
                                 SensorRecord::storedOffset(record, result.unitName, dimId)});
    }
    SnExtFreeList(names);
    return result;
}

std::unique_ptr<GenList> ExternalInput::rangeItemsOf(const SensorRanges& sensor)
{
    auto list = std::make_unique<GenList>();
    for (const SensorRange& range : sensor.ranges) {
        // Ranges hold magnitudes; an inverted sensor's polarity goes to the card.
        auto* number = new Number(std::fabs(range.fullScale));
        number->setRange(&displayRange);
        number->setDifference(true); // a span: 500 degF is a 277.8 degC range
        list->addItem(range.name, number);
    }
    return list;
}

void ExternalInput::showRange(short number)
{
    if (number < 1 || number > rangeList.getCount())
        return;
    quietRangePick_ = true;
    rangeList.setSelectedIndex(number - 1);
    quietRangePick_ = false;
}

void ExternalInput::applyFullScale(float fs, float off)
{
    const float x = fs != 0.0f ? off / (10.0f / fs) : 0.0f;
    fullScaleMax = fs - x;
    fullScaleMin = -x - fs;
    fullScaleRange.setRange(fullScaleMin, fullScaleMax, fullScaleRange.getDimension(),
                            5.0e-8f * (fullScaleMax - fullScaleMin));
    setDetectorLimits(fullScaleMax, fullScaleMin);
}

OneOfList* ExternalInput::getSensorList()
{
    SensorRecord::tellFileProblems();
    auto list = std::make_unique<GenList>();
    int16_t word = 0;
    if (KrmList* names = SnExtGetSensors(0, dimensionName.gets(), &word)) {
        ListIteratorInit(names);
        while (const char16_t* name = ListIteratorNext(names))
            list->addItem(Text(name), nullptr);
        SnExtFreeList(names);
    }
    if (owner_)
        owner_->removeUsedSensorNames(*list, this);
    list->addItem(Text::resource(3019), nullptr);
    freeSensorList();
    takeSensorChoices(std::move(list), sensorName);
    return &sensorChoices;
}

int ExternalInput::assignSensor(const Text& sensor, MStatus* status)
{
    MStatus local;
    if (!rangeOnly || !rangeOnly->setupFromSensor(dimensionName, sensor, &local)) {
        if (!rangeOnly)
            local = MStatus(1232);
        if (local.getNumber() == 1232 || local.getNumber() == 1231) {
            MStatus released;
            releaseSensor(&released, false);
        }
        MStatus::handleIt(local, status);
        return 0;
    }
    const SensorRanges ranges = readSensorRanges(sensor);
    if (!ranges.found) {
        MStatus released;
        releaseSensor(&released, false);
        return SensorRecord::refuseNotFound(true, sensor, status);
    }
    // A sensor whose values are in no unit of the signal's dimension would be read as
    // if they were: refused, naming the sensor and its unit.
    if (!ranges.unitName.isEmpty() && dimId.findUnit(ranges.unitName).isNone()) {
        MStatus released;
        releaseSensor(&released, false);
        return SensorRecord::refuseUnit(sensor, ranges.unitName, dimensionName, status);
    }
    sensorUnitId = dimId.findUnit(ranges.unitName);
    setSensorName(sensor);
    sourceDefined = 1;
    tempSensorDefined = 0;
    // A range is current only once the new sensor's first range was taken.
    currentRangeNumber = -1;
    currentRangeValue = 0.0f;
    takeRangeItems(rangeItemsOf(ranges));
    if (rangeList.getCount() > 0) {
        MStatus picked;
        rangeList.setSelectedIndex(0, &picked);
    }
    if (currentRangeNumber == -1)
        return MStatus::refuse(1235, status);
    if (programRunMode != RealController) {
        // Without a controller to read the A/D settings back from, the first range's
        // record gives them; an inverted sensor shows its magnitude with the inverted
        // polarity, as the card holds it.
        const SensorRange& first = ranges.ranges.front();
        currentRangeValue = std::fabs(first.fullScale);
        adFullScale = std::fabs(first.fullScale);
        adOffset = first.offset;
        showPolarity(first.fullScale > 0.0f ? 0 : 1);
    }
    applyFullScale(adFullScale, adOffset);
    setDefined(1);
    if (status)
        status->clear();
    return 1;
}

int ExternalInput::assignCalibrationSensor(MStatus* status)
{
    // The calibration pseudo-sensor takes the place of a temporary sensor too.
    const int assigned = SensorInputSignal::assignCalibrationSensor(status);
    if (assigned)
        tempSensorDefined = 0;
    return assigned;
}

int ExternalInput::selectRange(ListItem* item, MStatus* status)
{
    if (quietRangePick_)
        return 1; // shown only: nothing is sent
    if (!canAlter(status))
        return 0;
    GenList* items = rangeList.getList();
    if (!items || !item)
        return 0;
    const int at = items->getIndexOfName(item->getName());
    if (at < 0)
        return MStatus::refuse(1235, status);
    currentRangeNumber = static_cast<short>(at + 1);
    if (auto* number = cvCast<Number>(items->getItemAt(at)))
        currentRangeValue = number->getValue();
    if (!isCalibrationSensor(sensorName)) {
        if (!tempSensorDefined) {
            MStatus local;
            if (!rangeOnly || !rangeOnly->setCurrentRange(currentRangeNumber, &local)) {
                if (!rangeOnly)
                    local = MStatus(1232);
                if (local.getNumber() == 1232) {
                    MStatus released;
                    unassignSource(&released);
                }
                MStatus::handleIt(local, status);
                return 0;
            }
        }
        readADSettings();
    }
    if (status)
        status->clear();
    return 1;
}

int ExternalInput::unassignSource(MStatus* status)
{
    releaseSensor(status, true);
    return 1;
}

void ExternalInput::releaseSensor(MStatus* status, bool resetActions)
{
    SensorInputSignal::unassignSource(status);
    tempSensorDefined = 0;
    setSensorName(Text());
    currentRangeValue = 0.0f;
    currentRangeNumber = -1;
    if (resetActions)
        selectDetectorDefaultActions();
    fullScaleMax = 1.0f;
    fullScaleMin = -1.0f;
    fullScaleRange.setRange(-1.0f, 1.0f, fullScaleRange.getDimension(), 1.0e-5f);
    setDetectorLimits(1.0f, -1.0f);
    sensorUnitId = UnitId();
    if (programRunMode == RealController) {
        if (rangeOnly)
            rangeOnly->unassignSensor();
        readADSettings();
    } else {
        MStatus ignored;
        setScale(0.0f, 0.0f, &ignored);
        showPolarity(0);
    }
    takeRangeItems(std::make_unique<GenList>());
    setDefined(0);
}

float ExternalInput::tempCardOffset(float fullScale, float offset, long pol, const UnitId& unit) const
{
    // The card turns the reading over after the offset: an inverted sensor's shift
    // goes the other way.
    return SensorRecord::shiftedOffset(offset, pol ? -fullScale : fullScale, unit, dimId);
}

int ExternalInput::getTempSensor(Text& name, Number& fullScale, Number& offset, TwoState& pol)
{
    name = sensorName;
    MStatus ignored;
    // The full scale is a span: 500 degF is a 277.8 degC range.
    fullScale.setDifference(true);
    fullScale.setRange(tempFullScale.getRange());
    fullScale.setValue(tempFullScale.getValue(), &ignored);
    offset.setRange(tempOffset.getRange());
    offset.setValue(tempOffset.getValue(), &ignored);
    pol.setStateNames(polarityChoice.getStateName(0), polarityChoice.getStateName(1));
    pol.setState(polarityChoice.getState(), &ignored);
    return 1;
}

int ExternalInput::defineTempSensor(const Text& name, Number& fullScale, Number& offset, TwoState& pol,
                                    MStatus* status)
{
    if (!canAlter(status))
        return 0;
    const float fs = fullScale.getValue();
    const float off = offset.getValue();
    const long p = pol.getState() > 0 ? 1 : 0;
    if (!(fs > 0.0f))
        return MStatus::refuse(1236, status);
    // The sensor gives its values in the signal's unit; where that unit's zero is not
    // the storage unit's (degF), the card offset holds the shift. The operator's
    // offset is kept as typed.
    const float cardOffset = tempCardOffset(fs, off, p, unitId);
    if (programRunMode == RealController) {
        clearStatus();
        AioConnectADChannel(channel, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1232, status);
    }
    MStatus local;
    if (!rangeOnly || !rangeOnly->setupOneRange(fs, cardOffset, p, &local)) {
        if (!rangeOnly)
            local = MStatus(1232);
        if (local.getNumber() == 1232 || local.getNumber() == 1231) {
            MStatus released;
            releaseSensor(&released, false);
        }
        MStatus::handleIt(local, status);
        return 0;
    }
    auto list = std::make_unique<GenList>();
    auto* number = new Number(fs);
    number->setRange(&displayRange);
    number->setDifference(true);
    list->addItem(floatString(fs), number);
    sensorUnitId = unitId;
    setSensorName(name);
    sourceDefined = 1;
    tempSensorDefined = 1;
    takeRangeItems(std::move(list));
    // The one range is the current one; it was sent with the sensor.
    currentRangeNumber = 1;
    currentRangeValue = fs;
    showRange(1);
    if (programRunMode == RealController) {
        readADSettings();
    } else {
        adFullScale = fs;
        adOffset = cardOffset;
    }
    MStatus ignored;
    tempFullScale.setValue(fs, &ignored);
    tempOffset.setValue(off, &ignored);
    showPolarity(p);
    applyFullScale(fs, cardOffset);
    setDefined(1);
    // The limit actions go back to the default action once the sensor is in place:
    // a refused definition keeps the operator's actions.
    selectDetectorDefaultActions();
    if (status)
        status->clear();
    return 1;
}

void ExternalInput::getCalibrationInfo(const Text& sensor, Text& out, MStatus* status)
{
    clearStatus();
    KrmList* names = SnExtGetRanges(0, sensor.gets(), dimensionName.gets(), statusWord());
    const char16_t* first = nullptr;
    Text firstName;
    if (getStatus() == 0 && names) {
        first = ListFindIth(names, 0, statusWord());
        if (first)
            firstName = Text(first);
    }
    if (names)
        SnExtFreeList(names);
    std::vector<unsigned char> record(kRecordSize);
    if (getStatus() != 0 || !first || !SnExtGetSensor(0, record.data(), sensor.gets(), firstName.gets())) {
        SensorInputSignal::getCalibrationInfo(sensor, out, status);
        return;
    }
    out = calibrationText(record, kModelField, kSerialField);
    if (status)
        status->clear();
}

// ---- After reading ----

void ExternalInput::restoreAfterLoad()
{
    sendInputState();
    MStatus local;
    if (tempSensorDefined == 1) {
        auto list = std::make_unique<GenList>();
        const float fs = tempFullScale.getValue();
        auto* number = new Number(fs);
        number->setRange(&displayRange);
        number->setDifference(true);
        list->addItem(floatString(fs), number);
        takeRangeItems(std::move(list));
        showRange(1);
        const long p = polarityChoice.getState() > 0 ? 1 : 0;
        if (!rangeOnly ||
            !rangeOnly->setupOneRange(fs, tempCardOffset(fs, tempOffset.getValue(), p, sensorUnitId), p, &local))
            setInError(rangeOnly ? local : MStatus(1232));
    } else if (isCalibrationSensor(sensorName)) {
        if (!ADInputSignal::setScaleAndPolarity(10.0f, 0.0f, 0, &local))
            setInError(local);
    } else if (!sensorName.isEmpty()) {
        // The range list is the sensor's: its ranges come from the sensor file again,
        // with the current range of the file shown.
        const SensorRanges ranges = readSensorRanges(sensorName);
        takeRangeItems(rangeItemsOf(ranges));
        showRange(currentRangeNumber);
        // The file's sensor no longer has the range that was current when the
        // configuration was saved: the sensor check assigns it again.
        const auto* current = currentRangeNumber >= 1 && currentRangeNumber <= rangeList.getCount()
                                  ? cvCast<Number>(rangeList.getItemAt(currentRangeNumber - 1))
                                  : nullptr;
        rangesStale_ = !current || current->getValue() != currentRangeValue;
        if (!rangeOnly || !rangeOnly->setupFromSensor(dimensionName, sensorName, &local)) {
            setInError(rangeOnly ? local : MStatus(1232));
        } else if (currentRangeNumber >= 1 && currentRangeNumber <= rangeList.getCount()) {
            MStatus ignored;
            rangeOnly->setCurrentRange(currentRangeNumber, &ignored);
        }
    }
}

int ExternalInput::getErrorStatus(MStatus* out)
{
    if (!InputSignal::getErrorStatus(out))
        return 0;
    bool changed = false;
    if (tempSensorDefined != 1 && !isCalibrationSensor(sensorName) && !sensorName.isEmpty()) {
        clearStatus();
        KrmList* names = SnExtGetRanges(0, sensorName.gets(), dimensionName.gets(), statusWord());
        if (getStatus() != 0 || !names) {
            if (names)
                SnExtFreeList(names);
            // The sensor is named in the refusal: its name goes with the release.
            const Text sensor = sensorName;
            MStatus released;
            unassignSource(&released);
            return SensorRecord::refuseNotFound(true, sensor, out);
        }
        // The input holds at most kMaxRanges ranges of the file.
        const int32_t listed = std::min<int32_t>(ListLength(names), kMaxRanges);
        changed = rangesStale_ || rangeList.getCount() != listed;
        rangesStale_ = false;
        for (int32_t i = 0; i < listed && !changed; ++i) {
            int16_t word = 0;
            const char16_t* name = ListFindIth(names, i, &word);
            changed = !name || Text(name) != rangeList.getItemNameAt(i);
        }
        SnExtFreeList(names);
    }
    return finishSensorCheck(changed, out);
}

// ---- Views, report, record ----

QWidget* ExternalInput::makeView(QWidget* parent, int kind)
{
    switch (kind) {
    case ViewDefinition:
        return viewOf("InChanExtDefView", parent, 250, 55);
    case ViewAdjust:
        return viewOf("AdjExtView", parent, 320, 25);
    case ViewPanel:
        return viewOf("PanelExternalView", parent, 280, 16);
    case ViewDetector:
        return viewOf("DetSignalView", parent, 395, 16);
    default:
        return nullptr;
    }
}

void ExternalInput::printToPort(KRMPort& port)
{
    port.writeText(getName());
    port.beginGroup();
    SensorInputSignal::printToPort(port);
    port.endGroup();
}

void ExternalInput::printToFile(KRMFile& file)
{
    file.writeText(getName());
    file.beginGroup();
    SensorInputSignal::printToFile(file);
    file.endGroup();
}

void ExternalInput::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    SensorInputSignal::putTo(archiver);
    archiver.putLong(tempSensorDefined);
    archiver.putObject(&tempFullScale);
    archiver.putObject(&tempOffsetRange);
    archiver.putObject(&tempOffset);
    archiver.putObject(rangeOnly);
}

void ExternalInput::getFrom(VArchiver& archiver)
{
    disconnectCallbacks();
    const long version = readVersionAndBase(archiver, [&] { SensorInputSignal::getFrom(archiver); });
    if (version == 1) {
        tempSensorDefined = archiver.getLong() == 1 ? 1 : 0;
        archiver.getObject(&tempFullScale);
        archiver.getObject(&tempOffsetRange);
        archiver.getObject(&tempOffset);
        tempFullScale.setRange(&displayRange);
        tempOffset.setRange(&tempOffsetRange);
        // Only the input's range record may stand here: any other class is refused
        // without being made.
        auto* card = archiver.getObjectAs<ExternalRangeOnly>();
        if (card && takeCharge(card)) {
            if (ExternalRangeOnly* old = rangeOnly) {
                releaseCharge(old);
                old->deleteSelf();
            }
            rangeOnly = card;
        }
    } else {
        reportInvalidVersion(archiver, ExternalInput::classInfo());
    }
    // A record without its range-only conditioner gets a new one, so that the input
    // can take a sensor again.
    if (!rangeOnly)
        rangeOnly = new ExternalRangeOnly(owner_, this, index);
    restoreAfterLoad();
    connectCallbacks();
}

int ExternalInput::isEqual(const VObject* other) const
{
    const ExternalInput* o = cvCast<ExternalInput>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    if (!SensorInputSignal::isEqual(other) || o->tempSensorDefined != tempSensorDefined ||
        !o->tempFullScale.isEqual(&tempFullScale) || !o->tempOffset.isEqual(&tempOffset) ||
        !o->tempOffsetRange.isEqual(&tempOffsetRange))
        return 0;
    // The range-only conditioners are compared by what their records hold, without
    // going back to their owners (this input), which would compare the two inputs
    // again; the controller handle is not part of a record.
    const ExternalRangeOnly* a = rangeOnly;
    const ExternalRangeOnly* b = o->rangeOnly;
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    return a->KRMSysObject::isEqual(b) && a->inputNumber == b->inputNumber &&
           a->rangeCalDates == b->rangeCalDates && a->rangeCalWords == b->rangeCalWords;
}
