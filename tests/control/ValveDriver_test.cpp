// The valve driver every Controller channel owns: its card slot and D/A routing,
// polarity, readout on an analog bus, its name after the channel, and the drive type
// change that replaces it.
#include "tests/control/ValveFixture.h"

#include "core/objects/SysPlusGenList.h"
#include "core/system/RepairNotice.h"

namespace {

class ValveDriverTest : public ValveTest
{
};

TEST_F(ValveDriverTest, AValveCardCarriesTheChannelsDriveOnItsDAOutput)
{
    beforeBuild = [] { krm_test::setProperty("ValveType", {int32_t(14)}, {int32_t(5)}); };
    build(KRMObject::RealController, 3, {}, "Valve_Slot_3=14\n");
    const struct
    {
        int channel;
        int slot;
        int output;
    } cases[] = {{1, 11, 10}, {3, 14, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        const std::string s = std::to_string(c.slot), o = std::to_string(c.output);
        const int16_t source = MciGetChanNum(2, static_cast<int16_t>(c.channel));
        ASSERT_EQ(driver(c.channel)->getSlotNumber(), c.slot);
        EXPECT_EQ(krm_test::property("OutputSource", {int32_t(c.output)}), (CallArgs{int32_t(source)}));
        EXPECT_EQ(krm_test::property("ValveEnabled", {int32_t(c.slot)}), (CallArgs{}));
        // A new driver routes again; its drive is off until a valve kind scales it.
        krm_test::clearJournal();
        ValveDriver fresh(system.get(), controller(c.channel), static_cast<short>(c.channel), 1);
        EXPECT_EQ(callsOf({"AioMapOutputs", "AioSetDAScale", "AioEnableValve", "ValGetMasterOscFreq"}),
                  (std::vector<std::string>{"AioMapOutputs(" + o + ", " + std::to_string(source) + ")",
                                            "AioSetDAScale(" + o + ", 0, 0)", "AioEnableValve(" + s + ")",
                                            "ValGetMasterOscFreq(" + s + ")"}));
        EXPECT_FLOAT_EQ(fresh.getMasterOscillator(), 10000.0f);
    }
}

TEST_F(ValveDriverTest, ASlotThatIsNoValveCardIsNeverRouted)
{
    const struct
    {
        std::string keys;
        short slot;
    } cases[] = {{"", 0}, {"Valve_Slot_3=4\n", 4}, {"Valve_Slot_3=13\n", 13}};
    // A slot that is no whole number of the box's slots ("-2", "eleven", "13abc") stops
    // the start-up by name before any driver reads it (the profile's key checks).
    // The box is fitted with a card in the slot the profile names: slot 13's is taken
    // out this time.
    beforeBuild = [] { krm_test::setProperty("ValveType", {int32_t(13)}, {int32_t(0)}); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        build(KRMObject::RealController, 3, {}, c.keys);
        krm_test::clearJournal();
        ValveDriver fresh(system.get(), controller(3), 3, 1);
        EXPECT_EQ(fresh.getSlotNumber(), c.slot);
        EXPECT_TRUE(callsOf({"AioMapOutputs", "AioSetDAScale", "AioEnableValve", "ValGetMasterOscFreq"}).empty());
        EXPECT_FLOAT_EQ(fresh.getMasterOscillator(), 10000.0f);
    }
}

TEST_F(ValveDriverTest, ACardWhoseKindTheControllerWouldNotTellDrivesNoValve)
{
    // Slot 13 holds a card still driving a valve at full scale; at start-up the
    // controller would not tell its kind, so the slot counts as holding no valve card.
    beforeBuild = [] {
        krm_test::setProperty("ValveType", {int32_t(13)}, {int32_t(5)});
        krm_test::setProperty("DAScale", {int32_t(ValveDriver::daOutputOf(13))}, {1.0f, 0.0f});
        krm_test::injectStatus("ValGetType", 1061, true);
    };
    build(KRMObject::RealController, 3, {}, "Valve_Slot_3=13\n");
    krm_test::clearInjections();
    // The operator is told the slot was taken as empty.
    EXPECT_NE(RepairNotice::take().toUtf8().find("Slot 13: the controller did not tell the kind of its valve card"),
              std::string::npos);
    ASSERT_FALSE(driver(3)->hasValveCard());
    // Whatever the card tells now, the drive the screen does not show is switched off,
    // and the card is neither routed nor enabled.
    for (const bool tells : {true, false}) {
        SCOPED_TRACE(tells);
        krm_test::setProperty("DAScale", {int32_t(ValveDriver::daOutputOf(13))}, {1.0f, 0.0f});
        if (!tells)
            krm_test::injectStatus("ValGetType", 1061, true);
        krm_test::clearJournal();
        ValveDriver fresh(system.get(), controller(3), 3, 1);
        krm_test::clearInjections();
        EXPECT_EQ(fresh.selectionRefusal(), 0);
        EXPECT_EQ(callsOf({"AioMapOutputs", "AioSetDAScale", "AioEnableValve"}),
                  std::vector<std::string>{"AioSetDAScale(8, 0, 0)"});
        EXPECT_FLOAT_EQ(ControllerCall::toFloat(
                            krm_test::property("DAScale", {int32_t(ValveDriver::daOutputOf(13))}).value()[0]),
                        0.0f);
    }
    // A switch-off the controller refuses is the driver's refused selection.
    krm_test::injectStatus("AioSetDAScale", 1061, true);
    ValveDriver refused(system.get(), controller(3), 3, 1);
    krm_test::clearInjections();
    EXPECT_EQ(refused.selectionRefusal(), 1061);
}

TEST_F(ValveDriverTest, AnUnreadableOscillatorGivesTheDefaultDitherRange)
{
    buildStation(KRMObject::RealController);
    krm_test::setProperty("ValMasterOscFreq", {}, {12800.0f});
    Driver371 ours(system.get(), controller(1), 1, 1);
    EXPECT_FLOAT_EQ(ours.ditherFrequencyRange().getMinimum(), 25.0f);
    EXPECT_FLOAT_EQ(ours.ditherFrequencyRange().getMaximum(), 6400.0f);
    krm_test::injectStatus("ValGetMasterOscFreq", 1061);
    Driver371 unread(system.get(), controller(1), 1, 1);
    EXPECT_FLOAT_EQ(unread.getMasterOscillator(), 10000.0f);
    EXPECT_FLOAT_EQ(unread.ditherFrequencyRange().getMinimum(), 19.53125f);
    EXPECT_FLOAT_EQ(unread.ditherFrequencyRange().getMaximum(), 5000.0f);
}

TEST_F(ValveDriverTest, PolarityNeedsAValveSlotAndTheCardsConsent)
{
    buildStation(KRMObject::RealController, "");
    // Channel 3 has no Valve_Slot key: every polarity change is refused.
    ValveDriver* none = driver(3);
    MStatus status;
    EXPECT_EQ(none->setPolarity(0, &status), 0);
    EXPECT_EQ(status.getNumber(), 1140);
    EXPECT_EQ(none->polarity.setState(1, &status), 0);
    EXPECT_EQ(none->polarity.getState(), 0);
    EXPECT_EQ(none->getPolarity(), 1);
    // A refused first send keeps the polarity asked for.
    ValveDriver inverted(system.get(), controller(3), 3, 0);
    EXPECT_EQ(inverted.getPolarity(), 0);
    EXPECT_EQ(inverted.polarity.getState(), 1);

    ValveDriver* ours = driver(1);
    krm_test::clearJournal();
    ASSERT_EQ(ours->polarity.setState(1, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(krm_test::calls("ValValvePhase"), std::vector<std::string>{"ValValvePhase(11, 0)"});
    EXPECT_EQ(ours->getPolarity(), 0);
    krm_test::injectStatus("ValValvePhase", 1061);
    EXPECT_EQ(ours->polarity.setState(0, &status), 0);
    EXPECT_EQ(status.getNumber(), 1140);
    EXPECT_EQ(ours->getPolarity(), 0);
    EXPECT_EQ(ours->polarity.getState(), 1);
}

TEST_F(ValveDriverTest, TheReadoutGoesOnAndOffTheBus)
{
    buildStation(KRMObject::RealController);
    ValveDriver* d = driver(1);
    MStatus status;
    ListItem balanceA(Text(u"Balance A"), nullptr), disconnected(Text(u"Disconnected"), nullptr);
    // No bus holds the card.
    EXPECT_EQ(d->selectAnalogSignal(balanceA, &status), 0);
    EXPECT_EQ(status.getNumber(), 1272);

    ASSERT_EQ(d->attachAnalogBus(2, &status), 1);
    krm_test::clearJournal();
    ASSERT_EQ(d->selectAnalogSignal(balanceA, &status), 1);
    EXPECT_EQ(callsOf({"ValReadout", "AioSetBusOut"}),
              (std::vector<std::string>{"ValReadout(11, 2, 5)", "AioSetBusOut(2, 1)"}));
    EXPECT_EQ(d->isBusInUse(), 1);
    EXPECT_EQ(d->getSelectedIndex(), 5);

    // "Disconnected" keeps the bus but frees it; a detach then changes nothing.
    krm_test::clearJournal();
    ASSERT_EQ(d->selectAnalogSignal(disconnected, &status), 1);
    EXPECT_EQ(callsOf({"ValReadout", "AioSetBusOut"}),
              (std::vector<std::string>{"ValReadout(11, 0, 7)", "AioSetBusOut(2, 0)"}));
    EXPECT_EQ(d->isBusInUse(), 0);
    EXPECT_EQ(d->getBusNumber(), 2);
    krm_test::clearJournal();
    ASSERT_EQ(d->detachAnalogBus(&status), 1);
    EXPECT_TRUE(krm_test::calls().empty());
    EXPECT_EQ(d->getBusNumber(), 2);

    // A refusal of either call changes nothing.
    for (const char* refused : {"ValReadout", "AioSetBusOut"}) {
        SCOPED_TRACE(refused);
        krm_test::injectStatus(refused, 1061);
        EXPECT_EQ(d->selectAnalogSignal(balanceA, &status), 0);
        EXPECT_EQ(status.getNumber(), 1160);
        EXPECT_EQ(d->isBusInUse(), 0);
        EXPECT_EQ(d->getSelectedIndex(), 7);
    }
    // A text that is no readout picks "Current A"; while in use another bus is refused.
    ListItem odd(Text(u"Spool"), nullptr);
    ASSERT_EQ(d->selectAnalogSignal(odd, &status), 1);
    EXPECT_EQ(d->getSelectedIndex(), 0);
    EXPECT_EQ(d->attachAnalogBus(1, &status), 0);
    EXPECT_EQ(status.getNumber(), 1271);
    krm_test::clearJournal();
    ASSERT_EQ(d->detachAnalogBus(&status), 1);
    EXPECT_EQ(callsOf({"ValReadout", "AioSetBusOut"}),
              (std::vector<std::string>{"ValReadout(11, 0, 7)", "AioSetBusOut(2, 0)"}));
    EXPECT_EQ(d->getBusNumber(), -1);
    EXPECT_EQ(d->getSelectedName(), Text(u"Disconnected"));
}

TEST_F(ValveDriverTest, TheReadoutsOfEachKind)
{
    buildStation(KRMObject::TotalSim);
    auto names = [](ValveDriver* d) {
        std::vector<Text> out;
        for (int i = 0; i < d->getSignalChoice()->getCount(); ++i)
            out.push_back(d->getSignalChoice()->getItemNameAt(i));
        return out;
    };
    EXPECT_EQ(names(driver(1)), (std::vector<Text>{u"Disconnected", u"Current A", u"Balance A"}));
    EXPECT_EQ(names(choose<DriverDual371>(1, u"Dual 371 Valve")),
              (std::vector<Text>{u"Disconnected", u"Current A", u"Balance A", u"Current B", u"Balance B"}));
    EXPECT_EQ(names(choose<Driver375>(1, u"375/376 Valve")), (std::vector<Text>{u"Disconnected", u"Current A",
                                                                               u"Balance A", u"Spool Position",
                                                                               u"Rate", u"Error"}));
    // Only the valve kinds are offered to the analog buses.
    EXPECT_LT(system->analogOutputList->getIndexOfItem(driver(2)), 0);
    EXPECT_GE(system->analogOutputList->getIndexOfItem(driver(1)), 0);
}

TEST_F(ValveDriverTest, TheDriverIsNamedAfterItsChannel)
{
    buildStation(KRMObject::TotalSim);
    ControllerCtrlChan* ch = controller(1);
    ASSERT_EQ(ch->getNameParm().puts(Text(u"Axial")), 1);
    EXPECT_EQ(driver(1)->getName(), Text(u"Axial:Valve"));
    const int followers = ch->nameChangeCallbackCount();
    Driver371* kind = choose<Driver371>(1, u"371 Valve");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->getName(), Text(u"Axial:Valve"));
    EXPECT_EQ(ch->nameChangeCallbackCount(), followers) << "the old driver left the channel's callbacks";
    ASSERT_EQ(ch->getNameParm().puts(Text(u"Torsion")), 1);
    EXPECT_EQ(kind->getName(), Text(u"Torsion:Valve"));
    // A driver whose name was never set leaves the callbacks too.
    {
        ValveDriver unnamed;
        unnamed.channel = ch;
    }
    EXPECT_EQ(ch->nameChangeCallbackCount(), followers);
}

TEST_F(ValveDriverTest, ADriveTypeChangeKeepsThePolarityAndIsRefusedUnderPressure)
{
    buildStation(KRMObject::RealController);
    ControllerCtrlChan* ch = controller(1);
    MStatus status;
    ASSERT_EQ(driver(1)->polarity.setState(1, &status), 1);
    krm_test::clearJournal();
    Driver371* kind = choose<Driver371>(1, u"371 Valve");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->getPolarity(), 0);
    EXPECT_EQ(kind->polarity.getState(), 1);
    EXPECT_EQ(krm_test::calls("ValValvePhase"), std::vector<std::string>{"ValValvePhase(11, 0)"});
    EXPECT_EQ(callsOf({"AioSetDAScale", "ValValveSelect", "ValBalSel"}),
              (std::vector<std::string>{"AioSetDAScale(10, 0, 0)", "AioSetDAScale(10, 1, 0)",
                                        "ValValveSelect(11, 1)", "ValBalSel(11, 1)"}));

    system->onHydraulicsEvent(22);
    EXPECT_EQ(ch->driveTypeChoice.setSelectedName(Text(u"Dual 371 Valve"), &status), 0);
    EXPECT_EQ(status.getNumber(), 1153);
    EXPECT_EQ(status.displayText(), Text(u"Cannot change the drive type while hydraulics are on"));
    EXPECT_EQ(driver(1), kind);
    EXPECT_EQ(ch->driveTypeChoice.getSelectedName(), Text(u"371 Valve"));
    system->onHydraulicsEvent(21);
    EXPECT_NE(choose<DriverDual371>(1, u"Dual 371 Valve"), nullptr);
}

TEST_F(ValveDriverTest, HydraulicsOnLocksTheSetupItemsOnly)
{
    buildStation(KRMObject::TotalSim);
    ValveDriver* none = driver(2);
    DriverDual371* dual = choose<DriverDual371>(1, u"Dual 371 Valve");
    Driver375* inner = choose<Driver375>(3, u"375/376 Valve");
    ASSERT_TRUE(dual && inner);
    for (long on : {1L, 0L}) {
        SCOPED_TRACE(on);
        system->onHydraulicsEvent(on ? 22 : 21);
        for (ValveDriver* d : {none, static_cast<ValveDriver*>(dual), static_cast<ValveDriver*>(inner)}) {
            EXPECT_EQ(d->polarity.isLocked(), on);
            EXPECT_EQ(d->setupTrigger.isLocked(), on);
        }
        EXPECT_EQ(dual->balanceControls().isLocked(), on);
        EXPECT_FALSE(dual->balanceA().isLocked());
        EXPECT_FALSE(dual->ditherAmplitude().isLocked());
        for (auto c : {Driver375::InnerLoopPolarity, Driver375::RateInput, Driver375::Integrator})
            EXPECT_EQ(inner->choice(c).isLocked(), on);
        for (int v = 0; v < Driver375::kValues; ++v)
            EXPECT_FALSE(inner->value(static_cast<Driver375::Value>(v)).isLocked());
    }
    // A driver made while the hydraulics are on starts locked.
    system->onHydraulicsEvent(22);
    Driver375 late(system.get(), controller(3), 3, 1);
    EXPECT_TRUE(late.integrator().isLocked());
    EXPECT_TRUE(late.setupTrigger.isLocked());
    system->onHydraulicsEvent(21);
}

TEST_F(ValveDriverTest, ANoneDriverHasNoReportAndNoViews)
{
    buildStation(KRMObject::TotalSim);
    EXPECT_TRUE(reportLines(*driver(1)).empty());
    EXPECT_EQ(driver(1)->makeView(nullptr, ValveDriver::ViewAdjust), nullptr);
    EXPECT_EQ(driver(1)->getTypeName(), Text(u"None"));
    EXPECT_EQ(driver(1)->setupTrigger.getParmName(), Text(u"Setup"));
}

} // namespace
