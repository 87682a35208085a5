/*
 * Keeps one control mode's definition in step between the operator's choices, the model fields and
 * the controller with its object manager. init fills the choice lists, runs the choice callbacks
 * once by hand and only then connects them; getFrom rebuilds the same state from an archive before
 * connecting. Controller calls report through the object's one status word, so code that judges a
 * call clears the word beforehand and reads it before another sender overwrites it. Taking a loop
 * away goes through sendUndefinition: undefineLoop backs out on a refusal, while dropLoop carries
 * on regardless. The virtual methods with empty or fixed bodies are where a loop-closing kind adds
 * its own part.
 */
#include "control/ControlMode.h"

#include "control/ControlChannel.h"
#include "control/OwnedObjects.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/ProfileKeys.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"
#include "signals/Signal.h"
#include "signals/TimeSignal.h"

#include <cstdio>

CV_REGISTER(ControlMode, KRMValidObject)

namespace {
// The first gain-change event id, less one: mode 1 of channel 1 is 284.
constexpr int kGainEventBase = 283;
} // namespace

// Leaves the mode with number 0 and no channel, so nothing is connected or sent until getFrom has
// filled it in.
ControlMode::ControlMode()
{
    initDefaults();
}

ControlMode::ControlMode(System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : KRMValidObject(owner, nullptr), channel(ch), modeNumber(number)
{
    init(name, lbl);
}

// The leading int is never read; it only selects this overload, which otherwise does the same as
// the one above.
ControlMode::ControlMode(int, System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : KRMValidObject(owner, nullptr), channel(ch), modeNumber(number)
{
    init(name, lbl);
}

// The choices are unlocked and made to let go of their lists before those lists are deleted, so no
// choice is left pointing at freed memory. The releaseLinks call is qualified because a destructor
// must not rely on a derived override; it returns at once if the links were released earlier.
ControlMode::~ControlMode()
{
    setDeletingFlag();
    commandSourceChoice.lock(0);
    feedbackChoice.lock(0);
    externalSourceChoice.lock(0);
    ControlMode::releaseLinks();
    freeCommandSourceList();
    delete externalSourceList;
    externalSourceList = nullptr;
}

void ControlMode::initDefaults()
{
    // The signals the mode's loop depends on: signals read before it, each once.
    dependencies.setItemClass(&Signal::classInfo());
    dependencies.setDistinctItems(true);
    typeCode = TypeNone;
    typeName = Text::resource(7020);
    feedbackDimension.clear();
    commandAbbreviation = typeName;
    feedback = nullptr;
    externalSource = nullptr;
    externalSourceList = nullptr;
    inputList = nullptr;
}

// While this runs inside the constructor, virtual calls reach ControlMode's own versions, so the
// source list offers only None and the three callbacks only reset their fields, whatever kind is
// being built.
void ControlMode::init(const Text* name, const Text* lbl)
{
    initDefaults();
    sendModeType();
    // Numbers below 1 share the fixed name in string 7033; mode 3, for example, gets string 7031
    // formatted with 3.
    setDefaultName(modeNumber < 1 ? Text::resource(7033) : Text::format(Text::resource(7031), long(modeNumber)));
    if (name) {
        setNameDirect(*name);
        nameChanged();
    } else {
        MStatus ignored;
        getNameParm().setText(getDefaultName(), &ignored);
    }
    label = lbl ? *lbl : Text();
    commandAbbreviation = commandSourceAbbreviation(SourceNone);
    // The None mode stops here: it has a name and a label but no lists behind its choices, no
    // input list and no callbacks.
    if (modeNumber <= 0)
        return;
    buildCommandSourceList();
    runWithCurrent(commandSourceChoice, &ControlMode::setCommandSource);
    if (owner_ && owner_->inputPlusUndefinedList)
        feedbackChoice.setList(owner_->inputPlusUndefinedList);
    // No feedback can be chosen while the command source is None.
    feedbackChoice.lock(1);
    runWithCurrent(feedbackChoice, &ControlMode::setFeedback);
    buildExternalSourceList();
    runWithCurrent(externalSourceChoice, &ControlMode::setExternalSource);
    setDefined(0);
    inputList = owner_ ? owner_->inputValidList : nullptr;
    // Connected last, so that filling the lists above cannot be taken for a pick.
    connectCallbacks();
}

// Brings the model field in line with what the choice shows, without a pick having happened. The
// callback's result and status are dropped, and a choice without entries is left alone. Calling
// through the member pointer still dispatches virtually.
void ControlMode::runWithCurrent(OneOfList& choice, int (ControlMode::*callback)(ListItem&, MStatus*))
{
    if (choice.getCount() <= 0)
        return;
    ListItem item;
    choice.getSelectedItem(item);
    MStatus ignored;
    (this->*callback)(item, &ignored);
}

void ControlMode::freeCommandSourceList()
{
    commandSourceChoice.releaseList();
    delete commandSourceList_;
    commandSourceList_ = nullptr;
}

std::vector<int> ControlMode::offeredSources() const
{
    return {SourceNone};
}

// Builds the new list completely, moves the choice over to it and only then deletes the old one.
// It relies on commandSourceIndex being set already, because the selection is found again by that
// index's name.
void ControlMode::buildCommandSourceList()
{
    auto* list = new GenList();
    for (int source : offeredSources())
        list->addItem(Text::resource(7045 + source), nullptr);
    // Filling the list is not a pick of the operator's.
    const bool connected = callbacksConnected_;
    commandSourceChoice.clearSelectCB();
    // The string number is 7045 plus the source code, the same mapping commandSourceIndexOf
    // reverses: code 0 is string 7045 and code 3 is string 7048.
    const Text chosen = Text::resource(7045 + static_cast<int>(commandSourceIndex));
    GenList* old = commandSourceList_;
    commandSourceList_ = list;
    const int locked = commandSourceChoice.isLocked();
    commandSourceChoice.lock(0);
    const int at = list->getIndexOfName(chosen);
    // A source this kind does not offer falls back to the first entry; commandSourceIndex itself
    // is not changed here.
    commandSourceChoice.setList(list, at >= 0 ? at : 0);
    if (connected)
        commandSourceChoice.setSelectCB(this, &ControlMode::setCommandSource);
    commandSourceChoice.lock(locked);
    if (old) {
        releaseCharge(old);
        delete old;
    }
}

// The select callback is cleared and stays cleared, so the caller has to connect it again; getFrom
// does so through connectCallbacks. The lock is opened for the change and then put back as it was.
// An object that is null or not in the list selects entry 0, and a null list leaves the choice
// without one.
void ControlMode::rebindChoice(OneOfList& choice, GenList* list, VObject* selected)
{
    const int locked = choice.isLocked();
    choice.lock(0);
    choice.clearSelectCB();
    if (list) {
        const int at = selected ? list->getIndexOfItem(selected) : -1;
        choice.setList(list, at >= 0 ? at : 0);
    } else {
        choice.releaseList();
    }
    choice.lock(locked);
}

Signal* ControlMode::undefinedInput() const
{
    return owner_ ? dynamic_cast<Signal*>(owner_->undefinedInputSignal) : nullptr;
}

// Must run again whenever the feedback, the command source or the System's valid inputs change,
// since all three decide the candidates. Without a usable feedback, or with another command
// source, the list holds at most the undefined input.
void ControlMode::buildExternalSourceList()
{
    MutexGenList* old = externalSourceList;
    auto* list = new MutexGenList();
    externalSourceChoice.lock(0);
    Signal* undefined = undefinedInput();
    if (undefined)
        list->addItem(undefined->getName(), undefined);
    if (feedback && feedback != undefined && commandSourceIndex == SourceExternal && owner_ && owner_->inputValidList) {
        GenList* valid = owner_->inputValidList;
        for (int i = 0; i < valid->getCount(); ++i) {
            auto* signal = dynamic_cast<Signal*>(valid->getItemAt(i));
            // The feedback cannot be its own command, and a candidate must share its dimension:
            // with a force feedback, only the other force inputs are offered.
            if (signal && signal != feedback && signal->dimensionName == feedback->dimensionName)
                list->addItem(signal->getName(), signal);
        }
    }
    // Filling the list is not a pick of the operator's.
    externalSourceChoice.clearSelectCB();
    const int selected = externalSource ? list->getIndexOfItem(externalSource) : -1;
    externalSourceChoice.setList(list, selected >= 0 ? selected : 0);
    externalSourceList = list;
    if (callbacksConnected_)
        externalSourceChoice.setSelectCB(this, &ControlMode::setExternalSource);
    externalSourceChoice.lock(commandSourceIndex == SourceExternal ? 0 : 1);
    // Deleted only now, because until setList above the choice was still bound to this list.
    delete old;
}

// Walks the uses depth first. The signal is added before its uses are visited, so signals that use
// each other end at the duplicate test instead of recursing forever. A null signal also gives 0.
int ControlMode::addDependency(GenList& set, Signal* signal)
{
    if (!signal || set.getIndexOfItem(signal) >= 0)
        return 0;
    set.addItem(signal->getName(), signal);
    const GenList& uses = signal->getUses();
    for (int i = 0; i < uses.getCount(); ++i) {
        VObject* used = uses.getItemAt(i);
        // The class tests come before the static casts below and make them valid; a used object
        // that is not an input signal is passed over.
        if (used && used->isA<InputSignal>() && !used->isA<TimeSignal>())
            addDependency(set, static_cast<Signal*>(static_cast<InputSignal*>(used)));
    }
    return 1;
}

std::string ControlMode::dependentChannelText() const
{
    return channelTextOf(dependencies);
}

// Channels 3 and 7 give "3,7,", with the trailing comma kept; an empty set gives an empty text.
// Items that are not signals are skipped.
std::string ControlMode::channelTextOf(const GenList& set)
{
    std::string text;
    for (int i = 0; i < set.getCount(); ++i)
        if (auto* signal = dynamic_cast<Signal*>(set.getItemAt(i)))
            text += std::to_string(signal->channel) + ",";
    return text;
}

// The set must not be the mode's own dependencies: these are emptied first, which would leave
// nothing to copy.
void ControlMode::takeDependencies(const GenList& set)
{
    dependencies.removeAll();
    for (int i = 0; i < set.getCount(); ++i)
        dependencies.addItem(set.getItemNameAt(i), set.getItemAt(i));
}

// Only tells the controller; the model's set changes through takeDependencies, so a caller can
// wait for the answer first. On any run mode but RealController nothing is sent and the result is
// 0.
int16_t ControlMode::sendDependencies(const GenList& set)
{
    clearStatus();
    if (programRunMode == RealController)
        SgcSetDepChans(sgcHandle(), modeNumber, channelTextOf(set).c_str(), statusWord());
    return getStatus();
}

short ControlMode::sgcHandle() const
{
    return channel ? channel->sgcHandle : 0;
}

short ControlMode::channelNumber() const
{
    return channel ? channel->channelNumber : 0;
}

void ControlMode::sendModeType()
{
    clearStatus();
    if (programRunMode >= ControllerDefSim && modeNumber >= 1 && channel)
        CdSetCtrlModeType(channelNumber(), modeNumber, static_cast<int16_t>(typeCode), statusWord());
    // Kept apart from the status word, which the next call overwrites, so that typeRecordRefusal
    // can still report it later.
    typeRecordStatus_ = getStatus();
}

void ControlMode::sendDefinition()
{
    sendModeType();
    // Sets the flag to the value it already has, purely to have it sent again through the virtual
    // setDefined.
    setDefined(defined_);
    if (programRunMode >= ControllerDefSim && channel) {
        CdSetCtrlModeNameW(channelNumber(), modeNumber, getName().gets(), statusWord());
        CdSetCtrlModeLabelW(channelNumber(), modeNumber, label.gets(), statusWord());
    }
}

// With 10 modes per channel, mode 3 of channel 2 has id 283 + 10 * 1 + 3 = 296. Connecting and
// disconnecting both compute the id, so the channel number and the modes per channel must not
// change in between.
int ControlMode::gainEventId() const
{
    const int modes = owner_ ? owner_->numModesPerChannel : 0;
    return kGainEventBase + modes * (channelNumber() - 1) + modeNumber;
}

// Runs at most once until disconnectCallbacks resets the flag. Each choice is unlocked just long
// enough to take its callback, then gets its former lock back.
void ControlMode::connectCallbacks()
{
    if (modeNumber <= 0 || callbacksConnected_)
        return;
    struct Bind
    {
        OneOfList& choice;
        int (ControlMode::*member)(ListItem&, MStatus*);
    };
    // The choice callbacks reach the kind's own versions through the virtual slots.
    for (Bind b : {Bind{commandSourceChoice, &ControlMode::setCommandSource},
                   Bind{feedbackChoice, &ControlMode::setFeedback},
                   Bind{externalSourceChoice, &ControlMode::setExternalSource}}) {
        const int locked = b.choice.isLocked();
        b.choice.lock(0);
        b.choice.setSelectCB(this, b.member);
        b.choice.lock(locked);
    }
    if (inputList)
        inputList->conListChangeCB(this, &ControlMode::inputListChangedCB);
    if (channel)
        connectSystemEvent(gainEventId(), EventCB(this, &ControlMode::gainEventCB));
    callbacksConnected_ = true;
}

// Callbacks are disconnected before the lists are released, so releasing them cannot call back
// into the mode. The command-source list is not released here; the destructor does that through
// freeCommandSourceList.
void ControlMode::releaseLinks()
{
    if (linksReleased())
        return;
    disconnectCallbacks();
    feedbackChoice.releaseList();
    externalSourceChoice.releaseList();
    KRMValidObject::releaseLinks();
}

// Mirrors connectCallbacks condition by condition, so inputList and channel must still hold what
// they held when it ran.
void ControlMode::disconnectCallbacks()
{
    if (!callbacksConnected_)
        return;
    commandSourceChoice.clearSelectCB();
    feedbackChoice.clearSelectCB();
    externalSourceChoice.clearSelectCB();
    if (inputList)
        inputList->disconListChangeCB(this, &ControlMode::inputListChangedCB);
    if (channel)
        disconnectSystemEvent(gainEventId(), EventCB(this, &ControlMode::gainEventCB));
    callbacksConnected_ = false;
}

int ControlMode::inputListChangedCB(GenList&, MStatus* status)
{
    // Only the External source draws its candidates from the valid inputs; for the other sources
    // the list does not depend on them.
    if (commandSourceIndex == SourceExternal)
        buildExternalSourceList();
    if (status)
        status->clear();
    return 1;
}

int ControlMode::gainEventCB(int)
{
    return readGains();
}

// ---- Choices ----

int ControlMode::commandSourceIndexOf(const Text& name)
{
    for (int i = SourceNone; i <= SourceExternal; ++i)
        if (Text::resource(7045 + i) == name)
            return i;
    return SourceNone;
}

Text ControlMode::commandSourceAbbreviation(int index)
{
    switch (index) {
    case SourceSegmentGenerator:
        return Text(u"SG");
    case SourcePod:
        return Text(u"Pod");
    case SourceExternal:
        return Text(u"Ext");
    default:
        return Text(u"None");
    }
}

QWidget* ControlMode::makeView(QWidget*, int)
{
    return nullptr;
}

int ControlMode::setCommandSource(ListItem&, MStatus* status)
{
    commandSourceIndex = SourceNone;
    if (status)
        status->clear();
    return 1;
}

int ControlMode::setFeedback(ListItem&, MStatus* status)
{
    feedback = nullptr;
    if (status)
        status->clear();
    return 1;
}

int ControlMode::setExternalSource(ListItem&, MStatus* status)
{
    externalSource = nullptr;
    if (status)
        status->clear();
    return 1;
}

int ControlMode::readGains()
{
    return 0;
}

// The new label is stored before the call because the record is sent from the field, and the
// previous one is kept for going back. Below ControllerDefSim nothing is sent, the status stays
// clear and the label is accepted.
int ControlMode::setLabel(const ListItem& choice, MStatus* status)
{
    const Text previous = label;
    label = choice.getName();
    clearStatus();
    if (programRunMode >= ControllerDefSim && modeNumber > 0 && channel)
        CdSetCtrlModeLabelW(channelNumber(), modeNumber, label.gets(), statusWord());
    // A refused label record: the mode keeps the label the controller holds.
    if (!ControllerRefusal::took(*this)) {
        label = previous;
        return ControllerRefusal::refuse(ControllerRefusal::kDefinitionRefused, *this, status);
    }
    if (status)
        status->clear();
    return 1;
}

int ControlMode::conFeedbackChangeCB(const Callback& cb)
{
    feedbackChanges_.add(cb);
    return 1;
}

int ControlMode::disconFeedbackChangeCB(const Callback& cb)
{
    feedbackChanges_.disconnect(cb);
    return 1;
}

int ControlMode::fireFeedbackChange()
{
    feedbackChanges_.fire(feedbackDimension, commandAbbreviation);
    return 1;
}

// ---- Object operations ----

KRMSysObject* ControlMode::getNoneObject()
{
    return channel ? channel->getNoneMode() : nullptr;
}

int ControlMode::checkNotCurrentUnderHydraulics(long message, MStatus* status) const
{
    if (owner_ && owner_->hydraulicsOn && channel && channel->currentMode == this)
        return MStatus::refuse(message, status);
    return 1;
}

// The hydraulics test comes first, so its message 1285 is the one told even if the base class
// would refuse too.
int ControlMode::canDelete(MStatus* status)
{
    if (!checkNotCurrentUnderHydraulics(1285, status))
        return 0;
    return KRMSysObject::canDelete(status);
}

int ControlMode::isNameUsed(const Text& name, MStatus* status)
{
    return channel ? channel->isModeNameUsed(modeNumber, name, status) : 0;
}

void ControlMode::nameChanged()
{
    setTag(Text::format(Text::resource(7032), getName()));
    if (programRunMode >= ControllerDefSim && modeNumber > 0 && channel)
        CdSetCtrlModeNameW(channelNumber(), modeNumber, getName().gets(), statusWord());
}

// The model flag is set whatever the controller answers. Code that must not send the flag again
// calls KRMValidObject::setDefined directly, as undefineLoop and dropLoop do.
void ControlMode::setDefined(long defined)
{
    KRMValidObject::setDefined(defined);
    sendValid(defined);
}

int ControlMode::sendValid(long defined)
{
    clearStatus();
    if (programRunMode >= ControllerDefSim && modeNumber > 0 && channel)
        CdSetCtrlModeStateValid(channelNumber(), modeNumber, static_cast<int16_t>(defined), statusWord());
    return ControllerRefusal::took(*this) ? 1 : 0;
}

// ---- The loop on the controller ----

int16_t ControlMode::sendHeldLoop()
{
    return 0;
}

void ControlMode::clearSecondRecord() {}

void ControlMode::resendHeldGains() {}

void ControlMode::loopDropped() {}

int16_t ControlMode::sendUndefinition(bool wholly)
{
    ControllerRefusal::FirstRefusal refused;
    const short channelNo = channelNumber();
    // Notes the call just made and says whether to go on. The note stands on the left of the "or",
    // so a refusal is recorded even when wholly makes the sequence continue.
    const auto sent = [&] { return refused.note(*this) || wholly; };
    clearStatus();
    if (programRunMode == RealController) {
        // The loop goes first, then the records that describe it, and the valid flag last; in a
        // run that stops at a refusal the mode is therefore still marked valid.
        SgcDefineMode(sgcHandle(), modeNumber, -1, 0, 0, 0, statusWord());
        // A generator the controller does not know holds no loop.
        if (getStatus() == KRM_BAD_HANDLE)
            clearStatus();
        if (!sent())
            return refused.status();
    }
    if (programRunMode >= ControllerDefSim) {
        CdSetCtrlModeCmdSrc(channelNo, modeNumber, 0, statusWord());
        if (!sent())
            return refused.status();
        CdSetCtrlModeFdbk(channelNo, modeNumber, 0, statusWord());
        if (!sent())
            return refused.status();
        clearSecondRecord();
        if (!sent())
            return refused.status();
    }
    sendValid(0);
    refused.note(*this);
    return refused.status();
}

// Relies on isDefined still telling the state before the change, so callers must not alter the
// flag first. The definition goes before the valid flag and the gains. Further refusals are
// dropped, and the status word is cleared so that they are not taken for the answer to a later
// call.
void ControlMode::putLoopBack(bool loopTaken)
{
    if (isDefined()) {
        sendHeldLoop();
        sendValid(1);
        resendHeldGains();
    } else if (loopTaken) {
        sendUndefinition(true);
    }
    clearStatus();
}

void ControlMode::dropLoop(bool tell)
{
    if (!isDefined())
        return;
    // The status is taken before the model is changed, but it stops nothing: the mode ends
    // undefined even when the controller refused.
    const int16_t refused = sendUndefinition(true);
    loopDropped();
    dependencies.removeAll();
    KRMValidObject::setDefined(0);
    if (refused && tell)
        ControllerRefusal::refuse(kUndefineRefused, refused, nullptr);
}

int ControlMode::defineHeldLoop(MStatus* status)
{
    if (status)
        status->clear();
    return 1;
}

int ControlMode::undefineLoop(MStatus* status)
{
    if (!isDefined())
        return 1;
    // The refused status is held in a local because putLoopBack clears the status word before the
    // refusal is told.
    if (const int16_t refused = sendUndefinition(false)) {
        // The controller keeps the loop: what it took of the undefinition is sent back
        // and the mode stays defined.
        putLoopBack(true);
        return ControllerRefusal::refuse(kUndefineRefused, refused, status);
    }
    loopDropped();
    dependencies.removeAll();
    // The base version is enough, since sendUndefinition has already sent the cleared valid flag;
    // the override would send it a second time.
    KRMValidObject::setDefined(0);
    if (status)
        status->clear();
    return 1;
}

// Both refusals come before any field is changed, so a refused pick leaves commandSourceIndex, the
// abbreviation and the feedback choice as they were.
int ControlMode::pickLoopCommandSource(ListItem& choice, MStatus* status)
{
    if (!checkNotCurrentUnderHydraulics(1286, status))
        return 0;
    // A new command source takes the loop away first: a refused undefinition keeps
    // the loop and its source.
    if (!undefineLoop(status))
        return 0;
    commandSourceIndex = commandSourceIndexOf(choice.getName());
    MStatus ignored;
    if (commandSourceIndex == SourceNone) {
        commandAbbreviation = commandSourceAbbreviation(SourceNone);
        if (!feedbackChoice.isLocked()) {
            // The first entry is selected while the choice is still open; the lock follows. A
            // choice that is already locked is left as it is.
            feedbackChoice.setSelectedIndex(0, &ignored);
            feedbackChoice.lock(1);
        }
    } else {
        if (feedbackChoice.isLocked())
            feedbackChoice.lock(0);
        // The source and its abbreviation are set before the feedback is selected, so anything
        // that selection triggers reads the new source.
        commandAbbreviation = commandSourceAbbreviation(commandSourceIndex);
        feedbackChoice.setSelectedIndex(0, &ignored);
    }
    if (status)
        status->clear();
    return 1;
}

// Only opens the group: the caller adds its own lines at the returned width and has to close it.
// The width itself is read from string 7070.
int ControlMode::beginLoopReport(ReportWriter& writer, unsigned feedbackLabel)
{
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
    writer.beginGroup();
    writer.writeText(width, 7077, getDefaultName());
    writer.writeText(width, 7078, typeName);
    writer.writeText(width, 7075, commandSourceChoice);
    writer.writeText(width, feedbackLabel, feedbackChoice);
    return width;
}

void ControlMode::printToPort(KRMPort& port)
{
    KRMSysObject::printToPort(port);
}

void ControlMode::printToFile(KRMFile& file)
{
    KRMSysObject::printToFile(file);
}

// The dependencies, the input list and the callbacks are not compared, so two modes can be equal
// while differing in those.
int ControlMode::isEqual(const VObject* other) const
{
    const ControlMode* o = cvCast<ControlMode>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMValidObject::isEqual(other) && sameOrEqual(o->channel, channel) && o->modeNumber == modeNumber &&
           o->label == label && o->feedbackDimension == feedbackDimension &&
           o->commandAbbreviation == commandAbbreviation && o->typeCode == typeCode && o->typeName == typeName &&
           o->commandSourceChoice.isEqual(&commandSourceChoice) && o->commandSourceIndex == commandSourceIndex &&
           o->feedbackChoice.isEqual(&feedbackChoice) && sameOrEqual(o->feedback, feedback) &&
           o->externalSourceChoice.isEqual(&externalSourceChoice) &&
           sameOrEqual(o->externalSourceList, externalSourceList) && sameOrEqual(o->externalSource, externalSource);
}

// ---- Record ----

void ControlMode::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMValidObject::putTo(archiver);
    archiver.putObject(channel);
    archiver.putLong(modeNumber);
    archiver.putObject(&label);
    archiver.putObject(&feedbackDimension);
    archiver.putObject(&commandAbbreviation);
    if (modeNumber > 0) {
        archiver.putLong(static_cast<int16_t>(commandSourceIndex));
        archiver.putObject(&commandSourceChoice);
        archiver.putObject(inputList);
        archiver.putObject(feedback);
        archiver.putObject(&feedbackChoice);
        archiver.putObject(externalSource);
        archiver.putObject(externalSourceList);
        archiver.putObject(&externalSourceChoice);
        archiver.putObject(&dependencies);
    }
    // Closes the record; getFrom calls readCheckMark at this point.
    archiver.putObject(&name_);
}

void ControlMode::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    // Version 1 is accepted in a system archive of any version, version 2 only from system archive
    // version 2 on: a version 2 mode inside a version 1 system is rejected.
    bool good = (version == 1 || version == 2) && (systemArchiveVersion >= 2 || version == 1);
    if (good) {
        channel = archiver.getOwnerAs<ControlChannel>();
        modeNumber = static_cast<short>(archiver.getLong());
        archiver.getObject(&label);
        archiver.getObject(&feedbackDimension);
        archiver.getObject(&commandAbbreviation);
        // Version 1 stored one more text and one more number here; they are read and thrown away
        // to keep the following fields aligned.
        if (version == 1) {
            Text dropped;
            archiver.getObject(&dropped);
            archiver.getLong();
        }
        if (modeNumber > 0) {
            commandSourceIndex = static_cast<int16_t>(archiver.getLong());
            archiver.getObject(&commandSourceChoice);
            // The mode follows the System's list of valid inputs: a file naming any other
            // list (one another object owns and releases) is damaged.
            inputList = archiver.getReferenceAs<GenList>();
            if (inputList && (!owner_ || inputList != owner_->inputValidList)) {
                inputList = nullptr;
                archiver.fail({VArchiver::fileFormatError, u"File format error"});
            }
            feedback = archiver.getReferenceAs<Signal>();
            archiver.getObject(&feedbackChoice);
            externalSource = archiver.getReferenceAs<Signal>();
            {
                // The list is the mode's own; the signals it offers are stored elsewhere
                // and only named in it.
                const VArchiver::ReferenceZone zone(archiver, KRMSysObject::classInfo());
                externalSourceList = owned::made<MutexGenList>(archiver);
            }
            archiver.getObject(&externalSourceChoice);
            archiver.getObject(&dependencies);
            // The choices' lists are not part of their records: they are bound again.
            buildCommandSourceList();
            rebindChoice(feedbackChoice, owner_ ? owner_->inputPlusUndefinedList : nullptr, feedback);
            rebindChoice(externalSourceChoice, externalSourceList, externalSource);
            // The locks are worked out from the command source instead of being taken from the
            // file: with None both choices are locked, with External both are open, and with the
            // other sources only the feedback is open.
            feedbackChoice.lock(commandSourceIndex == SourceNone ? 1 : 0);
            externalSourceChoice.lock(commandSourceIndex == SourceExternal ? 0 : 1);
        }
    } else {
        reportInvalidVersion(archiver, ControlMode::classInfo());
        // Nothing of the mode is known: it stays unconnected (see connectCallbacks).
        channel = nullptr;
        modeNumber = 0;
    }
    // Reached only after all fields are read, since the records sent and the gain event id depend
    // on the channel and mode number.
    if (good && modeNumber > 0 && channel) {
        sendDefinition();
        connectCallbacks();
    }
    readCheckMark(archiver);
}
