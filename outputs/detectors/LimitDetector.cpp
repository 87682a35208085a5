/*
 * Keeps two limits on one input signal, and an action for each side, in step between the
 * parameters on display, the stored floats and the controller's A/D channel. An edit of a limit
 * reaches lowerSetCB or upperSetCB, which checks it against the other limit, sends it in real mode
 * and stores it once the status is good. setLimits replaces both with these handlers muted, while
 * followRangeEnd lets a handler run with its check switched off. Actions travel as a lower and
 * upper pair through sendLimitActions, and trips come back to tripCB. After loading,
 * restoreConnections sends the stored limits and actions again.
 */
#include "outputs/detectors/LimitDetector.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "outputs/actions/Action.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"

#include <cstdlib>

CV_REGISTER(LimitDetector, Detector)

namespace {
// Trip events: input n raises n + 74 below its lower limit and n + 112 above its upper.
constexpr int kLowerTrip = 74;
// The bases are 38 apart, so inputs 1 to 38 have distinct ids. Input 39 would raise 39 + 74 = 113
// for its lower limit, the same id as 1 + 112 for input 1's upper limit.
constexpr int kUpperTrip = 112;
} // namespace

LimitDetector::LimitDetector()
{
    initDefaults();
}

LimitDetector::LimitDetector(System* owner, InputSignal* input) : Detector(0, owner), signal(input)
{
    init(0);
}

LimitDetector::LimitDetector(int, System* owner, InputSignal* input) : Detector(0, owner), signal(input)
{
    init(1);
}

LimitDetector::~LimitDetector()
{
    setDeletingFlag();
    for (Number* limit : {&lowerLimit, &upperLimit}) {
        // The lock is lifted just for the unmapping and then put back as it was found.
        int locked = limit->isLocked();
        limit->lock(0);
        limit->unmapSetCB();
        limit->lock(locked);
    }
    // The callbacks these pointed to have just been unmapped. Null is the value showMuted tests
    // for before it uses a handler.
    lowerHandler = upperHandler = nullptr;
    // Deleted on its own (not with its signal's configuration): the signal forgets it.
    if (signal && isHeld())
        signal->clearLimitDetector();
    LimitDetector::releaseLinks();
}

void LimitDetector::releaseLinks()
{
    if (linksReleased())
        return;
    releaseSide(lowerActionChoice, lowerAction, &LimitDetector::lowerActionChangedCB);
    if (signal) {
        // The limits' ranges point into the signal's fullScaleRange, so they are let go before the
        // signal is.
        lowerLimit.releaseRange();
        upperLimit.releaseRange();
        signal->disconNameChangeCB(NameChangeCB(this, &LimitDetector::signalRenamedCB));
        // inputNumber() needs the signal. For input 3 the events are 77 and 115; once signal is
        // null it would give 74 and 112, and the connected events would stay.
        followTrips(inputNumber() + kLowerTrip, inputNumber() + kUpperTrip, &LimitDetector::tripCB, false);
        signal = nullptr;
    }
    Detector::releaseLinks();
}

void LimitDetector::initDefaults()
{
    upperValue = 1.0f;
    lowerValue = -1.0f;
    upperHandler = lowerHandler = nullptr;
    lowerAction = nullptr;
}

// Two numbers identify the input and must not be mixed: this one, the signal's index, forms the
// event ids, while channelNumber() addresses the A/D calls. Without a signal they give 0 and -1.
short LimitDetector::inputNumber() const
{
    return signal ? signal->index : 0;
}

short LimitDetector::channelNumber() const
{
    return signal ? signal->channel : -1;
}

void LimitDetector::init(int flag)
{
    initDefaults();
    sendDefaultActions();
    if (signal) {
        getNameParm().puts(signal->getName());
        // The limits follow the signal's full scale; the defaults are taken as they are
        // even while the full scale is not yet set around them.
        for (auto [limit, value] : {std::pair{&lowerLimit, lowerValue}, std::pair{&upperLimit, upperValue}}) {
            limit->setValue(value);
            limit->setRange(&signal->fullScaleRange);
        }
    }
    takeList(lowerActionChoice, owner_ ? owner_->actionValidList : nullptr, &LimitDetector::setLowerAction);
    // The limit handlers are mapped only after the defaults are in the Numbers, so setting those
    // does not run lowerSetCB or upperSetCB and sends no limit.
    connectCallbacks();
    if (flag == 0 && owner_)
        owner_->registerLimitDetector(this);
}

int LimitDetector::sendDefaultActions()
{
    return sendDisabledPair(signal, [this](short lower, short upper) {
        AioLimitEnable(channelNumber(), lower, upper, statusWord());
    });
}

void LimitDetector::connectCallbacks()
{
    if (signal)
        signal->conNameChangeCB(NameChangeCB(this, &LimitDetector::signalRenamedCB));
    lowerHandler = mapUnlocked(lowerLimit, this, &LimitDetector::lowerSetCB);
    upperHandler = mapUnlocked(upperLimit, this, &LimitDetector::upperSetCB);
    mapUnlocked(lowerActionChoice, this, &LimitDetector::setLowerAction);
    if (signal)
        followTrips(inputNumber() + kLowerTrip, inputNumber() + kUpperTrip, &LimitDetector::tripCB, true);
}

// Returns 1 when the value was taken. On a refusal upperValue keeps the last accepted limit,
// because it is assigned only after the controller's answer.
int LimitDetector::upperSetCB(float value, MStatus* status)
{
    clearStatus();
    if (!signal)
        return MStatus::refuse(1044, status);
    const Range* range = upperLimit.getRange();
    const bool atMax = range && FltCmp(value, range->getMaximum());
    const bool atMin = range && FltCmp(value, range->getMinimum());
    // The check is skipped while following a range, and for a range end set without a status.
    // Otherwise the maximum passes as it is and anything else must lie strictly above lowerValue;
    // the negated comparison also refuses NaN. With a range of -10 to 10 and a lower limit of 2,
    // the values 10 and 5 pass and 2 is refused. With a status -10 is refused too, without one it
    // is taken.
    if (!followingRange_ && (status || !(atMax || atMin))) {
        if (atMax)
            value = range->getMaximum();
        else if (!(value > lowerValue))
            return MStatus::refuse(1240, status);
    }
    if (programRunMode == RealController)
        AioSetADLimit(channelNumber(), 1, value, statusWord());
    // Outside real mode nothing was sent, and the status cleared at the top lets the value
    // through.
    if (!isStatusOk())
        return MStatus::refuse(1033, status);
    upperValue = value;
    if (status)
        status->clear();
    return 1;
}

// The mirror of upperSetCB: the minimum of the range passes as it is and other values must lie
// strictly below upperValue. The side argument of AioSetADLimit is 0 here and 1 for the upper
// limit.
int LimitDetector::lowerSetCB(float value, MStatus* status)
{
    clearStatus();
    if (!signal)
        return MStatus::refuse(1044, status);
    const Range* range = lowerLimit.getRange();
    const bool atMax = range && FltCmp(value, range->getMaximum());
    const bool atMin = range && FltCmp(value, range->getMinimum());
    if (!followingRange_ && (status || !(atMax || atMin))) {
        if (atMin)
            value = range->getMinimum();
        else if (!(value < upperValue))
            return MStatus::refuse(1241, status);
    }
    if (programRunMode == RealController)
        AioSetADLimit(channelNumber(), 0, value, statusWord());
    if (!isStatusOk())
        return MStatus::refuse(1032, status);
    lowerValue = value;
    if (status)
        status->clear();
    return 1;
}

void LimitDetector::setUpperValue(float value)
{
    followRangeEnd(upperLimit, value);
}

void LimitDetector::setLowerValue(float value)
{
    followRangeEnd(lowerLimit, value);
}

void LimitDetector::followRangeEnd(Number& limit, float value)
{
    // The value is a new end of the signal's range, which the signal adjusts only
    // afterwards: neither the limit's present range nor the other limit holds it back.
    Range* range = limit.getRange();
    limit.setRange(nullptr);
    // With the range removed the handler cannot recognise a range end, so this flag is what lets
    // the value past the other limit, for example a new lower end of 20 while the upper limit is
    // still 10. The handler still sends and stores the value.
    followingRange_ = true;
    limit.setValue(value, nullptr);
    followingRange_ = false;
    limit.setRange(range);
}

// Shows a value that setLimits has already sent and stored. An active handler would send it again
// and could refuse it: going from -1 and 1 to -5 and -3, the new upper limit of -3 is not above
// the old lower limit of -1.
void LimitDetector::showMuted(Number& limit, Callback* handler, float value, MStatus* status)
{
    if (handler)
        handler->callbackOn(0);
    limit.setValue(value, status);
    if (handler)
        handler->callbackOn(1);
}

int LimitDetector::setLimits(float upper, float lower, MStatus* status)
{
    clearStatus();
    if (!signal)
        return MStatus::refuse(1044, status);
    if (lower > upper)
        return MStatus::refuse(1240, status);
    if (programRunMode == RealController)
        AioSetADLimit(channelNumber(), 1, upper, statusWord());
    if (!isStatusOk())
        return MStatus::refuse(1033, status);
    upperValue = upper;
    MStatus shown;
    showMuted(upperLimit, upperHandler, upper, &shown);
    if (programRunMode == RealController)
        AioSetADLimit(channelNumber(), 0, lower, statusWord());
    // The two sides are sent one after the other, not as a unit. If the lower limit is refused
    // here, the new upper limit is already in the controller, stored and shown, although the
    // method reports failure.
    if (!isStatusOk())
        return MStatus::refuse(1032, status);
    lowerValue = lower;
    showMuted(lowerLimit, lowerHandler, lower, &shown);
    if (status)
        status->clear();
    return 1;
}

int LimitDetector::setAction(ListItem& item, MStatus* status)
{
    // In this class the base's action is the upper side, so lowerAction goes along as the side
    // that stays.
    return bindSide(action, lowerAction, &Detector::actionChangedCB, &LimitDetector::sendLimitActions, item, status);
}

int LimitDetector::setLowerAction(ListItem& item, MStatus* status)
{
    return bindSide(lowerAction, action, &LimitDetector::lowerActionChangedCB, &LimitDetector::sendLimitActions, item,
                    status);
}

int LimitDetector::sendLimitActions(MStatus* status)
{
    // Lower first, then upper, as AioLimitEnable takes them. The base's action therefore comes
    // second here, whereas ErrorDetector puts it first.
    return sendActionPair(signal, 1044, lowerAction, action, 1034, status, [this](short lower, short upper) {
        AioLimitEnable(channelNumber(), lower, upper, statusWord());
    });
}

int LimitDetector::selectDefaultActions()
{
    VObject* disabled = owner_ ? owner_->fixedAction1 : nullptr;
    // What the two selections report is not passed on; the method returns 1 either way.
    MStatus local;
    actionChoice.setSelectedObject(disabled, &local);
    lowerActionChoice.setSelectedObject(disabled, &local);
    return 1;
}

int LimitDetector::lowerActionChangedCB(Parameter& changed, MStatus* status)
{
    return sideActionChanged(changed, status, lowerAction, action, lowerActionChoice,
                             &LimitDetector::lowerActionChangedCB);
}

int LimitDetector::tripCB(int eventId)
{
    if (!signal)
        return 0;
    // For input 3, event 77 gives 77 + 1 - 3 = 75, which is kLowerTrip + 1, and event 115 gives
    // 113, the upper side.
    const int side = eventId + 1 - inputNumber();
    if (side == kLowerTrip + 1)
        addFault(6030, signal->getName());
    else if (side == kUpperTrip + 1)
        addFault(6031, signal->getName());
    return 1;
}

void LimitDetector::askHeldTrips()
{
    if (!signal || programRunMode != RealController)
        return;
    int16_t lower = 0;
    int16_t upper = 0;
    // Cleared so that took() judges the answer to this question alone.
    clearStatus();
    AioGetADLimitState(channelNumber(), &lower, &upper, statusWord());
    // Unanswered, nothing is named that the controller did not say.
    if (!ControllerRefusal::took(*this))
        return;
    // A held trip is fed through tripCB with the id its event would carry, so both ways produce
    // the same fault text. Both sides may be reported.
    if (lower)
        tripCB(inputNumber() + kLowerTrip);
    if (upper)
        tripCB(inputNumber() + kUpperTrip);
}

bool LimitDetector::isHeld() const
{
    // The signal knows its detector as an InputLimitDetector, the second base of this class, so
    // the comparison is made on that base.
    return signal && signal->getLimits() == static_cast<const InputLimitDetector*>(this);
}

int LimitDetector::resetDetector()
{
    if (!signal)
        return 0;
    if (programRunMode == RealController) {
        clearStatus();
        // The call takes no channel number: resetting one detector resets the A/D limits of the
        // other inputs as well.
        AioResetADLimits(statusWord());
    }
    return ControllerRefusal::took(*this) ? 1 : 0;
}

// The closure captures nothing and so does not depend on this detector still existing. Outside
// real mode it sends nothing and returns 0.
LatchedTrip LimitDetector::standaloneReset() const
{
    // One reset arms every A/D limit again.
    return {Text(), "A/D limits", [] {
                int16_t status = 0;
                if (programRunMode == RealController)
                    AioResetADLimits(&status);
                return status;
            }};
}

int LimitDetector::signalRenamedCB(KRMSysObject&, MStatus*)
{
    if (signal)
        getNameParm().puts(signal->getName());
    return 1;
}

void LimitDetector::nameChanged()
{
    if (signal)
        setTag(Text::format(Text::resource(6020), signal->getName()));
}

void LimitDetector::restoreConnections()
{
    linkAction(lowerAction, &LimitDetector::lowerActionChangedCB);
    if (!signal)
        return;
    if (programRunMode == RealController) {
        for (auto [side, value] : {std::pair{1, upperValue}, std::pair{0, lowerValue}}) {
            // Each side starts with a cleared status, so a refused upper limit is not charged to
            // the lower one as well. After a refusal the remaining side and the actions are still
            // sent.
            clearStatus();
            AioSetADLimit(channelNumber(), static_cast<int16_t>(side), value, statusWord());
            if (hasStatusError())
                setInError(MStatus(side ? 1033 : 1032));
        }
    }
    MStatus local;
    if (!sendLimitActions(&local))
        setInError(local);
}

int LimitDetector::getErrorStatus(MStatus* out)
{
    followActionList(lowerActionChoice, lowerAction, OneOfList::SelectCB(this, &LimitDetector::setLowerAction));
    return Detector::getErrorStatus(out);
}

// Limits compare as Numbers, the lower action choice by its position in the list.
int LimitDetector::isEqual(const VObject* other) const
{
    const LimitDetector* o = cvCast<LimitDetector>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The signal is compared by its number and name: its own comparison asks this detector.
    return Detector::isEqual(other) && sameByNumberAndName<Signal>(o->signal, signal, &Signal::index) && o->upperLimit.isEqual(&upperLimit) &&
           o->lowerLimit.isEqual(&lowerLimit) && o->lowerActionChoice.getSelectedIndex() == lowerActionChoice.getSelectedIndex() &&
           sameOrEqual(o->lowerAction, lowerAction);
}

void LimitDetector::putTo(VArchiver& archiver)
{
    // The layout version. getFrom reads the fields in this order and accepts only version 1. Each
    // limit is written twice, as the plain float that restoreConnections sends and as the Number
    // that shows it.
    archiver.putLong(1);
    Detector::putTo(archiver);
    archiver.putObject(signal);
    archiver.putDouble(upperValue);
    archiver.putObject(&upperLimit);
    archiver.putDouble(lowerValue);
    archiver.putObject(&lowerLimit);
    archiver.putObject(lowerAction);
    archiver.putObject(&lowerActionChoice);
    archiver.putObject(&name_);
}

void LimitDetector::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { Detector::getFrom(archiver); });
    if (version == 1) {
        // The input it watches is stored before it (it may hold this detector in its own
        // record): only named here.
        signal = archiver.getReferenceAs<InputSignal>();
        upperValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&upperLimit);
        lowerValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&lowerLimit);
        lowerAction = archiver.getObjectAs<Action>();
        archiver.getObject(&lowerActionChoice);
    } else {
        reportInvalidVersion(archiver, LimitDetector::classInfo());
    }
    // A signal that has its limit detector already keeps it: this one watches nothing.
    if (signal && signal->getLimits() && signal->getLimits() != static_cast<InputLimitDetector*>(this))
        signal = nullptr;
    if (signal) {
        // The limits follow the signal's full scale again: a Number's record keeps no range.
        lowerLimit.setRange(&signal->fullScaleRange);
        upperLimit.setRange(&signal->fullScaleRange);
        signal->setLimitDetector(this);
        // The stored limits are sent directly, before connectCallbacks maps the handlers; until
        // then, putting back the ranges above cannot set one off.
        restoreConnections();
        connectCallbacks();
    }
    readCheckMark(archiver);
}

void LimitDetector::writeLines(ReportWriter& writer)
{
    // atoi gives 0 for a text that does not start with a number, so the width is then 0.
    const int width = std::atoi(Text::resource(3130).toLatin1().c_str());
    writer.writeConvText(width, 6041, upperLimit, actionChoice.getSelectedName());
    writer.writeConvText(width, 6040, lowerLimit, lowerActionChoice.getSelectedName());
}

void LimitDetector::printToPort(KRMPort& port)
{
    writeLines(port);
}

void LimitDetector::printToFile(KRMFile& file)
{
    writeLines(file);
}
