// The hardware slot's bus states, the hydraulic manifolds' profile configuration and
// events, and the load-path-stiffness choice.

#include "core/objects/HardwareSlot.h"
#include "core/objects/HydSM.h"
#include "core/objects/LoadPathStiffness.h"
#include "platform/parameters/ListItem.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace doubles;

// A card that routes the signals of its choice ("Sig A", "Sig B") when asked.
class RoutingSlot : public HardwareSlot
{
public:
    // The position in this choice is the signal's index: Sig A is 0 and Sig B is 1. The slot takes
    // over ownership of the list.
    RoutingSlot(System* owner, short slot, const Text& name) : HardwareSlot(owner, slot, name)
    {
        auto choice = std::make_unique<GenList>();
        choice->addItem(u"Sig A", nullptr);
        choice->addItem(u"Sig B", nullptr);
        setSignalChoice(std::move(choice));
    }
    // A name outside the choice arrives here as a negative index and is passed to the base class,
    // which refuses it with 1270. Otherwise the slot notes the index and marks its bus as in use,
    // and from then on it refuses another bus.
    int validateAnalogSignal(short index, MStatus* status) override
    {
        if (index < 0)
            return HardwareSlot::validateAnalogSignal(index, status);
        busInUse_ = 1;
        selectedIndex_ = index;
        return 1;
    }
};

// One action and what the slot must show right after it. The steps run on the same slot, so each
// one starts from the state the step before it left.
struct BusStep
{
    const char* action; // "attach n", "detach", "select <name>"
    int result;
    long message;
    short bus;
    long inUse;
};

TEST_F(ObjectModelTest, HardwareSlotBusStates)
{
    RoutingSlot slot(system.get(), 3, u"Conditioner 3");
    const std::vector<BusStep> steps{
        {"attach 1", 1, 0, 1, 0},      // free -> taken
        {"attach 1", 1, 0, 1, 0},      // its own bus again
        {"attach 2", 1, 0, 2, 0},      // taken, routing nothing: the other bus takes it over
        {"select Sig B", 1, 0, 2, 1},  // taken -> routing
        {"attach 1", 0, 1271, 2, 1},   // routing refuses another bus
        {"select Sig C", 0, 1270, 2, 1}, // not in the choice: index -1, refused
        {"detach", 1, 0, -1, 0},       // routing -> free
        {"attach 1", 1, 0, 1, 0},
    };
    for (const BusStep& s : steps) {
        std::string action = s.action;
        // The status starts at 1091 although a successful step expects 0, so the slot must reset
        // the status itself when it succeeds.
        MStatus status(1091);
        int result = 0;
        // "attach " and "select " are both seven characters long, so substr(7) gives the bus
        // number or the signal name: "select Sig B" yields "Sig B".
        if (action.starts_with("attach "))
            result = slot.attachAnalogBus(static_cast<short>(std::stoi(action.substr(7))), &status);
        else if (action == "detach")
            result = slot.detachAnalogBus(&status);
        else {
            ListItem item(Text::fromUtf8(action.substr(7)), nullptr);
            result = slot.selectAnalogSignal(item, &status);
        }
        EXPECT_EQ(result, s.result) << action;
        EXPECT_EQ(status.getNumber(), s.message) << action;
        EXPECT_EQ(slot.getBusNumber(), s.bus) << action;
        EXPECT_EQ(slot.isBusInUse(), s.inUse) << action;
    }
    // Neither the refused Sig C nor the detach and new attach has cleared the last accepted
    // choice.
    EXPECT_EQ(slot.getSelectedName().str(), u"Sig B");
    EXPECT_EQ(slot.getSelectedIndex(), 1);
}

TEST_F(ObjectModelTest, PlainSlotRefusesEverySignalAndIsTheNoneObject)
{
    // The system has one slot for the disconnected state. It is created here only if the system
    // does not have it yet.
    if (!system->disconnectSlot)
        system->disconnectSlot = new HardwareSlot(system.get(), -1, Text::resource(2021));
    HardwareSlot& disconnect = *system->disconnectSlot;
    EXPECT_EQ(disconnect.getName().str(), u"Disconnect");
    // The disconnect slot is its own none object, and the card below refers to the same one.
    EXPECT_EQ(disconnect.getNoneObject(), &disconnect);
    RoutingSlot card(system.get(), 2, u"Valve 2");
    EXPECT_EQ(card.getNoneObject(), &disconnect);
    ListItem item(u"Sig A", nullptr);
    MStatus status;
    EXPECT_EQ(disconnect.selectAnalogSignal(item, &status), 0);
    EXPECT_EQ(status.getNumber(), 1270);
    EXPECT_TRUE(disconnect.getSelectedName().isEmpty());
    EXPECT_EQ(disconnect.getSelectedIndex(), -1);
}

class ManifoldTest : public ObjectModelTest
{
protected:
    // The manifold gets a plain pointer to its channel, so the fixture keeps the channel alive.
    // The vector holds pointers, and a later make() that makes it grow does not move the channels.
    std::unique_ptr<HydSM> make(short channelNumber)
    {
        channels.push_back(std::make_unique<ControlChannel>(system.get(), Text(u"Channel"), channelNumber));
        return std::make_unique<HydSM>(system.get(), channels.back().get());
    }
    void TearDown() override
    {
        channels.clear();
        ObjectModelTest::TearDown();
    }
    std::vector<std::unique_ptr<ControlChannel>> channels;
};

TEST_F(ManifoldTest, ProportionalManifoldConfiguresTheController)
{
    writeProfile("[Hydraulic_Section]\nMan_Type_2=3\nLow_Rate=5\nHigh_Rate=50\nOff_Rate=10\nLow_Level=20.5\n");
    // The run mode has to be set before make(), because the manifold sends its configuration while
    // it is being built.
    KRMObject::programRunMode = KRMObject::RealController;
    krm_test::clearJournal();
    auto hsm = make(2);
    // Man_Type_2=3 gives the type, and with no slave key manifold 2 is its own master, hence (2,
    // 3, 2). In the second call 20.5, 5, 50 and 10 are Low_Level, Low_Rate, High_Rate and
    // Off_Rate; the 100 is not in the profile and is a default.
    EXPECT_EQ(krm_test::calls("Hio"),
              (std::vector<std::string>{"HioSetHsmConfig(2, 3, 2)", "HioPropValve(20.5, 5, 100, 50, 10)"}));
    EXPECT_EQ(hsm->getRelation(), 0);
    EXPECT_EQ(hsm->getMasterNumber(), 2);
    EXPECT_EQ(hsm->getLowLevel(), 20.5f);
}

// Relation is 2 for a slave, 1 for a manifold that is not configured and 0 for its own master, as
// in the test before. The slave has type 0 as well, yet it is sent to the controller, because
// Man_Slave_3 names manifold 1 as its master.
TEST_F(ManifoldTest, SlaveAndUnconfiguredManifolds)
{
    writeProfile("[Hydraulic_Section]\nMan_Type_3=0\nMan_Slave_3=1\nMan_Type_4=x7\nMan_Type_2=3x\n");
    KRMObject::programRunMode = KRMObject::RealController;
    krm_test::clearJournal();
    auto slave = make(3);
    EXPECT_EQ(krm_test::calls("Hio"), (std::vector<std::string>{"HioSetHsmConfig(3, 0, 1)"}));
    EXPECT_EQ(slave->getMasterNumber(), 1);
    EXPECT_EQ(slave->getRelation(), 2);

    auto none = make(1); // no keys at all
    EXPECT_EQ(none->getManifoldType(), 0);
    EXPECT_EQ(none->getMasterNumber(), 0);
    EXPECT_EQ(none->getRelation(), 1);
    auto notANumber = make(4);
    EXPECT_EQ(notANumber->getManifoldType(), 0);
    auto trailing = make(2);
    EXPECT_EQ(trailing->getManifoldType(), 0) << "a number followed by text is not a number";
}

TEST_F(ManifoldTest, SimulationReadsTheProfileWithoutControllerCalls)
{
    writeProfile("[Hydraulic_Section]\nMan_Type_1=3\nLow_Rate=5\n");
    krm_test::clearJournal();
    auto hsm = make(1);
    EXPECT_EQ(hsm->getManifoldType(), 3);
    EXPECT_EQ(hsm->getLowRate(), 5);
    EXPECT_TRUE(krm_test::calls("Hio").empty());
    EXPECT_EQ(hsm->getStateIndex(), HydSM::StateOff);
}

// Receives the state callbacks and keeps the states in order of arrival.
struct StateLog
{
    std::vector<int> states;
    int on(int state)
    {
        states.push_back(state);
        return 1;
    }
};

TEST_F(ManifoldTest, EventsOfItsOwnManifoldSetTheState)
{
    auto hsm1 = make(1);
    auto hsm2 = make(2);
    StateLog log;
    hsm2->conStateChangeCB(HydSM::StateChangeCB(&log, &StateLog::on));
    // The same callback is connected a second time on purpose. The log below holds each state
    // once, so a repeated connection must not be added.
    hsm2->conStateChangeCB(HydSM::StateChangeCB(&log, &StateLog::on));
    // The event number is a base plus the manifold's number, with base 22 for Off, 26 for Low and
    // 30 for High. Manifold 2 therefore listens to 24, 28 and 32, and manifold 1 gets Low as 27.
    system->dispatch->dispatchEvent(28); // manifold 2 Low
    EXPECT_EQ(hsm2->getStateIndex(), HydSM::StateLow);
    EXPECT_EQ(hsm1->getStateIndex(), HydSM::StateOff);
    system->dispatch->dispatchEvent(27); // manifold 1 Low: not manifold 2's
    EXPECT_EQ(hsm1->getStateIndex(), HydSM::StateLow);
    system->dispatch->dispatchEvent(32); // manifold 2 High
    system->dispatch->dispatchEvent(24); // manifold 2 Off
    EXPECT_EQ(log.states, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(hsm2->getStateChoice().getSelectedName().str(), u"Off");

    // Destroying a manifold must remove its callbacks, or the dispatcher would call an object that
    // is gone. Event 23 belongs to manifold 1, which stays connected.
    hsm2.reset(); // leaves the dispatcher
    EXPECT_EQ(system->dispatch->getEventCallbackCount(24), 0);
    EXPECT_EQ(system->dispatch->getEventCallbackCount(23), 1);
}

// Number 0 would turn the bases themselves, 22 and 26, into event numbers, so a manifold without a
// number must not connect at all.
TEST_F(ManifoldTest, ManifoldWithoutNumberIsNotConnectedUntilItHasOne)
{
    auto hsm = make(0);
    EXPECT_EQ(system->dispatch->getEventCallbackCount(22), 0); // not another source's events
    EXPECT_EQ(system->dispatch->getEventCallbackCount(26), 0);
    channels.back()->setNumber(2);
    // takeChannelNumber() reads the number from the channel and makes the connections left out at
    // construction. The count of 1 for each event shows that they are made once.
    hsm->takeChannelNumber();
    EXPECT_EQ(hsm->getManifoldNumber(), 2);
    for (int id : {24, 28, 32})
        EXPECT_EQ(system->dispatch->getEventCallbackCount(id), 1) << id;
    system->dispatch->dispatchEvent(32);
    EXPECT_EQ(hsm->getStateIndex(), HydSM::StateHigh);
}

TEST_F(ManifoldTest, FrameFlagFollowsTheSystem)
{
    auto hsm = make(1);
    system->frameType = 0;
    EXPECT_EQ(hsm->hasHpsFrame(), 0);
    // The flag is changed under an existing manifold, so it has to be looked up at each call and
    // not kept from construction.
    system->frameType = 1;
    EXPECT_EQ(hsm->hasHpsFrame(), 1);
}

class StiffnessTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Two sections are there for their edge cases: one bears the name of the fixed first
        // choice, and B has a description of 1500 characters, more than the parameter holds.
        writeFile(dir / "lpk.ini", "[A]\nDescription=Set A\n[<<No Correction>>]\nDescription=x\n[B]\n"
                                   "Description=" + std::string(1500, 'd') + "\n");
    }
};

TEST_F(StiffnessTest, ChoicesStartWithNoCorrection)
{
    LoadPathStiffness lps(system.get());
    MStatus status;
    ASSERT_EQ(lps.setDataSet(u"B", &status), 1);
    OneOfList* choice = lps.getDataSetChoices();
    // The file has three sections, but the one named like the fixed entry must not appear a second
    // time. So the count is 3 and not 4.
    ASSERT_EQ(choice->getCount(), 3);
    EXPECT_EQ(choice->getItemNameAt(0).str(), u"<<No Correction>>");
    EXPECT_EQ(choice->getItemNameAt(1).str(), u"A");
    EXPECT_EQ(choice->getItemNameAt(2).str(), u"B");
    EXPECT_EQ(choice->getSelectedName().str(), u"B");
    lps.getDataSetChoices(); // a second build replaces the first
    lps.freeDataSetChoices();
    EXPECT_EQ(lps.getDataSetChoice().getCount(), 0);
}

TEST_F(StiffnessTest, SettingASetAppliesItOrKeepsTheOldOne)
{
    LoadPathStiffness lps(system.get());
    EXPECT_EQ(lps.getSelectedName().str(), u"<<No Correction>>");
    EXPECT_EQ(lps.getDescription().gets().str(), u"No Load Path Stiffness Correction");
    MStatus status;
    EXPECT_EQ(lps.setDataSet(u"A", &status), 1);
    EXPECT_EQ(lps.getSelectedName().str(), u"A");
    EXPECT_EQ(lps.getDescription().gets().str(), u"Set A");
    // An unknown set is refused before anything changes, so A stays selected.
    EXPECT_EQ(lps.setDataSet(u"Gone", &status), 0);
    EXPECT_EQ(status.getNumber(), 1370);
    EXPECT_EQ(lps.getSelectedName().str(), u"A");
    EXPECT_EQ(lps.setDataSet(u"B", &status), 1);
    // The 1500 characters of B's description are cut to fit. A long description is no reason to
    // refuse the set.
    EXPECT_LE(lps.getDescription().gets().length(), 1023);
    EXPECT_EQ(lps.setDataSet(u"", &status), 1);
    EXPECT_EQ(lps.getDescription().gets().str(), u"No Load Path Stiffness Correction");
    EXPECT_EQ(lps.setDataSet(u"<<No Correction>>", &status), 1);

    Text out;
    // This only looks a description up and does not select the set. On failure it clears the
    // output, which still held "Set A" from the call before.
    EXPECT_EQ(lps.getDataSetDescription(u"A", out, &status), 1);
    EXPECT_EQ(out.str(), u"Set A");
    EXPECT_EQ(lps.getDataSetDescription(u"Gone", out, &status), 0);
    EXPECT_EQ(status.getNumber(), 1371);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(StiffnessTest, SetThatNoLongerExistsFallsBackToNoCorrection)
{
    LoadPathStiffness lps(system.get());
    MStatus status;
    ASSERT_EQ(lps.setDataSet(u"A", &status), 1);
    std::string bytes = write({&lps});
    // The file is replaced between writing and reading, so the record names set A while only B
    // exists. Reading must still give an object, with no correction selected.
    writeFile(dir / "lpk.ini", "[B]\nDescription=Set B\n");
    auto back = read(bytes, 1);
    auto* read = back->at<LoadPathStiffness>(0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getSelectedName().str(), u"<<No Correction>>");
}

} // namespace
