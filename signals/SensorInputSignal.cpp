/*
 * Keeps an input's sensor, ranges and A/D connection in step with the controller. A sensor choice
 * goes through selectSensor, which asks canAlter, connects the channel and then calls
 * assignCalibrationSensor or the virtual assignSensor. Range picks arrive in rangeChosenCB and
 * range changes on the controller in rangeEventCB; both pass on to virtual methods, which refuse
 * or do nothing at this level. The choice objects point at item lists owned by sensorItems_ and
 * rangeItems_, so a list is changed through the take and free methods, which keep the two
 * together. Loading disconnects the callbacks, rebuilds the range items and connects again.
 */
#include "signals/SensorInputSignal.h"

#include "core/objects/ControlModeKind.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/FeedbackChannel.h"
#include "signals/TimeSignal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_set>
#include <vector>

CV_REGISTER_ABSTRACT(SensorInputSignal, ADInputSignal)

namespace {
constexpr int kRangeEventBase = 150;
} // namespace

// Leaves the callbacks unconnected, because the event number needs index and none is given here.
// An input made this way gets them at the end of getFrom.
SensorInputSignal::SensorInputSignal()
{
    sensorNameParm.puts(sensorName);
}

SensorInputSignal::SensorInputSignal(System* owner, short idx, const Text* name, const Text* dimension,
                                     const Text* lbl, float fullScale, float offset, long pol)
    : ADInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
    initSensor();
}

SensorInputSignal::SensorInputSignal(int, System* owner, short idx, const Text* name, const Text* dimension,
                                     const Text* lbl, float fullScale, float offset, long pol)
    : SensorInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
}

SensorInputSignal::~SensorInputSignal()
{
    // The order matters: the callbacks go while rangeList is still whole, then the lists are taken
    // from the choice objects. Left to the members' own destruction, sensorItems_ and rangeItems_
    // would go first, as they are declared last, and the choices would point at deleted lists.
    setDeletingFlag();
    disconnectCallbacks();
    freeSensorList();
    freeRangeList();
}

void SensorInputSignal::initSensor()
{
    sensorName.clear();
    sensorNameParm.puts(sensorName);
    currentRangeValue = 0.0f;
    currentRangeNumber = -1;
    takeRangeItems(std::make_unique<GenList>());
    // Called with its class name, so the override in this class, which also refreshes the range
    // list, does not run during construction.
    Signal::dimensionChanged();
    connectCallbacks();
}

void SensorInputSignal::connectCallbacks()
{
    // The flag makes a second call harmless, so the constructors and getFrom can both connect
    // without registering the event twice.
    if (callbacksConnected_)
        return;
    // The lock is lifted for the change and put back as it was found; the other methods that alter
    // a choice do the same.
    int locked = rangeList.isLocked();
    rangeList.lock(0);
    rangeList.setSelectCB(this, &SensorInputSignal::rangeChosenCB);
    rangeList.lock(locked);
    // Each input has its own range event: the input with index 3 listens to event 153.
    // disconnectCallbacks works out the same number again, so index must not change while the
    // callbacks are connected.
    connectSystemEvent(kRangeEventBase + index, EventCB(this, &SensorInputSignal::rangeEventCB));
    callbacksConnected_ = true;
}

void SensorInputSignal::releaseLinks()
{
    if (linksReleased())
        return;
    // Callbacks go before the base class releases its links, so no range event reaches a
    // half-released input.
    disconnectCallbacks();
    ADInputSignal::releaseLinks();
}

void SensorInputSignal::disconnectCallbacks()
{
    if (!callbacksConnected_)
        return;
    int locked = rangeList.isLocked();
    rangeList.lock(0);
    rangeList.clearSelectCB();
    rangeList.lock(locked);
    disconnectSystemEvent(kRangeEventBase + index, EventCB(this, &SensorInputSignal::rangeEventCB));
    callbacksConnected_ = false;
}

int SensorInputSignal::rangeChosenCB(ListItem& item, MStatus* status)
{
    // The pick is handed to the virtual selectRange, so a derived input with real ranges decides
    // what is sent to the controller.
    return selectRange(&item, status);
}

int SensorInputSignal::rangeEventCB(int)
{
    return readCurrentRange();
}

void SensorInputSignal::setSensorName(const Text& name)
{
    // The name is kept twice, as plain text for comparing and printing and as a parameter. Both
    // are set here so that they cannot drift apart.
    sensorName = name;
    int locked = sensorNameParm.isLocked();
    sensorNameParm.lock(0);
    sensorNameParm.puts(sensorName);
    sensorNameParm.lock(locked);
}

void SensorInputSignal::takeSensorChoices(std::unique_ptr<GenList> list, const Text& selected)
{
    int locked = sensorChoices.isLocked();
    sensorChoices.lock(0);
    // The test covers an input without a sensor as well as one whose sensor is no longer in the
    // list.
    if (selected.isEmpty() || list->getIndexOfName(selected) < 0) {
        // No sensor of the input's in the list: the first entry is the one offered.
        sensorChoices.setList(list.get(), 0);
    } else {
        sensorChoices.setList(list.get(), selected);
    }
    sensorChoices.lock(locked);
    // This assignment deletes the old list, so it must come after sensorChoices has been given the
    // new one.
    sensorItems_ = std::move(list);
}

void SensorInputSignal::freeSensorList()
{
    if (sensorItems_) {
        // The choice is released only if it still points at this list; another list set in the
        // meantime is left alone.
        if (sensorChoices.getList() == sensorItems_.get())
            sensorChoices.releaseList();
        sensorItems_.reset();
    }
}

// The old list is held in a local until rangeList points at the new one, and only then are its
// items deleted. The items are deleted by hand because this class owns them. An empty list is
// allowed and means that the input has no ranges.
void SensorInputSignal::takeRangeItems(std::unique_ptr<GenList> list)
{
    std::unique_ptr<GenList> old = std::move(rangeItems_);
    int locked = rangeList.isLocked();
    rangeList.lock(0);
    // Handing over the list is not a range pick.
    rangeList.clearSelectCB();
    rangeList.setList(list.get());
    if (callbacksConnected_)
        rangeList.setSelectCB(this, &SensorInputSignal::rangeChosenCB);
    rangeList.lock(locked);
    rangeItems_ = std::move(list);
    // Items are taken from the end, so the remaining positions stay valid while the list shrinks.
    if (old) {
        for (int i = old->getCount() - 1; i >= 0; --i)
            delete old->removeItemAt(i);
    }
}

void SensorInputSignal::freeRangeList()
{
    if (rangeItems_) {
        if (rangeList.getList() == rangeItems_.get())
            rangeList.releaseList();
        for (int i = rangeItems_->getCount() - 1; i >= 0; --i)
            delete rangeItems_->removeItemAt(i);
        rangeItems_.reset();
    }
}

int SensorInputSignal::isCalibrationSensor(const Text& name)
{
    return name == Text::resource(3019) ? 1 : 0;
}

void SensorInputSignal::getCalibrationInfo(const Text&, Text& out, MStatus* status)
{
    out = Text::resource(3118);
    MStatus::handleIt(MStatus(1234), status);
}

OneOfList* SensorInputSignal::getSensorList()
{
    // At this level the offer is a single entry without an object. The list is built anew at each
    // call, and the returned pointer is to a member that stays owned by the input.
    auto list = std::make_unique<GenList>();
    list->addItem(Text::resource(3017), nullptr);
    freeSensorList();
    takeSensorChoices(std::move(list), sensorName);
    return &sensorChoices;
}

int SensorInputSignal::assignSensor(const Text&, MStatus* status)
{
    return MStatus::refuse(1035, status);
}

int SensorInputSignal::selectRange(ListItem*, MStatus* status)
{
    return MStatus::refuse(1035, status);
}

int SensorInputSignal::readCurrentRange()
{
    return 0;
}

// Range numbers count from 1 and list positions from 0, so range 3 of 4 is item 2. A number that
// is unchanged, zero, negative or above the count returns 1 and changes nothing: the controller
// was read, there was just nothing to take. Without a real controller r stays -1 and ends the same
// way.
int SensorInputSignal::takeCurrentRange()
{
    short r = -1;
    if (programRunMode == RealController) {
        clearStatus();
        r = CdGetInputCurrentRange(index, statusWord());
        if (!isStatusOk())
            return 0;
    }
    // A range the list does not hold is not taken.
    if (r == currentRangeNumber || r <= 0 || r > rangeList.getCount())
        return 1;
    currentRangeNumber = r;
    if (auto* number = cvCast<Number>(rangeList.getItemAt(r - 1)))
        currentRangeValue = number->getValue();
    // Showing must not send the range back, since the controller is where it came from.
    showRange(r);
    return 1;
}

void SensorInputSignal::showRange(short) {}

int SensorInputSignal::finishSensorCheck(bool rangesChanged, MStatus* out)
{
    if (rangesChanged) {
        ListItem item(sensorName, nullptr);
        if (!selectSensor(&item, out))
            return 0;
    }
    // Needed even when the ranges are unchanged, because selectSensor, which also connects the
    // channel, was then not called.
    if (programRunMode == RealController) {
        clearStatus();
        AioConnectADChannel(channel, statusWord());
        if (!isStatusOk())
            return 0;
    }
    if (out)
        out->clear();
    return 1;
}

Text SensorInputSignal::calibrationText(const std::vector<unsigned char>& record,
                                        SensorRecord::TextField model, SensorRecord::TextField serial)
{
    // The record holds the date as 32-bit seconds since 1970, shown in local time. A record too
    // short to hold it reads as 0 and so shows a date around the start of 1970.
    const std::time_t when = static_cast<std::time_t>(SensorRecord::longAt(record, SensorRecord::kCalDateAt));
    std::tm local{};
    localtime_r(&when, &local);
    char date[32];
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: month 2 and year 98 print
    // as " 3" and "1998".
    std::snprintf(date, sizeof date, "%2d/%2d/%4d\n", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return Text::resource(3115) + Text::fromLatin1(date) + Text::resource(3116) +
           SensorRecord::textAt(record, model) + Text(u"\n") + Text::resource(3117) +
           SensorRecord::textAt(record, serial) + Text(u"\n");
}

// Works in two steps: first it collects the control modes that depend on this input, then it
// compares them with each feedback channel. If input A feeds calculated input B and B feeds a
// mode, the mode is found through B. One match is enough to refuse with message 1051.
int SensorInputSignal::canAlter(MStatus* status)
{
    if (status)
        status->clear();
    // The control modes fed by this input, directly or through inputs (calculated
    // inputs) that use it. Inputs can name each other, so each is walked once.
    std::vector<const KRMSysObject*> modes;
    std::unordered_set<const KRMSysObject*> visited{this};
    std::vector<const KRMSysObject*> pending{this};
    while (!pending.empty()) {
        const KRMSysObject* obj = pending.back();
        pending.pop_back();
        const GenList& users = obj->getUsers();
        for (int i = 0; i < users.getCount(); ++i) {
            const auto* user = cvCast<KRMSysObject>(users.getItemAt(i));
            if (!user)
                continue;
            // A TimeSignal is an input too, but its users are not followed.
            if (cvCast<InputSignal>(user) && !cvCast<TimeSignal>(user)) {
                if (visited.insert(user).second)
                    pending.push_back(user);
            } else if (dynamic_cast<const ControlModeKind*>(user)) {
                if (std::find(modes.begin(), modes.end(), user) == modes.end())
                    modes.push_back(user);
            }
        }
    }
    bool refused = false;
    CtrlChanVTGenList* channels = owner_ ? owner_->channelValidList : nullptr;
    for (int i = 0; channels && i < channels->getCount() && !refused; ++i) {
        const auto* feedback = dynamic_cast<const FeedbackChannel*>(channels->getItemAt(i));
        if (!feedback)
            continue;
        const KRMSysObject* mode = feedback->getCurrentModeObject();
        if (feedback->getManifoldState() != 0 && mode &&
            std::find(modes.begin(), modes.end(), mode) != modes.end())
            refused = true;
        // The controller is asked as well, since it knows which A/D channel it is really using.
        // This test does not depend on the manifold state.
        if (!refused && programRunMode == RealController) {
            int16_t adChannel = -1;
            SgcGetChanInUse(feedback->getFeedbackChannelNumber(), &adChannel, statusWord());
            if (adChannel == channel)
                refused = true;
        }
    }
    if (refused)
        return MStatus::refuse(1051, status);
    return 1;
}

// Sets up the pseudo-sensor used for calibration: one range of 10, no database record and the
// input's own unit as the sensor unit. The name is set before the range list so that both describe
// the same sensor.
int SensorInputSignal::assignCalibrationSensor(MStatus* status)
{
    auto list = std::make_unique<GenList>();
    auto* number = new Number(10.0f);
    number->setRange(&displayRange);
    number->setDifference(true);
    list->addItem(Text(u"10.000"), number);
    sensorUnitId = unitId;
    setSensorName(Text::resource(3019));
    sourceDefined = 1;
    takeRangeItems(std::move(list));
    MStatus scaleStatus;
    ADInputSignal::setScaleAndPolarity(10.0f, 0.0f, 0, &scaleStatus);
    // Full scale and offset are read back after setScaleAndPolarity, so the limits follow what the
    // base class holds and not the values asked for.
    const float fs = adFullScale;
    const float off = adOffset;
    // The offset in volts becomes an amount of the signal: with fs 5 and off 1, v is 1 / (10 / 5)
    // = 0.5 and the limits are 4.5 and -5.5. A full scale of 0 would divide by zero, so v is then
    // 0.
    const float v = fs != 0.0f ? off / (10.0f / fs) : 0.0f;
    fullScaleMax = fs - v;
    fullScaleMin = -fs - v;
    fullScaleRange.setRange(fullScaleMin, fullScaleMax, fullScaleRange.getDimension(),
                            0.00001f * (fullScaleMax - fullScaleMin));
    setDetectorLimits(fullScaleMax, fullScaleMin);
    KRMValidObject::setDefined(1);
    if (status)
        status->clear();
    return 1;
}

int SensorInputSignal::selectSensor(ListItem* item, MStatus* status)
{
    // Asked before anything is touched, so a refused change leaves the connection and the old
    // sensor as they were.
    if (!canAlter(status))
        return 0;
    // A null item counts as an empty name.
    const Text name = item ? item->getName() : Text();
    if (programRunMode == RealController) {
        clearStatus();
        AioConnectADChannel(channel, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1232, status);
    }
    const int assigned =
        isCalibrationSensor(name) ? assignCalibrationSensor(status) : assignSensor(name, status);
    // The limit actions go back to the default action only for a sensor that was
    // assigned: a refused assignment keeps the operator's actions.
    if (assigned)
        selectDetectorDefaultActions();
    return assigned;
}

int SensorInputSignal::unassignSource(MStatus* status)
{
    // Cleared first, so the source counts as undefined even when the controller refuses the
    // disconnect.
    sourceDefined = 0;
    if (programRunMode == RealController) {
        clearStatus();
        AioDisConnectADChannel(channel, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1232, status);
    }
    return 1;
}

int SensorInputSignal::dimensionChanged()
{
    InputSignal::dimensionChanged();
    // The range items can be tied to displayRange, so they are refreshed after the base class has
    // dealt with the new dimension.
    rangeList.dispatchSetupChanges();
    return 1;
}

template <class Sink> void SensorInputSignal::printTo(Sink& sink)
{
    // The column width comes from the text resources, so a translation can widen it; a text that
    // is no number gives 0.
    const int width = std::atoi(Text::resource(3130).toLatin1().c_str());
    sink.writeText(width, 3143, getDefaultName());
    sink.writeText(width, 3136, typeName);
    sink.writeText(width, 3131, sensorName);
    Number low(fullScaleMin), high(fullScaleMax);
    // Tied to the display range so that the limits print in the unit the operator sees.
    low.setRange(&displayRange);
    high.setRange(&displayRange);
    sink.writeConvText(width, 3133, low, Text::resource(3134), high, unitSymbol);
    // Without a selected range the line is still written, with an empty value, so the layout stays
    // the same.
    if (auto* range = cvCast<Number>(rangeList.getSelectedObject()))
        sink.writeConvText(width, 3132, *range);
    else
        sink.writeText(width, 3132, Text());
}

void SensorInputSignal::printToPort(KRMPort& port)
{
    printTo(port);
    if (limitDetector)
        port.nested(limitDetector, [&] { limitDetector->printToPort(port); });
}

void SensorInputSignal::printToFile(KRMFile& file)
{
    printTo(file);
    if (limitDetector)
        file.nested(limitDetector, [&] { limitDetector->printToFile(file); });
}

void SensorInputSignal::putTo(VArchiver& archiver)
{
    // The leading 1 is the version getFrom tests. The fields below must keep the order in which
    // getFrom reads them; a new field needs a new version, or older data would be read out of
    // step.
    archiver.putLong(1);
    ADInputSignal::putTo(archiver);
    archiver.putObject(&connectorLabel);
    archiver.putObject(&sensorChoices);
    archiver.putObject(&sensorNameParm);
    archiver.putObject(&sensorName);
    archiver.putDouble(currentRangeValue);
    archiver.putLong(currentRangeNumber);
    archiver.putObject(&rangeList);
    archiver.putObject(&name_);
}

void SensorInputSignal::getFrom(VArchiver& archiver)
{
    // Done before the base part is read: the event number is built from index, and if loading
    // changed index first, the old event could no longer be found.
    disconnectCallbacks();
    long version = readVersionAndBase(archiver, [&] { ADInputSignal::getFrom(archiver); });
    if (version == 1) {
        archiver.getObject(&connectorLabel);
        archiver.getObject(&sensorChoices);
        archiver.getObject(&sensorNameParm);
        archiver.getObject(&sensorName);
        currentRangeValue = static_cast<float>(archiver.getDouble());
        currentRangeNumber = static_cast<short>(archiver.getLong());
        int locked = rangeList.isLocked();
        rangeList.lock(0);
        rangeList.clearSelectCB();
        archiver.getObject(&rangeList);
        rangeList.lock(locked);
        // The choice keeps its selection only; the items come from the sensor: the
        // calibration pseudo-sensor's single range here, a database sensor's ranges
        // when the input checks its sensor after loading.
        auto items = std::make_unique<GenList>();
        if (isCalibrationSensor(sensorName)) {
            auto* number = new Number(10.0f);
            number->setRange(&displayRange);
            number->setDifference(true);
            items->addItem(Text(u"10.000"), number);
        }
        takeRangeItems(std::move(items));
    } else {
        reportInvalidVersion(archiver, SensorInputSignal::classInfo());
    }
    // Reached for an unknown version too, so the input answers events again whatever was read.
    connectCallbacks();
    readCheckMark(archiver);
}

int SensorInputSignal::isEqual(const VObject* other) const
{
    const SensorInputSignal* o = cvCast<SensorInputSignal>(other);
    // A null pointer or an object of another class is simply not equal.
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return ADInputSignal::isEqual(other) && o->connectorLabel == connectorLabel &&
           o->sensorChoices.isEqual(&sensorChoices) && o->sensorNameParm.isEqual(&sensorNameParm) &&
           o->sensorName == sensorName && o->rangeList.isEqual(&rangeList) &&
           o->currentRangeValue == currentRangeValue && o->currentRangeNumber == currentRangeNumber;
}
