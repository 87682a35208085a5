// Sensor inputs: the feedback-in-use check, the calibration pseudo-sensor, the sensor
// choice and the record.

#include "core/objects/ControlModeKind.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "signals/FeedbackChannel.h"
#include "signals/SensorInputSignal.h"
#include "tests/signals/RecordingDetector.h"
#include "tests/signals/SignalsFixture.h"

namespace {

// Makes the input with only a system and an index. The remaining base arguments are null or zero,
// so each sensor, range and scale seen in the tests comes from the test's own calls.
class TestSensorInput : public SensorInputSignal
{
    CV_CLASS(TestSensorInput)
public:
    TestSensorInput() = default;
    TestSensorInput(System* owner, short index) : SensorInputSignal(owner, index, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0) {}
};

// Has no feedback field. What ties the mode to an input is the use link made with link().
class TestMode : public KRMSysObject, public ControlModeKind
{
    CV_CLASS(TestMode)
public:
    TestMode() = default;
    explicit TestMode(System* owner) : KRMSysObject(owner, nullptr) {}
    long getModeType() const override { return ModePIDF; }
    long getCommandSourceKind() const override { return SourceSegmentGenerator; }
};

// Reports whatever the test puts in its public fields, so hydraulics and current mode can be
// switched separately. The mode is only pointed to, not owned.
class TestChannel : public KRMValidObject, public FeedbackChannel
{
    CV_CLASS(TestChannel)
public:
    TestChannel() = default;
    TestChannel(System* owner, const Text& name) : KRMValidObject(owner, &name) {}
    short getFeedbackChannelNumber() const override { return 1; }
    long getManifoldState() const override { return manifold; }
    KRMSysObject* getCurrentModeObject() const override { return mode; }
    void defineAs(long d) { setDefined(d); }
    long manifold = 0;
    KRMSysObject* mode = nullptr;
};

// Records the use on both sides, so the chain can be walked from a sensor input up to whatever
// depends on it.
void link(KRMSysObject& user, KRMSysObject& used)
{
    user.addUse(&used);
    used.addUser(&user);
}

} // namespace

CV_REGISTER(TestSensorInput, SensorInputSignal)
CV_REGISTER(TestMode, KRMSysObject)
CV_REGISTER(TestChannel, KRMValidObject)

TEST_F(SignalsTest, FeedbackInUseThroughCalculatedInputsThatNameEachOther)
{
    TestSensorInput load(system.get(), 2);
    // Two calculated inputs naming each other, one of them the feedback of a mode.
    InputSignal calcA(system.get(), 31, nullptr, nullptr, nullptr);
    InputSignal calcB(system.get(), 32, nullptr, nullptr, nullptr);
    TestMode mode(system.get());
    // The links form a loop: load is used by calcA, calcA by calcB, and calcB by both calcA and
    // the mode. A search from load has to pass through the loop to reach the mode and must not
    // circle in it forever.
    link(calcA, load);
    link(calcB, calcA);
    link(calcA, calcB);
    link(mode, calcB);

    TestChannel channel(system.get(), u"Axial");
    channel.defineAs(1);
    system->channelValidList->watchObject(&channel);
    ASSERT_GE(system->channelValidList->getIndexOfItem(&channel), 0);

    MStatus status;
    // The three calls change one condition at a time: no mode, then the mode with manifold 0, then
    // the mode with manifold 1. Only the last is refused.
    EXPECT_EQ(load.canAlter(&status), 1); // no current mode yet
    channel.mode = &mode;
    EXPECT_EQ(load.canAlter(&status), 1); // hydraulics off
    channel.manifold = 1;
    EXPECT_EQ(load.canAlter(&status), 0);
    EXPECT_EQ(status.getNumber(), 1051);
    // The refusal keeps the sensor: selecting one is refused too.
    ListItem calibration(Text::resource(3019), nullptr);
    EXPECT_EQ(load.selectSensor(&calibration, &status), 0);
    EXPECT_TRUE(load.sensorName.isEmpty());
    channel.manifold = 0;
    // The mode is still current here, so manifold 0 alone is enough to allow the choice again.
    EXPECT_EQ(load.selectSensor(&calibration, &status), 1);

    // The channel is a local that dies with this test, so the system's list must let go of it
    // first.
    system->channelValidList->unwatchObject(&channel);
    system->channelValidList->removeItem(&channel);
    // The simulations never ask the controller which channel it uses.
    EXPECT_TRUE(krm_test::calls("SgcGetChanInUse").empty());
}

TEST_F(SignalsTest, CalibrationSensorScale)
{
    MStatus status;
    ListItem calibration(Text::resource(3019), nullptr);
    {
    // The block ends this input's life before start() is called again below.
    TestSensorInput input(system.get(), 3);
    ASSERT_EQ(input.selectSensor(&calibration, &status), 1);
    EXPECT_EQ(input.sensorName, Text(u"Sensor Calibration"));
    EXPECT_EQ(input.sensorNameParm.gets(), Text(u"Sensor Calibration"));
    EXPECT_EQ(input.sourceDefined, 1);
    EXPECT_EQ(input.isDefined(), 1);
    ASSERT_EQ(input.rangeList.getCount(), 1);
    EXPECT_EQ(input.rangeList.getItemNameAt(0), Text(u"10.000"));
    EXPECT_FLOAT_EQ(input.fullScaleMin, -10.0f);
    EXPECT_FLOAT_EQ(input.fullScaleMax, 10.0f);
    }

    // A refused scale: the step goes on with the previous scale and offset.
    start(KRMObject::RealController);
    TestSensorInput real(system.get(), 3);
    real.adFullScale = 10.0f;
    real.adOffset = 1.0f;
    // The controller refuses the new scale, yet the selection still returns 1. The limits then
    // come from the values set above: -10 - 1 = -11 and 10 - 1 = 9.
    krm_test::injectStatus("AioSetADScale", 1500);
    ASSERT_EQ(real.selectSensor(&calibration, &status), 1);
    EXPECT_FLOAT_EQ(real.fullScaleMin, -11.0f);
    EXPECT_FLOAT_EQ(real.fullScaleMax, 9.0f);
    // The channel is still connected, exactly once, despite the refused scale.
    EXPECT_EQ(krm_test::calls("AioConnectADChannel").size(), 1u);
}

TEST_F(SignalsTest, SensorChoiceWithoutSensorAndRecord)
{
    TestSensorInput input(system.get(), 4);
    OneOfList* choices = input.getSensorList();
    ASSERT_EQ(choices->getCount(), 1);
    EXPECT_EQ(choices->getItemNameAt(0), Text(u"No Sensor"));
    EXPECT_EQ(choices->getSelectedIndex(), 0) << "without a sensor the first entry is offered";
    MStatus status;
    // No sensor exists to match the name, so the request fails with a status of its own.
    EXPECT_EQ(input.assignSensor(u"Any", &status), 0);
    EXPECT_EQ(status.getNumber(), 1035);

    ListItem calibration(Text::resource(3019), nullptr);
    ASSERT_EQ(input.selectSensor(&calibration, &status), 1);
    input.connectorLabel = u"J4";
    input.freeSensorList(); // the dialog's sensor choice is built when it opens
    auto back = roundTrip(&input);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sensorName, input.sensorName);
    EXPECT_EQ(back->connectorLabel, Text(u"J4"));
    EXPECT_EQ(back->rangeList.getCount(), 1);
    EXPECT_TRUE(back->isEqual(&input));
}

TEST_F(SignalsTest, AssignedSensorSetsTheLimitsAndDefaultActionsRefusedOneKeepsThem)
{
    TestSensorInput input(system.get(), 3);
    auto* detector = new RecordingDetector(system.get());
    input.setLimitDetector(detector);
    // A reference to the detector's own log, so entries added later show up in the checks below.
    const std::vector<std::string>& log = detector->log;
    MStatus status;

    // A sensor the input cannot take: the operator's limit actions stay.
    ListItem unknown(Text(u"No Such Sensor"), nullptr);
    // Like the calibration item, this one carries no object, so only the name tells the two apart.
    EXPECT_EQ(input.selectSensor(&unknown, &status), 0);
    EXPECT_TRUE(log.empty());

    ListItem calibration(Text::resource(3019), nullptr);
    ASSERT_EQ(input.selectSensor(&calibration, &status), 1);
    // The whole log is compared: the upper limit stands before the lower, the limits come before
    // the default actions, and an extra entry would fail the check.
    EXPECT_EQ(log, (std::vector<std::string>{"limits 10 -10", "default actions"}));
}
