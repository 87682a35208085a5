/*
 * Specialises a conditioned input for AC transducers by giving it type 1 and an ACConditioner. A
 * new input gets its kind and card first and is then registered with its System. A loaded one
 * starts from the default constructor, which sets the kind without a card, and restoreAfterLoad
 * supplies the rest once the record is read.
 */
#include "signals/ACInput.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/ACConditioner.h"
#include "signals/SensorRecord.h"

CV_REGISTER(ACInput, CondInputSignal)

ACInput::ACInput()
{
    initKind();
}

ACInput::ACInput(System* owner, short idx, const Text* name, const Text* dimension, const Text* lbl,
                 float fullScale, float offset, long pol)
    : CondInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
    initNewKind();
    // Registration comes last, so the System receives an input whose type and card are already
    // set.
    if (owner)
        owner->registerInputSignal(this);
}

ACInput::ACInput(int, System* owner, short idx, const Text* name, const Text* dimension, const Text* lbl,
                 float fullScale, float offset, long pol)
    : CondInputSignal(owner, idx, name, dimension, lbl, fullScale, offset, pol)
{
    initNewKind();
}

ACInput::~ACInput()
{
    // The flag is raised before the base destructors run, so they already see it.
    setDeletingFlag();
}

void ACInput::initKind()
{
    concrete_ = 1;
    setType(1);
}

void ACInput::initNewKind()
{
    initKind();
    startWithCard<ACConditioner>();
}

OneOfList* ACInput::getSensorList()
{
    SensorRecord::tellFileProblems();
    int16_t word = 0;
    return installSensorList(SnGetACSensors(0, dimensionName.gets(), &word));
}

QWidget* ACInput::makeView(QWidget* parent, int kind)
{
    switch (kind) {
    case ViewDefinition:
        return viewOf("InChanCondDefView", parent, 250, 55);
    case ViewAdjust:
        return viewOf("AdjACCondView", parent, 320, 70);
    case ViewPanel:
        return viewOf("PanelInputSignalView", parent, 280, 16);
    case ViewDetector:
        return viewOf("DetSignalView", parent, 395, 16);
    default:
        return nullptr;
    }
}

void ACInput::restoreAfterLoad()
{
    restoreWithCard<ACConditioner>();
}

void ACInput::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    CondInputSignal::putTo(archiver);
    // The name closes the record as a check mark; getFrom reads it last through readCheckMark, so
    // new fields must go before it.
    archiver.putObject(&name_);
}

void ACInput::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { CondInputSignal::getFrom(archiver); });
    // An unknown version is reported without leaving the method: the card is still restored and
    // the check mark still read.
    if (version != 1)
        reportInvalidVersion(archiver, ACInput::classInfo());
    restoreAfterLoad();
    readCheckMark(archiver);
}

int ACInput::isEqual(const VObject* other) const
{
    return cvCast<ACInput>(other) && CondInputSignal::isEqual(other);
}
