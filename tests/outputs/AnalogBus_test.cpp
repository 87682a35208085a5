// The analog-bus output: devices offered, choosing and giving up a device, signals
// routed through the device, the other bus's devices, device deletion, the record.

#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/valves/DriverDual371.h"
#include "core/objects/HardwareSlot.h"
#include "core/objects/SysPlusGenList.h"
#include "outputs/AnalogBus.h"
#include "signals/Conditioner.h"
#include "tests/outputs/OutputsFixture.h"

namespace {

// Exercises analog-bus outputs against two conditioner cards, one on an AC input and one on a DC
// input. A bus first chooses a device, which unlocks its signal choice and gives the card the bus
// number and the bus as a user; only then can a signal be picked. Tests look at both ends of this
// link, since bus and card must agree after a choice, a refusal, a disconnect or a deletion. The
// derived fixture further down repeats the path with valve drivers, which are replaced whenever
// the drive type changes.
class AnalogBusTest : public OutputsTest
{
protected:
    // The base set-up must run first, as the inputs are made in the system it builds. The asserts
    // on the inputs come before their cards are fetched, so a failed input ends the set-up instead
    // of being dereferenced.
    void SetUp() override
    {
        OutputsTest::SetUp();
        stroke = conditionedInput(1, u"AC Conditioner", u"Stroke", u"Length");
        load = conditionedInput(3, u"DC Conditioner", u"Load", u"Force");
        ASSERT_NE(stroke, nullptr);
        ASSERT_NE(load, nullptr);
        strokeCard = stroke->getConditioner();
        loadCard = load->getConditioner();
        ASSERT_NE(strokeCard, nullptr);
        ASSERT_NE(loadCard, nullptr);
    }

    // Asks the bus for its list at each call and does not keep the names, because what is offered
    // changes as other buses take devices or give them up.
    static std::vector<std::string> devicesOffered(AnalogBus* bus)
    {
        std::vector<std::string> names;
        OneOfList* devices = bus->getDeviceList();
        for (int i = 0; i < devices->getCount(); ++i)
            names.push_back(devices->getItemNameAt(i).toUtf8());
        return names;
    }
    // Answers 1 when the choice is taken and 0 when it is refused, with the reason in the status.
    // Passing the system's disconnectSlot gives the present device up.
    static int choose(AnalogBus* bus, HardwareSlot* device, MStatus* status)
    {
        return bus->getDeviceList()->setSelectedObject(device, status);
    }
    // The index is a position in the bus's signal list, counted from 0. For a valve driver it
    // differs from the code the driver reports as selected.
    static int pickSignal(AnalogBus* bus, int index, MStatus* status)
    {
        return bus->getSignalList()->setSelectedIndex(index, status);
    }

    CondInputSignal* stroke = nullptr;
    CondInputSignal* load = nullptr;
    // The cards go with the type of their input, so a test that changes the type must not use
    // these pointers afterwards.
    Conditioner* strokeCard = nullptr;
    Conditioner* loadCard = nullptr;
};

TEST_F(AnalogBusTest, NewBusOutputHasNoDeviceAndRefusesASignal)
{
    auto* bus = make<AnalogBus>(1, u"Analog Bus");
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->getDevice(), nullptr);
    EXPECT_EQ(bus->isDefined(), 0);
    EXPECT_EQ(bus->signalChoice.isLocked(), 1);
    EXPECT_EQ(devicesOffered(bus), (std::vector<std::string>{"Disconnect", "Stroke:Conditioner", "Load:Conditioner"}));
    // Having no device shows in two ways: getDevice gives null, while the choice stands on the
    // disconnect slot.
    EXPECT_EQ(bus->deviceChoice.getSelectedObject(), system->disconnectSlot);
    ListItem item(Text(u"anything"), nullptr);
    MStatus status;
    // Calls the callback directly, past the locked choice, to show that the bus itself refuses a
    // signal without a device.
    EXPECT_EQ(bus->signalChoiceCB(item, &status), 0);
    EXPECT_FALSE(status.isOk());
}

TEST_F(AnalogBusTest, DeviceRoutesTheChosenSignalOnThisOutputsBus)
{
    auto* bus = make<AnalogBus>(2, u"Analog Bus");
    MStatus status;
    ASSERT_EQ(choose(bus, loadCard, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(bus->getDevice(), loadCard);
    EXPECT_EQ(bus->isDefined(), 1);
    EXPECT_EQ(bus->signalChoice.isLocked(), 0);
    // The bus shows the card's own list and not a copy of it, so the pointers are compared.
    EXPECT_EQ(bus->signalChoice.getList(), loadCard->getSignalChoice());
    // The card takes the number of the output it serves: this bus was made as output 2.
    EXPECT_EQ(loadCard->getBusNumber(), 2);
    EXPECT_EQ(loadCard->hasUser(bus), 1);
    EXPECT_EQ(bus->getSelectedSourceName(), Text(u"Load:Conditioner"));

    ASSERT_EQ(pickSignal(bus, 2, &status), 1) << status.displayText().toUtf8();
    // The card counts as in use on the bus once a signal is picked, which is a further step after
    // choosing the device.
    EXPECT_EQ(loadCard->isBusInUse(), 1);
    EXPECT_EQ(loadCard->getSelectedIndex(), 2);
    EXPECT_EQ(loadCard->getSelectedName(), loadCard->getSignalChoice()->getItemNameAt(2));

    // "Disconnect" takes the signal off the bus and gives the device up.
    ASSERT_EQ(choose(bus, system->disconnectSlot, &status), 1);
    EXPECT_EQ(loadCard->isBusInUse(), 0);
    EXPECT_EQ(bus->getDevice(), nullptr);
    EXPECT_EQ(bus->isDefined(), 0);
    EXPECT_EQ(bus->signalChoice.isLocked(), 1);
    // A card without a bus has the number -1, so bus numbers from 1 cannot be mistaken for it.
    EXPECT_EQ(loadCard->getBusNumber(), -1);
    EXPECT_EQ(loadCard->hasUser(bus), 0);
}

TEST_F(AnalogBusTest, TheOtherBusIsNotOfferedAndCannotTakeADeviceInUse)
{
    auto* first = make<AnalogBus>(1, u"Analog Bus");
    auto* second = make<AnalogBus>(2, u"Analog Bus");
    MStatus status;
    ASSERT_EQ(choose(first, strokeCard, &status), 1);
    // Choosing the card is enough to withdraw it from the other bus; no signal has been picked
    // yet. The bus that holds it still finds it in its own list.
    EXPECT_EQ(devicesOffered(second), (std::vector<std::string>{"Disconnect", "Load:Conditioner"}));
    EXPECT_EQ(devicesOffered(first), (std::vector<std::string>{"Disconnect", "Stroke:Conditioner", "Load:Conditioner"}));

    // A list built before the first bus took the card still names it: the choice is
    // refused and the card stays on the first bus.
    ASSERT_EQ(pickSignal(first, 1, &status), 1);
    GenList stale;
    stale.addItem(Text(u"Stroke:Conditioner"), strokeCard);
    second->deviceChoice.setList(&stale, -1);
    // Index 0 is the card here, not "Disconnect", because the stale list has that single entry.
    EXPECT_EQ(second->deviceChoice.setSelectedIndex(0, &status), 0);
    EXPECT_EQ(status.getNumber(), AnalogBus::kBusInUse);
    EXPECT_EQ(second->getDevice(), nullptr);
    EXPECT_EQ(strokeCard->getBusNumber(), 1);
    // Called for its effect, with the result unused: the bus builds its list afresh instead of
    // keeping the stale one, which is a local object of this test.
    second->getDeviceList();

    // Given up by the first bus, the card is offered to the second.
    ASSERT_EQ(choose(first, system->disconnectSlot, &status), 1);
    EXPECT_EQ(devicesOffered(second), (std::vector<std::string>{"Disconnect", "Stroke:Conditioner", "Load:Conditioner"}));
    ASSERT_EQ(choose(second, strokeCard, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(strokeCard->getBusNumber(), 2);
}

TEST_F(AnalogBusTest, ACardRoutingForAnotherBusRefusesTheAttach)
{
    auto* bus = make<AnalogBus>(1, u"Analog Bus");
    // The card routes a signal on bus 2 (as read from an older configuration).
    MStatus status;
    // The card is attached directly, without a bus output as its user, so the conflict is known to
    // the card alone. Bus 1 then meets the card's own refusal, kSignalInUse, and not kBusInUse as
    // in the test before.
    ASSERT_EQ(loadCard->attachAnalogBus(2, &status), 1);
    ListItem item(loadCard->getSignalChoice()->getItemNameAt(1), nullptr);
    ASSERT_EQ(loadCard->selectAnalogSignal(item, &status), 1);
    EXPECT_EQ(choose(bus, loadCard, &status), 0);
    EXPECT_EQ(status.getNumber(), HardwareSlot::kSignalInUse);
    EXPECT_EQ(bus->getDevice(), nullptr);
    EXPECT_EQ(bus->isDefined(), 0);
    // The refused attach must leave the card as it was, still on bus 2 and without the refused bus
    // among its users.
    EXPECT_EQ(loadCard->getBusNumber(), 2);
    EXPECT_EQ(loadCard->hasUser(bus), 0);
}

TEST_F(AnalogBusTest, DeletingTheDeviceDisconnects)
{
    auto* bus = make<AnalogBus>(2, u"Analog Bus");
    MStatus status;
    ASSERT_EQ(choose(bus, strokeCard, &status), 1);
    // A signal is routed as well, so the deletion is tested on a device in full use.
    ASSERT_EQ(pickSignal(bus, 0, &status), 1);
    // The card goes with its input's type.
    auto* holder = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(0));
    ASSERT_EQ(holder->getTypeList().setSelectedName(Text(u"None"), &status), 1) << status.displayText().toUtf8();
    // The card is gone with the input's former type, so the pointer is cleared to keep it from
    // being used again.
    strokeCard = nullptr;
    EXPECT_EQ(bus->getDevice(), nullptr);
    EXPECT_EQ(bus->isDefined(), 0);
    EXPECT_EQ(bus->signalChoice.isLocked(), 1);
    EXPECT_EQ(bus->deviceChoice.getSelectedObject(), system->disconnectSlot);
    EXPECT_EQ(devicesOffered(bus), (std::vector<std::string>{"Disconnect", "Load:Conditioner"}));
}

TEST_F(AnalogBusTest, RecordComesBackWithItsDevice)
{
    // The slot is a local object made for output 1, which is why the device read back must report
    // bus 1.
    SystemOutputSignal holder(system.get(), OutputSignal::KindAnalogBus, 1, nullptr);
    auto* bus = cvCast<AnalogBus>(holder.getOutput());
    MStatus status;
    ASSERT_EQ(choose(bus, loadCard, &status), 1);
    ASSERT_EQ(pickSignal(bus, 1, &status), 1);
    detach(bus);
    auto backSlot = readWithSystem<SystemOutputSignal>(writeWithSystem(*system, &holder));
    ASSERT_NE(backSlot.object, nullptr);
    auto* back = cvCast<AnalogBus>(backSlot->getOutput());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->getDevice(), nullptr);
    // The device is compared by name, since the card found after reading belongs to the other
    // system and has another address.
    EXPECT_EQ(back->getDevice()->getName(), Text(u"Load:Conditioner"));
    EXPECT_EQ(back->getDevice()->getBusNumber(), 1);
    EXPECT_EQ(back->isDefined(), 1);
    EXPECT_EQ(back->getDevice()->hasUser(back), 1);
    EXPECT_EQ(back->signalChoice.getSelectedName(), loadCard->getSignalChoice()->getItemNameAt(1));
    listSensors(*system);
    listSensors(*backSlot.system);
    EXPECT_TRUE(back->isEqual(bus));
    // The bus output without an owner answers with its choice as it is.
    AnalogBus loose;
    EXPECT_EQ(loose.getSignalList(), &loose.signalChoice);
}

} // namespace

namespace {

// Inherits the two conditioner cards, so a valve driver shows up as a fourth entry, after
// "Disconnect" and both cards.
class ValveBusTest : public AnalogBusTest
{
protected:
    ControllerCtrlChan* channelOne()
    {
        auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(0));
        return slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
    }
    // Picking a drive type replaces the channel's driver, so the new one is read from the channel
    // after the choice. A pointer returned by an earlier call must not be used again.
    ValveDriver* pickDrive(const char16_t* type)
    {
        MStatus status;
        EXPECT_EQ(channelOne()->driveTypeChoice.setSelectedName(Text(type), &status), 1);
        return channelOne()->valveDriver;
    }
};

TEST_F(ValveBusTest, AValveDriverPutsItsReadoutOnTheBus)
{
    auto* bus = make<AnalogBus>(2, u"Analog Bus");
    ValveDriver* none = channelOne()->valveDriver;
    // Built from the channel's present name. The driver's name does not contain its type, so the
    // same text is expected for None, the dual card and the single card.
    const std::string name = channelOne()->getName().toUtf8() + ":Valve";
    EXPECT_EQ(none->getName().toUtf8(), name);
    EXPECT_EQ(devicesOffered(bus), (std::vector<std::string>{"Disconnect", "Stroke:Conditioner", "Load:Conditioner"}))
        << "a None driver is no device";
    ValveDriver* dual = pickDrive(u"Dual 371 Valve");
    ASSERT_NE(cvCast<DriverDual371>(dual), nullptr);
    EXPECT_EQ(devicesOffered(bus),
              (std::vector<std::string>{"Disconnect", "Stroke:Conditioner", "Load:Conditioner", name}));
    MStatus status;
    ASSERT_EQ(choose(bus, dual, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(bus->signalChoice.getList(), dual->getSignalChoice());
    // "Balance B" is the fifth readout of the dual card, code 6.
    ASSERT_EQ(pickSignal(bus, 4, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(dual->isBusInUse(), 1);
    // The bus works with positions and the driver with codes: position 4 in the list gives code 6
    // here, and position 2 of the single card gives code 5 below.
    EXPECT_EQ(dual->getSelectedIndex(), 6);
    EXPECT_EQ(dual->getSelectedName(), Text(u"Balance B"));

    // Another drive type deletes the driver: the bus lets it go.
    ValveDriver* single = pickDrive(u"371 Valve");
    EXPECT_EQ(bus->getDevice(), nullptr);
    EXPECT_EQ(bus->deviceChoice.getSelectedObject(), system->disconnectSlot);
    // The list looks the same as before the change because the name is the same, but the entry now
    // stands for the new driver, which the bus has to choose again.
    EXPECT_EQ(devicesOffered(bus),
              (std::vector<std::string>{"Disconnect", "Stroke:Conditioner", "Load:Conditioner", name}));
    ASSERT_EQ(choose(bus, single, &status), 1);
    ASSERT_EQ(pickSignal(bus, 2, &status), 1);
    EXPECT_EQ(single->getSelectedIndex(), 5) << "Balance A";
}

} // namespace
