/*
 * Builds a DC input, ties its two operator controls to their handlers, and saves and reloads its
 * shunt settings. The polarity control only sets shuntPolarity, which the calibration trigger and
 * getShuntCalReference both read later; the measurement itself is left to the card. Construction
 * and loading end the same way: card in place first, callbacks connected last.
 */
#include "signals/DCInput.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/DCConditioner.h"
#include "signals/SensorRecord.h"

CV_REGISTER(DCInput, CondInputSignal)

DCInput::DCInput() : shuntCalTrigger(Text::resource(3090))
{
    // No card and no callbacks yet: on this path getFrom supplies both, through restoreAfterLoad
    // and connectCallbacks.
    initKind();
}

DCInput::DCInput(System* owner, short idx, const Text* name, const Text* dimension, const Text* lbl,
                 float fullScale, float offset, long pol)
    : CondInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol),
      shuntCalTrigger(Text::resource(3090))
{
    initNewKind();
    if (owner)
        owner->registerInputSignal(this);
}

DCInput::DCInput(int, System* owner, short idx, const Text* name, const Text* dimension, const Text* lbl,
                 float fullScale, float offset, long pol)
    : CondInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol),
      shuntCalTrigger(Text::resource(3090))
{
    initNewKind();
}

DCInput::~DCInput()
{
    setDeletingFlag();
    disconnectCallbacks();
}

void DCInput::initKind()
{
    concrete_ = 1;
    setType(2);
    shuntPolarity = ShuntPositive;
    lastShuntReading = 0.0f;
    shuntPolarityChoice.setStateNames(Text::resource(3091), Text::resource(3092));
    shuntPolarityChoice.setState(0);
}

void DCInput::initNewKind()
{
    initKind();
    startWithCard<DCConditioner>();
    connectCallbacks();
}

// The flag makes a repeated call harmless. Each control is unlocked for the change and then given
// back the lock state it had, so a control that was locked stays locked.
void DCInput::connectCallbacks()
{
    if (callbacksConnected_)
        return;
    int locked = shuntPolarityChoice.isLocked();
    shuntPolarityChoice.lock(0);
    shuntPolarityChoice.setSelectCB(this, &DCInput::onShuntPolarityChosen);
    shuntPolarityChoice.lock(locked);
    locked = shuntCalTrigger.isLocked();
    shuntCalTrigger.lock(0);
    shuntCalTrigger.mapSetFireCB(this, &DCInput::onShuntCalFired);
    shuntCalTrigger.lock(locked);
    callbacksConnected_ = true;
}

void DCInput::disconnectCallbacks()
{
    if (!callbacksConnected_)
        return;
    int locked = shuntCalTrigger.isLocked();
    shuntCalTrigger.lock(0);
    shuntCalTrigger.unmapSetFireCB();
    shuntCalTrigger.lock(locked);
    locked = shuntPolarityChoice.isLocked();
    shuntPolarityChoice.lock(0);
    shuntPolarityChoice.clearSelectCB();
    shuntPolarityChoice.lock(locked);
    callbacksConnected_ = false;
}

// Gives null when the conditioner is not a DCConditioner, so callers test the result before using
// it.
DCConditioner* DCInput::getDCConditioner() const
{
    return cvCast<DCConditioner>(conditioner);
}

OneOfList* DCInput::getSensorList()
{
    SensorRecord::tellFileProblems();
    int16_t word = 0;
    return installSensorList(SnGetDCSensors(0, dimensionName.gets(), &word));
}

QWidget* DCInput::makeView(QWidget* parent, int kind)
{
    switch (kind) {
    case ViewDefinition:
        return viewOf("InChanCondDefView", parent, 250, 55);
    case ViewAdjust:
        return viewOf("AdjDCCondView", parent, 320, 70);
    case ViewPanel:
        return viewOf("PanelInputSignalView", parent, 280, 16);
    case ViewDetector:
        return viewOf("DetSignalView", parent, 395, 16);
    default:
        return nullptr;
    }
}

int DCInput::onShuntPolarityChosen(ListItem& item, MStatus* status)
{
    // Only the next shunt calibration uses it: nothing is sent.
    shuntPolarity = item.getName() == Text::resource(3091) ? ShuntPositive : ShuntNegative;
    if (status)
        status->clear();
    return 1;
}

// Without a DC card it returns 0 and leaves status untouched; the two later refusals go through
// MStatus::refuse with status.
int DCInput::onShuntCalFired(Trigger&, MStatus* status)
{
    DCConditioner* card = getDCConditioner();
    if (!card)
        return 0;
    if (!canAlter(status))
        return MStatus::refuse(1055, status);
    // The measurement puts the card and the channel back itself when it fails.
    if (!card->runShuntCal(shuntPolarity == ShuntPositive ? 1 : 2, &lastShuntReading)) {
        // A failed run also wipes the reading of an earlier good one, so an old value cannot pass
        // for the new result.
        lastShuntReading = 0.0f;
        return MStatus::refuse(1039, status);
    }
    if (status)
        status->clear();
    return 1;
}

// With no DC card the result is -99.99, which callers must not take for a stored reference.
float DCInput::getShuntCalReference() const
{
    const DCConditioner* card = getDCConditioner();
    if (!card)
        return -99.99f;
    return shuntPolarity == ShuntPositive ? card->getPositiveShuntRef(currentRangeNumber)
                                          : card->getNegativeShuntRef(currentRangeNumber);
}

void DCInput::restoreAfterLoad()
{
    restoreWithCard<DCConditioner>();
}

// getFrom reads in this same order: version, base record, polarity, reading. The reading is
// widened to double, which is exact, so the cast back on loading gives the same float.
void DCInput::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    CondInputSignal::putTo(archiver);
    archiver.putLong(shuntPolarity);
    archiver.putDouble(lastShuntReading);
    archiver.putObject(&name_);
}

void DCInput::getFrom(VArchiver& archiver)
{
    // With the callbacks off, nothing done to the controls during loading can reach the handlers.
    disconnectCallbacks();
    const long version = readVersionAndBase(archiver, [&] { CondInputSignal::getFrom(archiver); });
    if (version == 1) {
        const long shunt = archiver.getLong();
        const double reading = archiver.getDouble();
        // Both values wait in locals until the archiver is known not to have refused; otherwise
        // the members keep what they had.
        if (!archiver.isRefused()) {
            // A polarity other than the two of a damaged file gives the positive shunt.
            shuntPolarity = shunt == ShuntNegative ? ShuntNegative : ShuntPositive;
            lastShuntReading = static_cast<float>(reading);
        }
    } else {
        reportInvalidVersion(archiver, DCInput::classInfo());
    }
    // States count from 0 and polarities from 1: ShuntNegative, 2, selects state 1, the second
    // name given in initKind.
    shuntPolarityChoice.setState(static_cast<int>(shuntPolarity - 1));
    restoreAfterLoad();
    connectCallbacks();
    readCheckMark(archiver);
}

// lastShuntReading is left out: inputs that differ only in their last measurement compare equal.
int DCInput::isEqual(const VObject* other) const
{
    const DCInput* o = cvCast<DCInput>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return CondInputSignal::isEqual(other) && o->shuntPolarity == shuntPolarity;
}
