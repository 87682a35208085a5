#include "outputs/Readout.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/Dimension.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"

#include <algorithm>

CV_REGISTER(Readout, OutputSignal)

namespace {
using SetupCB = Parameter::SetupChangeCB;

// Maps a handler with the parameter's lock lifted and its lock state kept.
template <class Parm, class Map> void mapUnlocked(Parm& parm, Map&& map)
{
    const int locked = parm.isLocked();
    parm.lock(0);
    map();
    parm.lock(locked);
}
} // namespace

Readout::Readout()
{
    initDefaults();
}

Readout::Readout(System* owner, short number, const Text* name) : OutputSignal(owner, number, name)
{
    init();
    if (owner)
        owner->registerOutputSignal(this);
}

Readout::Readout(int, System* owner, short number, const Text* name) : OutputSignal(owner, number, name)
{
    init();
}

Readout::~Readout()
{
    setDeletingFlag();
    scale.unlock();
    offset.unlock();
    scale.unmapSetCB();
    offset.unmapSetCB();
    signalChoice.clearSelectCB();
    offset.releaseRange();
    disconnectSignal();
    signal = nullptr;
    MStatus dropped;
    setReadout(0.0f, 0.0f, &dropped);
}

void Readout::initDefaults()
{
    setKind(KindReadout);
    signal = nullptr;
}

void Readout::resendRecords()
{
    OutputSignal::resendRecords();
    if (isRealSignal(signal)) {
        MStatus ignored;
        setReadout(scaleValue, offsetValue, &ignored);
    }
    clearStatus();
}

int Readout::releaseForReplacement(MStatus* status)
{
    // The signal read out goes as the operator's "no readout" takes it: a refusal
    // keeps it read out.
    if (isRealSignal(signal) && owner_ && owner_->undefinedSignal)
        return signalChoice.setSelectedObject(owner_->undefinedSignal, status);
    if (status)
        status->clear();
    return 1;
}

bool Readout::isRealSignal(const Signal* s)
{
    return s && const_cast<Signal*>(s)->getNoneObject() != s;
}

void Readout::init()
{
    initDefaults();
    sendOutputType();
    scaleValue = 1.0f;
    scale.setValue(1.0f);
    // The gain is the signal's units per volt: it shows in the signal's unit per volt,
    // converted by the factor alone (1 kN/V is 1000 N/V; 1 degC/V is 1.8 degF/V).
    scale.setDifference(true);
    offsetRange.setRange(-kOffsetLimit, kOffsetLimit, Dimension::find(Text(u"Volts")), 0.0f);
    offsetValue = 0.0f;
    offset.setup(0.0f, offsetRange);
    signalChoice.setList(owner_ ? owner_->signalPlusUndefinedList : nullptr);
    if (signalChoice.getCount() > 0) {
        ListItem current;
        signalChoice.getSelectedItem(current);
        MStatus dropped;
        signalChoiceCB(current, &dropped);
    }
    connectCallbacks();
}

void Readout::connectCallbacks()
{
    mapUnlocked(scale, [&] { scale.mapSetCB(this, &Readout::scaleSetCB); });
    mapUnlocked(offset, [&] { offset.mapSetCB(this, &Readout::offsetSetCB); });
    mapUnlocked(signalChoice, [&] { signalChoice.setSelectCB(this, &Readout::signalChoiceCB); });
}

int Readout::setReadout(float newScale, float newOffset, MStatus* status)
{
    clearStatus();
    if (drivesOutput()) {
        AioSetDAScale(outputNumber, newScale, newOffset, statusWord());
        if (getStatus() == 0) {
            AioMapOutputs(outputNumber, isRealSignal(signal) ? signal->channel : int16_t(0), statusWord());
            if (getStatus() != 0) {
                // The map refused: the scale goes back to the one the controller held
                // with its map, so that the two still belong together.
                const int16_t refused = getStatus();
                int16_t scratch = 0;
                AioSetDAScale(outputNumber, scaleValue, offsetValue, &scratch);
                setStatus(refused);
            }
        }
    }
    if (!isStatusOk())
        return MStatus::refuse(kReadoutFailed, status);
    if (status)
        status->clear();
    return 1;
}

int Readout::scaleSetCB(float value, MStatus* status)
{
    if (!setReadout(value, offsetValue, status))
        return 0;
    scaleValue = value;
    return 1;
}

int Readout::offsetSetCB(float value, MStatus* status)
{
    if (!setReadout(scaleValue, value, status))
        return 0;
    offsetValue = value;
    return 1;
}

void Readout::followSignal()
{
    signal->addUser(this);
    addUse(signal);
    signal->conSetupChangeCB(this, &Readout::signalChangedCB);
}

void Readout::releaseLinks()
{
    if (linksReleased())
        return;
    signalChoice.clearSelectCB();
    disconnectSignal();
    signal = nullptr;
    OutputSignal::releaseLinks();
}

void Readout::keepSignal(Signal* kept)
{
    signal = kept;
    scale.setRange(&kept->fullScaleRange);
    scale.setShownValue(scaleValue);
    offset.setShownValue(offsetValue);
    followSignal();
    setDefined(1);
    MStatus dropped;
    signalChoice.setSelectedObject(kept, &dropped);
}

void Readout::disconnectSignal()
{
    if (!isRealSignal(signal))
        return;
    scale.releaseRange();
    signal->removeUser(this);
    removeUse(signal);
    signal->disconSetupChangeCB(this, &Readout::signalChangedCB);
}

void Readout::clearReadout(Signal* none)
{
    disconnectSignal();
    signal = none;
    MStatus dropped;
    setReadout(0.0f, 0.0f, &dropped);
    scale.lock();
    offset.lock();
    setDefined(0);
}

int Readout::signalChoiceCB(ListItem& item, MStatus* status)
{
    Signal* chosen = cvCast<Signal>(item.getObject());
    if (chosen == signal) {
        if (status)
            status->clear();
        return 1;
    }
    if (!isRealSignal(chosen)) {
        // The output stops reading out at the controller first: a refusal keeps the
        // readout as the controller holds it.
        Signal* was = signal;
        signal = chosen;
        MStatus failure;
        const int stopped = setReadout(0.0f, 0.0f, &failure);
        signal = was;
        if (!stopped)
            return ControllerRefusal::refuse(kReadoutFailed, *this, status);
        disconnectSignal();
        signal = chosen;
        scale.lock();
        offset.lock();
        setDefined(0);
        if (status)
            status->clear();
        return 1;
    }
    Signal* was = signal;
    const bool wasDefined = isDefined() != 0;
    scale.unlock();
    offset.unlock();
    disconnectSignal();
    signal = chosen;
    // A new signal starts at gain 1 within its own full scale (the nearest end of a
    // full scale that excludes 1), and offset 0; each set goes to the controller
    // through its handler.
    const Range& full = chosen->fullScaleRange;
    const float gain = std::clamp(1.0f, std::min(full.getMinimum(), full.getMaximum()),
                                  std::max(full.getMinimum(), full.getMaximum()));
    MStatus failure;
    if (!scale.setup(gain, chosen->fullScaleRange, &failure) || !offset.setValue(0.0f, &failure)) {
        // The controller refused the signal. The output reads out what it read before
        // when the controller takes that back; else nothing (no defined output that
        // reads out nothing); and when the controller takes neither, it still reads
        // out the signal it had, which the choice then shows.
        MStatus dropped;
        signal = was;
        if (isRealSignal(was) && wasDefined && setReadout(scaleValue, offsetValue, &dropped)) {
            keepSignal(was);
        } else {
            Signal* none = cvCast<Signal>(owner_ ? owner_->undefinedSignal : nullptr);
            signal = none;
            if (setReadout(0.0f, 0.0f, &dropped) || !isRealSignal(was) || !wasDefined) {
                clearReadout(none);
                if (none)
                    signalChoice.setSelectedObject(none, &dropped);
            } else {
                signal = was;
                keepSignal(was);
            }
        }
        MStatus::handleIt(failure, status);
        return 0;
    }
    followSignal();
    setDefined(1);
    if (status)
        status->clear();
    return 1;
}

int Readout::signalChangedCB(Parameter& changed, MStatus* status)
{
    Signal* s = cvCast<Signal>(&changed);
    if (!s)
        return 0;
    if (s == signal && (s->isDeleting() || !s->isDefined())) {
        MStatus dropped;
        if (signalChoice.getCount() == 0)
            clearReadout(nullptr);
        else
            signalChoice.setSelectedIndex(0, &dropped);
    }
    if (status)
        status->clear();
    return 1;
}

QWidget* Readout::makeView(QWidget* parent, int viewKind)
{
    return viewKind == ViewEdit ? viewOf("OutSignalReadoutView", parent, 230, 60) : nullptr;
}

void Readout::writeLines(ReportWriter& sink, int width)
{
    sink.writeText(width, 4024, signalChoice);
    sink.writeConvText(width, 4026, scale);
    sink.writeConvText(width, 4027, offset);
}

void Readout::printToPort(KRMPort& port)
{
    writeReport(port, [this](ReportWriter& sink, int width) { writeLines(sink, width); });
}

void Readout::printToFile(KRMFile& file)
{
    writeReport(file, [this](ReportWriter& sink, int width) { writeLines(sink, width); });
}

int Readout::isEqual(const VObject* other) const
{
    const Readout* o = cvCast<Readout>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return OutputSignal::isEqual(other) && o->signalChoice.isEqual(&signalChoice) && o->scale.isEqual(&scale) &&
           o->offset.isEqual(&offset) && o->offsetRange.isEqual(&offsetRange) && sameOrEqual(o->signal, signal);
}

void Readout::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    OutputSignal::putTo(archiver);
    archiver.putObject(signal);
    archiver.putObject(&signalChoice);
    archiver.putDouble(scaleValue);
    archiver.putObject(&scale);
    archiver.putDouble(offsetValue);
    archiver.putObject(&offsetRange);
    archiver.putObject(&offset);
    archiver.putObject(&name_);
}

void Readout::getFrom(VArchiver& archiver)
{
    if (readKindVersion(archiver) != 1) {
        reportInvalidVersion(archiver, Readout::classInfo());
        return;
    }
    // The signals are stored before the outputs: only named here.
    signal = archiver.getReferenceAs<Signal>();
    archiver.getObject(&signalChoice);
    scaleValue = static_cast<float>(archiver.getDouble());
    archiver.getObject(&scale);
    offsetValue = static_cast<float>(archiver.getDouble());
    archiver.getObject(&offsetRange);
    // Whatever the file held, the offset may take any value.
    offsetRange.setLimits(-kOffsetLimit, kOffsetLimit);
    archiver.getObject(&offset);
    offset.setRange(&offsetRange);
    scale.setRange(isRealSignal(signal) ? &signal->fullScaleRange : nullptr);
    GenList* offered = owner_ ? owner_->signalPlusUndefinedList : nullptr;
    signalChoice.setList(offered, offered ? offered->getIndexOfItem(signal) : -1);
    restoreConnections();
    connectCallbacks();
    readCheckMark(archiver);
}

void Readout::restoreConnections()
{
    sendOutputType();
    setDefined(defined_);
    if (!isRealSignal(signal))
        return;
    followSignal();
    MStatus failure;
    if (!setReadout(scaleValue, offsetValue, &failure))
        setInError(failure);
}
