#include "signals/CalculatedInput.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/InputLimitDetector.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/CalculatedConstant.h"
#include "signals/SystemEquationResolver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <vector>
#include <limits>

namespace {
// The controller's scaling of a calculation for the range [minimum, maximum], as
// applyScale gives it, for a range about to be taken: false (the controller's status
// kept on the input) when it was refused, and nothing changed.
bool takeScaling(CalculatedInput& input, float minimum, float maximum)
{
    if (input.channel <= 0)
        return true;
    const float span = maximum - minimum;
    MStatus refused;
    return input.ADInputSignal::setScale(span / 2.0f, 10.0f - 20.0f * maximum / span, &refused) != 0;
}
} // namespace

CV_REGISTER(CalculatedInput, ADInputSignal)

namespace {
// Maps a parameter's callback with its lock lifted, as every model does.
template <class Parm, class Map> auto mapUnlocked(Parm& parm, Map&& map)
{
    const int locked = parm.isLocked();
    parm.lock(0);
    auto result = map();
    parm.lock(locked);
    return result;
}
} // namespace

CalculatedInput::CalculatedInput()
{
    // For reading an archive: the fields and callbacks come with getFrom.
    initCalculation();
}

CalculatedInput::CalculatedInput(System* owner, short idx, const Text* name, const Text* dimension,
                                 const Text* lbl)
    : ADInputSignal(owner, idx, name, dimension, lbl, 0.0f, 0.0f, 0)
{
    initCalculation();
    sendInputType();
    MStatus ignored;
    setMinimum(-1.0f, &ignored);
    setMaximum(1.0f, &ignored);
    connectCalculationCallbacks();
    if (owner)
        owner->registerInputSignal(this);
}

CalculatedInput::CalculatedInput(int, System* owner, short idx, const Text* name, const Text* dimension,
                                 const Text* lbl)
    : ADInputSignal(owner, idx, name, dimension, lbl, 0.0f, 0.0f, 0)
{
    initCalculation();
    sendInputType();
    MStatus ignored;
    setMinimum(-1.0f, &ignored);
    setMaximum(1.0f, &ignored);
    connectCalculationCallbacks();
}

CalculatedInput::~CalculatedInput()
{
    setDeletingFlag();
    disconnectCalculationCallbacks();
    if (sourceDefined == 1 && !controllerGone())
        unassignSource(nullptr);
    else
        unlinkReferences();
    maximumNumber.releaseRange();
    minimumNumber.releaseRange();
}

void CalculatedInput::initCalculation()
{
    concrete_ = 1;
    setType(4);
    referencedSignals_.reset();
    referencedConstants_.reset();
    fullScaleMax = 1.0f;
    fullScaleMin = -1.0f;
    // The calculation range may lie anywhere a float reaches; the two numbers share
    // the input's display range for its dimension.
    displayRange.setLimits(-kRangeLimit, kRangeLimit);
    maximumNumber.setup(1.0f, displayRange);
    minimumNumber.setup(-1.0f, displayRange);
    translator_.setErrorPosition(0);
    codeText.clear();
    displayText = Text();
    equationParm.puts(displayText);
}

int CalculatedInput::calculationNumber() const
{
    return index - (owner_ ? owner_->numHardwareInputs : 0);
}

void CalculatedInput::sendInputType()
{
    if (programRunMode >= ControllerDefSim && index > 0)
        CdSetInputType(index, 4, statusWord());
}

void CalculatedInput::connectCalculationCallbacks()
{
    mapUnlocked(minimumNumber, [&] { return minimumNumber.mapSetCB(this, &CalculatedInput::setMinimum); });
    mapUnlocked(maximumNumber, [&] { return maximumNumber.mapSetCB(this, &CalculatedInput::setMaximum); });
    equationCallback_ = mapUnlocked(
        equationParm, [&] { return equationParm.mapSetTextCB(this, &CalculatedInput::setEquation); });
    callbacksBound_ = true;
}

void CalculatedInput::disconnectCalculationCallbacks()
{
    if (!callbacksBound_)
        return;
    for (Parameter* parm : std::initializer_list<Parameter*>{&minimumNumber, &maximumNumber, &equationParm})
        parm->lock(0);
    minimumNumber.unmapSetCB();
    maximumNumber.unmapSetCB();
    equationParm.unmapSetTextCB();
    equationCallback_ = nullptr;
    callbacksBound_ = false;
}

// ---- Calculation range ----

void CalculatedInput::applyScale(MStatus* status)
{
    // The computed value's range is mapped onto -10 V .. +10 V: full scale is half the
    // span, the offset the volts that put the maximum at +10 V.
    const float span = fullScaleMax - fullScaleMin;
    ADInputSignal::setScale(span / 2.0f, 10.0f - 20.0f * fullScaleMax / span, status);
}

// ---- Value ----

int CalculatedInput::setCurrentValue(float value)
{
    const bool without = !std::isfinite(value);
    if (without != withoutValue_) {
        withoutValue_ = without;
        if (without) {
            valueNumber.setShownValue(std::numeric_limits<float>::quiet_NaN());
            MStatus told(kNoValue);
            told << Text(u": ") << getName();
            told.display();
        }
        dispatchSetupChanges();
    }
    if (without) {
        // No number stands for the value, not even the last one.
        currentValue = std::numeric_limits<float>::quiet_NaN();
        return 1;
    }
    return InputSignal::setCurrentValue(value);
}

int CalculatedInput::getPaneLine(Text& line)
{
    InputSignal::getPaneLine(line);
    // The value's column (after the 17 of the name and a blank) says there is none.
    if (withoutValue_ && line.length() >= 29) {
        std::u16string marked = Text::resource(kNoValueShown).str().substr(0, 11);
        marked.insert(0, 11 - marked.size(), u' ');
        line.str().replace(18, 11, marked);
    }
    return 1;
}

int CalculatedInput::setMaximum(float value, MStatus* status)
{
    if (status)
        status->clear();
    const Range* range = maximumNumber.getRange();
    const bool atTop = range && FltCmp(value, range->getMaximum());
    if (atTop) {
        value = range->getMaximum();
    } else if (!(!status && range && FltCmp(value, range->getMinimum())) && !(value > fullScaleMin)) {
        return MStatus::refuse(1072, status);
    }
    clearStatus();
    if (programRunMode == RealController)
        AioSetCalculationMax(static_cast<int16_t>(calculationNumber()), value, statusWord());
    if (!ControllerRefusal::took(*this))
        return ControllerRefusal::refuse(1073, *this, status);
    if (!takeScaling(*this, fullScaleMin, value)) {
        // The controller keeps the old range with its old scaling.
        const int16_t refused = getStatus();
        AioSetCalculationMax(static_cast<int16_t>(calculationNumber()), fullScaleMax, statusWord());
        return ControllerRefusal::refuse(1073, refused, status);
    }
    // Without a calculation the detector's limits follow the range; with one, a limit
    // the operator left at the range's end follows it too, whichever end was typed first.
    if (InputLimitDetector* limits = getLimits(); limits && (!isDefined() || limits->upperLimitValue() == fullScaleMax))
        limits->setUpperValue(value);
    fullScaleMax = value;
    MStatus ignored;
    fullScaleRange.setRange(std::min(fullScaleMin, fullScaleMax), fullScaleMax, fullScaleRange.getDimension(),
                            (fullScaleMax - fullScaleMin) * 5.0e-8f, &ignored);
    if (status)
        status->clear();
    return 1;
}

int CalculatedInput::setMinimum(float value, MStatus* status)
{
    if (status)
        status->clear();
    const Range* range = minimumNumber.getRange();
    const bool atBottom = range && FltCmp(value, range->getMinimum());
    if (atBottom) {
        value = range->getMinimum();
    } else if (!(!status && range && FltCmp(value, range->getMaximum())) && !(value < fullScaleMax)) {
        return MStatus::refuse(1074, status);
    }
    clearStatus();
    if (programRunMode == RealController)
        AioSetCalculationMin(static_cast<int16_t>(calculationNumber()), value, statusWord());
    if (!ControllerRefusal::took(*this))
        return ControllerRefusal::refuse(1075, *this, status);
    if (!takeScaling(*this, value, fullScaleMax)) {
        const int16_t refused = getStatus();
        AioSetCalculationMin(static_cast<int16_t>(calculationNumber()), fullScaleMin, statusWord());
        return ControllerRefusal::refuse(1075, refused, status);
    }
    if (InputLimitDetector* limits = getLimits(); limits && (!isDefined() || limits->lowerLimitValue() == fullScaleMin))
        limits->setLowerValue(value);
    fullScaleMin = value;
    MStatus ignored;
    fullScaleRange.setRange(fullScaleMin, std::max(fullScaleMin, fullScaleMax), fullScaleRange.getDimension(),
                            (fullScaleMax - fullScaleMin) * 5.0e-8f, &ignored);
    if (status)
        status->clear();
    return 1;
}

// ---- Equation ----

int CalculatedInput::setEquation(Text& equation, MStatus* status)
{
    SystemEquationResolver resolver(owner_, calculationNumber());
    std::string code;
    if (!translator_.translateEquation(equation, code, resolver, status))
        return 0;
    if (code.size() < 2) {
        const int done = unassignSource(status);
        equation = displayText;
        return done;
    }
    bool refused = false;
    defineEquation(code, &refused);
    if (refused) {
        // The controller's previous equation is put back and stays in force.
        defineEquation(codeText);
        return MStatus::refuse(1071, status);
    }
    codeText = code;
    unlinkReferences();
    const bool linked = linkReferences();
    if (!linked || !rebuildDisplayText()) {
        // A name that resolved a moment ago names nothing now: nothing half-linked stays.
        unassignSource(nullptr);
        equation = displayText;
        return MStatus::refuse(EquationTranslator::kNameNotFound, status);
    }
    equation = displayText;
    sourceDefined = 1;
    // The new equation's value is its own: one without a value is told again.
    withoutValue_ = false;
    MStatus own;
    dispatchEquationChange(*this, &own);
    setDefined(1);
    return 1;
}

int CalculatedInput::defineEquation(const std::string& code)
{
    return defineEquation(code, nullptr);
}

long CalculatedInput::achievableRate(long processRate, long maxProcessRate, float limit)
{
    if (processRate <= 0 || maxProcessRate <= 0)
        return 0;
    long rate = std::min(processRate, maxProcessRate);
    if (static_cast<float>(rate) > limit)
        rate = static_cast<long>(limit);
    return System::quantiseRate(rate);
}

int CalculatedInput::defineEquation(const std::string& code, bool* refused)
{
    if (programRunMode != RealController)
        return 1;
    int16_t scratch = 0;
    clearStatus();
    int32_t oldRate = 0;
    RtcGetRate(&oldRate, statusWord());
    // The controller takes a new equation only at its slowest clock.
    RtcSetRate(kDefiningRate, statusWord());
    if (!isStatusOk()) {
        RtcSetRate(oldRate, &scratch);
        if (refused)
            *refused = true;
        return 0;
    }
    const auto n = static_cast<int16_t>(calculationNumber());
    AioDefineEquation(n, code.c_str(), statusWord());
    if (!isStatusOk()) {
        RtcSetRate(oldRate, &scratch);
        if (refused)
            *refused = true;
        return 0;
    }
    CdSetInputEquation(index, code.c_str(), &scratch);

    // The pump set-up runs the clock at 200 Hz or below and sets the rate itself
    // when it is done: the clock stays at the defining rate until then.
    if (oldRate <= kPumpSetupRate)
        return 1;

    int32_t maxProcess = 0;
    int32_t process = 0;
    AioGetMaxProcessRate(&maxProcess, statusWord());
    AioGetProcessRate(&process, statusWord());
    const long rate =
        isStatusOk() && owner_ ? achievableRate(process, maxProcess, owner_->maxRateRange.getMaximum()) : 0;
    if (rate <= 0) {
        RtcSetRate(oldRate, &scratch);
        return 0;
    }
    const auto newRate = static_cast<float>(rate);
    MStatus ignored;
    if (FltCmp(owner_->currentRate, owner_->maxRate.getValue())) {
        // The System ran at its maximum: it follows the new maximum.
        owner_->maxRate.setValue(newRate, &ignored);
        owner_->updateRate.setValue(newRate, &ignored);
        return 1;
    }
    if (oldRate <= rate) {
        RtcSetRate(oldRate, &scratch);
        owner_->maxRate.setValue(newRate, &ignored);
        return 1;
    }
    // The old rate is beyond what the controller achieves now: the System's rate comes
    // down to the new maximum instead of the clock staying at the defining rate.
    owner_->maxRate.setValue(newRate, &ignored);
    if (!owner_->updateRate.setValue(newRate, &ignored))
        RtcSetRate(static_cast<int32_t>(rate), &scratch);
    return 1;
}

int CalculatedInput::unassignSource(MStatus* status)
{
    if (status)
        status->clear();
    sourceDefined = 0;
    unlinkReferences();
    setDefined(0);
    selectDetectorDefaultActions();
    // The range goes back to -1 .. 1. Both ends are reset before the setters run, so
    // that neither is refused against the other end of the old range.
    MStatus ignored;
    fullScaleRange.setRange(-1.0f, 1.0f, fullScaleRange.getDimension(), 1.0e-5f, &ignored);
    setDetectorLimits(1.0f, -1.0f);
    fullScaleMax = 1.0f;
    fullScaleMin = -1.0f;
    maximumNumber.setValue(1.0f, &ignored);
    minimumNumber.setValue(-1.0f, &ignored);
    if (!sensorUnitId.isNone())
        sensorUnitId = UnitId(sensorUnitId.dimensionIndex(), 0);
    codeText.clear();
    defineEquation(codeText);
    translator_.setErrorPosition(0);
    displayText = Text(u" ");
    showEquation();
    return 1;
}

bool CalculatedInput::rebuildDisplayText()
{
    SystemEquationResolver resolver(owner_, calculationNumber());
    return EquationTranslator::buildDisplayText(codeText, resolver, displayText);
}

void CalculatedInput::showEquation()
{
    if (equationCallback_)
        equationCallback_->callbackOn(0);
    equationParm.puts(displayText);
    if (equationCallback_)
        equationCallback_->callbackOn(1);
}

// ---- References ----

bool CalculatedInput::linkReferences()
{
    referencedSignals_ = std::make_unique<GenList>();
    referencedConstants_ = std::make_unique<GenList>();
    std::vector<EquationReference> references;
    bool complete = EquationTranslator::readReferences(codeText, references);
    SystemEquationResolver resolver(owner_, calculationNumber());
    for (const EquationReference& reference : references) {
        KRMSysObject* object = resolver.objectOf(reference);
        if (!object) {
            complete = false;
            continue;
        }
        // An equation may use its own input's previous value; that is no reference
        // to follow.
        if (object == this)
            continue;
        const bool isConstant = reference.kind == EquationReference::Kind::Constant;
        GenList& list = isConstant ? *referencedConstants_ : *referencedSignals_;
        if (list.getIndexOfItem(object) >= 0)
            continue;
        if (list.addItem(object->getName(), object))
            connectReference(object, isConstant);
    }
    return complete;
}

void CalculatedInput::connectReference(KRMSysObject* object, bool isConstant)
{
    object->conSetupChangeCB(this, &CalculatedInput::referenceChangedCB);
    if (isConstant)
        object->conNameChangeCB(KRMSysObject::NameChangeCB(this, &CalculatedInput::constantRenamedCB));
    else
        object->conNameChangeCB(KRMSysObject::NameChangeCB(this, &CalculatedInput::signalRenamedCB));
    object->addUser(this);
    addUse(object);
    if (CalculatedInput* calculated = cvCast<CalculatedInput>(object))
        calculated->conEquationChangeCB(EquationChangeCB(this, &CalculatedInput::referenceEquationChangedCB));
}

void CalculatedInput::releaseLinks()
{
    if (linksReleased())
        return;
    disconnectCalculationCallbacks();
    unlinkReferences();
    equationChanges_.removeAll();
    ADInputSignal::releaseLinks();
}

void CalculatedInput::unlinkReferences()
{
    // The lists leave this object first: a callback fired while unlinking finds none.
    std::unique_ptr<GenList> signalList = std::move(referencedSignals_);
    std::unique_ptr<GenList> constantList = std::move(referencedConstants_);
    for (GenList* list : {signalList.get(), constantList.get()}) {
        if (!list)
            continue;
        for (int i = 0; i < list->getCount(); ++i) {
            auto* object = dynamic_cast<KRMSysObject*>(list->getItemAt(i));
            if (!object)
                continue;
            object->disconSetupChangeCB(this, &CalculatedInput::referenceChangedCB);
            object->disconNameChangeCB(KRMSysObject::NameChangeCB(this, &CalculatedInput::constantRenamedCB));
            object->disconNameChangeCB(KRMSysObject::NameChangeCB(this, &CalculatedInput::signalRenamedCB));
            object->removeUser(this);
            removeUse(object);
            if (CalculatedInput* calculated = cvCast<CalculatedInput>(object))
                calculated->disconEquationChangeCB(
                    EquationChangeCB(this, &CalculatedInput::referenceEquationChangedCB));
        }
        releaseCharge(list);
    }
}

int CalculatedInput::referenceChangedCB(Parameter& object, MStatus*)
{
    KRMValidObject* valid = cvCast<KRMValidObject>(&object);
    if (!valid)
        return 0;
    if (valid->isDeleting() || !valid->isDefined()) {
        // A configuration that has given the controller up only lets go of its sources
        // as they go: the controller now serves another one.
        if (controllerGone()) {
            sourceDefined = 0;
            unlinkReferences();
            return 1;
        }
        unassignSource(nullptr);
    }
    return 1;
}

int CalculatedInput::renamed(GenList* list, KRMSysObject& object)
{
    if (!list)
        return 1;
    const int at = list->getIndexOfItem(&object);
    if (at < 0)
        return 1;
    list->replaceItemAt(at, object.getName(), &object);
    // Only the shown equation changes; the code text names objects by number.
    if (!rebuildDisplayText())
        return unassignSource(nullptr);
    showEquation();
    return 1;
}

int CalculatedInput::signalRenamedCB(KRMSysObject& object, MStatus*)
{
    return renamed(referencedSignals_.get(), object);
}

int CalculatedInput::constantRenamedCB(KRMSysObject& object, MStatus*)
{
    return renamed(referencedConstants_.get(), object);
}

int CalculatedInput::referenceEquationChangedCB(CalculatedInput& object, MStatus* status)
{
    dispatchEquationChange(object, status);
    return 1;
}

void CalculatedInput::dispatchEquationChange(CalculatedInput& object, MStatus* status)
{
    equationChanges_.fire(object, status);
}

Callback* CalculatedInput::conEquationChangeCB(const Callback& cb)
{
    return equationChanges_.add(cb);
}

void CalculatedInput::disconEquationChangeCB(const Callback& cb)
{
    equationChanges_.disconnect(cb);
}

// ---- Controller set-up after reading and renumbering ----

void CalculatedInput::sendCalculation(long relink)
{
    sendInputType();
    if (sourceDefined == 0)
        return;
    if (relink != -1) {
        for (GenList* list : {referencedSignals_.get(), referencedConstants_.get()}) {
            if (!list)
                continue;
            for (int i = 0; i < list->getCount(); ++i)
                if (auto* object = dynamic_cast<KRMSysObject*>(list->getItemAt(i)); object && object != this)
                    connectReference(object, list == referencedConstants_.get());
        }
    }
    clearStatus();
    if (programRunMode == RealController) {
        const auto n = static_cast<int16_t>(calculationNumber());
        AioSetCalculationMax(n, fullScaleMax, statusWord());
        AioSetCalculationMin(n, fullScaleMin, statusWord());
        MStatus ignored;
        applyScale(&ignored);
        AioDefineEquation(n, codeText.c_str(), statusWord());
    }
    if (!isStatusOk()) {
        setInError(MStatus(1071));
    } else if (programRunMode >= ControllerDefSim) {
        CdSetInputEquation(index, codeText.c_str(), statusWord());
    }
}

int CalculatedInput::shiftInputNumber(MStatus*)
{
    index = static_cast<short>(index + 16);
    clearStatus();
    clearInError();
    sendDefinition();
    sendCalculation(-1);
    return 1;
}

// ---- System states ----

void CalculatedInput::applyLocks()
{
    const int locked = owner_ && (owner_->hydraulicsOn || owner_->testsRunning) ? 1 : 0;
    maximumNumber.lock(locked);
    minimumNumber.lock(locked);
    equationParm.lock(locked);
}

int CalculatedInput::hydraulicsOnChanged(long on)
{
    ADInputSignal::hydraulicsOnChanged(on);
    applyLocks();
    return 1;
}

int CalculatedInput::testRunningChanged(long running)
{
    ADInputSignal::testRunningChanged(running);
    applyLocks();
    return 1;
}

QWidget* CalculatedInput::makeView(QWidget* parent, int kind)
{
    switch (kind) {
    case ViewDefinition:
        return viewOf("InChanCalcDefView", parent, 250, 90);
    case ViewAdjust:
        return viewOf("AdjCalcView", parent, 320, 76);
    case ViewPanel:
        return viewOf("PanelCalculationView", parent, 280, 16);
    case ViewDetector:
        return viewOf("DetSignalView", parent, 395, 16);
    default:
        return nullptr;
    }
}

// ---- Report ----

template <class Sink> void CalculatedInput::printTo(Sink& sink)
{
    const int width = std::atoi(Text::resource(3130).toLatin1().c_str());
    sink.writeText(getName());
    sink.beginGroup();
    sink.writeText(width, 3143, getDefaultName());
    sink.writeText(width, 3136, typeName);
    sink.writeConvText(width, 3141, minimumNumber, Text::resource(3134), maximumNumber, unitSymbol);
    if (limitDetector)
        sink.nested(limitDetector, [&] {
            if constexpr (std::is_same_v<Sink, KRMPort>)
                limitDetector->printToPort(sink);
            else
                limitDetector->printToFile(sink);
        });
    sink.writeText(width, 3142, displayText);
    sink.endGroup();
}

void CalculatedInput::printToPort(KRMPort& port)
{
    printTo(port);
}

void CalculatedInput::printToFile(KRMFile& file)
{
    printTo(file);
}

// ---- Record ----

void CalculatedInput::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    ADInputSignal::putTo(archiver);
    archiver.putObject(&maximumNumber);
    archiver.putObject(&minimumNumber);
    Text code = Text::fromLatin1(codeText);
    // A temporary: written whole, so that it is never mistaken for an object
    // written earlier at the same address.
    archiver.putObject(&code, 1);
    archiver.putLong(translator_.errorPosition());
    archiver.putObject(&displayText);
    archiver.putObject(&equationParm);
    archiver.putObject(referencedSignals_.get());
    archiver.putObject(referencedConstants_.get());
}

void CalculatedInput::getFrom(VArchiver& archiver)
{
    disconnectCalculationCallbacks();
    const long version = readVersionAndBase(archiver, [&] { ADInputSignal::getFrom(archiver); });
    if (version == 1) {
        archiver.getObject(&maximumNumber);
        archiver.getObject(&minimumNumber);
        maximumNumber.setRange(&displayRange);
        minimumNumber.setRange(&displayRange);
        Text code;
        archiver.getObject(&code);
        codeText = code.toLatin1();
        translator_.setErrorPosition(archiver.getLong());
        archiver.getObject(&displayText);
        archiver.getObject(&equationParm);
        // Each list is read into a list of this input's own, which takes only signals
        // (constants) as items.
        for (std::unique_ptr<GenList>* list : {&referencedSignals_, &referencedConstants_}) {
            auto read = std::make_unique<GenList>();
            read->setItemClass(list == &referencedSignals_ ? &Signal::classInfo() : &CalculatedConstant::classInfo());
            VObject* got = archiver.getObject(read.get());
            if (got == read.get()) {
                *list = std::move(read);
            } else {
                // Only this input's own list may stand here, not a reference to another
                // object (the file's header, another input's list).
                if (got)
                    archiver.fail({VArchiver::fileFormatError, u"File format error"});
                list->reset();
            }
        }
        // An input that is not defined follows nothing: the references a file lists
        // for it are not kept unfollowed (their objects may go before it does).
        if (sourceDefined == 0) {
            referencedSignals_.reset();
            referencedConstants_.reset();
        }
        sendCalculation(1);
    } else {
        reportInvalidVersion(archiver, CalculatedInput::classInfo());
    }
    connectCalculationCallbacks();
}

int CalculatedInput::isEqual(const CalculatedInput& other) const
{
    if (&other == this)
        return 1;
    return ADInputSignal::isEqual(&other) && maximumNumber.isEqual(&other.maximumNumber) &&
           minimumNumber.isEqual(&other.minimumNumber) && other.codeText == codeText &&
           other.errorPosition() == errorPosition() && other.displayText == displayText &&
           equationParm.isEqual(&other.equationParm) && other.referencedSignals_ == referencedSignals_ &&
           other.referencedConstants_ == referencedConstants_;
}
