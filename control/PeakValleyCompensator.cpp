/*
 * Defines the peak/valley compensator on the controller and stores it in archives. Both
 * constructors that take a channel run init, which sets kind, name and rate and then sends the
 * definition; an object made for reading an archive sends its definition at the end of getFrom
 * instead. Each controller call in sendOwnDefinition is followed at once by noteMade, before the
 * next call is made.
 */
#include "control/PeakValleyCompensator.h"

#include "control/ControlChannel.h"
#include "control/ControlViewFactory.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(PeakValleyCompensator, CompensatorValues)

PeakValleyCompensator::PeakValleyCompensator()
{
    compType = TypePeakValley;
    sgcCompCode = TypePeakValley;
    compTypeName = Text::resource(8071);
}

PeakValleyCompensator::PeakValleyCompensator(System* owner, ControlChannel* ch, short number)
    : CompensatorValues(0, owner, ch, number)
{
    init();
    startDisabled();
    noteMade();
}

// The unnamed int only selects this overload, which leaves out the startDisabled and noteMade
// calls of the one above.
PeakValleyCompensator::PeakValleyCompensator(int, System* owner, ControlChannel* ch, short number)
    : CompensatorValues(0, owner, ch, number)
{
    init();
}

void PeakValleyCompensator::init()
{
    setKind(TypePeakValley, 8071);
    MStatus ignored;
    getNameParm().setText(compTypeName, &ignored);
    setRate(0.5f, 1.0f);
    // Sent last because the definition carries the name set above.
    sendOwnDefinition();
}

void PeakValleyCompensator::sendOwnDefinition()
{
    if (!definesOnController())
        return;
    CdSetCtrlCompType(channelNumber(), compNumber, static_cast<int16_t>(TypePeakValley), statusWord());
    noteMade();
    CdSetCtrlCompNameW(channelNumber(), compNumber, getName().gets(), statusWord());
    noteMade();
}

void PeakValleyCompensator::resendRecords()
{
    CompensatorValues::resendRecords();
    sendOwnDefinition();
    clearStatus();
}

QWidget* PeakValleyCompensator::makeView(QWidget* parent, int kind)
{
    // Only a channel of type 2 gets the enable view; with another type, or with no channel, the
    // caller receives null.
    if (kind == ViewEnable)
        return channel && channel->channelType == 2
                   ? ControlViewFactory::make("CompensatorEditView", this, parent, 290, 16)
                   : nullptr;
    if (kind == ViewAdjust)
        return ControlViewFactory::make("CompValAdjustView", this, parent, 260, 40);
    return nullptr;
}

int PeakValleyCompensator::isEqual(const VObject* other) const
{
    return cvCast<PeakValleyCompensator>(other) && CompensatorValues::isEqual(other);
}

void PeakValleyCompensator::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    CompensatorValues::putTo(archiver);
    archiver.putObject(&name_);
}

void PeakValleyCompensator::getFrom(VArchiver& archiver)
{
    if (archiver.getLong() == 1)
        CompensatorValues::getFrom(archiver);
    else {
        reportInvalidVersion(archiver, PeakValleyCompensator::classInfo());
        markUnread();
    }
    // Sent whether or not the version was accepted; definesOnController still decides whether
    // anything goes out.
    sendOwnDefinition();
    readCheckMark(archiver);
}
