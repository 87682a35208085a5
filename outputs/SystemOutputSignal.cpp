/*
 * Runs one output slot: it keeps the held output, the list of types offered for it and the
 * followers told about a change. A pick in the list goes through typeChangedCB to pickType, and
 * replaceHeld then makes the new output, checks both refusals and hands over from the old one. The
 * list depends on the output number, the held kind and whether tests run, so it is built after the
 * output exists and adjusted when tests start or stop. Reading an archive replaces the held output
 * and builds the list again.
 */
#include "outputs/SystemOutputSignal.h"

#include "core/objects/ControllerRefusal.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "outputs/AnalogBus.h"
#include "outputs/OutputSignal.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SystemOutputSignal, KRMSysObject)

namespace {
constexpr long kTypeRefused = 1438; // "Error in changing the output type"

// The kind number is an offset into the text resources: kind 3 reads text 4003. typeNumberOf
// compares against these same texts, so kinds and resources must stay in step.
Text typeName(long kind)
{
    return Text::resource(4000 + static_cast<int>(kind));
}
} // namespace

SystemOutputSignal::SystemOutputSignal() = default;

SystemOutputSignal::SystemOutputSignal(System* owner, int kind, short outputNumber, const Text* name)
    : KRMSysObject(owner, nullptr)
{
    // The output comes first because buildTypeList reads its kind and its kind name to select the
    // entry. The callback is connected last, once the list is filled.
    output = createOutput(kind, outputNumber, name);
    buildTypeList(outputNumber);
    connectTypeCB();
}

SystemOutputSignal::~SystemOutputSignal()
{
    setDeletingFlag();
    // testRunningChanged may have left the list locked, so it is unlocked before its callback is
    // cleared. With the callback gone, a pick can no longer ask for a replacement while the output
    // is being deleted.
    typeList.lock(0);
    typeList.clearSelectCB();
    deleteHeld();
    freeTypeChoices();
}

void SystemOutputSignal::deleteHeld()
{
    if (OutputSignal* held = output) {
        // The member is emptied before the deletion, so code that asks for the output meanwhile
        // gets null and not a half-destroyed object.
        output = nullptr;
        releaseCharge(held);
        held->deleteSelf();
    }
}

KRMSysObject* SystemOutputSignal::getHeldObject() const
{
    return output;
}

// A number outside the three special kinds gives a plain OutputSignal, the kind None. The new
// object is not yet the slot's: the caller either stores it in output or deletes it.
OutputSignal* SystemOutputSignal::createOutput(int kind, short outputNumber, const Text* name)
{
    switch (kind) {
    case OutputSignal::KindReadout:
        return new Readout(owner_, outputNumber, name);
    case OutputSignal::KindProgrammable:
        return new Programmable(owner_, outputNumber, name);
    case OutputSignal::KindAnalogBus:
        return new AnalogBus(owner_, outputNumber, name);
    default:
        return new OutputSignal(owner_, outputNumber, name);
    }
}

// Entries do not stand in kind order: without tests, output 1 offers None, Analog Bus, Readout,
// Programmable, while output 3 offers None, Readout, Programmable. An index is therefore no kind
// number, and the kind is found by name.
void SystemOutputSignal::buildTypeList(short outputNumber)
{
    const bool programmable = output && output->kind == OutputSignal::KindProgrammable;
    auto list = std::make_unique<GenList>();
    list->addItem(typeName(OutputSignal::KindNone), nullptr);
    // Only outputs 1 and 2 have an analog bus.
    if (outputNumber < 3)
        list->addItem(typeName(OutputSignal::KindAnalogBus), nullptr);
    list->addItem(typeName(OutputSignal::KindReadout), nullptr);
    // A programmable output keeps its own entry even while tests run; otherwise the lookup of the
    // chosen name below would not find it.
    if (programmable || !(owner_ && owner_->testsRunning))
        list->addItem(typeName(OutputSignal::KindProgrammable), nullptr);

    // Filling the list is not a pick of the operator's.
    const Text chosen = output ? output->kindName : typeName(OutputSignal::KindNone);
    typeChoices_.show(typeList, std::move(list), [&](GenList& l) {
        typeList.setList(&l, l.getIndexOfName(chosen));
    });
}

void SystemOutputSignal::freeTypeChoices()
{
    typeChoices_.release(typeList);
}

void SystemOutputSignal::connectTypeCB()
{
    // The callback is set with the list unlocked, then the earlier lock state comes back, so a
    // list locked for running tests stays locked.
    const int locked = typeList.isLocked();
    typeList.lock(0);
    typeList.setSelectCB(this, &SystemOutputSignal::typeChangedCB);
    typeList.lock(locked);
}

// Tries kinds 0 to 3 until the text matches. An unknown or empty name yields None, for which
// createOutput makes a plain output.
int SystemOutputSignal::typeNumberOf(const Text& name)
{
    for (long kind = OutputSignal::KindNone; kind <= OutputSignal::KindAnalogBus; ++kind)
        if (typeName(kind) == name)
            return static_cast<int>(kind);
    return OutputSignal::KindNone;
}

int SystemOutputSignal::typeChangedCB(ListItem& item, MStatus* status)
{
    return pickType(item, status);
}

Text SystemOutputSignal::getHeldTypeName() const
{
    return output ? output->kindName : Text();
}

// Needs a held output, whose number and name the new one takes over. Returns 1 after the exchange;
// on a refusal the member output has not been touched, so the slot still shows the old one.
int SystemOutputSignal::replaceHeld(const Text& typeName, MStatus* status)
{
    OutputSignal* old = output;
    const Text oldName = old->getName();
    OutputSignal* made = createOutput(typeNumberOf(typeName), old->outputNumber, &oldName);
    // The new output's records come first, then the old one lets go of its connection.
    // A refusal of either keeps the old output as the controller holds it, its records
    // sent again.
    const auto keepOld = [&] {
        // The refused output is deleted before the old one sends its records again, so that the
        // old records are the last to arrive for this output number.
        releaseCharge(made);
        made->deleteSelf();
        old->resendRecords();
    };
    // The new definition is checked before the old output is asked to release anything. During a
    // reset after loading neither refusal counts, and the exchange goes through regardless.
    if (const int16_t refused = made->definitionRefusal(); refused && !resettingAfterLoad()) {
        keepOld();
        return ControllerRefusal::refuse(kTypeRefused, refused, status);
    }
    if (!resettingAfterLoad() && !old->releaseForReplacement(status)) {
        keepOld();
        return 0;
    }
    output = made;
    // The followers see the new output while the old one still exists; the old
    // one's clean-up reaches the controller after the new one's definition.
    handOver(old, output);
    return 1;
}

void SystemOutputSignal::announceReplaced(KRMSysObject*)
{
    fireOutputReplaced(output);
}

Callback* SystemOutputSignal::conOutputReplacedCB(const Callback& cb)
{
    return replacedList.add(cb);
}

void SystemOutputSignal::disconOutputReplacedCB(const Callback& cb)
{
    replacedList.disconnect(cb);
}

int SystemOutputSignal::fireOutputReplaced(OutputSignal* newOutput)
{
    // Followers are told first, so setup changes they cause are already there when the changes are
    // dispatched.
    replacedList.fire(newOutput);
    dispatchSetupChanges();
    return 1;
}

int SystemOutputSignal::testRunningChanged(long running)
{
    KRMSysObject::testRunningChanged(running);
    const bool programmable = output && output->kind == OutputSignal::KindProgrammable;
    if (programmable) {
        // Its kind cannot change while tests run.
        typeList.lock(running ? 1 : 0);
        return 1;
    }
    // No other output can become programmable meanwhile.
    GenList* list = typeChoices_.get();
    if (!list)
        return 1;
    const Text name = typeName(OutputSignal::KindProgrammable);
    // Both branches first look whether the entry is there, so a repeated notice neither adds it
    // twice nor removes a missing one. When added again it goes to the end, where buildTypeList
    // also puts it.
    const int at = list->getIndexOfName(name);
    if (running && at >= 0)
        list->removeItemAt(at);
    else if (!running && at < 0)
        list->addItem(name, nullptr);
    return 1;
}

// An output that reports an error is not passed on as a failure: the slot switches to entry 0 of
// the list, None, with the reason in the repair notice. The result is therefore 1 with a cleared
// status in either case.
int SystemOutputSignal::getErrorStatus(MStatus* out)
{
    MStatus why;
    if (output && !output->getErrorStatus(&why))
        resetAfterLoad(typeList, 0, RepairNotice::refusal(why));
    if (out)
        out->clear();
    return 1;
}

int SystemOutputSignal::isEqual(const VObject* other) const
{
    const SystemOutputSignal* o = cvCast<SystemOutputSignal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->output, output) && o->typeList.isEqual(&typeList);
}

// The order is the contract with getFrom: version, base record, output, then the name, which is
// read back as the check mark. The type choice is not stored, since the held output determines it.
void SystemOutputSignal::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMSysObject::putTo(archiver);
    archiver.putObject(output);
    archiver.putObject(&name_);
}

void SystemOutputSignal::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    // Version 2 counts only in a system archive of version 2 or later; version 1 is accepted in
    // any. A version 2 record inside a version 1 system archive is thus reported as invalid.
    const bool known = version == 1 || (version == 2 && systemArchiveVersion >= 2);
    if (known) {
        // A slot being read may already hold an output, which has to go before the pointer is
        // overwritten. If no output is read or takeCharge declines it, the slot stays empty.
        deleteHeld();
        auto* read = archiver.getObjectAs<OutputSignal>();
        output = read && takeCharge(read) ? read : nullptr;
        if (version == 1) {
            // The stored type choice is read and dropped: the list is built afresh.
            OneOfList stored;
            archiver.getObject(&stored);
        }
    } else {
        reportInvalidVersion(archiver, SystemOutputSignal::classInfo());
    }
    buildTypeList(output ? output->outputNumber : 0);
    connectTypeCB();
    readCheckMark(archiver);
}
