/*
 * Keeps an input's name, dimension, label, type and latest reading, and passes a changed name,
 * dimension or label on to the controller. init fills the defaults and sends the definition, which
 * also finds the channel, and then makes the limit detector for that channel; getFrom sends the
 * definition again after reading. Readings arrive through setCurrentValue in the dimension's
 * storage unit and leave through the value number and the pane line. Definition records are
 * written from ControllerDefSim upward and for inputs above 0, since input 0 is the time signal.
 */
#include "signals/InputSignal.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/InputLimitDetector.h"
#include "core/system/SystemParts.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputViewFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

CV_REGISTER(InputSignal, Signal)

namespace {
// Gives exactly width characters: longer text loses its end in either alignment. The cut comes
// first, so the padding length cannot go below zero.
Text fieldOf(const Text& text, int width, bool leftAligned)
{
    std::u16string s = text.str().substr(0, static_cast<size_t>(width));
    std::u16string pad(static_cast<size_t>(width) - s.size(), u' ');
    return Text(leftAligned ? s + pad : pad + s);
}

// A reading for the pane: three decimals while that fits the column, else
// exponent form; magnitudes below 1e-6 show as zero.
Text paneNumber(double value, int width)
{
    // Without this a tiny negative reading such as -1e-7 would print as -0.000.
    if (std::fabs(value) < 1e-6)
        value = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    // At width 11, 1234567.5 still fits as 1234567.500, while 12345678.5 would need 12 characters
    // and becomes 1.235e+07.
    if (static_cast<int>(std::char_traits<char>::length(buffer)) > width)
        std::snprintf(buffer, sizeof buffer, "%.3e", value);
    return Text::fromLatin1(buffer);
}

// The width is kept as a number in the resource text; a text that does not start with a number
// gives 0.
int labelWidth()
{
    return std::atoi(Text::resource(3130).toLatin1().c_str());
}
} // namespace

// Sends nothing to the controller; for an object filled from an archive, getFrom does that.
InputSignal::InputSignal()
{
    initDefaults();
}

InputSignal::InputSignal(System* owner, short idx, const Text* name, const Text* dimension, const Text* lbl)
    : Signal(owner, idx, name, dimension)
{
    init(name, lbl);
}

InputSignal::InputSignal(int, System* owner, short idx, const Text* name, const Text* dimension, const Text* lbl)
    : InputSignal(owner, idx, name, dimension, lbl)
{
}

InputSignal::~InputSignal()
{
    setDeletingFlag();
    // The member is cleared before the detector is deleted, so code reached during the deletion
    // finds no detector through getLimits.
    if (KRMSysObject* detector = limitDetector) {
        limitDetector = nullptr;
        detector->deleteSelf();
    }
    nameTrigger.setTextName(nullptr);
}

void InputSignal::initDefaults()
{
    sourceDefined = 0;
    setType(0);
    limitDetector = nullptr;
    fullScaleMax = 1.0f;
    fullScaleMin = -1.0f;
    currentValue = 0.0f;
    // A reading is shown whatever it is, over the full scale too: the range of the
    // shown value reaches as far as a reading is kept (the subclasses that edit
    // numbers on this range set their own limits).
    displayRange.setLimits(-kMaxReading, kMaxReading);
    // Ties the number to displayRange, whose limits must therefore be set first.
    valueNumber.setup(currentValue, displayRange);
}

// The name is looked up from the code, 3 giving resource 3003, so set the type here to keep the
// two in step. Nothing is sent; sendDefinition passes the code on.
void InputSignal::setType(long code)
{
    typeCode = code;
    typeName = Text::resource(3000 + static_cast<int>(code));
}

// The order matters: the default name must exist before it can stand in for a missing name, and
// sendDefinition must have set the channel before the detector is made. An input whose channel is
// 0 or negative gets no detector.
void InputSignal::init(const Text* name, const Text* lbl)
{
    initDefaults();
    setDefaultName();
    sendDefinition();
    if (!name)
        getNameParm().puts(getDefaultName());
    nameChanged();
    label = lbl ? *lbl : Text();
    limitDetector = channel > 0 ? createLimitDetector() : nullptr;
    nameTrigger.setTextName(&getNameParm());
    dimensionChanged();
}

// Null when there is no detector or it is of another class; the two methods below then do nothing.
InputLimitDetector* InputSignal::getLimits() const
{
    return dynamic_cast<InputLimitDetector*>(limitDetector);
}

void InputSignal::setDetectorLimits(float upper, float lower)
{
    if (InputLimitDetector* limits = getLimits()) {
        // A refusal ends in this scratch status and does not reach the caller.
        MStatus scratch;
        limits->setLimits(upper, lower, &scratch);
    }
}

void InputSignal::selectDetectorDefaultActions()
{
    if (InputLimitDetector* limits = getLimits())
        limits->selectDefaultActions();
}

// The detector is made by a function registered in SystemParts; if none is registered, the input
// runs without one.
KRMSysObject* InputSignal::createLimitDetector()
{
    auto make = SystemParts::get().limitDetector;
    return make ? make(owner_, this) : nullptr;
}

// Numbering restarts for each group. With 20 hardware inputs, input 14 is numbered 14, input 15
// becomes 1 of the second group and input 21 becomes 1 of the calculated inputs. Without an owner
// both counts are 0, so any index but 0 gets the text for an invalid number and channel -1.
void InputSignal::setDefaultName()
{
    const int h = owner_ ? owner_->numHardwareInputs : 0;
    const int c = owner_ ? owner_->numCalculatedInputs : 0;
    if (index < 0 || index > h + c) {
        KRMSysObject::setDefaultName(Text::resource(3013));
        channel = -1;
    } else if (index == 0) {
        // The time signal keeps its own default name.
    } else if (index <= 14) {
        KRMSysObject::setDefaultName(Text::format(Text::resource(3014), long(index)));
    } else if (index <= h) {
        KRMSysObject::setDefaultName(Text::format(Text::resource(3015), long(index - 14)));
    } else {
        KRMSysObject::setDefaultName(Text::format(Text::resource(3016), long(index - h)));
    }
}

void InputSignal::sendDefinition()
{
    const int h = owner_ ? owner_->numHardwareInputs : 0;
    const int c = owner_ ? owner_->numCalculatedInputs : 0;
    if (programRunMode >= ControllerDefSim && index >= 1 && index <= h + c) {
        // Type codes outside 1 to 4 are sent as 0.
        const int16_t code = (typeCode >= 1 && typeCode <= 4) ? static_cast<int16_t>(typeCode) : 0;
        CdSetInputType(index, code, statusWord());
        CdSetInputNameW(index, getName().gets(), statusWord());
        CdSetInputDimW(index, dimensionName.gets(), statusWord());
        CdSetInputLabelW(index, label.gets(), statusWord());
        // Redefining an input on the real controller also drops the sensor assigned to it, so a
        // sensor has to be assigned after this call.
        if (programRunMode == RealController)
            CdUnassignSensor(index, statusWord());
    }
    // An input number beyond the configuration's inputs has no channel.
    if (index >= 0 && index <= h + c)
        channel = programRunMode == RealController ? MciGetChanNum(0, index) : index;
}

int InputSignal::setLabel(ListItem& item, MStatus* status)
{
    const Text previous = label;
    label = item.getName();
    // Cleared so that the check below judges this call and not an earlier one.
    clearStatus();
    if (programRunMode >= ControllerDefSim && index > 0)
        CdSetInputLabelW(index, label.gets(), statusWord());
    // A refused label record: the input keeps the label the controller holds.
    if (!ControllerRefusal::took(*this)) {
        label = previous;
        return ControllerRefusal::refuse(ControllerRefusal::kDefinitionRefused, *this, status);
    }
    if (status)
        status->clear();
    return 1;
}

int InputSignal::setCurrentValue(float value)
{
    // Comparisons with not-a-number are false, so the negated test catches it too. A reading
    // beyond the limit becomes 0 and is not clamped to the limit.
    if (!(value <= kMaxReading && value >= -kMaxReading))
        value = 0.0f; // also a value that is not a number
    currentValue = value;
    // A range narrower than the readings (one read from an older file, or a
    // subclass's own limits) widens to take the reading.
    if (!valueNumber.isInRange(value))
        displayRange.setLimits(std::min(displayRange.getMinimum(), -kMaxReading),
                               std::max(displayRange.getMaximum(), kMaxReading));
    // A reading shows the digits its full scale can mean, as a meter of it does.
    valueNumber.setReadingResolution(readingResolution());
    readingLog_.show(valueNumber, currentValue, getName());
    return 1;
}

int InputSignal::dimensionChanged()
{
    // The base goes first, so that the unit lent to displayRange afterwards is the one of the new
    // dimension.
    Signal::dimensionChanged();
    if (programRunMode >= ControllerDefSim && index > 0)
        CdSetInputDimW(index, dimensionName.gets(), statusWord());
    lendUnitTo(displayRange);
    return 1;
}

void InputSignal::nameChanged()
{
    setTag(Text::format(Text::resource(3012), getName()));
    if (programRunMode >= ControllerDefSim && index > 0)
        CdSetInputNameW(index, getName().gets(), statusWord());
}

int InputSignal::isNameUsed(const Text& name, MStatus* status)
{
    // The own index goes along with the name. Without an owner no name counts as used.
    return owner_ ? owner_->isInputNameUsed(index, name, status) : 0;
}

KRMSysObject* InputSignal::getNoneObject()
{
    return owner_ ? owner_->getUndefinedInputSignal() : nullptr;
}

int InputSignal::getErrorStatus(MStatus* out)
{
    // The first check that gives 0 decides; the detector is not asked then, so the base's message
    // stays in out.
    if (!KRMObject::getErrorStatus(out))
        return 0;
    if (limitDetector)
        return limitDetector->getErrorStatus(out);
    return 1;
}

// The line has fixed columns of 17, 11 and 10 characters with a space between them, 40 in all. A
// reading of 12.5 is shown as 12.500 after five spaces. The name fills the first column in
// LanguageOther, the label otherwise.
int InputSignal::getPaneLine(Text& line)
{
    if (languageMode == LanguageUnknown)
        readLanguageMode();
    const Text& first = languageMode == LanguageOther ? getName() : label;
    // The controller reads the input in the dimension's storage unit; the pane shows
    // it in the signal's chosen unit, as every window does.
    const Text value = paneNumber(fullScaleRange.toDisplay(currentValue), 11);
    line = fieldOf(first, 17, true) + Text(u" ") + fieldOf(value, 11, false) + Text(u" ") +
           fieldOf(unitSymbol, 10, true);
    return 1;
}

// The base has no view and gives null; subclasses override this.
QWidget* InputSignal::makeView(QWidget*, int)
{
    return nullptr;
}

// The view class is named by text and made by the factory, so this code needs no view headers.
QWidget* InputSignal::viewOf(const char* viewClass, QWidget* parent, int width, int height)
{
    return InputViewFactory::make(viewClass, this, parent, width, height);
}

int InputSignal::shiftInputNumber(MStatus*)
{
    // Input 3 becomes input 19. Status and error mark belong to the old number and are cleared
    // before the definition is sent under the new one.
    index = static_cast<short>(index + 16);
    clearStatus();
    clearInError();
    sendDefinition();
    return 1;
}

void InputSignal::printToPort(KRMPort& port)
{
    Signal::printToPort(port);
    port.writeText(labelWidth(), 3136, typeName);
    if (limitDetector)
        port.nested(limitDetector, [&] { limitDetector->printToPort(port); });
}

void InputSignal::printToFile(KRMFile& file)
{
    Signal::printToFile(file);
    file.writeText(labelWidth(), 3136, typeName);
    if (limitDetector)
        file.nested(limitDetector, [&] { limitDetector->printToFile(file); });
}

// The order written here must match getFrom. The type and the limit detector are not written at
// this level.
void InputSignal::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    Signal::putTo(archiver);
    archiver.putLong(sourceDefined);
    archiver.putObject(&label);
    archiver.putDouble(fullScaleMax);
    archiver.putDouble(fullScaleMin);
    // The reading is the stand's: an image compared for changes to save leaves it out.
    const bool save = !archiver.isImage();
    if (save)
        archiver.putDouble(currentValue);
    archiver.putObject(&displayRange);
    if (save)
        archiver.putObject(&valueNumber);
    archiver.putObject(&nameTrigger);
    archiver.putObject(&name_);
}

void InputSignal::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { Signal::getFrom(archiver); });
    if (version == 1 || version == 2) {
        sourceDefined = archiver.getLong();
        archiver.getObject(&label);
        // These two stand between the label and the full scale, so they must be read to keep the
        // later fields in place.
        if (version == 1) {
            // Version 1 kept a text and a number that nothing uses any more.
            Text dropped;
            archiver.getObject(&dropped);
            archiver.getLong();
        }
        fullScaleMax = static_cast<float>(archiver.getDouble());
        fullScaleMin = static_cast<float>(archiver.getDouble());
        currentValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&displayRange);
        archiver.getObject(&valueNumber);
        archiver.getObject(&nameTrigger);
        // The links to the range, its unit and the name parameter are set again so that they point
        // at this object's own members.
        valueNumber.setRange(&displayRange);
        lendUnitTo(displayRange);
        nameTrigger.setTextName(&getNameParm());
    } else {
        reportInvalidVersion(archiver, InputSignal::classInfo());
    }
    // Runs after the base has read index, name and dimension, since it sends them and derives the
    // channel from the index.
    sendDefinition();
    readCheckMark(archiver);
}

int InputSignal::isEqual(const VObject* other) const
{
    const InputSignal* o = cvCast<InputSignal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The reading counts here, unlike in an image: two inputs set up alike but reading 1.0 and 2.0
    // are not equal. Floats are compared exactly, without a tolerance.
    return Signal::isEqual(other) && o->sourceDefined == sourceDefined && o->label == label &&
           o->typeName == typeName && o->typeCode == typeCode && o->fullScaleMax == fullScaleMax &&
           o->fullScaleMin == fullScaleMin && o->valueNumber.isEqual(&valueNumber) &&
           o->currentValue == currentValue && o->displayRange.isEqual(&displayRange) &&
           o->nameTrigger.isEqual(&nameTrigger) && sameOrEqual(o->limitDetector, limitDetector);
}
