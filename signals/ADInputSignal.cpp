/*
 * Keeps the full scale, offset and polarity of an A/D input in step with the controller. A setter
 * sends the new value first and stores it once the status word shows success; outside the real
 * controller nothing is sent and the model alone changes. The read methods go the other way, from
 * the controller into the model. polarityChoice shows the polarity, and its select callback leads
 * back to setPolarity, so code that restores the choice takes the callback off first.
 */
#include "signals/ADInputSignal.h"

#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(ADInputSignal, InputSignal)

ADInputSignal::ADInputSignal() = default;

ADInputSignal::ADInputSignal(System* owner, short idx, const Text* name, const Text* dimension, const Text* lbl,
                             float fullScale, float offset, long pol)
    : InputSignal(owner, idx, name, dimension, lbl), adFullScale(fullScale), adOffset(offset), polarity(pol)
{
    initAD();
}

ADInputSignal::ADInputSignal(int, System* owner, short idx, const Text* name, const Text* dimension,
                             const Text* lbl, float fullScale, float offset, long pol)
    : ADInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
}

ADInputSignal::~ADInputSignal()
{
    setDeletingFlag();
    // The choice may be locked, so the lock is lifted to remove the callback and then put back as
    // it was. The same pattern recurs wherever this class touches the choice.
    int locked = polarityChoice.isLocked();
    polarityChoice.lock(0);
    polarityChoice.clearSelectCB();
    polarityChoice.lock(locked);
}

void ADInputSignal::initAD()
{
    // A new A/D input is not defined on the controller until a source is assigned.
    setDefined(0);
    // The state is set before the callback is connected, so building the input does not count as a
    // user's selection.
    initPolarityChoice();
    connectPolarityCB();
}

void ADInputSignal::initPolarityChoice()
{
    polarityChoice.setStateNames(Text::resource(3070), Text::resource(3071));
    int locked = polarityChoice.isLocked();
    polarityChoice.lock(0);
    polarityChoice.clearSelectCB();
    polarityChoice.setState(polarity != 0 ? 1 : 0);
    polarityChoice.lock(locked);
}

void ADInputSignal::connectPolarityCB()
{
    int locked = polarityChoice.isLocked();
    polarityChoice.lock(0);
    polarityChoice.setSelectCB(this, &ADInputSignal::polaritySelectedCB);
    polarityChoice.lock(locked);
}

int ADInputSignal::polaritySelectedCB(ListItem& item, MStatus* status)
{
    // Resource 3070 is the first state name given in initPolarityChoice and means code 0; another
    // name gives 1.
    return setPolarity(item.getName() == Text::resource(3070) ? 0 : 1, status);
}

void ADInputSignal::setDefined(long defined)
{
    KRMValidObject::setDefined(defined);
    // The model's flag is already changed above. The controller is told in run modes from
    // ControllerDefSim upwards, while it is still there and the input has a positive index.
    if (programRunMode >= ControllerDefSim && !controllerGone()) {
        clearStatus();
        if (index > 0)
            CdSetInputStateValid(index, static_cast<int16_t>(defined), statusWord());
    }
}

int ADInputSignal::setPolarity(long pol, MStatus* status)
{
    if (channel <= 0)
        return MStatus::refuse(1030, status);
    // Clearing first matters outside the real controller too: the send is skipped there, and an
    // old error left in the status word would refuse the change below.
    clearStatus();
    if (programRunMode == RealController && !sendADPolarity(pol))
        return MStatus::refuse(1030, status);
    if (!isStatusOk())
        return MStatus::refuse(1030, status);
    // Reached after the controller took the value, so a refusal leaves the old polarity in the
    // model.
    polarity = pol;
    if (status)
        status->clear();
    return 1;
}

int ADInputSignal::setScale(float fullScale, float offset, MStatus* status)
{
    if (channel <= 0)
        return MStatus::refuse(1031, status);
    clearStatus();
    // There are two ways to fail: the send returns false, or it returns true and the status word,
    // tested next, holds an error.
    if (programRunMode == RealController && !sendADScale(fullScale, offset))
        return MStatus::refuse(1031, status);
    if (!isStatusOk())
        return MStatus::refuse(1031, status);
    adFullScale = fullScale;
    adOffset = offset;
    if (status)
        status->clear();
    return 1;
}

bool ADInputSignal::sendADPolarity(long pol)
{
    AioSetADPolarity(channel, static_cast<int16_t>(pol), statusWord());
    return true;
}

bool ADInputSignal::sendADScale(float fullScale, float offset)
{
    // A full scale of 50 goes out as 5, while the offset goes out unscaled; readScale multiplies
    // by 10 to get 50 back.
    AioSetADScale(channel, fullScale / 10.0f, offset, statusWord());
    return true;
}

int ADInputSignal::setScaleAndPolarity(float fullScale, float offset, long pol, MStatus* status)
{
    // A refused scale stops here and the polarity is not tried. If the polarity is refused
    // afterwards, the new scale stays in force.
    if (!setScale(fullScale, offset, status))
        return 0;
    return setPolarity(pol, status);
}

void ADInputSignal::readScale()
{
    if (channel <= 0)
        return;
    clearStatus();
    if (programRunMode != RealController)
        return;
    float fullScale = 0.0f, offset = 0.0f;
    AioGetADScale(channel, &fullScale, &offset, statusWord());
    if (!isStatusOk())
        return; // a failed read keeps the values the model holds
    adFullScale = fullScale * 10.0f;
    adOffset = offset;
}

long ADInputSignal::readPolarity()
{
    if (channel > 0) {
        clearStatus();
        if (programRunMode == RealController) {
            int16_t code = 0;
            AioGetADPolarity(channel, &code, statusWord());
            // The choice is redrawn when the controller's code differs from the model's. Its
            // callback is off meanwhile, otherwise the value just read would be sent back through
            // setPolarity.
            if (isStatusOk() && code != polarity) {
                polarity = code;
                int locked = polarityChoice.isLocked();
                polarityChoice.lock(0);
                polarityChoice.clearSelectCB();
                polarityChoice.setState(code != 0 ? 1 : 0);
                polarityChoice.setSelectCB(this, &ADInputSignal::polaritySelectedCB);
                polarityChoice.lock(locked);
            }
        }
    }
    // Without a channel, outside the real controller or after a failed read, this is the value the
    // model already held.
    return polarity;
}

long ADInputSignal::readADSettings()
{
    readScale();
    return readPolarity();
}

void ADInputSignal::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    InputSignal::putTo(archiver);
    archiver.putDouble(adFullScale);
    archiver.putDouble(adOffset);
    archiver.putObject(&polarityChoice);
    archiver.putLong(polarity);
}

void ADInputSignal::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { InputSignal::getFrom(archiver); });
    if (version == 1) {
        // Floats are archived as doubles, so narrowing them again gives back the same values.
        adFullScale = static_cast<float>(archiver.getDouble());
        adOffset = static_cast<float>(archiver.getDouble());
        int locked = polarityChoice.isLocked();
        polarityChoice.lock(0);
        // Reading the choice must not trigger setPolarity; the callback is connected again at the
        // end for both branches.
        polarityChoice.clearSelectCB();
        archiver.getObject(&polarityChoice);
        polarityChoice.lock(locked);
        polarity = archiver.getLong();
    } else {
        reportInvalidVersion(archiver, ADInputSignal::classInfo());
    }
    // Passes the held flag through setDefined again so that the controller learns it as well, also
    // after an invalid version.
    setDefined(defined_);
    connectPolarityCB();
}

int ADInputSignal::isEqual(const VObject* other) const
{
    const ADInputSignal* o = cvCast<ADInputSignal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The floats are compared exactly, without a tolerance.
    return InputSignal::isEqual(other) && o->adFullScale == adFullScale && o->adOffset == adOffset &&
           o->polarityChoice.isEqual(&polarityChoice) && o->polarity == polarity;
}
