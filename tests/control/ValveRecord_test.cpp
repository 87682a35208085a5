// Valve drivers in the configuration file: each kind written and read back with its
// channel, the settings sent again after reading (and a refusal there), and records
// of a version this program does not read.
#include "tests/control/ValveFixture.h"

#include "core/system/RepairNotice.h"

#include "core/objects/SysPlusGenList.h"

namespace {

// The fixture gives three channels one driver kind each, with settings moved away from their
// defaults, so that a value lost in the file would show. The tests then write the system, read it
// into a second one and compare the two, or look at the calls the reading makes. ScriptedOperator
// and RepairNotice show what the user would be told.
class ValveRecordTest : public ValveTest
{
protected:
    // Channel 1 a dual driver balanced together, channel 2 an inverted 371 driver,
    // channel 3 a 375/376 driver with its own inner loop.
    void buildDrivers(int runMode)
    {
        buildStation(runMode);
        MStatus status;
        // The channel gets its own name because a driver's name is built from it, as in
        // "Torsion:Valve". The comparison of names after reading then covers a changed name too.
        ASSERT_EQ(controller(1)->getNameParm().puts(Text(u"Axial")), 1);
        DriverDual371* dual = choose<DriverDual371>(1, u"Dual 371 Valve");
        ASSERT_NE(dual, nullptr);
        // Balance B must be set before Combined is chosen, because Combined locks it.
        ASSERT_EQ(dual->balanceB().setValue(-0.25f, &status), 1);
        ASSERT_EQ(dual->balanceControls().setSelectedName(Text(u"Combined"), &status), 1);
        ASSERT_EQ(dual->ditherFrequency().setValue(400.0f, &status), 1);
        // The polarity is set on the driver that channel 2 has before the 371 is chosen. The tests
        // expect the 371 to be Inverted, so the polarity has to survive the change of drive type.
        ASSERT_EQ(driver(2)->polarity.setState(1, &status), 1);
        Driver371* single = choose<Driver371>(2, u"371 Valve");
        ASSERT_NE(single, nullptr);
        ASSERT_EQ(single->balanceA().setValue(0.5f, &status), 1);
        Driver375* inner = choose<Driver375>(3, u"375/376 Valve");
        ASSERT_NE(inner, nullptr);
        ASSERT_EQ(inner->spoolZero().setValue(-2.0f, &status), 1);
        ASSERT_EQ(inner->acGain().setValue(4.0f, &status), 1);
        ASSERT_EQ(inner->integrator().setSelectedName(Text(u"Out"), &status), 1);
        ASSERT_EQ(inner->rateInput().setSelectedName(Text(u"Spool Position"), &status), 1);
    }

    // Two configurations must not wait for controller events at once: the one read
    // takes the events over, as when the program reads a file.
    std::unique_ptr<System> readBack()
    {
        system->stopSystemEvents();
        return writtenAndRead(*system);
    }

    // Gives null when the channel is not a controller channel. Callers assert on the result before
    // they use it.
    static ValveDriver* driverOf(System& s, int n)
    {
        auto* ch = cvCast<ControllerCtrlChan>(channel(s, n));
        return ch ? ch->valveDriver : nullptr;
    }
};

TEST_F(ValveRecordTest, EachKindComesBackEqualWithItsChannel)
{
    buildDrivers(KRMObject::TotalSim);
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    MStatus status;
    // This is the post-load check. It can replace a driver, so it has to run before the drivers
    // are compared.
    ASSERT_EQ(back->migrateToHardware(&status), 1) << status.displayText().toUtf8();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ValveDriver* mine = driver(n);
        ValveDriver* theirs = driverOf(*back, n);
        ASSERT_NE(theirs, nullptr);
        // The class name is compared ahead of the contents, so a driver read as another kind is
        // reported as that and not just as unequal.
        EXPECT_STREQ(theirs->iam()->name(), mine->iam()->name());
        EXPECT_TRUE(theirs->isEqual(mine)) << "driver records differ";
        // The driver must point to the channel of the system it was read into, not to the one it
        // was written from.
        EXPECT_EQ(theirs->getChannel(), channel(*back, n));
        EXPECT_EQ(theirs->getName(), mine->getName());
        EXPECT_EQ(theirs->getDriveType(), mine->getDriveType());
        EXPECT_EQ(theirs->getPolarity(), mine->getPolarity());
        auto* ch = cvCast<ControllerCtrlChan>(channel(*back, n));
        // The drive type is held in three places: the driver, the channel's driveType and the
        // channel's choice. After reading, all three must agree.
        EXPECT_EQ(ch->driveType, mine->getDriveType());
        EXPECT_EQ(ch->driveTypeChoice.getSelectedName(), mine->getTypeName());
        EXPECT_GE(back->analogOutputList->getIndexOfItem(theirs), 0) << "offered to the analog buses";
    }
    auto* dual = cvCast<DriverDual371>(driverOf(*back, 1));
    ASSERT_NE(dual, nullptr);
    // Balance B keeps its -0.25 in the record although Combined has locked it, so a later return
    // to Separate finds the old value.
    EXPECT_FLOAT_EQ(dual->balanceBValue(), -0.25f);
    EXPECT_FLOAT_EQ(dual->ditherFrequency().getValue(), 400.0f);
    EXPECT_EQ(dual->balanceSelectionCode(), DriverDual371::Combined);
    EXPECT_TRUE(dual->balanceB().isLocked());
    // The record must not leave balance B with a range of its own; as in a newly built driver, it
    // refers to the driver's one balance range.
    EXPECT_EQ(dual->balanceB().getRange(), &dual->balanceRange());
    auto* single = cvCast<Driver371>(driverOf(*back, 2));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->polarity.getSelectedName(), Text(u"Inverted"));
    EXPECT_FLOAT_EQ(single->balanceAValue(), 0.5f);
    auto* inner = cvCast<Driver375>(driverOf(*back, 3));
    ASSERT_NE(inner, nullptr);
    // storedValue() reads what the driver itself keeps, apart from the Number shown to the user.
    // Both have to be restored.
    EXPECT_FLOAT_EQ(inner->storedValue(Driver375::SpoolZero), -2.0f);
    EXPECT_EQ(inner->choiceCode(Driver375::Integrator), 0);
    EXPECT_EQ(inner->integrator().getSelectedName(), Text(u"Out"));
    EXPECT_EQ(inner->choiceCode(Driver375::RateInput), 1);

    // The read drivers follow their channels and take changes again.
    ASSERT_EQ(channel(*back, 1)->getNameParm().puts(Text(u"Torsion")), 1);
    EXPECT_EQ(dual->getName(), Text(u"Torsion:Valve"));
    ASSERT_EQ(inner->acGain().setValue(6.0f, &status), 1);
    // The new value arrives in the driver's store, which shows that the read parameter is
    // connected to its driver again.
    EXPECT_FLOAT_EQ(inner->storedValue(Driver375::AcGain), 6.0f);
    ASSERT_EQ(dual->balanceControls().setSelectedName(Text(u"Separate"), &status), 1);
    EXPECT_FALSE(dual->balanceB().isLocked());
}

// Locks that come from the hydraulics belong to the running state and must not be carried over by
// the file. The lock on balance B comes from a setting and must be.
TEST_F(ValveRecordTest, ASetupSavedWithTheHydraulicsOnReadsBackFreeWithThemOff)
{
    buildDrivers(KRMObject::TotalSim);
    // Event 22 switches the hydraulics on and so locks the set-up items before the system is
    // written. The end of the test shows the same event doing this on the system read back.
    system->onHydraulicsEvent(22);
    std::unique_ptr<System> back = readBack();
    ASSERT_NE(back, nullptr);
    // With the hydraulics on, the locks would be right and the checks below would mean nothing, so
    // the test stops here in that case.
    ASSERT_EQ(back->hydraulicsOn, 0);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ValveDriver* read = driverOf(*back, n);
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(read->polarity.isLocked());
        EXPECT_FALSE(read->setupTrigger.isLocked());
    }
    auto* dual = cvCast<DriverDual371>(driverOf(*back, 1));
    ASSERT_NE(dual, nullptr);
    EXPECT_FALSE(dual->balanceControls().isLocked());
    EXPECT_TRUE(dual->balanceB().isLocked()) << "balance B follows Combined, not the hydraulics";
    auto* inner = cvCast<Driver375>(driverOf(*back, 3));
    ASSERT_NE(inner, nullptr);
    for (auto c : {Driver375::InnerLoopPolarity, Driver375::RateInput, Driver375::Integrator})
        EXPECT_FALSE(inner->choice(c).isLocked()) << c;

    // The set-up items still lock with the next hydraulics on.
    back->onHydraulicsEvent(22);
    EXPECT_TRUE(dual->polarity.isLocked());
    EXPECT_TRUE(dual->balanceControls().isLocked());
    EXPECT_TRUE(inner->integrator().isLocked());
}

TEST_F(ValveRecordTest, AfterReadingThe375SendsItsElevenSettingsAgain)
{
    buildDrivers(KRMObject::RealController);
    // Picks from the journal the calls that concern channel 3 and cuts them to the function name:
    // "ValSpoolZero(13, -2)" becomes "ValSpoolZero". The type query is left out. The Aio calls are
    // matched by output 8 or slot 13, and the comma in "(8," keeps an output such as 80 from
    // matching.
    auto slot13 = [] {
        std::vector<std::string> out;
        for (const std::string& c : krm_test::calls())
            if ((c.rfind("Val", 0) == 0 && c.rfind("ValGetType", 0) != 0 && c.find("(13") != std::string::npos) ||
                c.rfind("AioMapOutputs(8,", 0) == 0 || c.rfind("AioSetDAScale(8,", 0) == 0 ||
                c.rfind("AioEnableValve(13)", 0) == 0)
                out.push_back(c.substr(0, c.find('(')));
        return out;
    };
    krm_test::clearJournal();
    std::unique_ptr<System> back = readBack();
    ASSERT_NE(back, nullptr);
    // The whole sequence is compared, so an added, dropped or moved call fails. The eleven
    // settings run from ValBalA to ValResetSel; the calls ahead of them set up the output, the
    // valve, its polarity and the balance selection. AioSetDAScale is expected twice.
    EXPECT_EQ(slot13(), (std::vector<std::string>{"AioMapOutputs", "AioSetDAScale", "AioEnableValve",
                                                  "ValGetMasterOscFreq", "ValValvePhase", "AioSetDAScale",
                                                  "ValValveSelect", "ValBalSel", "ValBalA", "ValDitherAmp",
                                                  "ValDitherFreq", "ValSpoolZero", "ValRateGain", "ValInnerLoopGain",
                                                  "ValPhaseAdjust", "ValAcGain", "ValXducerPolarity", "ValRateInput",
                                                  "ValResetSel"}));
    // The values come from the record: -2 as set in buildDrivers(), and 0 below as the code of
    // Out.
    EXPECT_EQ(krm_test::calls("ValSpoolZero"), std::vector<std::string>{"ValSpoolZero(13, -2)"});
    EXPECT_EQ(krm_test::calls("ValResetSel"), std::vector<std::string>{"ValResetSel(13, 0)"});
    EXPECT_EQ(driverOf(*back, 3)->isInError(), 0);
    // The first system read is released before the journal is cleared, so nothing it does on its
    // way out can be counted in the second reading.
    back.reset();

    // A refusal in the middle: the rest is not sent, its message is kept, and the
    // post-load check gives the channel a None driver.
    krm_test::clearJournal();
    krm_test::injectStatus("ValSpoolZero", 1061);
    back = readBack();
    ASSERT_NE(back, nullptr);
    ValveDriver* read = driverOf(*back, 3);
    EXPECT_EQ(read->errorStatus().getNumber(), 1145);
    // ValRateGain comes directly after the refused call and ValResetSel is the last in the
    // sequence. Neither being sent shows that the driver stops at the first refusal.
    EXPECT_TRUE(krm_test::calls("ValRateGain").empty());
    EXPECT_TRUE(krm_test::calls("ValResetSel").empty());
    MStatus status;
    // A refused driver does not make the load fail: the check returns 1 and repairs the channel
    // instead.
    ASSERT_EQ(back->migrateToHardware(&status), 1) << status.displayText().toUtf8();
    auto* ch = cvCast<ControllerCtrlChan>(channel(*back, 3));
    // The base class name stands for the None driver, so the 375/376 driver has been replaced and
    // not merely marked. The pointer taken before the check must not be used any more.
    EXPECT_STREQ(ch->valveDriver->iam()->name(), "ValveDriver");
    EXPECT_EQ(ch->driveType, ControllerCtrlChan::DriveNone);
    EXPECT_EQ(ch->driveTypeChoice.getSelectedName(), Text(u"None"));
    // ... and says so, with the controller's reason.
    const std::vector<Text> told = RepairNotice::takeLines();
    // One line means that the two other drivers raised no notice. The assertion also guards the
    // access to the first element.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].toUtf8(), "Control Channel 3:Valve: the controller refused its settings (Error in setting valve "
                                "spool zero); its drive type was set to None.");
}

TEST_F(ValveRecordTest, ARefusalAfterReadingKeepsTheFailingCallsMessage)
{
    buildDrivers(KRMObject::RealController);
    // Channel 1's dual driver is the first to send its balance.
    krm_test::clearJournal();
    // The injected status is spent on the first ValBalA, the one for slot 11. Channel 2's driver
    // sends a balance as well and gets through, which is why it is expected to be free of errors
    // at the end.
    krm_test::injectStatus("ValBalA", 1061);
    std::unique_ptr<System> back = readBack();
    ASSERT_NE(back, nullptr);
    ValveDriver* read = driverOf(*back, 1);
    ASSERT_EQ(read->isInError(), 1);
    EXPECT_EQ(read->errorStatus().getNumber(), 1141) << "the balance, not the dither frequency";
    EXPECT_TRUE(krm_test::calls("ValDitherFreq(11").empty());
    EXPECT_EQ(driverOf(*back, 2)->isInError(), 0);
}

// Writes a 371 record of another version under the 371's class name.
class LaterDriver371 : public Driver371
{
public:
    using Driver371::Driver371;
    // Starts with version 2 and puts a double and an object behind the base part. The reader has
    // to pass over contents it has no layout for, including a nested object.
    void putTo(VArchiver& archiver) override
    {
        archiver.putLong(2);
        ValveDriver::putTo(archiver);
        archiver.putDouble(0.75);
        archiver.putObject(&name_);
    }
};

TEST_F(ValveRecordTest, AKindRecordOfAnotherVersionIsSkippedQuietlyAndReplaced)
{
    buildStation(KRMObject::TotalSim);
    LaterDriver371 later(system.get(), controller(1), 1, 1);
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(&later);
    // A marker directly behind the record. If the reader consumed too little or too much of the
    // record, the next long would not be 1234.
    out.putLong(1234);
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    // It must be in place before the record is read, since a message would come up during the
    // reading.
    ScriptedOperator op; // any message fails the test
    std::unique_ptr<VObject> read(in.getObject());
    EXPECT_EQ(in.getLong(), 1234) << "the stream stays aligned";
    auto* d = cvCast<Driver371>(read.get());
    // Reading still yields a Driver371, because the record carries that class name. It is the
    // error status that marks it as unusable, not a null pointer.
    ASSERT_NE(d, nullptr);
    MStatus status;
    EXPECT_EQ(d->getErrorStatus(&status), 0) << "replaced by the post-load check";
    EXPECT_EQ(d->getDriveType(), ValveDriver::Drive371);
    EXPECT_EQ(op.messages().size(), 0u);
}

} // namespace
