// Conditioned inputs (through the AC input): defaults, zeroing and its lock, auto zero,
// the card's A/D settings, sensor assignment and release, range read-back, the check
// after loading, calibration information, views, the slot holder's factory and the record.

#include "core/system/RepairNotice.h"
#include "signals/ACConditioner.h"
#include "signals/ACInput.h"
#include "signals/InputViewFactory.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/CondInputFixture.h"

#include <QWidget>

#include <algorithm>

namespace {

// Compares whole journal entries, so the arguments must match too: "CdSetInputType(5, 1)" is not
// found when the call was made for another input.
bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Writes its record with a version this program does not read.
class FutureACInput : public ACInput
{
public:
    using ACInput::ACInput;
    void putTo(VArchiver& a) override
    {
        // The version goes out ahead of the base part. UnknownRecordVersionIsRefusedByName reads
        // these bytes back as a plain ACInput.
        a.putLong(2);
        CondInputSignal::putTo(a);
        a.putObject(&name_);
    }
};

} // namespace

// Makes an input in three run modes while the controller holds an offset of 12.5. Only the real
// controller's offset is taken over; both simulations start at 0. The input type is sent in
// ControllerDefSim and RealController but not in TotalSim.
TEST_F(CondInputTest, NewInputDefaultsPerRunMode)
{
    struct Case
    {
        int mode;
        float controllerOffset;
        float zeroOffset;
        bool typeSent;
    };
    for (const Case c :
         {Case{KRMObject::TotalSim, 12.5f, 0.0f, false}, Case{KRMObject::ControllerDefSim, 12.5f, 0.0f, true},
          Case{KRMObject::RealController, 12.5f, 12.5f, true}}) {
        start(c.mode);
        // Set before the input is made, because the constructor picks the offset up. The 5 is the
        // input's index, the same one given to the constructor below.
        krm_test::setProperty("InputOffsetZero", {int32_t(5)}, {c.controllerOffset});
        // Cleared just before construction, so the type call looked for further down can only come
        // from making the input.
        krm_test::clearJournal();
        ACInput input(system.get(), 5, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
        // The connector label is J followed by the index, so input 5 sits at J5.
        EXPECT_EQ(input.connectorLabel, Text(u"J5")) << c.mode;
        EXPECT_FLOAT_EQ(input.zeroOffset, c.zeroOffset) << c.mode;
        EXPECT_FLOAT_EQ(input.zeroOffsetNumber.getValue(), c.zeroOffset) << c.mode;
        EXPECT_EQ(input.zeroLocked, 0);
        EXPECT_EQ(input.zeroLock.getStateName(input.zeroLock.getState()), Text(u"Unlock"));
        EXPECT_FLOAT_EQ(input.zeroRange.getMinimum(), -100.0f);
        EXPECT_FLOAT_EQ(input.zeroRange.getMaximum(), 100.0f);
        EXPECT_EQ(input.zeroRange.getDimension().name(), Text(u"Percent"));
        EXPECT_EQ(input.typeName, Text(u"AC Conditioner"));
        EXPECT_EQ(input.typeCode, 1);
        EXPECT_EQ(input.isConcrete(), 1);
        // Without a sensor the input is not defined and its full scale is 0 to 0. That differs
        // from an input whose sensor was released, which has 1 and -1.
        EXPECT_EQ(input.isDefined(), 0);
        EXPECT_FLOAT_EQ(input.fullScaleMax, 0.0f);
        EXPECT_FLOAT_EQ(input.fullScaleMin, 0.0f);
        ASSERT_NE(cvCast<ACConditioner>(input.getConditioner()), nullptr);
        EXPECT_EQ(input.getConditioner()->getName(), input.getName() + Text(u":Conditioner"));
        EXPECT_EQ(contains(krm_test::calls("CdSetInputType"), "CdSetInputType(5, 1)"), c.typeSent) << c.mode;
        EXPECT_EQ(input.hasPaneAction(), 1);
        Text label;
        EXPECT_EQ(input.getPaneActionLabel(label), 1);
        EXPECT_EQ(label, Text(u"Auto Zero"));
    }
}

// The lock closes each way to a new offset tried here: the number and the trigger report
// themselves locked, the direct setter fails with 1047 and the pane action fails with a message.
TEST_F(CondInputTest, ZeroLockRefusesZeroingUntilUnlocked)
{
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(input.zeroLock.setState(1, &status), 1);
    EXPECT_EQ(input.zeroLocked, 1);
    EXPECT_EQ(input.zeroOffsetNumber.isLocked(), 1);
    EXPECT_EQ(input.autoZeroTrigger.isLocked(), 1);
    EXPECT_EQ(input.setZeroOffset(10.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1047);
    Text message;
    EXPECT_EQ(input.doPaneAction(message), 0);
    EXPECT_EQ(message, Text(u"The zero value is locked"));
    // Neither refused attempt may have moved the offset, so it still has its starting value.
    EXPECT_FLOAT_EQ(input.zeroOffset, 0.0f);

    // Unlocking goes through the same state parameter, and afterwards both the number and the pane
    // action work again.
    ASSERT_EQ(input.zeroLock.setState(0, &status), 1);
    EXPECT_EQ(input.zeroOffsetNumber.isLocked(), 0);
    EXPECT_EQ(input.zeroOffsetNumber.setValue(10.0f, &status), 1);
    EXPECT_FLOAT_EQ(input.zeroOffset, 10.0f);
    EXPECT_EQ(input.doPaneAction(message), 1);
    EXPECT_EQ(message, Text(u"Input Signal Auto Zeroed"));
}

// In simulation no controller can measure an offset, so the input supplies fixed ones. They depend
// on the route: the trigger gives 80 and the pane action gives 50.
TEST_F(CondInputTest, AutoZeroInSimulationGivesFixedOffsets)
{
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    EXPECT_EQ(input.autoZeroTrigger.fire(&status), 1);
    EXPECT_FLOAT_EQ(input.zeroOffset, 80.0f);
    // The shown value is checked beside the stored one, since the operator's number has to follow
    // an offset that was not typed into it.
    EXPECT_FLOAT_EQ(input.zeroOffsetNumber.getShownValue(), 80.0f);
    Text message;
    EXPECT_EQ(input.doPaneAction(message), 1);
    EXPECT_FLOAT_EQ(input.zeroOffset, 50.0f);
    EXPECT_FLOAT_EQ(input.zeroOffsetNumber.getShownValue(), 50.0f);
    // Neither route may reach the controller here, be it to ask for zeroing or to send the
    // resulting offset.
    EXPECT_TRUE(krm_test::calls("CdInputAutoZero").empty());
    EXPECT_TRUE(krm_test::calls("CdSetInputOffsetZero").empty());
}

// Runs both auto zero routes against accepted, refused and failed controller calls, then follows
// an offset coming from the controller and one being sent to it.
TEST_F(CondInputTest, ZeroingOnTheController)
{
    start(KRMObject::RealController);
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    struct Case
    {
        int16_t injected;
        long triggerReport; // 0: accepted
        const char16_t* paneMessage;
    };
    // KRM_ZERO_REFUSED has a report of its own, 1049, because the input is in use as feedback.
    // Another failure, here 1500, becomes the general 1050.
    for (const Case c : {Case{0, 0, u"Input Signal Auto Zeroed"},
                         Case{KRM_ZERO_REFUSED, 1049, u"Ctrl Mode using inp signal as feedback"},
                         Case{1500, 1050, u"Error in zeroing input signal"}}) {
        // The two routes report differently: the trigger fills a status with a number, while the
        // pane action hands back a text, also when it succeeds.
        for (const char* path : {"trigger", "pane"}) {
            krm_test::clearJournal();
            // Statuses left from the previous pass must go, so that each pass meets only the one
            // injected for it.
            krm_test::clearInjections();
            if (c.injected)
                krm_test::injectStatus("CdInputAutoZero", c.injected);
            MStatus status;
            Text message;
            const int done = std::string(path) == "trigger" ? input.autoZeroTrigger.fire(&status)
                                                            : input.doPaneAction(message);
            EXPECT_EQ(done, c.triggerReport == 0 ? 1 : 0) << c.injected << path;
            if (std::string(path) == "trigger") {
                EXPECT_EQ(status.getNumber(), c.triggerReport) << c.injected;
            }
            else {
                EXPECT_EQ(message, Text(c.paneMessage)) << c.injected;
            }
            // The call is made once with the input's index even when it fails: the refusal comes
            // from the controller and is not decided beforehand by the input.
            EXPECT_EQ(krm_test::calls("CdInputAutoZero"), std::vector<std::string>{"CdInputAutoZero(3)"});
        }
    }

    // The controller's new offset comes back with the offset event.
    krm_test::clearInjections();
    krm_test::setProperty("InputOffsetZero", {int32_t(3)}, {-7.5f});
    // The event is only a number, 188 plus the input's index, and carries no offset. The property
    // therefore has to be set first, for the input to read -7.5 when the event arrives.
    system->dispatch->dispatchEvent(188 + 3);
    EXPECT_FLOAT_EQ(input.zeroOffset, -7.5f);
    EXPECT_FLOAT_EQ(input.zeroOffsetNumber.getShownValue(), -7.5f);
    EXPECT_TRUE(krm_test::calls("CdSetInputOffsetZero").empty()); // shown, not sent back

    // Setting the offset: 1150 means the input is live feedback; the value stays.
    for (const auto& [injected, report] : {std::pair<int16_t, long>{KRM_ZERO_REFUSED, 1049}, {1500, 1050}}) {
        krm_test::injectStatus("CdSetInputOffsetZero", injected);
        MStatus status;
        EXPECT_EQ(input.zeroOffsetNumber.setValue(20.0f, &status), 0);
        EXPECT_EQ(status.getNumber(), report);
        // A refused value is not kept: the offset stays at the -7.5 that the event brought, not at
        // the 20 that was asked for.
        EXPECT_FLOAT_EQ(input.zeroOffset, -7.5f);
    }
    MStatus status;
    krm_test::clearJournal();
    EXPECT_EQ(input.zeroOffsetNumber.setValue(20.0f, &status), 1);
    // An accepted value is sent exactly once, as input index and offset, and only then stands as
    // the input's own offset.
    EXPECT_EQ(krm_test::calls("CdSetInputOffsetZero"),
              std::vector<std::string>{"CdSetInputOffsetZero(3, 20)"});
    EXPECT_FLOAT_EQ(input.zeroOffset, 20.0f);
}

// Scale and polarity are settings of the conditioner card. The test checks what is sent for them
// and that a failed call leaves the former value in place.
TEST_F(CondInputTest, PolarityAndScaleGoToTheCard)
{
    start(KRMObject::RealController);
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    // Card calls carry the conditioner's handle, not the input's index, so the expected entries
    // have to be built from the handle at run time.
    const std::string handle = std::to_string(input.getConditioner()->getHandle());
    krm_test::clearJournal();
    MStatus status;
    ASSERT_EQ(input.setScale(20.0f, 0.5f, &status), 1);
    // The card takes the full scale undivided; the A/D channel is not asked.
    EXPECT_EQ(krm_test::calls("CondSetADRangeScale"),
              std::vector<std::string>{"CondSetADRangeScale(" + handle + ", 20, 0.5)"});
    EXPECT_TRUE(krm_test::calls("AioSetADScale").empty());
    EXPECT_FLOAT_EQ(input.adFullScale, 20.0f);
    ASSERT_EQ(input.polarityChoice.setState(1, &status), 1);
    EXPECT_EQ(krm_test::calls("CondSetADPolarity"),
              std::vector<std::string>{"CondSetADPolarity(" + handle + ", 1)"});
    EXPECT_EQ(input.polarity, 1);

    krm_test::injectStatus("CondSetADRangeScale", 1500);
    // The input may take a new scale only once the card has accepted it. After this failure
    // adFullScale is still 20, not 5; polarity below likewise stays 1.
    EXPECT_EQ(input.setScale(5.0f, 0.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1031);
    EXPECT_FLOAT_EQ(input.adFullScale, 20.0f);
    krm_test::injectStatus("CondSetADPolarity", 1500);
    EXPECT_EQ(input.setPolarity(0, &status), 0);
    EXPECT_EQ(status.getNumber(), 1030);
    EXPECT_EQ(input.polarity, 1);
}

// A sensor belongs to one input at a time. Once the second input holds Stroke, the first is no
// longer offered it, while the second still finds it in its own list.
TEST_F(CondInputTest, AcSensorListLeavesOutOtherInputsSensors)
{
    ACInput first(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    ACInput second(system.get(), 4, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    OneOfList* choices = first.getSensorList();
    // The file has Stroke, Spare Stroke and Eight in that order, but the list gives them by name.
    // The DC sensors are left out, and Sensor Calibration is an extra entry at the end that has no
    // section in the database.
    EXPECT_EQ(namesOf(*choices),
              (std::vector<std::u16string>{u"Eight", u"Spare Stroke", u"Stroke", u"Sensor Calibration"}));
    EXPECT_EQ(choices->getSelectedIndex(), 0) << "without a sensor the first entry is offered";
    MStatus status;
    ASSERT_EQ(assign(second, u"Stroke", &status), 1) << status.displayText();
    // The list is asked for anew, because the assignment to the other input changes what may be
    // offered.
    choices = first.getSensorList();
    EXPECT_EQ(namesOf(*choices),
              (std::vector<std::u16string>{u"Eight", u"Spare Stroke", u"Sensor Calibration"}));
    // The input's own sensor stays offered and chosen.
    choices = second.getSensorList();
    EXPECT_EQ(choices->getSelectedName(), Text(u"Stroke"));
    first.freeSensorList();
    second.freeSensorList();
}

// Takes one input through assignment, a change of range and release, once in full simulation and
// once on the controller. The input's state is checked in both modes, the calls to the card mainly
// on the controller.
TEST_F(CondInputTest, AcSensorAssignmentAndRelease)
{
    for (const int mode : {KRMObject::TotalSim, KRMObject::RealController}) {
        start(mode);
        ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
        // The input owns the detector, but the pointer is kept to read what was recorded. The
        // detector is given before the assignment, so that its first limits are caught.
        RecordingDetector* detector = giveDetector(input);
        krm_test::clearJournal();
        MStatus status;
        ASSERT_EQ(assign(input, u"Stroke", &status), 1) << status.displayText();
        EXPECT_EQ(input.sensorName, Text(u"Stroke"));
        EXPECT_EQ(input.sensorNameParm.gets(), Text(u"Stroke"));
        EXPECT_EQ(namesOf(input.rangeList), (std::vector<std::u16string>{u"100 mm", u"50 mm", u"25 mm"}));
        EXPECT_EQ(input.rangeList.getSelectedIndex(), 0);
        // Range numbers count from 1 and list positions from 0, so the first entry, at position 0,
        // is range 1.
        EXPECT_EQ(input.currentRangeNumber, 1);
        EXPECT_FLOAT_EQ(input.currentRangeValue, 100.0f);
        EXPECT_EQ(input.sensorUnitId.symbol(), Text(u"mm"));
        EXPECT_EQ(input.sourceDefined, 1);
        EXPECT_EQ(input.isDefined(), 1);
        EXPECT_EQ(detector->defaultActions, 1);
        ASSERT_FALSE(detector->limits.empty());
        // The detector must work with the same full scale as the input, passed as maximum and then
        // minimum.
        EXPECT_EQ(detector->limits.back(), std::make_pair(input.fullScaleMax, input.fullScaleMin));
        if (mode == KRMObject::RealController) {
            EXPECT_EQ(krm_test::calls("AioConnectADChannel").size(), 1u);
            // The arguments are the input's index and the range number: input 3 starts on range 1.
            EXPECT_EQ(krm_test::calls("CdSetInputCurrentRange"),
                      std::vector<std::string>{"CdSetInputCurrentRange(3, 1)"});
            EXPECT_EQ(krm_test::calls("CondSetRange").size(), 3u);
        } else {
            // In simulation the full scale follows directly from the sensor: the 100 mm range
            // gives 100 and -100.
            EXPECT_FLOAT_EQ(input.adFullScale, 100.0f);
            EXPECT_FLOAT_EQ(input.fullScaleMax, 100.0f);
            EXPECT_FLOAT_EQ(input.fullScaleMin, -100.0f);
            EXPECT_TRUE(krm_test::calls("Cond").empty());
        }

        // The operator picks another range: it goes to the card.
        krm_test::clearJournal();
        // Position 2 is the third entry, so range 3 with its 25 mm becomes current, and on the
        // controller 3 is sent as well.
        ASSERT_EQ(input.rangeList.setSelectedIndex(2, &status), 1) << status.displayText();
        EXPECT_EQ(input.currentRangeNumber, 3);
        EXPECT_FLOAT_EQ(input.currentRangeValue, 25.0f);
        if (mode == KRMObject::RealController) {
            EXPECT_EQ(krm_test::calls("CdSetInputCurrentRange"),
                      std::vector<std::string>{"CdSetInputCurrentRange(3, 3)"});
        }

        krm_test::clearJournal();
        // Release empties the name, the ranges and the unit, and marks the missing range with -1.
        // The full scale goes to 1 and -1, which the detector is told too.
        EXPECT_EQ(input.unassignSource(&status), 1);
        EXPECT_TRUE(input.sensorName.isEmpty());
        EXPECT_EQ(input.rangeList.getCount(), 0);
        EXPECT_EQ(input.currentRangeNumber, -1);
        EXPECT_FLOAT_EQ(input.fullScaleMax, 1.0f);
        EXPECT_FLOAT_EQ(input.fullScaleMin, -1.0f);
        EXPECT_EQ(detector->limits.back(), std::make_pair(1.0f, -1.0f));
        // The count runs on from the assignment: one request for the default limit actions came
        // then, and the release adds the second.
        EXPECT_EQ(detector->defaultActions, 2);
        EXPECT_EQ(input.sourceDefined, 0);
        EXPECT_EQ(input.isDefined(), 0);
        EXPECT_TRUE(input.sensorUnitId.isNone());
        if (mode == KRMObject::RealController) {
            // Two things are undone on the controller: the sensor is taken off input 3, and the
            // A/D channel connected by the assignment is disconnected.
            EXPECT_EQ(krm_test::calls("CdUnassignSensor"), std::vector<std::string>{"CdUnassignSensor(3)"});
            EXPECT_EQ(krm_test::calls("AioDisConnectADChannel").size(), 1u);
        }
    }
}

// Eight has eight ranges in the database. The first six are kept in file order, and r7 and r8 are
// left out.
TEST_F(CondInputTest, CardHoldsSixRangesAndTheListOffersThose)
{
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(assign(input, u"Eight", &status), 1) << status.displayText();
    EXPECT_EQ(namesOf(input.rangeList),
              (std::vector<std::u16string>{u"r1", u"r2", u"r3", u"r4", u"r5", u"r6"}));
}

// Lets the assignment fail at different steps and checks that the input ends up without a sensor
// and that the detector is not asked for its default limit actions.
TEST_F(CondInputTest, FailedAssignmentKeepsTheLimitActions)
{
    start(KRMObject::RealController);
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    RecordingDetector* detector = giveDetector(input);
    // Counted after the input is made, so its card is included; a higher count after a failed
    // assignment would mean that handles were left open.
    const int handles = krm_test::liveHandles(); // the card
    struct Case
    {
        const char* failing; // nothing injected: the sensor is not in the database
        const char16_t* sensor;
        long report;
    };
    // The report tells the stage that failed: 1230 for resetting the conditioner, 1234 for an
    // unknown sensor or a failed CondDefType, and 1232 for the settings. One input goes through
    // the cases in turn, so each starts from the state that the failure before it left.
    for (const Case c : {Case{"", u"No such sensor", 1234}, Case{"CondSetFilter", u"Stroke", 1232},
                         Case{"CdSetInputCurrentRange", u"Stroke", 1232},
                         Case{"CondResetConditioner", u"Stroke", 1230}, Case{"CondDefType", u"Stroke", 1234},
                         Case{"CondAddRange", u"Stroke", 1232}, Case{"CondSetADPolarity", u"Stroke", 1232}}) {
        krm_test::clearInjections();
        if (*c.failing)
            krm_test::injectStatus(c.failing, 1500);
        detector->defaultActions = 0;
        MStatus status;
        EXPECT_EQ(assign(input, c.sensor, &status), 0) << c.failing;
        EXPECT_EQ(status.getNumber(), c.report) << c.failing;
        EXPECT_EQ(detector->defaultActions, 0) << c.failing;
        EXPECT_TRUE(input.sensorName.isEmpty()) << c.failing;
        EXPECT_EQ(input.isDefined(), 0) << c.failing;
        EXPECT_EQ(krm_test::liveHandles(), handles) << c.failing; // nothing left behind
    }
}

// The controller may report a range number that the sensor does not have. Stroke has ranges 1 to
// 3, so 0, 7 and -1 are ignored and the current range stays.
TEST_F(CondInputTest, RangeReadBackTakesOnlyRangesOfTheList)
{
    start(KRMObject::RealController);
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(assign(input, u"Stroke", &status), 1) << status.displayText();
    struct Case
    {
        int32_t controllerRange;
        short current;
    };
    // The 2 comes first to move the input off its starting range 1. The three bad numbers must
    // then leave 2 standing, which also shows that they do not fall back to the first range.
    for (const Case c : {Case{2, 2}, Case{0, 2}, Case{7, 2}, Case{-1, 2}, Case{3, 3}}) {
        krm_test::setProperty("InputCurrentRange", {int32_t(3)}, {c.controllerRange});
        krm_test::clearJournal();
        // As with the zero offset, the event only says that something changed: 150 plus the
        // input's index. The range number is read from the property set above.
        system->dispatch->dispatchEvent(150 + 3);
        EXPECT_EQ(input.currentRangeNumber, c.current) << c.controllerRange;
        EXPECT_EQ(input.rangeList.getSelectedIndex(), c.current - 1) << c.controllerRange;
        // A range that came from the controller must not be sent back to it, although the list
        // selection changes just as it does when the operator picks one.
        EXPECT_TRUE(krm_test::calls("CdSetInputCurrentRange").empty()) << c.controllerRange;
    }
    // The range's value follows its number: the last case left range 3, which is 25 mm.
    EXPECT_FLOAT_EQ(input.currentRangeValue, 25.0f);
    krm_test::injectStatus("CdGetInputCurrentRange", 1500);
    EXPECT_EQ(input.readCurrentRange(), 0);
}

// Saves one input and reads it back against an unchanged, a changed and a renamed sensor section.
// getErrorStatus returns 1 when the sensor could be kept or assigned again and 0 when it had to be
// released.
TEST_F(CondInputTest, CheckAfterLoadingFollowsTheDatabase)
{
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(assign(input, u"Stroke", &status), 1) << status.displayText();
    // Range 2 is chosen before saving, so that a restored choice can be told apart from a fresh
    // assignment, which starts at range 1.
    ASSERT_EQ(input.rangeList.setSelectedIndex(1, &status), 1);
    detachFromSystemLists(*system, &input);
    const std::string bytes = write(&input);

    {
        // Unchanged: the ranges come back with the stored range chosen.
        auto back = read<ACInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&status), 1) << status.displayText();
        EXPECT_EQ(namesOf(back->rangeList), (std::vector<std::u16string>{u"100 mm", u"50 mm", u"25 mm"}));
        EXPECT_EQ(back->currentRangeNumber, 2);
        EXPECT_EQ(back->rangeList.getSelectedIndex(), 1);
        EXPECT_EQ(back->sensorName, Text(u"Stroke"));
    }
    struct Case
    {
        const char* ranges;
        std::vector<std::u16string> names;
    };
    // In the first case the remaining names are the old ones, but Range2's full scale is 40
    // instead of 50 and Range3 is gone. In the second, a single new range takes the place of the
    // three.
    for (const Case& c :
         {Case{"Range1=100 mm|100|0.0|2025-01-05\nRange2=50 mm|40|0.0|2025-01-05\n", {u"100 mm", u"50 mm"}},
          Case{"Range1=200 mm|200|0.0|2025-01-05\n", {u"200 mm"}}}) {
        // Changed: the sensor is assigned again from the database.
        writeSensors(sensorsWith(c.ranges));
        auto back = read<ACInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&status), 1) << status.displayText();
        EXPECT_EQ(namesOf(back->rangeList), c.names);
        // Assigning again starts at range 1. The saved choice of range 2 is dropped, even in the
        // first case where a second range still exists.
        EXPECT_EQ(back->currentRangeNumber, 1);
        EXPECT_EQ(back->sensorName, Text(u"Stroke"));
        EXPECT_EQ(back->isDefined(), 1);
    }

    // Gone from the database: unassigned with 1234.
    std::string gone = kSensors;
    // Only the section's header is renamed and its content stays, so the sensor is missed by its
    // name alone.
    gone.replace(gone.find("[AC:Stroke]"), std::string("[AC:Stroke]").size(), "[AC:Gone]");
    writeSensors(gone);
    {
        auto back = read<ACInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&status), 0);
        EXPECT_EQ(status.getNumber(), 1234);
        EXPECT_TRUE(back->sensorName.isEmpty());
        EXPECT_EQ(back->isDefined(), 0);
    }

    // An input without a sensor has nothing to check.
    ACInput bare(system.get(), 4, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    detachFromSystemLists(*system, &bare);
    auto back = roundTrip(&bare);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getErrorStatus(&status), 1);
}

// A range whose full scale is out of reason leaves its sensor out of the database: its
// assignment is refused naming the file and the line, and the sensor a saved input
// holds is released once it is read back. The largest full scale within reason is
// taken, and the input holding it saves and reads back equal.
TEST_F(CondInputTest, ASensorWithAFullScaleOutOfReasonIsRefusedWithItsLine)
{
    ACInput saved(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(assign(saved, u"Stroke", &status), 1) << status.displayText();
    detachFromSystemLists(*system, &saved);
    // Saved while the database still gives Stroke. The same bytes are then read back against each
    // bad database in the loop.
    const std::string bytes = write(&saved);
    const std::string where = (dir / "sensors.ini").string() + ", line 7: Range1's full scale";
    // Being finite is not enough: 3e38 still fits into a float but is refused like nan and -inf.
    for (const std::string fullScale : {"nan", "3e38", "-inf"}) {
        SCOPED_TRACE(fullScale);
        writeSensors(sensorsWith("Range1=100 mm|" + fullScale + "|0.0|2025-01-05\n"));
        ACInput fresh(system.get(), 4, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
        MStatus refused;
        EXPECT_EQ(assign(fresh, u"Stroke", &refused), 0);
        EXPECT_EQ(refused.getNumber(), 1234);
        EXPECT_NE(refused.displayText().toUtf8().find(where), std::string::npos) << refused.displayText();
        EXPECT_EQ(fresh.isDefined(), 0);
        detachFromSystemLists(*system, &fresh);
        auto back = read<ACInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&refused), 0);
        EXPECT_EQ(refused.getNumber(), 1234);
        EXPECT_NE(refused.displayText().toUtf8().find(where), std::string::npos)
            << "read back, the input says what is wrong with which file: " << refused.displayText().toUtf8();
        EXPECT_TRUE(back->sensorName.isEmpty());
    }
    // With no sensor database at all, the input read back names the file that is missing.
    std::filesystem::remove(dir / "sensors.ini");
    {
        auto back = read<ACInput>(bytes);
        ASSERT_TRUE(back);
        MStatus refused;
        EXPECT_EQ(back->getErrorStatus(&refused), 0);
        EXPECT_EQ(refused.getNumber(), 1234);
        EXPECT_NE(refused.displayText().toUtf8().find((dir / "sensors.ini").string() + " does not exist"),
                  std::string::npos)
            << refused.displayText().toUtf8();
    }
    // The other side of the limit: a full scale of 1e7 is taken, where 3e38 above was not.
    writeSensors(sensorsWith("Range1=10000 km|1e7|-10|2025-01-05\n"));
    ACInput big(system.get(), 4, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    ASSERT_EQ(assign(big, u"Stroke", &status), 1) << status.displayText();
    big.freeSensorList();
    detachFromSystemLists(*system, &big);
    auto back = roundTrip(&big);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(&big));
    EXPECT_EQ(back->getErrorStatus(&status), 1) << status.displayText();
}

// An input read from a file whose sensor the database no longer gives (a value out of
// reason in its section, or no database at all) gives way with the sensor file's reason:
// the notice names the file and what is wrong there, not a refusal of the controller.
TEST_F(CondInputTest, AnInputReadBackWhoseSensorIsRefusedIsToldWithTheSensorFile)
{
    SystemInputSignal slot(system.get(), SystemInputSignal::TypeAC, 3, nullptr, &length, nullptr);
    auto* input = cvCast<ACInput>(slot.getHeldSignal());
    ASSERT_NE(input, nullptr);
    MStatus status;
    ASSERT_EQ(assign(*input, u"Stroke", &status), 1) << status.displayText();
    detachFromSystemLists(*system, input);
    // The whole slot is saved, not just the input inside it, so the reading goes through the
    // holder as well.
    const std::string bytes = write(&slot);
    const std::string file = (dir / "sensors.ini").string();
    const struct
    {
        const char* what;
        std::string sensors; // empty: no file
        std::string told;
    } cases[] = {
        {"a filter below 0", sensorsWith(std::string("Filter=-3\n") + kStrokeRanges),
         file + ", line 7: Filter -3 is below 0"},
        {"no sensor database", "", file + " does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sensors.empty())
            std::filesystem::remove(dir / "sensors.ini");
        else
            writeSensors(c.sensors);
        // Empties the notice and drops what it held, so the lines taken after reading belong to
        // this case alone.
        RepairNotice::takeLines();
        auto back = read<SystemInputSignal>(bytes);
        ASSERT_TRUE(back);
        ASSERT_NE(back->getHeldSignal(), nullptr);
        // The result is not looked at; the call is made before the notice is read, and the test
        // judges only what the notice says.
        back->getErrorStatus(&status);
        std::string told;
        for (const Text& line : RepairNotice::takeLines())
            told += line.toUtf8() + "\n";
        EXPECT_NE(told.find("its sensor could not be taken (Sensor Not Found: " + c.told), std::string::npos) << told;
        EXPECT_EQ(told.find("the controller refused"), std::string::npos) << told;
    }
    writeSensors(kSensors);
}

// The text is built from the sensor's own entries, for example 2025-01-05, ST-100 and ST-9 for
// Stroke, and the date is turned to month, day and year.
TEST_F(CondInputTest, CalibrationInformation)
{
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    Text info;
    MStatus status;
    input.getCalibrationInfo(u"Stroke", info, &status);
    EXPECT_TRUE(status.isOk());
    // One-digit months and days are padded with a blank.
    EXPECT_EQ(info, Text(u"Calibration Date:  1/ 5/2025\nModel Number: ST-100\nSerial Number: ST-9\n"));
    input.getCalibrationInfo(u"Spare Stroke", info, &status);
    EXPECT_EQ(info, Text(u"Calibration Date: 12/24/2025\nModel Number: SP\nSerial Number: SP-1\n"));
    input.getCalibrationInfo(u"No such sensor", info, &status);
    // For an unknown sensor the text is replaced, so the details of the sensor asked for before
    // cannot remain in it; the status gives 1234 besides.
    EXPECT_EQ(info, Text(u"No calibration information is available for this sensor."));
    EXPECT_EQ(status.getNumber(), 1234);
}

TEST_F(CondInputTest, RecordTextsEndWithTheirField)
{
    // A field without its terminator ends where the field ends, not in the next one.
    std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE, 'A');
    // With a zero after each 'A', the record reads as two-byte characters, low byte first, and
    // holds no terminator anywhere. The lengths below are thus the full field widths in
    // characters.
    for (std::size_t i = 1; i < record.size(); i += 2)
        record[i] = 0;
    EXPECT_EQ(CondInputSignal::recordText(record, CondInputSignal::kModelField).length(), 21);
    EXPECT_EQ(CondInputSignal::recordText(record, CondInputSignal::kSerialField).length(), 32);
    EXPECT_EQ(CondInputSignal::recordText(record, CondInputSignal::kUnitField).length(), 70);
    // A field that the record does not hold whole is cut at the record's end.
    record.resize(600);
    // Cut to 600 bytes, the record still holds one whole character of the model field, so the
    // length is 1 instead of 21.
    EXPECT_EQ(CondInputSignal::recordText(record, CondInputSignal::kModelField).length(), 1);
}

// Registers makers that note the class name and size they are asked for, which checks the choice
// of view without building the real ones.
TEST_F(CondInputTest, ViewsOfTheConditionedKinds)
{
    struct Made
    {
        std::string viewClass;
        int width = 0, height = 0;
    };
    Made made;
    const char* classes[] = {"InChanCondDefView", "AdjACCondView", "PanelInputSignalView", "DetSignalView"};
    for (const char* name : classes)
        InputViewFactory::registerMaker(name, [&made, name](InputSignal*, QWidget* parent, int w, int h) {
            made = {name, w, h};
            // The parent owns the widget and deletes it, so nothing here has to.
            return new QWidget(parent);
        });
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    QWidget parent;
    struct Case
    {
        int kind;
        const char* viewClass;
        int width, height;
    };
    for (const Case c : {Case{0, "InChanCondDefView", 250, 55}, Case{1, "AdjACCondView", 320, 70},
                         Case{2, "PanelInputSignalView", 280, 16}, Case{3, "DetSignalView", 395, 16}}) {
        // Emptied before each case, so that a maker which is not called cannot pass on the result
        // of the case before.
        made = {};
        EXPECT_NE(input.makeView(&parent, c.kind), nullptr) << c.kind;
        EXPECT_EQ(made.viewClass, c.viewClass);
        EXPECT_EQ(made.width, c.width);
        EXPECT_EQ(made.height, c.height);
    }
    // Kinds 4 and 5 have no view for this input and give null.
    EXPECT_EQ(input.makeView(&parent, 4), nullptr);
    EXPECT_EQ(input.makeView(&parent, 5), nullptr);
    for (const char* name : classes)
        InputViewFactory::registerMaker(name, {});
}

// The slot makes the input that its type list names. Choosing None gives up the ACInput, and
// choosing AC Conditioner again makes one anew.
TEST_F(CondInputTest, SlotHolderMakesTheConditionedKinds)
{
    SystemInputSignal slot(system.get(), SystemInputSignal::TypeAC, 3, nullptr, &length, nullptr);
    ASSERT_NE(cvCast<ACInput>(slot.getHeldSignal()), nullptr);
    EXPECT_EQ(slot.getTypeList().getSelectedName(), Text(u"AC Conditioner"));
    // The held input gets the slot's index, 3, and so stands for the same channel.
    EXPECT_EQ(slot.getHeldSignal()->index, 3);
    MStatus status;
    ASSERT_EQ(slot.getTypeList().setSelectedName(u"None", &status), 1);
    EXPECT_EQ(cvCast<ACInput>(slot.getHeldSignal()), nullptr);
    ASSERT_EQ(slot.getTypeList().setSelectedName(u"AC Conditioner", &status), 1);
    ASSERT_NE(cvCast<ACInput>(slot.getHeldSignal()), nullptr);
}

// Checks that saved state comes back and that the links between the input, its card and its
// parameters lead to the new objects.
TEST_F(CondInputTest, RecordRoundTripWithTheCardInside)
{
    ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(assign(input, u"Stroke", &status), 1) << status.displayText();
    // The offset is set before the lock, because a locked input refuses a new one with 1047.
    ASSERT_EQ(input.zeroOffsetNumber.setValue(12.5f, &status), 1);
    ASSERT_EQ(input.zeroLock.setState(1, &status), 1);
    input.freeSensorList();
    detachFromSystemLists(*system, &input);
    krm_test::clearJournal();
    auto back = roundTrip(&input);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(&input));
    EXPECT_EQ(back->connectorLabel, Text(u"J3"));
    EXPECT_FLOAT_EQ(back->zeroOffset, 12.5f);
    EXPECT_EQ(back->zeroLocked, 1);
    EXPECT_EQ(back->zeroOffsetNumber.isLocked(), 1);
    EXPECT_EQ(back->autoZeroTrigger.isLocked(), 1);
    // The number must point at the sub-range inside the copy; a pointer to the original's would
    // dangle once that input is gone.
    EXPECT_EQ(back->zeroOffsetNumber.getSubRange(), &back->zeroSubRange);
    auto* card = cvCast<ACConditioner>(back->getConditioner());
    ASSERT_NE(card, nullptr);
    // The card inside the record has to name the input that was read as its owner, not the one
    // that was written.
    EXPECT_EQ(card->getOwnerInput(), back.get());
    EXPECT_NE(card->rangeCalDates[0], 0);
    EXPECT_EQ(back->sensorName, Text(u"Stroke"));
    EXPECT_EQ(back->currentRangeNumber, 1);
    EXPECT_EQ(back->rangeList.getCount(), 3);

    // Changing the read copy's zero offset is refused while it is locked, as on the original.
    EXPECT_EQ(back->setZeroOffset(3.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1047);
}

TEST_F(CondInputTest, UnknownRecordVersionIsRefusedByName)
{
    FutureACInput future(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
    detachFromSystemLists(*system, &future);
    const std::string bytes = write(&future);
    ScriptedOperator op;
    // The expected message is set up before reading, since it appears while the record is read.
    // That nothing is pending at the end shows that it did appear.
    op.expect(MessageAnswer::Ok, u"Invalid version of object ACInput.");
    auto back = read<ACInput>(bytes);
    // An unknown version does not lose the object: reading still returns an input, with its label
    // and a card.
    ASSERT_TRUE(back);
    // The base part was read, and the card is there to work with.
    EXPECT_NE(cvCast<ACConditioner>(back->getConditioner()), nullptr);
    EXPECT_EQ(back->connectorLabel, Text(u"J3"));
    EXPECT_EQ(op.pending(), 0u);
}

// A sensor whose records give a unit of another dimension is refused, naming the
// sensor and its unit; the input stays without a sensor.
TEST_F(CondInputTest, ASensorInAUnitOfAnotherDimensionIsRefused)
{
    // The kN is a unit that the database itself uses for its force sensors. Both units end in the
    // same report, 1237.
    for (const std::string unit : {"kN", "furlong"}) {
        SCOPED_TRACE(unit);
        std::string sensors = kSensors;
        // Unit=mm stands in several sections, so the searched text runs on to the model line,
        // which only Stroke has.
        const std::string from = "Dimension=Length\nUnit=mm\nModel=ST-100";
        sensors.replace(sensors.find(from), from.size(), "Dimension=Length\nUnit=" + unit + "\nModel=ST-100");
        writeSensors(sensors);
        ACInput input(system.get(), 3, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
        MStatus refused;
        EXPECT_EQ(assign(input, u"Stroke", &refused), 0);
        EXPECT_EQ(refused.getNumber(), 1237);
        const std::string text = refused.displayText().toUtf8();
        EXPECT_NE(text.find("Stroke"), std::string::npos) << text;
        // The blank and the comma around the unit make sure that it appears as a word of its own
        // in the message.
        EXPECT_NE(text.find(" " + unit + ","), std::string::npos) << text;
        EXPECT_EQ(input.isDefined(), 0);
        EXPECT_TRUE(input.sensorName.isEmpty());
        detachFromSystemLists(*system, &input);
    }
}
