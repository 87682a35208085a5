/*
 * Drives one valve card whose numeric settings and two-state choices are described by two constant
 * tables. Construction, set handlers, resending and the report all loop over or index these
 * tables, so a row's position ties together its controller functions, its handler and its stored
 * value. A handler passes its index to setValueOf or setChoiceOf, which take the controller
 * function and the refusal message from the row. After a record is read, restoreController sends
 * everything again from the held values.
 */
#include "control/valves/Driver375.h"

#include "control/valves/ValveViewFactory.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/ListItem.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(Driver375, ValveDriver)

namespace {
// One numeric setting. Rows are indexed by Driver375::Value, so their order must match that enum
// and the handler list in connectCallbacks. A row left out at the end would still compile, with
// null function pointers.
struct ValueRow
{
    void (*get)(int16_t, float*, int16_t*);
    void (*set)(int16_t, float, int16_t*);
    float fallback; // without the controller
    float low;
    float high;
    unsigned label;
    long message;
};
// The dither frequency's limits come from the master oscillator (below).
constexpr ValueRow kValueRows[Driver375::kValues] = {
    {ValGetBalA, ValBalA, 0.0f, -1.0f, 1.0f, 8052, 1141},
    {ValGetDitherAmp, ValDitherAmp, 0.1f, 0.0f, 20.0f, 8054, 1142},
    {ValGetDitherFreq, ValDitherFreq, 625.0f, 0.0f, 0.0f, 8055, 1143},
    {ValGetSpoolZero, ValSpoolZero, 0.0f, -10.0f, 10.0f, 8056, 1145},
    {ValGetRateGain, ValRateGain, 0.0f, 0.0f, 100.0f, 8057, 1146},
    {ValGetInnerLoopGain, ValInnerLoopGain, 1.0f, 0.0f, 10.0f, 8058, 1147},
    {ValGetPhaseAdjust, ValPhaseAdjust, 0.0f, -90.0f, 90.0f, 8059, 1148},
    {ValGetAcGain, ValAcGain, 1.0f, 1.0f, 30.0f, 8060, 1149},
};

// One two-state choice, indexed by ChoiceIndex in the same way. Its two codes are 0 and 1, and
// firstCode tells which of them state 0 stands for, so state 1 gets 1 - firstCode.
struct ChoiceRow
{
    void (*get)(int16_t, int16_t*, int16_t*);
    void (*set)(int16_t, int16_t, int16_t*);
    int fallback;  // without the controller
    int state0;    // the names of states 0 and 1
    int state1;
    int firstCode; // the code of state 0
    unsigned label;
    long message;
};
// With firstCode 1, state 0 is sent as 1 and state 1 as 0; the middle row has firstCode 0, so
// there state and code are the same number.
constexpr ChoiceRow kChoiceRows[Driver375::kChoices] = {
    {ValGetXducerPolarity, ValXducerPolarity, 1, 8015, 8016, 1, 8061, 1150},
    {ValGetRateInput, ValRateInput, 0, 8032, 8033, 0, 8062, 1151},
    {ValGetResetSel, ValResetSel, 1, 8034, 8035, 1, 8063, 1152},
};
} // namespace

Driver375::Driver375()
{
    // Only the kind is set here; getFrom fills in the values, choices and handlers.
    initKind();
}

Driver375::Driver375(System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : Driver375(0, owner, ch, channelNumber, code)
{
    // Registration and the hydraulics link come after the delegated constructor has initialised
    // the settings and mapped the handlers.
    if (owner_)
        owner_->registerAnalogOutput(this);
    followHydraulics();
}

Driver375::Driver375(int, System* owner, ControllerCtrlChan* ch, short channelNumber, int code)
    : ValveDriver(0, owner, ch, channelNumber, code)
{
    init();
}

Driver375::~Driver375()
{
    setDeletingFlag();
    for (Choice& c : choices_) {
        // A choice may still be locked from hydraulicsOnChanged, so it is unlocked before its
        // handler is taken off.
        c.state.lock(0);
        c.state.unmapSetCB();
    }
    for (Setting& s : values_)
        releaseSetting(s);
}

void Driver375::initKind()
{
    driveType = Drive375;
    typeName = Text::resource(8003);
}

void Driver375::init()
{
    initKind();
    // Selecting the drive type comes before the loops below, which initialise each setting and
    // choice through its get function.
    selectValve(0, true);
    addReadouts({2, 3, 4});
    for (int v = 0; v < kValues; ++v) {
        const ValueRow& row = kValueRows[v];
        // The table's 0 to 0 limits for this row are not used: the range is worked out from the
        // oscillator. If masterOscillator were 10000, it would run from about 19.5 to 5000.
        if (v == DitherFrequency)
            initSetting(values_[v], row.get, row.fallback, masterOscillator / 512.0f, masterOscillator * 0.5f);
        else
            initSetting(values_[v], row.get, row.fallback, row.low, row.high);
    }
    for (int c = 0; c < kChoices; ++c) {
        const ChoiceRow& row = kChoiceRows[c];
        initChoice(choices_[c], row.get, row.fallback, row.state0, row.state1, row.firstCode);
    }
    connectCallbacks();
}

void Driver375::connectCallbacks()
{
    using ValueHandler = int (Driver375::*)(float, MStatus*);
    // Listed in the order of Value, because the loop below pairs handler and number by index; two
    // swapped entries would send one setting's value to another's controller function.
    static constexpr ValueHandler valueHandlers[kValues] = {
        &Driver375::setBalance,   &Driver375::setDitherAmplitude, &Driver375::setDitherFrequency,
        &Driver375::setSpoolZero, &Driver375::setRateGain,        &Driver375::setInnerLoopGain,
        &Driver375::setInnerLoopPhase, &Driver375::setAcGain};
    using ChoiceHandler = int (Driver375::*)(ListItem&, MStatus*);
    // The same pairing by index holds for ChoiceIndex.
    static constexpr ChoiceHandler choiceHandlers[kChoices] = {&Driver375::innerLoopPolarityCB,
                                                               &Driver375::rateInputCB, &Driver375::integratorCB};
    for (int v = 0; v < kValues; ++v)
        mapHandler(values_[v].number, this, valueHandlers[v]);
    for (int c = 0; c < kChoices; ++c)
        mapHandler(choices_[c].state, this, choiceHandlers[c]);
}

// ---- Set-value handlers ----

int Driver375::setValueOf(Value v, float value, MStatus* status)
{
    // The dither amplitude alone is sent with kDitherOffset added. restoreController adds the same
    // offset to the held value, so the two places must change together.
    const ValueRow& row = kValueRows[v];
    return setSetting(values_[v], row.set, value, row.message, status, v == DitherAmplitude ? kDitherOffset : 0.0f);
}

// Turns the picked item into the controller's code by comparing its name with the text of state 0.
// Any other name counts as state 1. For the polarity row, the text of resource 8015 gives 1 and
// anything else gives 1 - 1 = 0.
int Driver375::codeOf(ChoiceIndex c, const ListItem& item) const
{
    const ChoiceRow& row = kChoiceRows[c];
    return item.getName() == Text::resource(row.state0) ? row.firstCode : 1 - row.firstCode;
}

int Driver375::setChoiceOf(ChoiceIndex c, const ListItem& item, MStatus* status)
{
    const ChoiceRow& row = kChoiceRows[c];
    return setChoice(choices_[c], row.set, codeOf(c, item), row.message, status);
}

int Driver375::setBalance(float value, MStatus* status)
{
    return setValueOf(Balance, value, status);
}

int Driver375::setDitherAmplitude(float value, MStatus* status)
{
    return setValueOf(DitherAmplitude, value, status);
}

int Driver375::setDitherFrequency(float value, MStatus* status)
{
    return setValueOf(DitherFrequency, value, status);
}

int Driver375::setSpoolZero(float value, MStatus* status)
{
    return setValueOf(SpoolZero, value, status);
}

int Driver375::setRateGain(float value, MStatus* status)
{
    return setValueOf(RateGain, value, status);
}

int Driver375::setInnerLoopGain(float value, MStatus* status)
{
    return setValueOf(InnerLoopGain, value, status);
}

int Driver375::setInnerLoopPhase(float value, MStatus* status)
{
    return setValueOf(InnerLoopPhase, value, status);
}

int Driver375::setAcGain(float value, MStatus* status)
{
    return setValueOf(AcGain, value, status);
}

int Driver375::innerLoopPolarityCB(ListItem& item, MStatus* status)
{
    return setChoiceOf(InnerLoopPolarity, item, status);
}

int Driver375::rateInputCB(ListItem& item, MStatus* status)
{
    return setChoiceOf(RateInput, item, status);
}

int Driver375::integratorCB(ListItem& item, MStatus* status)
{
    return setChoiceOf(Integrator, item, status);
}

int Driver375::hydraulicsOnChanged(long on)
{
    // The base class handles the change first; then the choices are locked while the hydraulics
    // are on and unlocked when they go off.
    ValveDriver::hydraulicsOnChanged(on);
    for (Choice& c : choices_)
        c.state.lock(on ? 1 : 0);
    return 1;
}

// ---- After a read ----

void Driver375::restoreController()
{
    // Selection is repeated in every run mode and comes before the values, which only a real
    // controller is sent.
    selectValve(0, true);
    if (programRunMode != RealController)
        return;
    long failed = 0;
    // The held amplitude does not include the dither offset, so it is added again here, as in
    // setValueOf.
    for (int v = 0; v < kValues; ++v)
        sendStep(failed, kValueRows[v].message, kValueRows[v].set,
                 values_[v].value + (v == DitherAmplitude ? kDitherOffset : 0.0f));
    // Choices are sent from their stored codes, not from the displayed states, so the two must
    // agree before this runs.
    for (int c = 0; c < kChoices; ++c)
        sendStep(failed, kChoiceRows[c].message, kChoiceRows[c].set, choices_[c].code);
    // An error the driver already has is not replaced by a failure to send.
    if (failed && !isInError())
        setInError(MStatus(failed));
}

QWidget* Driver375::makeView(QWidget* parent, int viewKind)
{
    if (viewKind == ViewAdjust)
        return ValveViewFactory::make("Valve375", this, parent, 300, 125);
    if (viewKind == ViewSetup)
        return ValveViewFactory::make("ValveSetup375", this, parent, 300, 50);
    // Other view kinds have no view here, so callers get null.
    return nullptr;
}

// ---- Report, equality, record ----

void Driver375::writeLines(ReportWriter& writer)
{
    // Labels come from the tables, so a new row appears in the report without a change here.
    // Numbers are written first, then the choices.
    writeReport(writer, [&](int width) {
        for (int v = 0; v < kValues; ++v)
            writer.writeConvText(width, kValueRows[v].label, values_[v].number);
        for (int c = 0; c < kChoices; ++c)
            writer.writeText(width, kChoiceRows[c].label, choices_[c].state);
    });
}

void Driver375::printToPort(KRMPort& port)
{
    writeLines(port);
}

void Driver375::printToFile(KRMFile& file)
{
    writeLines(file);
}

int Driver375::isEqual(const VObject* other) const
{
    const Driver375* o = cvCast<Driver375>(other);
    // The cast gives null for an object of another class, which therefore compares as unequal
    // before its settings are touched.
    if (!o || !ValveDriver::isEqual(other))
        return 0;
    for (int v = 0; v < kValues; ++v)
        if (!sameSetting(o->values_[v], values_[v]))
            return 0;
    for (int c = 0; c < kChoices; ++c)
        if (!sameChoice(o->choices_[c], choices_[c]))
            return 0;
    return 1;
}

void Driver375::putTo(VArchiver& archiver)
{
    // The version leads the record, and getFrom accepts 2 and 1. Values and choices are stored in
    // index order without keys, so reordering either enum would make existing records load into
    // the wrong settings.
    archiver.putLong(2);
    ValveDriver::putTo(archiver);
    for (Setting& s : values_)
        putSetting(archiver, s);
    for (Choice& c : choices_) {
        // The code goes before its state, and getFrom reads them in that order.
        archiver.putLong(c.code);
        archiver.putObject(&c.state);
    }
    archiver.putObject(&name_);
}

// Reads the record with the handlers off, resends the values and maps the handlers again. For a
// first-version record under an older system archive, the integrator's state is rebuilt from its
// code: its firstCode is 1, so code 1 gives state 0 and code 0 gives state 1.
void Driver375::getFrom(VArchiver& archiver)
{
    for (Setting& s : values_)
        s.number.unmapSetCB();
    for (Choice& c : choices_)
        c.state.unmapSetCB();
    // A version of 0 skips the settings and the resend, but the handlers and the hydraulics link
    // below are still set up.
    if (const long version = readKindVersion(archiver, 2, 1)) {
        for (Setting& s : values_)
            getSetting(archiver, s);
        for (int c = 0; c < kChoices; ++c) {
            // Any nonzero stored code becomes 1, which keeps codes to the two values the choice
            // rows work with.
            choices_[c].code = archiver.getLong() ? 1 : 0;
            archiver.getObject(&choices_[c].state);
        }
        // A first-version record kept the integrator's state apart from its code.
        if (version == 1 && systemArchiveVersion < 2)
            choices_[Integrator].state.setState(choices_[Integrator].code == kChoiceRows[Integrator].firstCode ? 0 : 1);
        // The resend waits until the integrator's state is settled, and is skipped if reading left
        // the driver in error.
        if (!isInError())
            restoreController();
    }
    connectCallbacks();
    followHydraulics();
    readCheckMark(archiver);
}
