/*
 * Connects an analog output to a numbered programmable source and keeps controller, label and
 * valid flag in agreement. setLabel turns a label into a source number and connectLabel makes the
 * connection; reading an archive goes through setLabel, while resending and undoing a refused
 * release call connectLabel directly. connectLabel changes the label and source number only at its
 * end, so until then they describe the connection to fall back on. releaseSource takes the
 * connection off, before a replacement or in the destructor.
 */
#include "outputs/Programmable.h"

#include "core/objects/ControllerRefusal.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(Programmable, OutputSignal)

namespace {
constexpr long kReleaseRefused = 1438; // "Error in changing the output type"
} // namespace

Programmable::Programmable()
{
    initDefaults();
}

Programmable::Programmable(System* owner, short number, const Text* name) : OutputSignal(owner, number, name)
{
    initDefaults();
    // The base constructor has already sent type 0; with the kind now set, this sends 2.
    sendOutputType();
    if (owner)
        owner->registerOutputSignal(this);
}

Programmable::Programmable(int, System* owner, short number, const Text* name) : OutputSignal(owner, number, name)
{
    initDefaults();
    sendOutputType();
}

Programmable::~Programmable()
{
    setDeletingFlag();
    // After releaseForReplacement the output channel belongs to the replacing object, and a second
    // release here would cut that object's connection.
    if (!released_)
        releaseSource();
}

void Programmable::initDefaults()
{
    setKind(KindProgrammable);
    label.clear();
    sourceNumber = -1;
}

Text Programmable::labelOf(int source)
{
    return Text::resource(4420) + Text::number(long(source));
}

int Programmable::sourceOf(const Text& text)
{
    // The whole text must match: "Programmable3" gives 3, while "Programmable7" matches no label
    // and gives 0.
    for (int n = 1; n <= kSources; ++n)
        if (text == labelOf(n))
            return n;
    return 0;
}

int Programmable::setLabel(const Text& text, MStatus* status)
{
    const int source = sourceOf(text);
    if (source == 0)
        return MStatus::refuse(kConnectFailed, status);
    return connectLabel(text, source, status);
}

int Programmable::mapSource(int source)
{
    clearStatus();
    if (drivesOutput()) {
        // Gain 1 and offset 0 replace the scaling the output had, and the map is tried only if
        // that was taken. Outside real-controller mode nothing is sent, and the cleared status
        // reads as success.
        AioSetDAScale(outputNumber, 1.0f, 0.0f, statusWord());
        if (getStatus() == 0)
            AioMapOutputs(outputNumber, source > 0 ? MciGetChanNum(6, static_cast<int16_t>(source)) : 0,
                          statusWord());
    }
    return getStatus();
}

int Programmable::connectLabel(const Text& text, int source, MStatus* status)
{
    if (const int16_t refused = mapSource(source)) {
        isStatusOk(); // a lost link is told to the System
        return ControllerRefusal::refuse(kConnectFailed, refused, status);
    }
    // The object manager names the source and marks the output valid; a refusal of
    // either puts back the source, label and valid flag the output held.
    const bool wasDefined = isDefined() != 0;
    int16_t refused = 0;
    if (definesOutput()) {
        clearStatus();
        CdSetOutputPrgmLabelW(outputNumber, text.gets(), statusWord());
        refused = getStatus();
    }
    if (!refused) {
        setDefined(1);
        // Only an output that was not yet defined depends on this answer; for one already defined,
        // the controller's valid state was set earlier. Without definesOutput the status would not
        // come from the valid-state call.
        if (!wasDefined && definesOutput())
            refused = getStatus();
    }
    if (refused) {
        // On a change from Programmable2 to Programmable5 whose label is refused, source 2 is
        // mapped again and its label sent again. An output that was not defined gets source 0 and
        // an empty label.
        mapSource(wasDefined ? sourceNumber : 0);
        if (definesOutput())
            CdSetOutputPrgmLabelW(outputNumber, wasDefined ? label.gets() : u"", statusWord());
        setDefined(wasDefined ? 1 : 0);
        // The rollback calls leave statuses of their own; the caller is told the first refusal,
        // kept in refused.
        clearStatus();
        return ControllerRefusal::refuse(kConnectFailed, refused, status);
    }
    sourceNumber = static_cast<short>(source);
    label = text;
    if (status)
        status->clear();
    return 1;
}

int16_t Programmable::releaseSource()
{
    clearStatus();
    if (drivesOutput()) {
        AioSetDAScale(outputNumber, 1.0f, 0.0f, statusWord());
        if (getStatus() == 0)
            AioMapOutputs(outputNumber, 0, statusWord());
    }
    // Reached in ControllerDefSim mode as well, where the analog calls above are skipped.
    if (definesOutput() && ControllerRefusal::took(*this))
        CdSetOutputPrgmLabelW(outputNumber, u"", statusWord());
    return getStatus();
}

void Programmable::resendRecords()
{
    OutputSignal::resendRecords();
    if (sourceNumber > 0) {
        MStatus ignored;
        connectLabel(label, sourceNumber, &ignored);
    }
    clearStatus();
}

int Programmable::releaseForReplacement(MStatus* status)
{
    if (const int16_t refused = releaseSource()) {
        // The controller keeps the source: it is connected again as the output holds it.
        if (sourceNumber > 0) {
            MStatus ignored;
            connectLabel(label, sourceNumber, &ignored);
        }
        clearStatus();
        return ControllerRefusal::refuse(kReleaseRefused, refused, status);
    }
    // Set only once the controller has let go; after a refusal it stays false, so the destructor
    // still releases the source.
    released_ = true;
    if (status)
        status->clear();
    return 1;
}

void Programmable::removeUsedLabels(GenList& labels)
{
    if (owner_)
        owner_->removeUsedProgramLabels(labels, label);
}

QWidget* Programmable::makeView(QWidget* parent, int viewKind)
{
    return viewKind == ViewEdit ? viewOf("OutSignalProgView", parent, 230, 30) : nullptr;
}

void Programmable::writeLines(ReportWriter& sink, int width)
{
    sink.writeText(width, 4025, label);
}

void Programmable::printToPort(KRMPort& port)
{
    writeReport(port, [this](ReportWriter& sink, int width) { writeLines(sink, width); });
}

void Programmable::printToFile(KRMFile& file)
{
    writeReport(file, [this](ReportWriter& sink, int width) { writeLines(sink, width); });
}

int Programmable::isEqual(const VObject* other) const
{
    const Programmable* o = cvCast<Programmable>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return OutputSignal::isEqual(other) && o->sourceNumber == sourceNumber && o->label == label;
}

void Programmable::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    OutputSignal::putTo(archiver);
    archiver.putLong(sourceNumber);
    archiver.putObject(&label);
    archiver.putObject(&name_);
}

void Programmable::getFrom(VArchiver& archiver)
{
    if (readKindVersion(archiver) != 1) {
        reportInvalidVersion(archiver, Programmable::classInfo());
        return;
    }
    // restoreConnections works the source out again from the label, so the label decides if the
    // two differ. The stored number matters only as the source to fall back on.
    sourceNumber = static_cast<short>(archiver.getLong());
    archiver.getObject(&label);
    restoreConnections();
    readCheckMark(archiver);
}

void Programmable::restoreConnections()
{
    sendOutputType();
    // An output saved without a label has nothing to connect, so only its type is sent.
    if (label.isEmpty())
        return;
    MStatus failure;
    // On failure the label and source number stay as read from the file, and the error is set on
    // the output.
    if (!setLabel(label, &failure))
        setInError(failure);
}
