// The limit detector every input with a controller channel owns: limits and their
// checks, the actions of both sides with their links and the rollback of a pair the
// controller refused, trips reaching the fault list and resets, records.

#include "outputs/detectors/LimitDetector.h"
#include "platform/parameters/Range.h"
#include "tests/outputs/ActionsFixture.h"
#include "tests/support/ScriptedOperator.h"

#include <string>
#include <vector>

namespace {

class LimitDetectorTest : public ActionsConfigurationTest
{
protected:
    // Input 3 as a DC input named Load with a full scale of -10..10; its detector.
    LimitDetector* loadDetector()
    {
        load = makeInput(3, u"DC Conditioner", u"Load");
        auto* detector = cvCast<LimitDetector>(load ? dynamic_cast<KRMSysObject*>(load->getLimits()) : nullptr);
        EXPECT_NE(detector, nullptr);
        if (!detector)
            return nullptr;
        load->fullScaleRange.setRange(-10.0f, 10.0f, load->fullScaleRange.getDimension(), 0.0f);
        MStatus status;
        EXPECT_EQ(detector->setLimits(5.0f, -5.0f, &status), 1);
        krm_test::clearJournal();
        return detector;
    }
    std::string adLimit(int side, const char* value) const
    {
        return "AioSetADLimit(" + std::to_string(load->channel) + ", " + std::to_string(side) + ", " + value + ")";
    }
    std::string limitEnable(int lower, int upper) const
    {
        return "AioLimitEnable(" + std::to_string(load->channel) + ", " + std::to_string(lower) + ", " +
               std::to_string(upper) + ")";
    }

    InputSignal* load = nullptr;
};

} // namespace

TEST_F(LimitDetectorTest, EveryInputWithAChannelOwnsOneBoundToTheDisabledAction)
{
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->getSignal(), load);
    EXPECT_GE(system->limitDetectorList->getIndexOfItem(detector), 0);
    EXPECT_EQ(detector->getName(), Text(u"Load"));
    EXPECT_EQ(detector->getTag(), Text(u"Input:Load:LimitDetector"));
    ASSERT_EQ(load->getNameParm().puts(Text(u"Force")), 1);
    EXPECT_EQ(detector->getName(), Text(u"Force"));
    EXPECT_EQ(detector->getTag(), Text(u"Input:Force:LimitDetector"));

    // Both sides start on the Disabled action, which never enters the reference lists.
    EXPECT_EQ(detector->getAction(), action(1));
    EXPECT_EQ(detector->getLowerAction(), action(1));
    EXPECT_EQ(detector->getUses().getCount(), 0);
    EXPECT_EQ(action(1)->getUsers().getCount(), 0);
    EXPECT_EQ(detector->getActionChoice().getList(), system->actionValidList);

    // The detector goes with its input.
    const int before = system->limitDetectorList->getCount();
    auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(2));
    ASSERT_EQ(slot->getTypeList().setSelectedName(Text(u"None")), 1);
    EXPECT_LT(system->limitDetectorList->getIndexOfItem(detector), 0);
    EXPECT_LE(system->limitDetectorList->getCount(), before);
}

TEST_F(LimitDetectorTest, LimitEditsAreCheckedAgainstTheOtherLimitAndTheRangeEnds)
{
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    struct Case
    {
        bool upper;
        float value;
        bool withStatus;
        long message; // 0: accepted
        float upperAfter, lowerAfter;
    } cases[] = {
        {true, 2.0f, true, 0, 2.0f, -5.0f},
        {true, -5.0f, true, 1240, 2.0f, -5.0f},   // equal to the lower limit
        {true, -7.0f, true, 1240, 2.0f, -5.0f},   // below it
        {true, 9.999999f, true, 0, 10.0f, -5.0f}, // the range maximum, taken exactly
        {false, 10.0f, true, 1241, 10.0f, -5.0f}, // equal to the upper limit
        {false, -3.0f, true, 0, 10.0f, -3.0f},
        {false, -10.0f, true, 0, 10.0f, -10.0f},
        // Without a status the range ends pass unchecked, even on the wrong side.
        {true, -10.0f, false, 0, -10.0f, -10.0f},
        {false, 10.0f, false, 0, -10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.upper ? "upper " : "lower ") << c.value);
        MStatus status;
        Number& limit = c.upper ? detector->getUpperLimit() : detector->getLowerLimit();
        const int answer = limit.setValue(c.value, c.withStatus ? &status : nullptr);
        EXPECT_EQ(answer, c.message ? 0 : 1);
        EXPECT_EQ(status.getNumber(), c.message);
        EXPECT_FLOAT_EQ(detector->getUpperValue(), c.upperAfter);
        EXPECT_FLOAT_EQ(detector->getLowerValue(), c.lowerAfter);
    }

    MStatus status;
    EXPECT_EQ(detector->setLimits(3.0f, 3.0f, &status), 1) << "equal limits are taken";
    EXPECT_EQ(detector->setLimits(2.0f, 3.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1240);
    EXPECT_FLOAT_EQ(detector->getUpperValue(), 3.0f);
    EXPECT_FLOAT_EQ(detector->getLowerValue(), 3.0f);

    // A calculation's new range end is followed before the signal's range holds it,
    // without a message and without the other limit holding it back.
    ScriptedOperator op;
    detector->setLowerValue(-20.0f);
    detector->setUpperValue(-15.0f);
    EXPECT_FLOAT_EQ(detector->getLowerValue(), -20.0f);
    EXPECT_FLOAT_EQ(detector->getUpperValue(), -15.0f);
    EXPECT_EQ(detector->getLowerLimit().getRange(), &load->fullScaleRange);
    EXPECT_TRUE(op.messages().empty());
}

TEST_F(LimitDetectorTest, ControllerGetsUpperLimitFirstAndKeepsItWhenTheLowerIsRefused)
{
    start(KRMObject::RealController);
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    MStatus status;
    ASSERT_EQ(detector->setLimits(4.0f, -4.0f, &status), 1);
    EXPECT_EQ(krm_test::calls("AioSetADLimit"), (std::vector<std::string>{adLimit(1, "4"), adLimit(0, "-4")}));
    EXPECT_EQ(krm_test::property("ADLimit", {int32_t(load->channel), int32_t(1)}), CallArgs{4.0f});
    EXPECT_EQ(krm_test::property("ADLimit", {int32_t(load->channel), int32_t(0)}), CallArgs{-4.0f});

    // The controller refuses the lower limit: the new upper limit stays, sent and shown.
    krm_test::injectStatus("AioSetADLimit", 0);
    krm_test::injectStatus("AioSetADLimit", 1234);
    EXPECT_EQ(detector->setLimits(6.0f, -6.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1032);
    EXPECT_FLOAT_EQ(detector->getUpperValue(), 6.0f);
    EXPECT_FLOAT_EQ(detector->getUpperLimit().getValue(), 6.0f);
    EXPECT_FLOAT_EQ(detector->getLowerValue(), -4.0f);

    // A refused upper limit changes nothing.
    krm_test::injectStatus("AioSetADLimit", 1234);
    EXPECT_EQ(detector->setLimits(8.0f, -8.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1033);
    EXPECT_FLOAT_EQ(detector->getUpperValue(), 6.0f);
    // An edit the controller refuses is not stored either.
    krm_test::injectStatus("AioSetADLimit", 1234);
    EXPECT_EQ(detector->getUpperLimit().setValue(7.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1033);
    EXPECT_FLOAT_EQ(detector->getUpperValue(), 6.0f);
}

TEST_F(LimitDetectorTest, ActionPairIsSentAndARefusedPairIsRolledBack)
{
    start(KRMObject::RealController);
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    Action* indicate = action(2);
    Action* hydOff = action(3);

    MStatus status;
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(indicate, &status), 1);
    EXPECT_EQ(krm_test::calls("AioLimitEnable"), std::vector<std::string>{limitEnable(1, 2)});
    EXPECT_EQ(krm_test::property("LimitActions", {int32_t(load->channel)}), (CallArgs{int32_t(1), int32_t(2)}));
    EXPECT_TRUE(indicate->hasUser(detector));
    EXPECT_TRUE(detector->hasUse(indicate));

    // The controller refuses the new pair: choice, links and controller stay on Indicate.
    krm_test::clearJournal();
    krm_test::injectStatus("AioLimitEnable", 1234);
    EXPECT_EQ(detector->getActionChoice().setSelectedObject(hydOff, &status), 0);
    EXPECT_EQ(status.getNumber(), 1034);
    EXPECT_EQ(detector->getAction(), indicate);
    EXPECT_EQ(detector->getActionChoice().getSelectedObject(), indicate);
    EXPECT_TRUE(indicate->hasUser(detector));
    EXPECT_FALSE(hydOff->hasUser(detector));
    EXPECT_FALSE(detector->hasUse(hydOff));
    EXPECT_EQ(krm_test::property("LimitActions", {int32_t(load->channel)}), (CallArgs{int32_t(1), int32_t(2)}));

    // The same action on both sides is listed once; changing one side keeps it for the other.
    ASSERT_EQ(detector->getLowerActionChoice().setSelectedObject(indicate, &status), 1);
    EXPECT_EQ(indicate->getUsers().getCount(), 1);
    EXPECT_EQ(detector->getUses().getCount(), 1);
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(hydOff, &status), 1);
    EXPECT_TRUE(indicate->hasUser(detector));
    EXPECT_TRUE(detector->hasUse(indicate));
    EXPECT_TRUE(hydOff->hasUser(detector));
    EXPECT_EQ(krm_test::property("LimitActions", {int32_t(load->channel)}), (CallArgs{int32_t(2), int32_t(3)}));

    // Back to the Disabled action on both sides: every link goes.
    detector->selectDefaultActions();
    EXPECT_EQ(detector->getUses().getCount(), 0);
    EXPECT_FALSE(indicate->hasUser(detector));
    EXPECT_FALSE(hydOff->hasUser(detector));
    EXPECT_EQ(krm_test::property("LimitActions", {int32_t(load->channel)}), (CallArgs{int32_t(1), int32_t(1)}));

    // A pick without an object is refused and binds nothing.
    ListItem empty(Text(u"nothing"), nullptr);
    EXPECT_EQ(detector->setAction(empty, &status), 0);
    EXPECT_EQ(status.getNumber(), 1001);
    EXPECT_EQ(detector->getAction(), action(1));
}

TEST_F(LimitDetectorTest, TripReachesTheFaultListAndTheResetEventsClearIt)
{
    start(KRMObject::RealController);
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(system->faultList.getCount(), 0);

    // The controller raises the upper trip of the input's A/D channel.
    ASSERT_TRUE(krm_test::fire("Aio:" + std::to_string(load->channel) + ":1"));
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 1; }));
    EXPECT_EQ(system->faultList.getItemNameAt(0), Text(u"Load - Upper Limit Detector"));
    ASSERT_TRUE(krm_test::fire("Aio:" + std::to_string(load->channel) + ":0"));
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 2; }));
    EXPECT_EQ(system->faultList.getItemNameAt(1), Text(u"Load - Lower Limit Detector"));

    // The detector reset re-arms every A/D limit at once.
    krm_test::clearJournal();
    ASSERT_TRUE(krm_test::fire("Hio:33"));
    ASSERT_TRUE(runUntil([&] { return !krm_test::calls("AioResetADLimits").empty(); }));
    EXPECT_EQ(krm_test::calls("AioResetADLimits").size(), 1u);
    // The interlock reset empties the fault list.
    ASSERT_TRUE(krm_test::fire("Hio:32"));
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 0; }));
}

// A tripped detector watches no more until it is reset: its text is the only sign, so
// the interlock reset leaves it in the fault list (with the detector still tripped)
// and only the detector's own reset takes it away.
TEST_F(LimitDetectorTest, ATripsTextStaysThroughTheInterlockResetUntilTheDetectorReset)
{
    start(KRMObject::RealController);
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    const Text upper(u"Load - Upper Limit Detector");
    ASSERT_TRUE(krm_test::fire("Aio:" + std::to_string(load->channel) + ":1"));
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 1; }));
    EXPECT_TRUE(detector->isTripped());
    ASSERT_TRUE(krm_test::fire("Hio:23"));
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 2; }));

    krm_test::clearJournal();
    ASSERT_TRUE(krm_test::fire("Hio:32"));
    ASSERT_TRUE(runUntil([&] { return !krm_test::calls("IlkResetSoftFail").empty(); }));
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 1; }));
    EXPECT_EQ(system->faultList.getItemNameAt(0), upper) << "the interlock's text goes, the detector's stays";
    EXPECT_TRUE(detector->isTripped());

    ASSERT_TRUE(krm_test::fire("Hio:33"));
    ASSERT_TRUE(runUntil([&] { return !krm_test::calls("AioResetADLimits").empty(); }));
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 0; }));
    EXPECT_FALSE(detector->isTripped());
    EXPECT_TRUE(detector->tripTexts().empty());
}

TEST_F(LimitDetectorTest, DetectorsAndActionsReadBackAsTheyWereWritten)
{
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    MStatus status;
    ASSERT_EQ(detector->setLimits(7.0f, -2.0f, &status), 1);
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(action(4), &status), 1);
    ASSERT_EQ(detector->getLowerActionChoice().setSelectedObject(action(2), &status), 1);

    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    auto* slot = cvCast<SystemInputSignal>(back->inputHardwareList->getItemAt(2));
    ASSERT_NE(slot, nullptr);
    auto* read = cvCast<LimitDetector>(dynamic_cast<KRMSysObject*>(slot->getHeldSignal()->getLimits()));
    ASSERT_NE(read, nullptr);
    // The checks after loading bring the configuration up to the station.
    ASSERT_EQ(back->migrateToHardware(&status), 1) << status.displayText().toUtf8();
    EXPECT_TRUE(read->isEqual(detector));
    EXPECT_EQ(read->getActionChoice().getList(), back->actionValidList);
    EXPECT_EQ(read->getLowerActionChoice().getList(), back->actionValidList);
    EXPECT_EQ(read->getActionChoice().getSelectedName(), Text(u"Interlock"));
    EXPECT_EQ(read->getLowerActionChoice().getSelectedName(), Text(u"Indicate"));
    EXPECT_EQ(read->getSignal(), slot->getHeldSignal());
    EXPECT_FLOAT_EQ(read->getUpperValue(), 7.0f);
    EXPECT_FLOAT_EQ(read->getLowerValue(), -2.0f);
    // The actions it binds are the read configuration's own, linked again.
    auto* interlock = cvCast<SystemAction>(back->actionHardwareList->getItemAt(3))->getHeldAction();
    auto* indicate = cvCast<SystemAction>(back->actionHardwareList->getItemAt(1))->getHeldAction();
    EXPECT_EQ(read->getAction(), interlock);
    EXPECT_EQ(read->getLowerAction(), indicate);
    EXPECT_TRUE(interlock->hasUser(read));
    EXPECT_TRUE(indicate->hasUser(read));
    EXPECT_GE(back->limitDetectorList->getIndexOfItem(read), 0);
    // A pick made on the read configuration reaches the detector.
    auto* hydOff = cvCast<SystemAction>(back->actionHardwareList->getItemAt(2))->getHeldAction();
    ASSERT_EQ(read->getLowerActionChoice().setSelectedObject(hydOff, &status), 1);
    EXPECT_EQ(read->getLowerAction(), hydOff);
}

// A damaged file lists a second detector for a signal that has one, and a detector of
// no signal: the signal keeps the detector read first, and the detectors nobody holds
// leave the list and go (before, the second one took the signal over and the first
// was never released, and one without a signal stayed in the list for good).
TEST_F(LimitDetectorTest, ADetectorNoSignalHoldsIsNotKeptFromAFile)
{
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    MStatus status;
    ASSERT_EQ(detector->setLimits(7.0f, -2.0f, &status), 1);
    const int listed = system->limitDetectorList->getCount();
    auto* second = new LimitDetector(0, system.get(), load);
    auto* loose = new LimitDetector(0, system.get(), nullptr);
    system->limitDetectorList->addItem(Text(u"second"), second);
    system->limitDetectorList->addItem(Text(u"loose"), loose);
    std::unique_ptr<System> back = writtenAndRead(*system);
    system->limitDetectorList->removeItem(second);
    system->limitDetectorList->removeItem(loose);
    delete second;
    delete loose;
    EXPECT_EQ(load->getLimits(), static_cast<InputLimitDetector*>(detector)) << "another detector's end leaves it";
    ASSERT_NE(back, nullptr);

    EXPECT_EQ(back->limitDetectorList->getCount(), listed);
    auto* slot = cvCast<SystemInputSignal>(back->inputHardwareList->getItemAt(2));
    auto* read = cvCast<LimitDetector>(dynamic_cast<KRMSysObject*>(slot->getHeldSignal()->getLimits()));
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->getUpperValue(), 7.0f) << "the detector read first stays the signal's";
    for (int i = 0; i < back->limitDetectorList->getCount(); ++i) {
        auto* held = dynamic_cast<const ResettableObject*>(back->limitDetectorList->getItemAt(i));
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->isHeld()) << i;
    }
}

TEST_F(LimitDetectorTest, AReadingPastTheLimitTripsAtTheControllersTickAndItsInterlockReachesTheFaultList)
{
    const krm_test::SteppedTime stepped;
    start(KRMObject::RealController);
    LimitDetector* detector = loadDetector();
    ASSERT_NE(detector, nullptr);
    MStatus status;
    ASSERT_EQ(detector->getActionChoice().setSelectedObject(action(4), &status), 1) << "the Interlock action";
    ASSERT_TRUE(krm_test::setHydraulics(1, 2));
    ASSERT_TRUE(runUntil([&] { return system->hydraulicsOn == 1; }));

    // The load stands beyond the upper limit: no poll, the stand's ticks find it.
    krm_test::setProperty("Reading", {int32_t(load->channel)}, {8.0f});
    krm_test::stepTime(0.01);
    ASSERT_TRUE(runUntil([&] { return system->faultList.getCount() == 2 && system->hydraulicsOn == 0; }));
    EXPECT_EQ(system->faultList.getItemNameAt(0), Text(u"Load - Upper Limit Detector"));
    EXPECT_EQ(system->faultList.getItemNameAt(1), Text(u"Controller InterLock"));
    EXPECT_EQ(krm_test::hydraulics(1), 0) << "the interlock took the hydraulics off";
}
