// The System's record of the configuration file: its own fields, then every object
// list in sections that each start with a marker text, so that a file which ends
// early or is damaged is caught at the section where it goes wrong.

#include "core/system/System.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/CtrlerVGenList.h"
#include "core/objects/HardwareSlot.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/LoadPathStiffness.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "core/objects/SysGenList.h"
#include "core/objects/SysPlusGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/Firmware.h"
#include "core/system/InitWindow.h"
#include "core/system/ResettableObject.h"
#include "core/system/SlotHolder.h"
#include "core/system/SystemDispatch.h"
#include "core/system/SystemParts.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VClass.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

constexpr long kRecordVersion = 2;

// The sections of the record: the marker that opens each, the text that names the
// section before it when the marker is not found, and the progress text shown
// while its lists are read.
struct Section
{
    const char16_t* marker;
    const char16_t* errorText;
    int progressText;
};

constexpr Section kSections[] = {
    {u"putting out constant data", u"error retrieving system data", 2111},
    {u"putting out input signal data", u"error retrieving constant data", 2112},
    {u"putting out control channel data", u"error retrieving input signal data", 2114},
    {u"putting out action data", u"error retrieving control channel data", 2119},
    {u"putting out output signal data", u"error retrieving action data", 2113},
    {u"putting out pane data", u"error retrieving output signal data", 2115},
    {u"putting out meter data", u"error retrieving pane data", 2116},
    {u"putting out scope data", u"error retrieving meter data", 2117},
    {u"putting out lpStiff data", u"error retrieving scope data", 0},
    {u"done writing data", u"error retrieving lpstiffness data", 0},
};
enum SectionIndex { Constants, Inputs, Channels, Actions, Outputs, Panes, Meters, Scopes, LpStiff, Done };

// The objects the reader takes from the stream: each of the class its place holds
// (the stream refuses any other class without making it), and each only once, so
// that a damaged file naming one object in two places cannot make two owners of it.
class Taker
{
public:
    explicit Taker(VArchiver& archiver) : archiver_(archiver) {}

    template <class T> T* take()
    {
        T* typed = archiver_.getObjectAs<T>();
        if (!typed)
            return nullptr;
        // The System owns what it takes here, in the archive's charge like every owned
        // object read: a slot or a part naming it later cannot own it too.
        if (!taken_.insert(typed).second || !VArchiver::takeCharge(typed)) {
            // Already owned elsewhere (or a part of another object): the file is damaged.
            archiver_.fail({VArchiver::fileFormatError, u"File format error"});
            return nullptr;
        }
        return typed;
    }
    // An object the System names on its own but that a slot read later holds (its
    // fixed actions): taken once here, left to the slot's charge.
    template <class T> T* named()
    {
        T* typed = archiver_.getObjectAs<T>();
        if (!typed)
            return nullptr;
        if (!VArchiver::mayTakeOver(typed) || VArchiver::isInCharge(typed) || !taken_.insert(typed).second) {
            archiver_.fail({VArchiver::fileFormatError, u"File format error"});
            return nullptr;
        }
        return typed;
    }

    // Replaces an owned member with the stream's object (none when the file has none).
    template <class T> void into(T*& member)
    {
        T* read = take<T>();
        if (member && member != read) {
            if constexpr (requires(T* p) { p->deleteSelf(); })
                member->deleteSelf();
            else
                delete member;
        }
        member = read;
    }

    // A list the configuration cannot be without: a missing one is damage, and so is a
    // list of another class (a valid list where the slots belong, lists swapped).
    template <class T> void list(T*& member)
    {
        const std::size_t before = archiver_.createdObjects().size();
        into(member);
        if (member && member->iam() != &T::classInfo()) {
            // Its items are not what this place holds: the list goes, its items stay
            // with whoever holds them. What its own record made and nobody holds (a
            // detector written in full in it that joined no signal) goes with it.
            releaseUnheldMade(member, before);
            taken_.erase(member);
            delete member;
            member = nullptr;
        }
        if (!member)
            archiver_.fail({VArchiver::fileFormatError, u"File format error"});
    }

    // A list that owns its items (the slots of a kind): each item is an object made in
    // the list's own record, stands in no other list and is held by no other object
    // (the archive's charge). A reference to an object that another record made or
    // holds would be freed twice.
    // `items` names the class of the slots (the subsystems' classes are known to the
    // core by name only): an object of another class there is not made.
    void owning(MutexGenList*& member, const char* items)
    {
        const std::size_t before = archiver_.createdObjects().size();
        listOf(member, items);
        if (!member)
            return;
        const auto& created = archiver_.createdObjects();
        const std::unordered_set<const VObject*> made(created.begin() + static_cast<std::ptrdiff_t>(before),
                                                      created.end());
        bool whole = true;
        for (int i = 0; i < member->getCount(); ++i) {
            const VObject* item = member->getItemAt(i);
            whole = whole && item && made.count(item) && taken_.insert(item).second && VArchiver::takeCharge(item);
        }
        if (!whole) {
            // What the list made is released by the list; the rest is not its own.
            for (int i = member->getCount() - 1; i >= 0; --i)
                if (!made.count(member->getItemAt(i)))
                    member->removeItemAt(i);
            archiver_.fail({VArchiver::fileFormatError, u"File format error"});
        }
    }

    // A list the configuration cannot be without whose items are of the class named
    // `items` (or derived): an object of another class there is not made.
    template <class T> void listOf(T*& member, const char* items)
    {
        if (const VClass* cls = VClass::find(items)) {
            const VArchiver::ListItems place(archiver_, *cls);
            list(member);
        } else {
            list(member);
        }
    }

    // A list whose items belong to other lists or objects read before it: its items
    // and its plus object come only as references to those objects.
    template <class T> void references(T*& member)
    {
        VArchiver::ReferenceZone zone(archiver_, KRMSysObject::classInfo());
        list(member);
    }

private:
    template <class T> void releaseUnheldMade(T* list, std::size_t before)
    {
        const auto& created = archiver_.createdObjects();
        const std::unordered_set<const VObject*> made(created.begin() + static_cast<std::ptrdiff_t>(before),
                                                      created.end());
        for (int i = list->getCount() - 1; i >= 0; --i) {
            VObject* item = list->getItemAt(i);
            if (!item || !made.count(item) || VArchiver::isInCharge(item))
                continue;
            if (const auto* detector = dynamic_cast<const ResettableObject*>(item); detector && detector->isHeld())
                continue;
            list->removeItemAt(i);
            item->deleteSelf();
        }
    }

    VArchiver& archiver_;
    std::unordered_set<const VObject*> taken_;
};

// The counts a file may hold: 16-bit fields of a station's layout.
constexpr short kMaxCount = 1024;

// True when a slot of the slot list `list` (only a list of that class holds slots)
// holds `object`.
bool heldBySlot(const MutexGenList* list, const VObject* object)
{
    if (!list || list->iam() != &MutexGenList::classInfo())
        return false;
    for (int i = 0; i < list->getCount(); ++i)
        if (const auto* slot = dynamic_cast<const SlotHolder*>(list->getItemAt(i)); slot && slot->getHeldObject() == object)
            return true;
    return false;
}

void writeMarker(VArchiver& archiver, Text& marker, const char16_t* text)
{
    marker = Text(text);
    archiver.putObject(&marker, 1);
}

// A detector of the list that no signal or channel holds (a damaged file) leaves the
// list and goes: a later reference to it makes the rest of the file a format error.
// An object that is no detector of the list's kinds (`refused`: a kind the list does
// not take) has no place in it: the file is damaged, the object leaves the list, and
// goes unless something holds it (a channel or a signal its detector, the System its
// fixed actions), which keeps it.
template <class L>
void releaseUnheldDetectors(L* list, VArchiver& archiver, std::initializer_list<const VObject*> heldElsewhere,
                            const VClass* refused = nullptr)
{
    if (!list)
        return;
    std::vector<VObject*> leaving;
    std::unordered_set<const VObject*> seen;
    for (int i = 0; i < list->getCount(); ++i) {
        VObject* item = list->getItemAt(i);
        if (!item || !seen.insert(item).second)
            continue;
        const auto* detector = dynamic_cast<const ResettableObject*>(item);
        const bool wrongKind = !detector || (refused && item->isA(refused));
        if (wrongKind)
            archiver.fail({VArchiver::fileFormatError, u"File format error"});
        if (wrongKind || !detector->isHeld())
            leaving.push_back(item);
    }
    for (VObject* item : leaving) {
        while (list->getIndexOfItem(item) >= 0)
            list->removeItem(item);
        const auto* detector = dynamic_cast<const ResettableObject*>(item);
        if ((detector && detector->isHeld()) ||
            std::find(heldElsewhere.begin(), heldElsewhere.end(), item) != heldElsewhere.end())
            continue;
        if (auto* object = dynamic_cast<KRMSysObject*>(item))
            object->deleteSelf();
        else
            delete item;
    }
}
} // namespace

void System::putTo(VArchiver& archiver)
{
    // An image taken to compare with later only reads the model: what a save does
    // around its writing (windows, events, the controller) is left as it stands.
    const bool save = !archiver.isImage();
    if (save) {
        updateRate.lock(0);
        maxRate.lock(0);
    }
    const long updatesWere = windowUpdatesEnabled;
    if (save)
        enableWindowUpdates(0);
    if (dispatch && save)
        dispatch->setPostEnabled(0);

    KRMObject::putTo(archiver);
    archiver.putLong(kRecordVersion);
    archiver.putObject(&programVersion);
    archiver.putObject(&programLanguage);
    archiver.putLong(firmware ? firmware->processorType : 1);
    archiver.putLong(firmware ? firmware->extendedAio : 0);
    for (short count : {numHardwareInputs, numCalculatedInputs, numOutputs, spareCount1, spareCount2, spareCount3,
                        numControlChannels, numModesPerChannel, numCalculatedConstants, numActions, numMeters,
                        numScopes, spareCount4, numPanes, numBlankPaneLines})
        archiver.putLong(count);
    archiver.putObject(firmware);
    archiver.putObject(dispatch);
    archiver.putLong(updatesWere);
    // The faults are the stand's, not a setting: an image leaves them out.
    if (save)
        archiver.putObject(&faultList);
    archiver.putDouble(currentRate);
    archiver.putObject(&updateRateRange);
    archiver.putObject(&updateRate);
    archiver.putObject(&maxRateRange);
    archiver.putObject(&maxRate);
    archiver.putObject(&applyMaxRate);
    archiver.putObject(undefinedSignal);
    archiver.putObject(undefinedInputSignal);
    archiver.putObject(timeSignal);
    archiver.putObject(disconnectSlot);
    archiver.putObject(fixedAction1);
    archiver.putObject(fixedAction3);

    Text marker;
    writeMarker(archiver, marker, kSections[Constants].marker);
    archiver.putObject(constantHardwareList);
    archiver.putObject(constantUserList);
    writeMarker(archiver, marker, kSections[Inputs].marker);
    archiver.putObject(inputHardwareList);
    archiver.putObject(inputValidList);
    archiver.putObject(inputPlusUndefinedList);
    archiver.putObject(inputPlusTimeList);
    writeMarker(archiver, marker, kSections[Channels].marker);
    archiver.putObject(channelHardwareList);
    archiver.putObject(channelValidList);
    archiver.putObject(channelControllerList);
    archiver.putObject(signalPlusUndefinedList);
    archiver.putObject(signalPlusTimeList);
    archiver.putObject(limitDetectorList);
    archiver.putObject(channelDetectorList);
    writeMarker(archiver, marker, kSections[Actions].marker);
    archiver.putObject(actionHardwareList);
    archiver.putObject(actionValidList);
    writeMarker(archiver, marker, kSections[Outputs].marker);
    archiver.putObject(analogOutputList);
    archiver.putObject(outputHardwareList);
    archiver.putObject(outputValidList);
    writeMarker(archiver, marker, kSections[Panes].marker);
    archiver.putObject(paneLinesList);
    archiver.putObject(paneDisplayList);
    archiver.putObject(paneList);
    archiver.putObject(paneValidList);
    writeMarker(archiver, marker, kSections[Meters].marker);
    archiver.putObject(meterHardwareList);
    archiver.putObject(meterValidList);
    writeMarker(archiver, marker, kSections[Scopes].marker);
    archiver.putObject(scopeList);
    archiver.putObject(scopeValidList);
    writeMarker(archiver, marker, kSections[LpStiff].marker);
    archiver.putObject(loadPathStiffness);
    writeMarker(archiver, marker, kSections[Done].marker);

    if (!save)
        return;
    if (channelValidList)
        channelValidList->timerTick();
    windowUpdatesEnabled = updatesWere;
    enableWindowUpdates(updatesWere);
    if (dispatch)
        dispatch->setPostEnabled(1);
    // A save leaves the station's detectors as they are: a tripped one keeps holding
    // the hydraulics, and its text stays, until the operator resets the detectors.
    updateRateLock();
}

void System::getFrom(VArchiver& archiver)
{
    // The fixed actions read on their own belong to the action slots that hold them. A
    // file whose slots do not hold them is damaged; when the read stops before the
    // slots come, the System releases them last of all as it goes (shutdown), once
    // nothing that points at them is left.
    auto actionsHeld = [this] {
        for (KRMValidObject* fixed : {fixedAction1, fixedAction3})
            if (fixed && !heldBySlot(actionHardwareList, fixed))
                return false;
        return true;
    };
    // The links the file's objects ask for (state lists, controller events) wait in the
    // stream until the whole file is accepted: a refused file connects nothing. A
    // caller that reads more of the file (the application object) holds them itself
    // and runs acceptRead once it accepts the file; otherwise this read accepts them
    // once its own checks have passed, and a refusal here drops them (what the stream
    // reads after this record is not held for a file already refused).
    const bool ownLinks = archiver.holdLinks();
    auto stop = [this, &archiver, ownLinks](const MStatus& status) {
        // The rest of a refused record is left unread on purpose.
        archiver.stopRecord();
        if (ownLinks)
            archiver.dropLinks();
        setInError(status);
        if (initWindow)
            initWindow->close();
    };
    auto stopWithText = [&](const char16_t* text) {
        MStatus status(1);
        status << Text(text);
        stop(status);
    };

    // Every object made while this record is read belongs to this configuration, also
    // one that no place takes: its release lets go of them all.
    struct Reading
    {
        System* self;
        System* previous = beingRead_;
        explicit Reading(System* s) : self(s) { beingRead_ = s; }
        ~Reading()
        {
            if (beingRead_ == self)
                beingRead_ = previous;
        }
    } reading(this);

    enableWindowUpdates(0);
    deleteLists();

    KRMObject::getFrom(archiver);
    const long version = archiver.getLong();
    if (version != 1 && version != 2) {
        reportInvalidVersion(archiver, System::classInfo());
        stopWithText(VArchiver::invalidVersionText("System").c_str());
        return;
    }
    systemArchiveVersion = static_cast<int>(version);
    if (initWindow)
        initWindow->show(2110);

    archiver.getObject(&fileVersion);
    archiver.getObject(&fileLanguage);
    // Files of programs before 4.0 kept their texts in the OEM code page; the texts
    // read from here on are converted for them (the switch stays as this file set it).
    Text::setDoOEMConversion(isVersionBelow(fileVersion, 4, 0));
    fileProcessorType = static_cast<int16_t>(archiver.getLong());
    fileExtendedAio = static_cast<int16_t>(archiver.getLong());
    bool countsFit = true;
    for (short* count : {&numHardwareInputs, &numCalculatedInputs, &numOutputs, &spareCount1, &spareCount2,
                         &spareCount3, &numControlChannels, &numModesPerChannel, &numCalculatedConstants,
                         &numActions, &numMeters, &numScopes, &spareCount4, &numPanes, &numBlankPaneLines}) {
        const long value = archiver.getLong();
        countsFit = countsFit && value >= 0 && value <= kMaxCount;
        *count = static_cast<short>(value);
    }
    if (!archiver.ok() || !countsFit || (fileProcessorType != 0 && fileProcessorType != 1) ||
        (fileExtendedAio != 0 && fileExtendedAio != 1)) {
        stop(MStatus(1320));
        return;
    }
    // The controller's own count replaces it on a real controller (initHardware); the
    // file's channels are checked against the file's.
    const short fileModesPerChannel = numModesPerChannel;

    buildRunStateChoices();
    buildHpsStateChoices();
    hydraulicsOn = 0;
    podControlActive = 0;
    podControlCount = 0;
    testsRunning = 0;
    runningTestCount = 0;

    Taker taker(archiver);
    taker.into(firmware);
    taker.into(dispatch);
    const long fileWindowUpdates = archiver.getLong();
    archiver.getObject(&faultList);
    const double rateRead = archiver.getDouble();
    currentRate = VArchiver::isFloatValue(rateRead) ? static_cast<float>(rateRead) : -1.0f;
    updateRate.unlock();
    maxRate.unlock();
    archiver.getObject(&updateRateRange);
    archiver.getObject(&updateRate);
    archiver.getObject(&maxRateRange);
    archiver.getObject(&maxRate);
    archiver.getObject(&applyMaxRate);
    // The numbers' ranges are the System's own members: bound again, not stored. A
    // rate outside its range is damage, not a setting.
    auto inRange = [](float value, const Range& range) {
        return range.getMinimum() <= range.getMaximum() && value >= range.getMinimum() && value <= range.getMaximum();
    };
    const bool ratesFit = inRange(updateRate.getValue(), updateRateRange) &&
                          inRange(maxRate.getValue(), maxRateRange) && currentRate >= 0.0f;
    MStatus ignored;
    updateRate.setup(updateRate.getValue(), updateRateRange, &ignored);
    maxRate.setup(maxRate.getValue(), maxRateRange, &ignored);
    if (!archiver.ok() || !ratesFit) {
        stop(MStatus(1320));
        return;
    }
    if (!firmware)
        firmware = new Firmware(this);
    if (!dispatch)
        dispatch = new SystemDispatch();

    MStatus status;
    if (!checkCompatibility(&status)) {
        stop(status);
        return;
    }
    if (!initHardware(&status, systemArchiveVersion)) {
        stop(status);
        return;
    }

    taker.into(undefinedSignal);
    taker.into(undefinedInputSignal);
    taker.into(timeSignal);
    taker.into(disconnectSlot);
    fixedAction1 = taker.named<KRMValidObject>();
    fixedAction3 = taker.named<KRMValidObject>();

    // Reads one section: its marker, then its lists. False when the marker is wrong.
    // Each marker is read into a text of its own that lives as long as the stream may
    // refer to it.
    std::vector<std::unique_ptr<Text>> markers;
    auto section = [&](SectionIndex index) {
        // A list of the section before that was damaged or missing.
        if (!archiver.ok()) {
            stop(MStatus(1320));
            return false;
        }
        markers.push_back(std::make_unique<Text>());
        const Text* text = cvCast<Text>(archiver.getObject(markers.back().get()));
        if (!archiver.ok() || !text || *text != Text(kSections[index].marker)) {
            stopWithText(kSections[index].errorText);
            return false;
        }
        if (kSections[index].progressText && initWindow)
            initWindow->show(kSections[index].progressText);
        return true;
    };

    if (!section(Constants))
        return;
    taker.owning(constantHardwareList, "SystemCalculatedConstant");
    taker.references(constantUserList);
    if (!section(Inputs))
        return;
    taker.owning(inputHardwareList, "SystemInputSignal");
    taker.references(inputValidList);
    taker.references(inputPlusUndefinedList);
    taker.references(inputPlusTimeList);
    if (!section(Channels))
        return;
    taker.owning(channelHardwareList, "SystemControlChannel");
    taker.references(channelValidList);
    taker.references(channelControllerList);
    taker.references(signalPlusUndefinedList);
    taker.references(signalPlusTimeList);
    // The detectors are written in full here; each joins its signal or channel as it is
    // read. Each list takes its own kinds only (a channel written in full there is not
    // made), and what no signal or channel took goes before the next list is read, so
    // that list cannot name it.
    taker.listOf(limitDetectorList, "LimitDetector");
    releaseUnheldDetectors(limitDetectorList, archiver, {fixedAction1, fixedAction2, fixedAction3});
    taker.listOf(channelDetectorList, "Detector");
    releaseUnheldDetectors(channelDetectorList, archiver, {fixedAction1, fixedAction2, fixedAction3},
                           VClass::find("LimitDetector"));
    if (!section(Actions))
        return;
    taker.owning(actionHardwareList, "SystemAction");
    taker.references(actionValidList);
    if (actionHardwareList && actionHardwareList->getCount() > 2)
        if (const auto* holder = dynamic_cast<const SlotHolder*>(actionHardwareList->getItemAt(2)))
            fixedAction2 = dynamic_cast<KRMValidObject*>(holder->getHeldObject());
    if (!section(Outputs))
        return;
    taker.references(analogOutputList);
    taker.owning(outputHardwareList, "SystemOutputSignal");
    taker.references(outputValidList);
    if (!section(Panes))
        return;
    taker.owning(paneLinesList, "PaneLine");
    taker.references(paneDisplayList);
    taker.owning(paneList, "PaneModel");
    taker.references(paneValidList);
    if (!section(Meters))
        return;
    taker.owning(meterHardwareList, "SystemMeter");
    taker.references(meterValidList);
    if (!section(Scopes))
        return;
    taker.owning(scopeList, "CvScope");
    taker.references(scopeValidList);
    if (systemArchiveVersion >= 2) {
        if (!section(LpStiff))
            return;
        taker.into(loadPathStiffness);
    } else if (!loadPathStiffness) {
        loadPathStiffness = new LoadPathStiffness(this);
    }
    if (!section(Done))
        return;
    // Every list was read (a missing or damaged one stopped the read above); the
    // slot lists hold as many slots as the counts read say.
    if (!archiver.ok() || !slotCountsMatch(fileModesPerChannel)) {
        stop(MStatus(1320));
        return;
    }
    if (!loadPathStiffness)
        loadPathStiffness = new LoadPathStiffness(this);
    if (!actionsHeld()) {
        stop(MStatus(1320));
        return;
    }
    if (ownLinks)
        archiver.acceptLinks();

    if (initWindow)
        initWindow->show(2120);
    connectRateCallbacks();
    if (!initSystemEvents(&status)) {
        stop(status);
        return;
    }
    onHpsStateEvent(13);
    notifyTestsRunning(testsRunning);
    windowUpdatesEnabled = fileWindowUpdates;
    enableWindowUpdates(fileWindowUpdates);
    if (programRunMode == RealController) {
        // The interlock reset; the detectors stay as they are (a trip is taken over
        // by the application object and armed again only by the operator's reset).
        onResetEvent(16);
        // The channels take the modes the controller runs now, as a save leaves them,
        // not at the first poll seconds later: until then the signals that follow a
        // channel's mode would be missing from every signal choice of the windows.
        if (channelValidList)
            channelValidList->timerTick();
    }
    if (controllerLost || objMgrLost) {
        controllerLost = 1;
        objMgrLost = 1;
        stop(MStatus(1009));
        return;
    }
    if (!checkUpdateRate()) {
        // The controller is there but refused the rate: the file is refused with the
        // rate's own message, not taken for a lost link.
        MStatus refusal(1013);
        refusal.setText(Text::format(Text::resource(1013), static_cast<long>(getStatus())));
        stop(refusal);
        return;
    }
    // The rates' locks follow the System's state (a test running, hydraulics on), not
    // the flags the file holds.
    updateRateLock();
    if (initWindow)
        initWindow->close();
}

void System::acceptRead(VArchiver& archiver)
{
    if (!archiver.holdsLinks())
        return;
    archiver.acceptLinks();
    // What the read announced while the links waited reaches the objects now: the
    // supply state and the tests running, and on a real controller the modes the
    // channels run (the signals that follow a channel's mode join the choices).
    notifyHpsState(hpsState);
    notifyTestsRunning(testsRunning);
    if (programRunMode == RealController && channelValidList)
        channelValidList->timerTick();
}

int System::slotCountsMatch(short modesPerChannel) const
{
    const SystemParts& parts = SystemParts::get();
    // A list of a kind this program makes no slots of stays empty, and so does one of a
    // kind that files of older programs did not hold yet (their counts say what the
    // program would have made).
    auto holds = [](const MutexGenList* list, bool made, int count) {
        return !made || (list && (list->getCount() == count || list->getCount() == 0));
    };
    if (parts.inputHolder && parts.constantHolder) {
        // The counts are those of the board the file names (a configuration brought up
        // to a larger station is saved with that station's board), and the lists hold them.
        const short inputs = fileProcessorType == 1 && fileExtendedAio == 1 ? 30 : 14;
        const short calculated = fileProcessorType == 0 ? 0 : 8;
        const short constants = fileProcessorType == 0 ? 0 : 16;
        if (numHardwareInputs != inputs || numCalculatedInputs != calculated || numCalculatedConstants != constants ||
            inputHardwareList->getCount() != numHardwareInputs + numCalculatedInputs ||
            constantHardwareList->getCount() != numCalculatedConstants)
            return 0;
    }
    // A count that disagrees with its list would be saved back as it was read, and the
    // slots it leaves out (or the ones it adds) would follow it on the next build.
    if (!holds(outputHardwareList, parts.outputHolder, numOutputs) ||
        !holds(actionHardwareList, parts.actionHolder, numActions) ||
        !holds(meterHardwareList, parts.meterHolder, numMeters) ||
        !holds(scopeList, parts.scope, numScopes) || !holds(paneList, parts.pane, numPanes) ||
        !holds(paneLinesList, parts.paneLine, numBlankPaneLines + 2) ||
        !holds(channelHardwareList, parts.channelHolder, numControlChannels))
        return 0;
    // A channel's mode slots follow the controller's count once the file is read; a
    // file whose channels hold another number of slots than it says was changed.
    if (parts.modeSlotCount && channelHardwareList)
        for (int i = 0; i < channelHardwareList->getCount(); ++i) {
            const auto* holder = dynamic_cast<const KRMSysObject*>(channelHardwareList->getItemAt(i));
            const int slots = holder ? parts.modeSlotCount(holder) : -1;
            if (slots >= 0 && slots != modesPerChannel)
                return 0;
        }
    return 1;
}

int System::isEqual(const VObject* other) const
{
    const System* o = cvCast<System>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    if (!KRMObject::isEqual(other))
        return 0;
    const short a[] = {numHardwareInputs, numCalculatedInputs, numOutputs, spareCount1, spareCount2, spareCount3,
                       numControlChannels, numModesPerChannel, numCalculatedConstants, numActions, numMeters,
                       numScopes, spareCount4, numPanes, numBlankPaneLines};
    const short b[] = {o->numHardwareInputs, o->numCalculatedInputs, o->numOutputs, o->spareCount1, o->spareCount2,
                       o->spareCount3, o->numControlChannels, o->numModesPerChannel, o->numCalculatedConstants,
                       o->numActions, o->numMeters, o->numScopes, o->spareCount4, o->numPanes,
                       o->numBlankPaneLines};
    if (!std::equal(std::begin(a), std::end(a), std::begin(b)))
        return 0;
    return programVersion == o->programVersion && frameType == o->frameType && pumpType == o->pumpType &&
           runState == o->runState && runStateChoices.isEqual(&o->runStateChoices) && hpsState == o->hpsState &&
           hpsStateChoices.isEqual(&o->hpsStateChoices) && testsRunning == o->testsRunning &&
           runningTestCount == o->runningTestCount && windowUpdatesEnabled == o->windowUpdatesEnabled &&
           faultList.isEqual(&o->faultList) && updateRate.isEqual(&o->updateRate) &&
           updateRateRange.isEqual(&o->updateRateRange) && maxRateRange.isEqual(&o->maxRateRange) &&
           maxRate.isEqual(&o->maxRate) && applyMaxRate.isEqual(&o->applyMaxRate);
}

int System::isVersionBelow(const Text& version, long major, long minor)
{
    // Digits, a point, digits; anything after the minor number (a third part, a
    // letter) does not change the comparison.
    const std::u16string& s = version.str();
    std::size_t at = 0;
    auto number = [&](long& out) {
        const std::size_t start = at;
        out = 0;
        while (at < s.size() && s[at] >= u'0' && s[at] <= u'9' && at - start < 9)
            out = out * 10 + (s[at++] - u'0');
        return at > start;
    };
    while (at < s.size() && s[at] == u' ')
        ++at;
    long fileMajor = 0;
    long fileMinor = 0;
    if (!number(fileMajor))
        return 0;
    if (at < s.size() && s[at] == u'.') {
        ++at;
        if (!number(fileMinor))
            return 0;
    }
    return fileMajor < major || (fileMajor == major && fileMinor < minor) ? 1 : 0;
}
