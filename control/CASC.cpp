#include "control/CASC.h"

#include "control/ControlViewFactory.h"
#include "core/system/ProfileKeys.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

CV_REGISTER(CASC, ErrorCtrlMode)

namespace {
constexpr ModeGains::Default kGainDefaults[4] = {
    {7057, 1.0f, 0.0f, 10.0f}, {7058, 0.0f, 0.0f, 0.1f}, {7059, 0.0f, 0.0f, 10.0f}, {7060, 0.0f, 0.0f, 1.0f}};
// The full-scale value of a signal: its range's top.
float fullScaleOf(Signal* signal)
{
    if (auto* input = dynamic_cast<InputSignal*>(signal))
        return input->fullScaleMax;
    return signal ? signal->fullScaleRange.getMaximum() : 1.0f;
}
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
    static constexpr Member members[4] = {&CASC::setOuterPGainCB, &CASC::setOuterDGainCB, &CASC::setInnerPGainCB,
                                          &CASC::setInnerIGainCB};
    gains.connect(this, members);
    connectSecondCallbacks();
}

// ---- Gains ----

int CASC::sendGains(float outerP, float outerD, float innerP, float innerI, MStatus* status)
{
    if (!isDefined())
        return 1;
    clearStatus();
    if (programRunMode == RealController) {
        SgcSetCascGains(sgcHandle(), modeNumber, outerP, outerD, innerP, innerI, statusWord());
        if (getStatus() != 0)
            return MStatus::refuse(1281, status);
    }
    if (status)
        status->clear();
    return 1;
}

int CASC::sendStoredGains(MStatus* status)
{
    return sendGains(gains.stored(0), gains.stored(1), gains.stored(2), gains.stored(3), status);
}

int CASC::setGainCB(int which, float value, MStatus* status)
{
    float next[4];
    gains.withValue(which, value, next);
    if (!sendGains(next[0], next[1], next[2], next[3], status))
        return 0;
    gains.store(which, value);
    return 1;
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

void CASC::loopSignalsChosen(bool fresh)
{
    if (!fresh || !feedback)
        return;
    // Both thresholds start at twice the outer feedback's full scale.
    const float top = 2.0f * fullScaleOf(feedback);
    errorRange.setMaximum(top);
    errorRange.setDimension(feedback->dimId);
    resetThresholds(top);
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

template <class Writer> void CASC::writeReport(Writer& writer)
{
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
    writer.beginGroup();
    writer.writeText(width, 7077, getDefaultName());
    writer.writeText(width, 7078, typeName);
    writer.writeText(width, 7075, commandSourceChoice);
    writer.writeText(width, 7100, feedbackChoice);
    writer.writeText(width, 7101, secondChoice);
    writer.writeText(7079);
    writer.beginGroup();
    for (int g = 0; g < 4; ++g)
        writer.writeText(width, static_cast<unsigned>(7096 + g), gains.parm(g));
    writer.endGroup();
    writer.writeText(7090);
    writer.beginGroup();
    writer.writeConvText(width, 7092, minErrorParm);
    writer.writeConvText(width, 7091, maxErrorParm);
    writer.endGroup();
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
    return ErrorCtrlMode::isEqual(other) && o->gains.isEqual(gains) && o->secondChoice.isEqual(&secondChoice) &&
           sameOrEqual(o->secondList, secondList) && sameOrEqual(o->second, second) &&
           o->followsSignals() == followsSignals();
}

void CASC::putTo(VArchiver& archiver)
{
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
            disconnectErrorCallbacks();
            readThresholds(archiver);
            connectErrorCallbacks();
            getSecond(archiver);
            good = true;
        } else {
            reportInvalidVersion(archiver, CASC::classInfo());
        }
    }
    if (good && channel && modeNumber > 0) {
        gains.bind();
        resendLoop();
        connectOwnCallbacks();
    } else {
        // Nothing usable was read: the slot makes the mode a None mode after loading.
        setInError(MStatus(1105));
    }
    readCheckMark(archiver);
}
