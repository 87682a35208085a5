#pragma once
// HardwareSlot: one card slot of the controller whose card can put one of its signals
// on an analog bus. The base of the conditioners and valve drivers, which build the
// signal choice and route the chosen signal on the controller. The System's plain
// slot "Disconnect" (slot -1) is the None object of every hardware slot.
//
// States: free (bus -1, not in use), taken by a bus (bus n), routing (bus n, in use).
// A routing slot refuses any other bus until it is detached.

#include "core/objects/KRMSysObject.h"

#include <memory>

class ListItem;

class HardwareSlot : public KRMSysObject
{
    CV_CLASS(HardwareSlot)
public:
    static constexpr int kSignalInUse = 1271;   // "Analog signal being used by the other analog bus"
    static constexpr int kInvalidSignal = 1270; // "Invalid analog signal selected"

    HardwareSlot();
    HardwareSlot(System* owner, short slotNumber, const Text& name);
    HardwareSlot(int, System* owner, short slotNumber, const Text& name);
    ~HardwareSlot() override;

    // The System's "Disconnect" slot.
    KRMSysObject* getNoneObject() override;

    virtual int attachAnalogBus(short bus, MStatus* status);
    virtual int detachAnalogBus(MStatus* status);
    // Routes signal `index` to the bus: the plain slot has no signal and refuses (1270).
    virtual int validateAnalogSignal(short index, MStatus* status);
    virtual int selectAnalogSignal(ListItem& choice, MStatus* status);

    long isBusInUse() const { return busInUse_; }
    short getSlotNumber() const { return slotNumber_; }
    short getBusNumber() const { return busNumber_; }
    short getSelectedIndex() const { return selectedIndex_; }
    GenList* getSignalChoice() const { return signalChoice_.get(); }
    const Text& getSelectedName() const { return selectedName_; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // The subclasses build the signal choice; the slot owns it.
    void setSignalChoice(std::unique_ptr<GenList> choice);
    void initDefaults();

    long busInUse_ = 0;
    short slotNumber_ = 0;
    short busNumber_ = -1;
    short selectedIndex_ = -1;
    Text selectedName_;

private:
    struct ReleaseCharge
    {
        void operator()(GenList* list) const;
    };
    std::unique_ptr<GenList, ReleaseCharge> signalChoice_;
};
