/*
 * Runs a mode that nests one feedback loop inside another, adding four gains to what the
 * two-signal base does. A gain change enters through its setter, passes through setGainCB and
 * gains.set, and reaches the controller in a full set of four by sendGains; readGains carries
 * values the other way. The index 0 to 3 ties together the defaults, callbacks, controller
 * arguments and report labels, so the same order has to hold in all of them. Both construction and
 * archive reading connect the callbacks after the values are in place.
 */
#include "control/CASC.h"

#include "control/ControlViewFactory.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

CV_REGISTER(CASC, ErrorCtrlMode)

namespace {
// Rows stand in the order OuterP, OuterD, InnerP, InnerI; moving a row would give its default to
// another gain.
constexpr ModeGains::Default kGainDefaults[4] = {
    {7057, 1.0f, 0.0f, 10.0f}, {7058, 0.0f, 0.0f, 0.1f}, {7059, 0.0f, 0.0f, 10.0f}, {7060, 0.0f, 0.0f, 1.0f}};
} // namespace

CASC::CASC()
{
    initDefaults();
}

CASC::CASC(System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : TwoSignalMode<ErrorCtrlMode>(0, owner, ch, number, name, lbl)
{
    init(true);
}

CASC::CASC(int, System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : TwoSignalMode<ErrorCtrlMode>(0, owner, ch, number, name, lbl)
{
    // The leading int only selects this constructor, which differs from the one above in not
    // asking the channel to watch the mode.
    init(false);
}

CASC::~CASC()
{
    setDeletingFlag();
    gains.release();
    releaseSecond();
}

void CASC::initDefaults()
{
    concrete_ = 1;
    typeCode = TypeCASC;
    typeName = Text::resource(7023);
    gains.noteStartingSubRanges(kGainDefaults);
}

std::vector<int> CASC::offeredSources() const
{
    return {SourceNone, SourceSegmentGenerator};
}

void CASC::init(bool newObject)
{
    initDefaults();
    sendModeType();
    gains.init(kGainDefaults);
    buildCommandSourceList();
    buildSecondList();
    connectOwnCallbacks();
    if (newObject && channel)
        channel->watchMode(this);
}

void CASC::connectOwnCallbacks()
{
    using Member = int (CASC::*)(float, MStatus*);
    // Slot n must hold the setter that passes index n to setGainCB: slot 2 is setInnerPGainCB,
    // which passes InnerP, also 2.
    static constexpr Member members[4] = {&CASC::setOuterPGainCB, &CASC::setOuterDGainCB, &CASC::setInnerPGainCB,
                                          &CASC::setInnerIGainCB};
    gains.connect(this, members);
    connectSecondCallbacks();
}

// ---- Gains ----

int CASC::sendGains(float outerP, float outerD, float innerP, float innerI, MStatus* status)
{
    return sendWhileDefined(1281, status, [&] {
        SgcSetCascGains(sgcHandle(), modeNumber, outerP, outerD, innerP, innerI, statusWord());
    });
}

int CASC::sendStoredGains(MStatus* status)
{
    return sendGains(gains.stored(0), gains.stored(1), gains.stored(2), gains.stored(3), status);
}

int CASC::setGainCB(int which, float value, MStatus* status)
{
    // The controller call takes all four gains, so a change to one sends the whole candidate array
    // that gains.set hands to the lambda.
    return gains.set(which, value, [&](const float* next) { return sendGains(next[0], next[1], next[2], next[3], status); });
}

int CASC::setOuterPGainCB(float value, MStatus* status)
{
    return setGainCB(OuterP, value, status);
}

int CASC::setOuterDGainCB(float value, MStatus* status)
{
    return setGainCB(OuterD, value, status);
}

int CASC::setInnerPGainCB(float value, MStatus* status)
{
    return setGainCB(InnerP, value, status);
}

int CASC::setInnerIGainCB(float value, MStatus* status)
{
    return setGainCB(InnerI, value, status);
}

// Returns 1 without reading when there is no real controller, and 0 when the read fails, before
// the gains are touched. The status is cleared first because the outcome is judged from it, and an
// older error would look like a failed read.
int CASC::readGains()
{
    if (programRunMode != RealController)
        return 1;
    clearStatus();
    float read[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SgcGetCascGains(sgcHandle(), modeNumber, &read[0], &read[1], &read[2], &read[3], statusWord());
    if (getStatus() != 0)
        return 0;
    gains.readBack(read);
    connectOwnCallbacks();
    return 1;
}

void CASC::loopSignalsChosen(bool) {}

int CASC::limitsForNewLoop(Signal* outer, MStatus* failure)
{
    // Both thresholds start at twice the outer feedback's full scale.
    return firstThresholds(outer, failure);
}

// ---- Views, report ----

QWidget* CASC::makeView(QWidget* parent, int kind)
{
    if (kind == ViewDefinition)
        return ControlViewFactory::make("CascEditView", this, parent, 290, 58);
    if (kind == ViewTuning)
        return ControlViewFactory::make("CascTuneView", this, parent, 260, 108);
    return nullptr;
}

void CASC::writeReport(ReportWriter& writer)
{
    const int width = beginLoopReport(writer, 7100);
    writer.writeText(width, 7101, secondChoice);
    writer.writeText(7079);
    writer.beginGroup();
    // Labels run from 7096 to 7099 in gain order, so gain 2, InnerP, gets 7098.
    for (int g = 0; g < 4; ++g)
        writer.writeText(width, static_cast<unsigned>(7096 + g), gains.parm(g));
    writer.endGroup();
    writeThresholds(writer, width);
    writer.endGroup();
}

void CASC::printToPort(KRMPort& port)
{
    ControlMode::printToPort(port);
    writeReport(port);
}

void CASC::printToFile(KRMFile& file)
{
    ControlMode::printToFile(file);
    writeReport(file);
}

// ---- Equality, record ----

int CASC::isEqual(const VObject* other) const
{
    const CASC* o = cvCast<CASC>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return ErrorCtrlMode::isEqual(other) && o->gains.isEqual(gains) && secondIsEqual(*o);
}

void CASC::putTo(VArchiver& archiver)
{
    // The version goes first and getFrom takes the parts back in this order, so a changed layout
    // needs a new version number and a matching read branch.
    archiver.putLong(2);
    ErrorCtrlMode::putTo(archiver);
    gains.putTo(archiver);
    putSecond(archiver);
    archiver.putObject(&name_);
}

void CASC::getFrom(VArchiver& archiver)
{
    bool good = false;
    if (systemArchiveVersion >= 2) {
        if (archiver.getLong() == 2) {
            ErrorCtrlMode::getFrom(archiver);
            gains.getFrom(archiver);
            getSecond(archiver);
            good = true;
        } else {
            reportInvalidVersion(archiver, CASC::classInfo());
        }
    } else {
        // Old files: the mode's record, then this class's version and the thresholds
        // inside its own record.
        ControlMode::getFrom(archiver);
        if (archiver.getLong() == 1) {
            gains.getFrom(archiver);
            readOwnThresholds(archiver);
            getSecond(archiver);
            good = true;
        } else {
            reportInvalidVersion(archiver, CASC::classInfo());
        }
    }
    // Called after a failed read too, with good false. The given step connects the setters last,
    // once the gains are bound and the loop has been sent again.
    finishReading(good, archiver, [this] {
        gains.bind();
        resendLoop();
        connectOwnCallbacks();
    });
}
