/*
 * Holds the compensation gain and polarity of one input and passes them to its card channel. Each
 * value exists twice: a plain field that is sent to the card, and a parameter object that the
 * views edit. An edit arrives through a callback, goes to the card first and reaches the plain
 * field if the card took it. Errors pass through the status word of the owning input, which must
 * therefore outlive this object. connected_ records whether the callbacks are mapped, so that
 * redrawing the polarity restores the right state.
 */
#include "signals/AccelCompSettings.h"

#include "core/system/Firmware.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/Dimension.h"
#include "platform/viewutil/ReportWriter.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"

#include <cstdlib>

namespace {
constexpr float kMaxGain = 10.0f;

// Maps a parameter's callback with its lock lifted, as every model does.
template <class Parm, class Map> void mapUnlocked(Parm& parm, Map&& map)
{
    // The previous lock state is put back afterwards, so a polarity locked by hydraulics stays
    // locked.
    const int locked = parm.isLocked();
    parm.lock(0);
    map();
    parm.lock(locked);
}
} // namespace

AccelCompSettings::AccelCompSettings(InputSignal& input) : input_(input)
{
    accelGain.setParmName(Text::resource(3160));
    accelPolarityChoice.setParmName(Text::resource(3161));
    accelPolarityChoice.setStateNames(Text::resource(3162), Text::resource(3163));
    accelGainRange.setRange(0.0f, kMaxGain, Dimension::find(Text(u"Unitless")), 0.0f);
    accelGain.setup(accelGainValue, accelGainRange);
    showPolarity();
}

AccelCompSettings::~AccelCompSettings()
{
    // Hydraulics may have left the choice locked; it is unlocked for good here, as mapUnlocked
    // would restore the lock.
    accelPolarityChoice.lock(0);
    disconnectCallbacks();
    // accelGainRange is declared after accelGain and so is destroyed before it; the gain has to
    // let go of the range first.
    accelGain.releaseRange();
}

short AccelCompSettings::getAccelSlot() const
{
    const System* system = input_.getOwner();
    // -1 stands for no slot when the input has no System or the System has no firmware.
    return system && system->firmware ? system->firmware->getAccelSlot() : static_cast<short>(-1);
}

short AccelCompSettings::getChannelIndex() const
{
    const System* system = input_.getOwner();
    return system && system->firmware ? system->firmware->getAccelChannelIndex(input_.index)
                                      : static_cast<short>(-1);
}

void AccelCompSettings::initNew()
{
    accelGainValue = 0.0f;
    const System* system = input_.getOwner();
    // A phase of 2 becomes polarity 1, while 0 or -1 becomes 0; without a System or firmware the
    // phase counts as 0.
    const short phase = system && system->firmware ? system->firmware->getAccelPhase(input_.index) : short(0);
    // The phase code the card takes: 0 Normal, 1 Inverted.
    accelPolarity = phase > 0 ? 1 : 0;
    showPolarity();
    accelGainRange.setRange(0.0f, kMaxGain, Dimension::find(Text(u"Unitless")), 0.0f);
    MStatus ignored;
    accelGain.setup(accelGainValue, accelGainRange, &ignored);
    // A compensated input made while hydraulics are on starts with its polarity locked.
    if (system)
        hydraulicsOnChanged(system->hydraulicsOn);
}

void AccelCompSettings::showPolarity()
{
    const int locked = accelPolarityChoice.isLocked();
    accelPolarityChoice.lock(0);
    // Remembered so that a call before connectCallbacks, as in the constructor, does not map the
    // callback early. It comes off for setState, which would otherwise send the polarity to the
    // card.
    const bool wasConnected = connected_;
    accelPolarityChoice.clearSelectCB();
    accelPolarityChoice.setState(accelPolarity != 0 ? 1 : 0);
    if (wasConnected)
        accelPolarityChoice.setSelectCB(this, &AccelCompSettings::onPolarityChosen);
    accelPolarityChoice.lock(locked);
}

int AccelCompSettings::sendAccelComp(MStatus* status)
{
    // The status word belongs to the input and may hold an older error, which would keep the phase
    // from being sent.
    input_.clearStatus();
    if (KRMObject::programRunMode == KRMObject::RealController) {
        const short slot = getAccelSlot();
        const short channel = getChannelIndex();
        AcpGainDac(slot, channel, accelGainValue, input_.statusWord());
        // The phase goes only after the gain was taken.
        if (input_.isStatusOk())
            AcpPhase(slot, channel, static_cast<int16_t>(accelPolarity), input_.statusWord());
        // One test covers both calls: when the gain failed, the phase was skipped and the gain's
        // error is still in the word.
        if (!input_.isStatusOk()) {
            MStatus::handleIt(MStatus(1052), status);
            return 0;
        }
    }
    if (status)
        status->clear();
    return 1;
}

void AccelCompSettings::connectCallbacks()
{
    // A second call changes nothing, so restoreAfterLoad can call this whatever the state.
    if (connected_)
        return;
    mapUnlocked(accelPolarityChoice,
                [&] { accelPolarityChoice.setSelectCB(this, &AccelCompSettings::onPolarityChosen); });
    mapUnlocked(accelGain, [&] { accelGain.mapSetCB(this, &AccelCompSettings::onGainSet); });
    connected_ = true;
}

void AccelCompSettings::disconnectCallbacks()
{
    // There is no test of connected_ here: loading disconnects twice, once in the input's getFrom
    // and once in the settings' own.
    mapUnlocked(accelPolarityChoice, [&] { accelPolarityChoice.clearSelectCB(); });
    mapUnlocked(accelGain, [&] { accelGain.unmapSetCB(); });
    connected_ = false;
}

int AccelCompSettings::onGainSet(float gain, MStatus* status)
{
    input_.clearStatus();
    if (KRMObject::programRunMode == KRMObject::RealController) {
        // Sends the proposed gain, since accelGainValue still holds the old one and keeps it if
        // the card refuses.
        AcpGainDac(getAccelSlot(), getChannelIndex(), gain, input_.statusWord());
        if (!input_.isStatusOk()) {
            MStatus::handleIt(MStatus(1052), status);
            return 0;
        }
    }
    accelGainValue = gain;
    if (status)
        status->clear();
    return 1;
}

int AccelCompSettings::onPolarityChosen(ListItem& state, MStatus* status)
{
    // Resource 3162 is the first state name set in the constructor and maps to code 0; the other
    // state maps to 1.
    const long code = state.getName() == Text::resource(3162) ? 0 : 1;
    input_.clearStatus();
    if (KRMObject::programRunMode == KRMObject::RealController) {
        AcpPhase(getAccelSlot(), getChannelIndex(), static_cast<int16_t>(code), input_.statusWord());
        if (!input_.isStatusOk()) {
            MStatus::handleIt(MStatus(1053), status);
            return 0;
        }
    }
    accelPolarity = code;
    if (status)
        status->clear();
    return 1;
}

int AccelCompSettings::checkAccelChannel(MStatus* out)
{
    const System* system = input_.getOwner();
    // A missing System or firmware counts as not being an acceleration channel.
    if (system && system->firmware && system->firmware->isAccelChannel(input_.index))
        return 1;
    MStatus::handleIt(MStatus(1054), out);
    return 0;
}

void AccelCompSettings::hydraulicsOnChanged(long on)
{
    accelPolarityChoice.lock(on ? 1 : 0);
}

void AccelCompSettings::restoreAfterLoad()
{
    MStatus local;
    // A failed send marks the input as in error, but the callbacks are still connected, so the
    // values can be edited again.
    if (!sendAccelComp(&local))
        input_.setInError(local);
    connectCallbacks();
    if (const System* system = input_.getOwner())
        hydraulicsOnChanged(system->hydraulicsOn);
}

void AccelCompSettings::printTo(ReportWriter& sink)
{
    // The column width comes from a text resource; atoi gives 0 if it does not begin with a
    // number.
    const int width = std::atoi(Text::resource(3130).toLatin1().c_str());
    sink.beginGroup();
    sink.writeText(width, 3146, accelGain);
    sink.writeText(width, 3145, accelPolarityChoice);
    sink.endGroup();
}

void AccelCompSettings::putTo(VArchiver& archiver)
{
    archiver.putLong(accelPolarity);
    archiver.putObject(&accelPolarityChoice);
    archiver.putDouble(accelGainValue);
    archiver.putObject(&accelGainRange);
    archiver.putObject(&accelGain);
}

void AccelCompSettings::getFrom(VArchiver& archiver)
{
    disconnectCallbacks();
    // Nonzero codes become 1, so a stored 5 is read as 1.
    accelPolarity = archiver.getLong() != 0 ? 1 : 0;
    archiver.getObject(&accelPolarityChoice);
    accelGainValue = static_cast<float>(archiver.getDouble());
    archiver.getObject(&accelGainRange);
    archiver.getObject(&accelGain);
    // Points the gain at this object's own range once both have been read.
    accelGain.setRange(&accelGainRange);
}

int AccelCompSettings::isEqual(const AccelCompSettings& other) const
{
    // The parameter objects and the range are left out: equal code and gain are enough, even on
    // different channels.
    return other.accelPolarity == accelPolarity && other.accelGainValue == accelGainValue;
}
