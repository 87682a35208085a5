/*
 * Runs an output signal over an analog bus: the user picks a device in deviceChoice, then one of
 * that device's signals in signalChoice. buildDeviceList fills the first choice from the System's
 * analog outputs, less those the other bus uses, and deviceChoiceCB moves the bus from the old
 * device to the new. outputNumber serves as the bus number in these calls. followDevice and
 * disconnectDevice make and undo the links between output and device and have to match step for
 * step.
 */
#include "outputs/AnalogBus.h"

#include "control/OwnedObjects.h"
#include "core/objects/HardwareSlot.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/SysPlusGenList.h"
#include "core/system/System.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(AnalogBus, OutputSignal)

namespace {
void clear(MStatus* status)
{
    if (status)
        status->clear();
}
} // namespace

AnalogBus::AnalogBus()
{
    initDefaults();
}

AnalogBus::AnalogBus(System* owner, short number, const Text* name) : OutputSignal(owner, number, name)
{
    init();
    if (owner)
        owner->registerOutputSignal(this);
}

// The unnamed int just selects this overload: the set-up is the same, but the output is not
// registered with the System.
AnalogBus::AnalogBus(int, System* owner, short number, const Text* name) : OutputSignal(owner, number, name)
{
    init();
}

AnalogBus::~AnalogBus()
{
    // The choices release their lists before deviceList is deleted, as deviceChoice refers to it.
    // After releaseLinks, sourceList and device are already null and those steps do nothing;
    // deviceList is still deleted here.
    setDeletingFlag();
    signalChoice.unlock();
    disconnectCallbacks();
    signalChoice.releaseList();
    deviceChoice.releaseList();
    deleteDeviceList(deviceList);
    deviceList = nullptr;
    disconnectDevice();
    device = nullptr;
}

void AnalogBus::initDefaults()
{
    setKind(KindAnalogBus);
    device = nullptr;
    deviceList = nullptr;
    sourceList = nullptr;
}

void AnalogBus::init()
{
    initDefaults();
    sendOutputType();
    sourceList = owner_ ? owner_->analogOutputList : nullptr;
    // There is no device yet, so there are no signals to choose from; deviceChoiceCB unlocks the
    // choice when a device is picked.
    signalChoice.lock();
    buildDeviceList();
    // Connected last, so that filling the list above cannot reach deviceChoiceCB.
    connectCallbacks();
}

void AnalogBus::connectCallbacks()
{
    for (OneOfList* choice : {&deviceChoice, &signalChoice}) {
        // The lock is lifted while the callback is set and then put back as found, so a
        // signalChoice locked by init stays locked.
        const int locked = choice->isLocked();
        choice->lock(0);
        if (choice == &deviceChoice)
            choice->setSelectCB(this, &AnalogBus::deviceChoiceCB);
        else
            choice->setSelectCB(this, &AnalogBus::signalChoiceCB);
        choice->lock(locked);
    }
    if (sourceList)
        sourceList->conListChangeCB(this, &AnalogBus::deviceListChangedCB);
}

void AnalogBus::releaseLinks()
{
    if (linksReleased())
        return;
    signalChoice.unlock();
    disconnectCallbacks();
    // Cleared once its callback is off, so that the destructor's own disconnectCallbacks leaves
    // the list alone.
    sourceList = nullptr;
    signalChoice.releaseList();
    deviceChoice.releaseList();
    disconnectDevice();
    device = nullptr;
    OutputSignal::releaseLinks();
}

void AnalogBus::disconnectCallbacks()
{
    deviceChoice.clearSelectCB();
    signalChoice.clearSelectCB();
    if (sourceList)
        sourceList->disconListChangeCB(this, &AnalogBus::deviceListChangedCB);
}

void AnalogBus::deleteDeviceList(MutexGenList* list)
{
    if (!list)
        return;
    releaseCharge(list);
    delete list;
}

void AnalogBus::buildDeviceList()
{
    // The old list is kept until deviceChoice has been given the new one, and is deleted after
    // that.
    MutexGenList* old = deviceList;
    auto* list = new MutexGenList();
    // Each device under its own name, the name by which the other bus output's
    // device is taken out.
    if (sourceList)
        for (int i = 0; i < sourceList->getCount(); ++i)
            if (auto* source = cvCast<KRMSysObject>(sourceList->getItemAt(i)))
                list->addItem(source->getName(), source);
    if (owner_)
        owner_->removeUsedBusSources(*list, outputNumber);
    deviceList = list;
    // The chosen device stays chosen; without one, "Disconnect".
    VObject* shown = device;
    if (!shown && sourceList)
        shown = sourceList->getPlusObject();
    int index = list->getIndexOfItem(shown);
    // An object that is not in the list falls back to the first entry; with an empty list the
    // index stays negative, for no selection.
    if (index < 0 && list->getCount() > 0)
        index = 0;
    MStatus dropped;
    deviceChoice.setList(list, index, &dropped);
    deleteDeviceList(old);
}

OneOfList* AnalogBus::getDeviceList()
{
    buildDeviceList();
    return &deviceChoice;
}

OneOfList* AnalogBus::getSignalList()
{
    if (owner_)
        buildDeviceList();
    return &signalChoice;
}

int AnalogBus::deviceListChangedCB(GenList&, MStatus* status)
{
    buildDeviceList();
    clear(status);
    return 1;
}

// Asks the System's own filter: a list holding just this slot goes in, and if it comes back empty
// the other bus has the slot. Without a System the answer is no.
bool AnalogBus::isUsedByOtherBus(HardwareSlot* slot) const
{
    if (!owner_)
        return false;
    GenList probe;
    probe.addItem(slot->getName(), slot);
    owner_->removeUsedBusSources(probe, outputNumber);
    return probe.getCount() == 0;
}

int AnalogBus::deviceChoiceCB(ListItem& item, MStatus* status)
{
    auto* picked = cvCast<HardwareSlot>(item.getObject());
    // "Disconnect" (the None object of every slot) stands for no device.
    HardwareSlot* chosen = picked && picked->getNoneObject() != picked ? picked : nullptr;
    // Picking the present device again, or "Disconnect" with none chosen, ends here without any
    // attach or detach.
    if (chosen == device) {
        clear(status);
        return 1;
    }
    if (chosen) {
        // The device must come onto this output's bus; one the other bus holds, or
        // one that routes a signal for it, is refused and nothing changes.
        if (isUsedByOtherBus(chosen))
            return MStatus::refuse(kBusInUse, status);
        // The new device is attached before the old one is let go, so a refusal here leaves the
        // present choice working.
        if (!chosen->attachAnalogBus(outputNumber, status))
            return 0;
    }
    // The device leaves the bus at the controller first: a refused detach keeps it.
    if (device) {
        MStatus refused;
        if (!device->detachAnalogBus(&refused)) {
            if (chosen) {
                MStatus ignored;
                // Rolls back the attach made above; the answer is dropped, because the refusal to
                // report is the old device's.
                chosen->detachAnalogBus(&ignored);
            }
            MStatus::handleIt(refused, status);
            return 0;
        }
    }
    // From here nothing can refuse. The signal choice is opened for the new device's list and
    // locked again if there is no device.
    signalChoice.unlock();
    disconnectDevice();
    device = chosen;
    if (!chosen) {
        signalChoice.releaseList();
        signalChoice.lock();
        setDefined(0);
    } else {
        showDeviceSignals();
        followDevice();
        setDefined(1);
    }
    clear(status);
    return 1;
}

// Detaches the device but keeps the links and the device pointer. On a refusal it returns 0 with
// the reason in status.
int AnalogBus::releaseForReplacement(MStatus* status)
{
    // The device leaves the bus first: a refused detach keeps it, and the output stays.
    if (device) {
        MStatus refused;
        if (!device->detachAnalogBus(&refused)) {
            MStatus::handleIt(refused, status);
            return 0;
        }
    }
    clear(status);
    return 1;
}

// Needs a device. With no signal list or no selected name the index is -1, so nothing is shown as
// selected.
void AnalogBus::showDeviceSignals()
{
    GenList* choices = device->getSignalChoice();
    const Text& selected = device->getSelectedName();
    const int index = choices && !selected.isEmpty() ? choices->getIndexOfName(selected) : -1;
    MStatus dropped;
    signalChoice.setList(choices, index, &dropped);
}

void AnalogBus::followDevice()
{
    device->addUser(this);
    addUse(device);
    device->conSetupChangeCB(this, &AnalogBus::deviceChangedCB);
}

// Takes back what followDevice did and detaches the bus, ignoring a refusal. The device pointer is
// left for the caller to clear or replace.
void AnalogBus::disconnectDevice()
{
    if (!device)
        return;
    MStatus dropped;
    device->detachAnalogBus(&dropped);
    device->removeUser(this);
    removeUse(device);
    device->disconSetupChangeCB(this, &AnalogBus::deviceChangedCB);
}

int AnalogBus::signalChoiceCB(ListItem& item, MStatus* status)
{
    if (!device)
        return MStatus::refuse(kInvalidSignal, status);
    // The device routes onto this output's bus only.
    if (device->getBusNumber() != outputNumber && !device->attachAnalogBus(outputNumber, status))
        return 0;
    return device->selectAnalogSignal(item, status);
}

int AnalogBus::deviceChangedCB(Parameter& changed, MStatus* status)
{
    auto* slot = cvCast<HardwareSlot>(&changed);
    if (!slot)
        return 0;
    // Other setup changes need no action here. When the chosen device is being deleted, entry 0 is
    // selected in its place, or, with no entries left, the device is dropped directly and the
    // output becomes undefined.
    if (slot == device && slot->isDeleting()) {
        if (deviceChoice.getCount() == 0) {
            disconnectDevice();
            device = nullptr;
            signalChoice.releaseList();
            signalChoice.lock();
            setDefined(0);
        } else {
            MStatus dropped;
            deviceChoice.setSelectedIndex(0, &dropped);
        }
    }
    clear(status);
    return 1;
}

Text AnalogBus::getSelectedSourceName() const
{
    return device ? device->getName() : Text();
}

QWidget* AnalogBus::makeView(QWidget* parent, int viewKind)
{
    return viewKind == ViewEdit ? viewOf("OutSignalAnalogBusView", parent, 230, 44) : nullptr;
}

void AnalogBus::writeLines(ReportWriter& sink, int width)
{
    // getDeviceList rebuilds the list first, so the report shows the devices available now.
    sink.writeText(width, 4023, *getDeviceList());
    sink.writeText(width, 4024, *getSignalList());
}

void AnalogBus::printToPort(KRMPort& port)
{
    writeReport(port, [this](ReportWriter& sink, int width) { writeLines(sink, width); });
}

void AnalogBus::printToFile(KRMFile& file)
{
    writeReport(file, [this](ReportWriter& sink, int width) { writeLines(sink, width); });
}

int AnalogBus::isEqual(const VObject* other) const
{
    const AnalogBus* o = cvCast<AnalogBus>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return OutputSignal::isEqual(other) && o->deviceChoice.isEqual(&deviceChoice) &&
           o->signalChoice.isEqual(&signalChoice) && sameOrEqual(o->device, device) &&
           sameOrEqual(o->deviceList, deviceList);
}

void AnalogBus::putTo(VArchiver& archiver)
{
    // The version number that getFrom checks. The device, the two lists and the two choices must
    // be written in the order getFrom reads them.
    archiver.putLong(1);
    OutputSignal::putTo(archiver);
    archiver.putObject(device);
    archiver.putObject(sourceList);
    archiver.putObject(deviceList);
    archiver.putObject(&deviceChoice);
    archiver.putObject(&signalChoice);
    archiver.putObject(&name_);
}

void AnalogBus::getFrom(VArchiver& archiver)
{
    if (readKindVersion(archiver) != 1) {
        reportInvalidVersion(archiver, AnalogBus::classInfo());
        return;
    }
    auto* readDevice = archiver.getObjectAs<HardwareSlot>();
    // A stored None object means no device, the same rule as in deviceChoiceCB.
    device = readDevice && readDevice->getNoneObject() != readDevice ? readDevice : nullptr;
    sourceList = archiver.getObjectAs<SysPlusGenList>();
    if (!sourceList && owner_)
        sourceList = owner_->analogOutputList;
    // The output owns its device list; one that another object already owns (a
    // damaged file) is not taken, and the list is built afresh below.
    auto* readList = owned::made<MutexGenList>(archiver);
    deleteDeviceList(deviceList);
    deviceList = readList;
    archiver.getObject(&deviceChoice);
    archiver.getObject(&signalChoice);
    if (deviceList) {
        MStatus dropped;
        // The selection is set from the device just read; without a device the first entry is
        // taken.
        deviceChoice.setList(deviceList, device ? deviceList->getIndexOfItem(device) : 0, &dropped);
    } else {
        buildDeviceList();
    }
    if (device)
        showDeviceSignals();
    restoreConnections();
    // The select callbacks are connected after the lists and the device links are in place.
    connectCallbacks();
    readCheckMark(archiver);
}

// Restores the links and the defined state without attaching the device to the bus; with no
// device, just the output type is sent.
void AnalogBus::restoreConnections()
{
    sendOutputType();
    if (!device)
        return;
    followDevice();
    setDefined(1);
}
