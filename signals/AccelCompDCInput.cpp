/*
 * Adds acceleration compensation to a DC input by owning an AccelCompSettings and calling it next
 * to the DCInput behaviour. In most overrides the base runs first and the settings follow.
 * Construction prepares the settings, sends them and connects their callbacks; loading disconnects
 * the callbacks, reads the record, then sends and connects again.
 */
#include "signals/AccelCompDCInput.h"

#include "core/system/System.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(AccelCompDCInput, DCInput)

AccelCompDCInput::AccelCompDCInput() : accel(*this) {}

// The leading 0 selects DCInput's int constructor, and this class registers itself after its
// settings are ready. accel is built after the base, so the InputSignal it refers to already
// exists.
AccelCompDCInput::AccelCompDCInput(System* owner, short idx, const Text* name, const Text* dimension,
                                     const Text* lbl, float fullScale, float offset, long pol)
    : DCInput(0, owner, idx, name, dimension, lbl, fullScale, offset, pol), accel(*this)
{
    initAccel();
    if (owner)
        owner->registerInputSignal(this);
}

AccelCompDCInput::AccelCompDCInput(int, System* owner, short idx, const Text* name, const Text* dimension,
                                     const Text* lbl, float fullScale, float offset, long pol)
    : DCInput(0, owner, idx, name, dimension, lbl, fullScale, offset, pol), accel(*this)
{
    initAccel();
}

AccelCompDCInput::~AccelCompDCInput()
{
    setDeletingFlag();
}

void AccelCompDCInput::initAccel()
{
    accel.initNew();
    // A refused send does not stop construction; its status is dropped and the callbacks are
    // connected regardless.
    MStatus ignored;
    accel.sendAccelComp(&ignored);
    accel.connectCallbacks();
}

QWidget* AccelCompDCInput::makeView(QWidget* parent, int kind)
{
    if (kind == ViewAccel)
        return viewOf("AccelView", parent, 320, 48);
    return DCInput::makeView(parent, kind);
}

int AccelCompDCInput::hydraulicsOnChanged(long on)
{
    const int result = DCInput::hydraulicsOnChanged(on);
    accel.hydraulicsOnChanged(on);
    // The caller gets the base result; the settings' part, which locks or unlocks the polarity,
    // returns nothing.
    return result;
}

int AccelCompDCInput::getErrorStatus(MStatus* out)
{
    // The channel check runs after the DC check has passed, so it cannot replace an error the base
    // put in out.
    if (!DCInput::getErrorStatus(out))
        return 0;
    return accel.checkAccelChannel(out);
}

void AccelCompDCInput::printToPort(KRMPort& port)
{
    DCInput::printToPort(port);
    accel.printTo(port);
}

void AccelCompDCInput::printToFile(KRMFile& file)
{
    DCInput::printToFile(file);
    accel.printTo(file);
}

void AccelCompDCInput::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    DCInput::putTo(archiver);
    accel.putTo(archiver);
    archiver.putObject(&name_);
}

void AccelCompDCInput::getFrom(VArchiver& archiver)
{
    // Callbacks go off before the first field is read, so loaded values are not sent one at a
    // time.
    accel.disconnectCallbacks();
    const long version = readVersionAndBase(archiver, [&] { DCInput::getFrom(archiver); });
    if (version == 1)
        accel.getFrom(archiver);
    else
        reportInvalidVersion(archiver, AccelCompDCInput::classInfo());
    // Also runs after an unknown version, sending the values the object holds then.
    accel.restoreAfterLoad();
    readCheckMark(archiver);
}

int AccelCompDCInput::isEqual(const VObject* other) const
{
    const AccelCompDCInput* o = cvCast<AccelCompDCInput>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return DCInput::isEqual(other) && accel.isEqual(o->accel);
}
