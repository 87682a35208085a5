#pragma once
// AnalogBus: an output fed by one of the controller's two analog buses (outputs 1 and
// 2), onto which a card in a hardware slot (a conditioner) puts one of its signals.
// The operator chooses a device (or "Disconnect") and then one of the device's
// signals; the device does the routing on the controller. A device that the other
// bus output holds is not offered and is never taken over.

#include "outputs/OutputSignal.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"

class HardwareSlot;
class MutexGenList;
class SysPlusGenList;

class AnalogBus : public OutputSignal
{
    CV_CLASS(AnalogBus)
public:
    static constexpr int kBusInUse = 1271;     // "Analog signal being used by the other analog bus"
    static constexpr int kInvalidSignal = 1270; // "Invalid analog signal selected"

    AnalogBus();
    AnalogBus(System* owner, short outputNumber, const Text* name);
    AnalogBus(int, System* owner, short outputNumber, const Text* name);
    ~AnalogBus() override;

    int releaseForReplacement(MStatus* status) override;
    void releaseLinks() override;

    // The device choice, its list built afresh first.
    OneOfList* getDeviceList();
    // The chosen device's signals (the device list is built afresh first).
    OneOfList* getSignalList();
    int deviceChoiceCB(ListItem& item, MStatus* status);
    int signalChoiceCB(ListItem& item, MStatus* status);
    int deviceChangedCB(Parameter& changed, MStatus* status);
    int deviceListChangedCB(GenList& list, MStatus* status);

    QWidget* makeView(QWidget* parent, int viewKind) override;
    Text getSelectedSourceName() const override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    HardwareSlot* getDevice() const { return device; }

    OneOfList deviceChoice;
    ObjectRef<HardwareSlot> device;
    MutexGenList* deviceList = nullptr; // owned
    OneOfList signalChoice;
    ObjectRef<SysPlusGenList> sourceList;

private:
    void initDefaults();
    void init();
    void buildDeviceList();
    void connectCallbacks();
    void disconnectCallbacks();
    void disconnectDevice();
    void followDevice();
    // The device's signals in the signal choice, its own selection picked.
    void showDeviceSignals();
    // Whether the other analog-bus output holds the device.
    bool isUsedByOtherBus(HardwareSlot* slot) const;
    void restoreConnections();
    void deleteDeviceList(MutexGenList* list);
    void writeLines(ReportWriter& sink, int width);
};
