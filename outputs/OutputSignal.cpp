/*
 * Keeps one analog output in step with the controller's records of it. Where the run mode allows,
 * type, name and valid state go out on construction, on reading an archive and on resending.
 * Construction and reading send type 0 first; a derived kind then sends its own code through
 * sendOutputType. The controller calls share one status word, so an answer that matters is copied
 * out before the next clear.
 */
#include "outputs/OutputSignal.h"

#include "core/system/System.h"
#include "outputs/OutputViewFactory.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/ReportWriter.h"
#include "platform/winkit/VArchiver.h"

#include <cstdlib>

CV_REGISTER(OutputSignal, OutputDevices)

OutputSignal::OutputSignal()
{
    // The output number is still -1 here, so definesOutput is false and nothing can reach the
    // controller yet.
    setKind(KindNone);
}

OutputSignal::OutputSignal(System* owner, short number, const Text* name) : OutputDevices(owner, name)
{
    init(number, name);
}

OutputSignal::OutputSignal(int, System* owner, short number, const Text* name) : OutputDevices(owner, name)
{
    init(number, name);
}

OutputSignal::~OutputSignal()
{
    setDeletingFlag();
}

// Runs inside the constructor, so the virtual nameChanged and setDefined called here are this
// class's own, even while a derived kind is being built.
void OutputSignal::init(short number, const Text* name)
{
    outputNumber = number;
    setKind(KindNone);
    sendDefinition();
    setDefaultName(Text::format(Text::resource(4012), long(number)));
    if (!name)
        getNameParm().puts(getDefaultName());
    else
        nameChanged();
    setDefined(0);
}

void OutputSignal::setKind(long code)
{
    kind = code;
    // The string number follows the code: KindProgrammable, 2, takes string 4002.
    kindName = Text::resource(4000 + static_cast<int>(code));
    concrete_ = code == KindNone ? 0 : 1;
}

void OutputSignal::sendDefinition()
{
    if (!definesOutput())
        return;
    CdSetOutputNameW(outputNumber, getName().gets(), statusWord());
    // Drops the answer to the name, so that typeRecordStatus_ holds the answer to the type alone.
    clearStatus();
    CdSetOutputType(outputNumber, 0, statusWord());
    typeRecordStatus_ = getStatus();
}

void OutputSignal::sendOutputType()
{
    if (!definesOutput())
        return;
    clearStatus();
    CdSetOutputType(outputNumber, static_cast<int16_t>(kind), statusWord());
    typeRecordStatus_ = getStatus();
}

int OutputSignal::releaseForReplacement(MStatus* status)
{
    if (status)
        status->clear();
    return 1;
}

void OutputSignal::resendRecords()
{
    sendOutputType();
    if (definesOutput())
        CdSetOutputNameW(outputNumber, getName().gets(), statusWord());
    setDefined(isDefined());
    clearStatus();
}

QWidget* OutputSignal::makeView(QWidget*, int)
{
    return nullptr;
}

QWidget* OutputSignal::viewOf(const char* viewClass, QWidget* parent, int width, int height)
{
    return OutputViewFactory::make(viewClass, this, parent, width, height);
}

int OutputSignal::isNameUsed(const Text& name, MStatus* status)
{
    // Without an owner there are no other outputs to compare with, so the name counts as free.
    return owner_ ? owner_->isOutputNameUsed(outputNumber, name, status) : 0;
}

void OutputSignal::nameChanged()
{
    setTag(Text::format(Text::resource(4011), getName()));
    if (definesOutput())
        CdSetOutputNameW(outputNumber, getName().gets(), statusWord());
}

void OutputSignal::setDefined(long defined)
{
    KRMValidObject::setDefined(defined);
    if (programRunMode >= ControllerDefSim) {
        clearStatus();
        if (outputNumber > 0)
            CdSetOutputStateValid(outputNumber, static_cast<int16_t>(defined), statusWord());
        // The status also stays in the object after the return: Programmable::connectLabel reads
        // it to learn whether the valid state was taken.
        validRecordStatus_ = getStatus();
    }
}

void OutputSignal::writeReport(ReportWriter& sink,
                               const std::function<void(ReportWriter&, int labelWidth)>& kindLines)
{
    // The label column's width is itself a string resource; atoi gives 0 when that text does not
    // start with a number.
    const int width = std::atoi(Text::resource(4020).toLatin1().c_str());
    sink.writeText(getName());
    sink.beginGroup();
    sink.writeText(width, 4028, getDefaultName());
    sink.writeText(width, 4022, kindName);
    kindLines(sink, width);
    sink.endGroup();
}

int OutputSignal::isEqual(const VObject* other) const
{
    const OutputSignal* o = cvCast<OutputSignal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return OutputDevices::isEqual(other) && o->outputNumber == outputNumber && o->spareText == spareText &&
           o->kindName == kindName && o->kind == kind;
}

void OutputSignal::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    OutputDevices::putTo(archiver);
    archiver.putLong(outputNumber);
    archiver.putObject(&spareText);
    archiver.putObject(&name_);
}

void OutputSignal::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { OutputDevices::getFrom(archiver); });
    // Files of the first format hold only the older record.
    const bool known = version == 1 || (version == 2 && systemArchiveVersion >= 2);
    // A version 2 record inside a system archive of version 1 is refused too; the output number
    // and spare text then keep the values they had.
    if (!known) {
        reportInvalidVersion(archiver, OutputSignal::classInfo());
        return;
    }
    outputNumber = static_cast<short>(archiver.getLong());
    archiver.getObject(&spareText);
    if (version == 1) {
        // The older record carries a text and a number that are no longer used.
        Text droppedText;
        // Both reads must stay, or whatever follows in an old file would be read from the wrong
        // place.
        archiver.getObject(&droppedText);
        archiver.getLong();
    }
    // The controller gets the output's name, type 0 and state again.
    sendDefinition();
    setDefined(defined_);
    readCheckMark(archiver);
}

long OutputSignal::readKindVersion(VArchiver& archiver)
{
    return readVersionAndBase(archiver, [&] { OutputSignal::getFrom(archiver); });
}
