/*
 * Runs a mode that holds one loop within limits set on a second signal. Each limit lives twice: in
 * a Number, which is shown, and in upper_ or lower_, which the crossing checks and controller
 * sends use, so code that changes one must bring the other along. Gains and limits travel to the
 * controller together, so changing one sends them all. The limits take their range from the second
 * signal in loopSignalsChosen and give it up in loopSignalsDropped. readGains and getFrom take the
 * limit callbacks off before loading and connect them again afterwards.
 */
#include "control/CLC.h"

#include "control/ControlViewFactory.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

CV_REGISTER(CLC, ControlMode)

namespace {
constexpr ModeGains::Default kGainDefaults[2] = {{7055, 1.0f, 0.0f, 10.0f}, {7056, 1.0f, 0.0f, 10.0f}};
} // namespace

CLC::CLC()
{
    initDefaults();
}

CLC::CLC(System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : TwoSignalMode<ControlMode>(0, owner, ch, number, name, lbl)
{
    init(true);
}

CLC::CLC(int, System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : TwoSignalMode<ControlMode>(0, owner, ch, number, name, lbl)
{
    init(false);
}

CLC::~CLC()
{
    setDeletingFlag();
    // The callbacks come off before the ranges are released, so nothing done to the limits there
    // can call back into a mode that is being destroyed.
    lowerLimitParm.lock(0);
    upperLimitParm.lock(0);
    lowerLimitParm.unmapSetCB();
    upperLimitParm.unmapSetCB();
    gains.release();
    releaseSecond();
    lowerLimitParm.releaseRange();
    upperLimitParm.releaseRange();
}

void CLC::initDefaults()
{
    concrete_ = 1;
    typeCode = TypeCLC;
    typeName = Text::resource(7022);
    gains.noteStartingSubRanges(kGainDefaults);
}

std::vector<int> CLC::offeredSources() const
{
    return {SourceNone, SourcePod};
}

int16_t CLC::sgcCommandChannel() const
{
    return MciGetChanNum(1, channelNumber());
}

void CLC::init(bool newObject)
{
    initDefaults();
    sendModeType();
    // No callback is connected yet, so giving the Numbers their starting values does not lead to a
    // send.
    lower_ = -kNoLimit;
    upper_ = kNoLimit;
    MStatus ignored;
    lowerLimitParm.setValue(lower_, &ignored);
    upperLimitParm.setValue(upper_, &ignored);
    gains.init(kGainDefaults);
    buildCommandSourceList();
    buildSecondList();
    connectOwnCallbacks();
    if (newObject && channel)
        channel->watchMode(this);
}

void CLC::connectOwnCallbacks()
{
    for (auto [parm, member] : {std::pair{&lowerLimitParm, &CLC::setLowerLimitCB},
                                std::pair{&upperLimitParm, &CLC::setUpperLimitCB}})
        mapUnlocked(*parm, this, member);
    using Member = int (CLC::*)(float, MStatus*);
    static constexpr Member members[2] = {&CLC::setMasterPGainCB, &CLC::setLimitPGainCB};
    gains.connect(this, members);
    connectSecondCallbacks();
}

// ---- Gains and limits ----

int CLC::sendGains(float masterP, float limitP, float upper, float lower, MStatus* status)
{
    return sendWhileDefined(1281, status, [&] {
        // sendGains takes the upper limit before the lower, while the controller call wants the
        // lower first. Both are floats, so a swapped pair would compile unnoticed.
        SgcSetClcGains(sgcHandle(), modeNumber, masterP, limitP, kThirdGain, lower, upper, statusWord());
    });
}

int CLC::sendStoredGains(MStatus* status)
{
    return sendGains(gains.stored(MasterP), gains.stored(LimitP), upper_, lower_, status);
}

int CLC::setGainCB(int which, float value, MStatus* status)
{
    return gains.set(which, value, [&](const float* next) {
        return sendGains(next[MasterP], next[LimitP], upper_, lower_, status);
    });
}

int CLC::setMasterPGainCB(float value, MStatus* status)
{
    return setGainCB(MasterP, value, status);
}

int CLC::setLimitPGainCB(float value, MStatus* status)
{
    return setGainCB(LimitP, value, status);
}

// With a range, a value that FltCmp finds equal to the maximum skips the crossing check; others
// must lie above lower_. For a range of -10 to 10 and lower_ at 2, both 1 and 2 are refused with
// 1244 and 10 passes. Without a status, -10 passes too, because a value at either end then goes on
// unchecked. Without a range nothing is compared. upper_ changes after sendGains succeeds, so a
// refused send leaves the old limit for later sends.
int CLC::setUpperLimitCB(float value, MStatus* status)
{
    if (const Range* range = upperLimitParm.getRange()) {
        const float high = range->getMaximum();
        const bool atEnd = FltCmp(value, high) || FltCmp(value, range->getMinimum());
        if (status || !atEnd) {
            if (FltCmp(value, high))
                value = high;
            else if (value <= lower_)
                return MStatus::refuse(1244, status);
        }
    }
    if (!sendGains(gains.stored(MasterP), gains.stored(LimitP), value, lower_, status))
        return 0;
    upper_ = value;
    return 1;
}

// The mirror of setUpperLimitCB: the minimum is exempt and other values must lie below upper_.
// With a range of -10 to 10 and upper_ at 5, 5 is refused with 1245 and 4 goes on to be sent.
int CLC::setLowerLimitCB(float value, MStatus* status)
{
    if (const Range* range = lowerLimitParm.getRange()) {
        const float low = range->getMinimum();
        const bool atEnd = FltCmp(value, range->getMaximum()) || FltCmp(value, low);
        if (status || !atEnd) {
            if (FltCmp(value, low))
                value = low;
            else if (value >= upper_)
                return MStatus::refuse(1245, status);
        }
    }
    if (!sendGains(gains.stored(MasterP), gains.stored(LimitP), upper_, value, status))
        return 0;
    lower_ = value;
    return 1;
}

// On a read error the result is 0 and the mode keeps its gains and limits. The third value is
// received because the call has a place for it, and is then dropped.
int CLC::readGains()
{
    if (programRunMode != RealController)
        return 1;
    clearStatus();
    float read[2] = {0.0f, 0.0f};
    float third = 0.0f, lower = 0.0f, upper = 0.0f;
    SgcGetClcGains(sgcHandle(), modeNumber, &read[0], &read[1], &third, &lower, &upper, statusWord());
    if (getStatus() != 0)
        return 0;
    gains.readBack(read);
    // The limits as read, their ranges as they are. A pair that the limit channel's range
    // cannot hold is not taken: the limits keep their stored values, which are what is
    // shown and what the next gain change sends.
    lowerLimitParm.unmapSetCB();
    upperLimitParm.unmapSetCB();
    // Both limits are taken or neither. With a range of -10 to 10, a lower limit of -5 read along
    // with an upper of 12 is dropped as well, since a read limit mixed with a stored one could
    // cross it.
    const bool taken = lowerLimitParm.isInRange(lower) && upperLimitParm.isInRange(upper);
    MStatus ignored;
    for (auto [parm, value] : {std::pair{&lowerLimitParm, lower}, std::pair{&upperLimitParm, upper}}) {
        if (taken)
            parm->setValue(value, &ignored);
        parm->setShownValue(parm->getValue());
    }
    // Taken back from the Numbers, so the floats agree with them whether or not the read pair was
    // accepted, before a setter can run again.
    lower_ = lowerLimitParm.getValue();
    upper_ = upperLimitParm.getValue();
    connectOwnCallbacks();
    return 1;
}

void CLC::loopSignalsChosen(bool fresh)
{
    if (!second)
        return;
    Range& range = second->fullScaleRange;
    if (!fresh) {
        // The limits read from the file stay; they are checked against the channel's range.
        lowerLimitParm.setRange(&range);
        upperLimitParm.setRange(&range);
        return;
    }
    // A new limit channel: the limits at the ends of its range.
    lowerLimitParm.setup(range.getMinimum(), range);
    // For a channel of -10 to 10 the limits start at -10 and 10, the widest pair its range allows.
    upperLimitParm.setup(range.getMaximum(), range);
}

// The range belongs to the second signal, so the limits must let go of it when that signal goes.
void CLC::loopSignalsDropped()
{
    lowerLimitParm.releaseRange();
    upperLimitParm.releaseRange();
}

// ---- Views, report ----

QWidget* CLC::makeView(QWidget* parent, int kind)
{
    if (kind == ViewDefinition)
        return ControlViewFactory::make("ClcEditView", this, parent, 290, 58);
    if (kind == ViewTuning)
        return ControlViewFactory::make("ClcTuneView", this, parent, 260, 108);
    return nullptr;
}

void CLC::writeReport(ReportWriter& writer)
{
    const int width = beginLoopReport(writer, 7076);
    writer.writeText(width, 7085, secondChoice);
    writer.writeText(7079);
    writer.beginGroup();
    writer.writeText(width, 7086, gains.parm(MasterP));
    writer.writeText(width, 7087, gains.parm(LimitP));
    writer.writeConvText(width, 7088, upperLimitParm);
    writer.writeConvText(width, 7089, lowerLimitParm);
    writer.endGroup();
    writer.endGroup();
}

void CLC::printToPort(KRMPort& port)
{
    ControlMode::printToPort(port);
    writeReport(port);
}

void CLC::printToFile(KRMFile& file)
{
    ControlMode::printToFile(file);
    writeReport(file);
}

// ---- Equality, record ----

int CLC::isEqual(const VObject* other) const
{
    const CLC* o = cvCast<CLC>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // upper_ and lower_ are not compared themselves; the Numbers stand for them.
    return ControlMode::isEqual(other) && o->gains.isEqual(gains) && o->upperLimitParm.isEqual(&upperLimitParm) &&
           o->lowerLimitParm.isEqual(&lowerLimitParm) && secondIsEqual(*o);
}

// Each limit is written as a plain number and again as its Number object, upper before lower, and
// readBody in getFrom depends on this order. A float widened to double and narrowed again comes
// back unchanged, so even kNoLimit survives.
void CLC::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    ControlMode::putTo(archiver);
    gains.putTo(archiver);
    archiver.putDouble(upper_);
    archiver.putObject(&upperLimitParm);
    archiver.putDouble(lower_);
    archiver.putObject(&lowerLimitParm);
    putSecond(archiver);
    archiver.putObject(&name_);
}

void CLC::getFrom(VArchiver& archiver)
{
    // Off before the Numbers are read, so that loading a limit cannot send it to the controller
    // halfway through the record.
    lowerLimitParm.unmapSetCB();
    upperLimitParm.unmapSetCB();
    auto readBody = [&] {
        gains.getFrom(archiver);
        upper_ = static_cast<float>(archiver.getDouble());
        archiver.getObject(&upperLimitParm);
        lower_ = static_cast<float>(archiver.getDouble());
        archiver.getObject(&lowerLimitParm);
        getSecond(archiver);
    };
    bool good = false;
    // Newer files hold the version before the mode's record, older ones after it.
    if (systemArchiveVersion >= 2) {
        if (archiver.getLong() == 1) {
            ControlMode::getFrom(archiver);
            readBody();
            good = true;
        }
    } else {
        ControlMode::getFrom(archiver);
        if (archiver.getLong() == 1) {
            readBody();
            good = true;
        }
    }
    if (!good)
        reportInvalidVersion(archiver, CLC::classInfo());
    finishReading(good, archiver, [this] {
        gains.bind();
        resendLoop();
        connectOwnCallbacks();
    });
}
