// The System's look-ups of constants and signals, its checks that a name is free,
// and the removal from a choice list of the entries that other objects use already.

#include "core/system/System.h"

#include "core/objects/InpSigVTGenList.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/SysGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/SlotHolder.h"
#include "core/system/SlotObject.h"

#include <algorithm>

namespace {

// The object held by a slot holder of a hardware list, with what the System reads of it.
struct Held
{
    KRMSysObject* object = nullptr;
    const SlotObject* slot = nullptr;
};

// Looks through a slot holder to the object inside, and takes an item that is no holder as the
// object itself. Both pointers are none for a missing list or an empty holder, and slot alone is
// none when the object is no SlotObject, so callers test the pointer they use.
Held heldAt(const MutexGenList* list, int index)
{
    Held h;
    VObject* item = list ? list->getItemAt(index) : nullptr;
    if (const auto* holder = dynamic_cast<const SlotHolder*>(item))
        h.object = holder->getHeldObject();
    else
        h.object = dynamic_cast<KRMSysObject*>(item); // lists whose items are the objects (scopes, panes)
    h.slot = dynamic_cast<const SlotObject*>(h.object);
    return h;
}

// For items that are the objects themselves and not holders. None gives none, so a list item or an
// argument can be passed in unchecked.
const SlotObject* slotOf(const VObject* object)
{
    return dynamic_cast<const SlotObject*>(object);
}

} // namespace

// ---- Look-ups ----

KRMSysObject* System::findConstantNamed(const Text& name) const
{
    if (!constantUserList)
        return nullptr;
    const int index = constantUserList->getIndexOfName(name);
    // A negative index means the name was not found and must not reach getItemAt.
    return index >= 0 ? dynamic_cast<KRMSysObject*>(constantUserList->getItemAt(index)) : nullptr;
}

KRMSysObject* System::findConstantByNumber(short number) const
{
    if (!constantUserList)
        return nullptr;
    // The number is compared with each object's own slot number, not with its position in the
    // list, and the first match wins.
    for (int i = 0; i < constantUserList->getCount(); ++i) {
        VObject* item = constantUserList->getItemAt(i);
        if (const SlotObject* s = slotOf(item); s && s->getSlotNumber() == number)
            return dynamic_cast<KRMSysObject*>(item);
    }
    return nullptr;
}

KRMValidObject* System::findSignalNamed(const Text& name) const
{
    if (!inputPlusTimeList)
        return nullptr;
    const int index = inputPlusTimeList->getIndexOfName(name);
    return index >= 0 ? dynamic_cast<KRMValidObject*>(inputPlusTimeList->getItemAt(index)) : nullptr;
}

// Matches the slot number, while findSignalByNumber matches the controller channel. The two can
// return different signals for the same number, so they are not interchangeable.
KRMValidObject* System::findSignalByChannel(short number) const
{
    if (!inputPlusTimeList)
        return nullptr;
    for (int i = 0; i < inputPlusTimeList->getCount(); ++i) {
        VObject* item = inputPlusTimeList->getItemAt(i);
        if (const SlotObject* s = slotOf(item); s && s->getSlotNumber() == number)
            return dynamic_cast<KRMValidObject*>(item);
    }
    return nullptr;
}

KRMValidObject* System::findSignalByNumber(short number) const
{
    if (!inputPlusTimeList)
        return nullptr;
    for (int i = 0; i < inputPlusTimeList->getCount(); ++i) {
        VObject* item = inputPlusTimeList->getItemAt(i);
        if (const SlotObject* s = slotOf(item); s && s->getControllerChannel() == number)
            return dynamic_cast<KRMValidObject*>(item);
    }
    return nullptr;
}

// ---- Name checks ----

int System::isNameUsedIn(MutexGenList* hardwareList, short exceptNumber, const Text& name)
{
    if (!hardwareList)
        return 0;
    // Both sides are folded, so names that differ only in case count as the same.
    const Text folded = name.foldCase();
    for (int i = 0; i < hardwareList->getCount(); ++i) {
        const Held h = heldAt(hardwareList, i);
        // Passes over empty slots and the slot being named, which may therefore keep its own name.
        // An object that is no SlotObject has no number to match and is always compared.
        if (!h.object || (h.slot && h.slot->getSlotNumber() == exceptNumber))
            continue;
        // A default name stays taken after its object was renamed, so another slot cannot adopt
        // it.
        if (h.object->getName().foldCase() == folded || h.object->getDefaultName().foldCase() == folded)
            return 1;
    }
    return 0;
}

namespace {
// Returns 1 after reporting the message, so that a check can give its answer and its reason in one
// statement. nameFree is the counterpart: it returns 0 and clears the status, so no earlier
// message is left in it.
int nameTaken(long message, MStatus* status)
{
    MStatus::handleIt(MStatus(message), status);
    return 1;
}
int nameFree(MStatus* status)
{
    if (status)
        status->clear();
    return 0;
}
} // namespace

// Inputs, the time signal and constants share one set of names, so this check and
// isConstantNameUsed call each other. The message tells where the clash is: 1046 for an input or
// the time signal, 1091 for a constant, whichever check was called first.
int System::isInputNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    if (isNameUsedIn(inputHardwareList, exceptNumber, name))
        return nameTaken(1046, status);
    if (const auto* time = dynamic_cast<const KRMSysObject*>(timeSignal)) {
        const Text folded = name.foldCase();
        if (time->getName().foldCase() == folded || time->getDefaultName().foldCase() == folded)
            return nameTaken(1046, status);
    } else if (name.foldCase() == Text(u"Time").foldCase()) {
        // The time signal's name is reserved even before the signal is made.
        return nameTaken(1046, status);
    }
    // The value -1 marks a call from the other check and ends the recursion. Checking input 3
    // searches the other inputs, then calls isConstantNameUsed with -1, which searches the
    // constants and does not come back. A direct call with -1 therefore leaves the constants out.
    if (exceptNumber != -1)
        return isConstantNameUsed(-1, name, status);
    return nameFree(status);
}

int System::isConstantNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    if (isNameUsedIn(constantHardwareList, exceptNumber, name))
        return nameTaken(1091, status);
    if (exceptNumber != -1)
        return isInputNameUsed(-1, name, status);
    return nameFree(status);
}

// Outputs, actions and control channels are each checked against their own list only, so an output
// may carry the same name as an input.
int System::isOutputNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    return isNameUsedIn(outputHardwareList, exceptNumber, name) ? nameTaken(1165, status) : nameFree(status);
}

int System::isActionNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    return isNameUsedIn(actionHardwareList, exceptNumber, name) ? nameTaken(1220, status) : nameFree(status);
}

int System::isControlChannelNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    return isNameUsedIn(channelHardwareList, exceptNumber, name) ? nameTaken(1112, status) : nameFree(status);
}

// ---- Removal of used entries ----

void System::removeUsedSignalLabels(GenList& choices, const Text& dimensionName, const Text& keep)
{
    if (!inputHardwareList)
        return;
    for (int i = 0; i < inputHardwareList->getCount(); ++i) {
        const Held h = heldAt(inputHardwareList, i);
        // Labels are compared within one dimension only, so a label used by an input of another
        // dimension stays among the choices.
        if (!h.slot || !h.slot->isConcreteObject() || h.slot->getDimensionName() != dimensionName)
            continue;
        const Text label = h.slot->getLabelText();
        // The caller's current label stays in the choices although its own slot is in this list;
        // otherwise the present setting could not be chosen again.
        if (!label.isEmpty() && label != keep)
            choices.removeItemNamed(label);
    }
}

void System::removeUsedSensorNames(GenList& choices, KRMValidObject* sensorInput)
{
    // With no input given, or one that is no SlotObject, there is no kind or dimension to compare,
    // and the choices are left as they are, unsorted too.
    const SlotObject* given = slotOf(sensorInput);
    if (!inputValidList || !given)
        return;
    const Text givenSensor = given->getSensorName();
    for (int i = 0; i < inputValidList->getCount(); ++i) {
        const SlotObject* s = slotOf(inputValidList->getItemAt(i));
        // A sensor counts as used only when another sensor input of the same kind code and
        // dimension has it.
        if (!s || !s->isSensorInput() || s->getKindCode() != given->getKindCode() ||
            s->getDimensionName() != given->getDimensionName())
            continue;
        const Text sensor = s->getSensorName();
        // The given input is in the list as well, so its own sensor is spared by name.
        if (!sensor.isEmpty() && sensor != givenSensor && choices.includes(sensor))
            choices.removeItemNamed(sensor);
    }
    choices.sort();
}

void System::removeUsedProgramLabels(GenList& choices, const Text& keep)
{
    if (!outputHardwareList)
        return;
    for (int i = 0; i < outputHardwareList->getCount(); ++i) {
        const Held h = heldAt(outputHardwareList, i);
        // Only outputs with kind code 2 take a program label out of the choices; the labels of
        // other kinds are ignored.
        if (!h.slot || !h.slot->isConcreteObject() || h.slot->getKindCode() != 2)
            continue;
        const Text label = h.slot->getLabelText();
        if (!label.isEmpty() && label != keep)
            choices.removeItemNamed(label);
    }
}

void System::removeUsedBusSources(GenList& choices, short exceptNumber)
{
    if (!outputHardwareList)
        return;
    // Only the first two outputs can be analog-bus outputs.
    const int count = std::min(outputHardwareList->getCount(), 2);
    for (int i = 0; i < count; ++i) {
        const Held h = heldAt(outputHardwareList, i);
        // Here the asking output is left out by its slot number and not by a text to keep. If
        // output 1 asks, only the source of output 2 can be removed, and only when that output has
        // kind code 3.
        if (!h.slot || h.slot->getSlotNumber() == exceptNumber || h.slot->getKindCode() != 3)
            continue;
        const Text source = h.slot->getSelectedSourceName();
        if (!source.isEmpty())
            choices.removeItemNamed(source);
    }
}

void System::removeUsedChannelLabels(GenList& choices, const Text& keep)
{
    if (!channelHardwareList)
        return;
    for (int i = 0; i < channelHardwareList->getCount(); ++i) {
        const Held h = heldAt(channelHardwareList, i);
        // Empty slots and channels that are not concrete objects use up no label.
        if (!h.slot || !h.slot->isConcreteObject())
            continue;
        const Text label = h.slot->getLabelText();
        if (!label.isEmpty() && label != keep)
            choices.removeItemNamed(label);
    }
}
