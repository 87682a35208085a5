/*
 * Gives an external input a compensation gain and polarity through its own AccelCompSettings. The
 * object forwards hydraulics changes, checks, reports, archiving and comparison to both
 * ExternalInput and the settings. The settings keep a reference to this input and use its status
 * word, so the two live and die together.
 */
#include "signals/AccelCompExtInput.h"

#include "core/system/System.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(AccelCompExtInput, ExternalInput)

AccelCompExtInput::AccelCompExtInput() : accel(*this) {}

// ExternalInput's int constructor is chosen by the leading 0, and registration with the System
// waits until initAccel has finished.
AccelCompExtInput::AccelCompExtInput(System* owner, short idx, const Text* name, const Text* dimension,
                                     const Text* lbl, float fullScale, float offset, long pol)
    : ExternalInput(0, owner, idx, name, dimension, lbl, fullScale, offset, pol), accel(*this)
{
    initAccel();
    if (owner)
        owner->registerInputSignal(this);
}

AccelCompExtInput::AccelCompExtInput(int, System* owner, short idx, const Text* name, const Text* dimension,
                                     const Text* lbl, float fullScale, float offset, long pol)
    : ExternalInput(0, owner, idx, name, dimension, lbl, fullScale, offset, pol), accel(*this)
{
    initAccel();
}

AccelCompExtInput::~AccelCompExtInput()
{
    setDeletingFlag();
}

void AccelCompExtInput::initAccel()
{
    // The order matters: initNew fills in gain and polarity, the send passes them to the card, and
    // the callbacks come last so that they serve later edits.
    accel.initNew();
    MStatus ignored;
    accel.sendAccelComp(&ignored);
    accel.connectCallbacks();
}

QWidget* AccelCompExtInput::makeView(QWidget* parent, int kind)
{
    // This kind has its own acceleration view; other view kinds are left to ExternalInput.
    if (kind == ViewAccel)
        return viewOf("AccelExtView", parent, 320, 48);
    return ExternalInput::makeView(parent, kind);
}

int AccelCompExtInput::hydraulicsOnChanged(long on)
{
    const int result = ExternalInput::hydraulicsOnChanged(on);
    // The settings follow the base and do not affect the returned result.
    accel.hydraulicsOnChanged(on);
    return result;
}

int AccelCompExtInput::getErrorStatus(MStatus* out)
{
    // An error from the base check is returned as it is, without asking for the acceleration
    // channel.
    if (!ExternalInput::getErrorStatus(out))
        return 0;
    return accel.checkAccelChannel(out);
}

void AccelCompExtInput::printToPort(KRMPort& port)
{
    ExternalInput::printToPort(port);
    accel.printTo(port);
}

void AccelCompExtInput::printToFile(KRMFile& file)
{
    ExternalInput::printToFile(file);
    accel.printTo(file);
}

void AccelCompExtInput::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    ExternalInput::putTo(archiver);
    accel.putTo(archiver);
    // The name ends the record and is what readCheckMark meets in getFrom; the settings must stay
    // between the base record and it.
    archiver.putObject(&name_);
}

void AccelCompExtInput::getFrom(VArchiver& archiver)
{
    accel.disconnectCallbacks();
    const long version = readVersionAndBase(archiver, [&] { ExternalInput::getFrom(archiver); });
    if (version == 1)
        accel.getFrom(archiver);
    else
        reportInvalidVersion(archiver, AccelCompExtInput::classInfo());
    // Sends what was loaded in one go and connects the callbacks that were taken off at the start,
    // whichever version was found.
    accel.restoreAfterLoad();
    readCheckMark(archiver);
}

int AccelCompExtInput::isEqual(const VObject* other) const
{
    const AccelCompExtInput* o = cvCast<AccelCompExtInput>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return ExternalInput::isEqual(other) && accel.isEqual(o->accel);
}
