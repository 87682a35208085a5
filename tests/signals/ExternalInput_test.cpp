// External inputs: connector labels, sensors from the external sensor file and their
// release, the temporary sensor, the load-washer auto zero, the sensor check after
// loading, calibration information, views and the record.

#include "platform/controller/krm.h"
#include "signals/ExternalInput.h"
#include "signals/ExternalRangeOnly.h"
#include "signals/InputViewFactory.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/RecordingDetector.h"
#include "tests/signals/SignalsFixture.h"
#include "tests/signals/SystemListsDetach.h"

#include <QWidget>

#include <algorithm>
#include <map>

namespace {

const char* const kSensors =
    "[EXT:Washer]\nDimension=Force\nUnit=kN\nModel=LW-50\nSerial=LW50-40392\n"
    "Range1=50 kN|-50|0.0|2026-03-11\nRange2=20 kN|20|0.0|2026-03-11\nRange3=10 kN|10|0.0|2026-03-11\n"
    "[EXT:Gauge]\nDimension=Force\nUnit=N\nModel=G\nSerial=G1\nRange1=100 N|100|0.5|2025-01-01\n"
    "[EXT:Eight]\nDimension=Force\nUnit=kN\nModel=E8\nSerial=8\n"
    "Range1=e1|80|0.0|2025-02-01\nRange2=e2|70|0.0|2025-02-01\nRange3=e3|60|0.0|2025-02-01\n"
    "Range4=e4|50|0.0|2025-02-01\nRange5=e5|40|0.0|2025-02-01\nRange6=e6|30|0.0|2025-02-01\n"
    "Range7=e7|20|0.0|2025-02-01\nRange8=e8|10|0.0|2025-02-01\n"
    "[EXT:Thermo]\nDimension=Temperature\nUnit=degC\nModel=T\nSerial=T1\nRange1=500 "
    "degC|500|0.0|2025-12-01\n";

class ExternalInputTest : public SignalsTest
{
protected:
    void SetUp() override
    {
        SignalsTest::SetUp();
        writeSensors(kSensors);
        krm_test::setDataDir(dir);
    }

    void writeSensors(const std::string& text) const
    {
        std::ofstream(dir / "sensors.ini", std::ios::binary) << text;
    }

    // A new external input of the Force dimension on slot `index`.
    std::unique_ptr<ExternalInput> input(short index = 9)
    {
        Text force(u"Force");
        return std::make_unique<ExternalInput>(system.get(), index, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    }

    static int assign(ExternalInput& in, const Text& sensor, MStatus* status)
    {
        ListItem item(sensor, nullptr);
        return in.selectSensor(&item, status);
    }

    // The input's record after the System's, as a configuration holds them.
    std::string writeInput(ExternalInput* in)
    {
        detachFromSystemLists(*system, in);
        return write(in);
    }

    template <class T> ReadBack<T> roundTripInput(T* in) { return read<T>(writeInput(in)); }

    static int count(const std::string& prefix) { return static_cast<int>(krm_test::calls(prefix).size()); }

    static std::vector<float> rangeValues(const ExternalInput& in)
    {
        std::vector<float> values;
        for (int i = 0; i < in.rangeList.getCount(); ++i)
            if (auto* n = cvCast<Number>(in.rangeList.getItemAt(i)))
                values.push_back(n->getValue());
        return values;
    }
};

} // namespace


TEST_F(ExternalInputTest, ConnectorLabelsAndType)
{
    const std::map<short, std::u16string> labels{
        {13, u"J42/J77"}, {14, u"J42/J78"}, {3, u"J42"}, {7, u"J42"}, {20, u"J42"}};
    for (const auto& [index, label] : labels) {
        auto in = input(index);
        EXPECT_EQ(in->connectorLabel.str(), label) << index;
        EXPECT_EQ(in->typeCode, 3);
        EXPECT_EQ(in->typeName, Text(u"External"));
        EXPECT_EQ(in->isConcrete(), 1);
        EXPECT_EQ(in->isDefined(), 0);
        ASSERT_NE(in->rangeOnly, nullptr);
        EXPECT_EQ(in->rangeOnly->ownerInput, in.get());
    }
}

TEST_F(ExternalInputTest, NewInputSwitchesTheExternalStateOnAndOffAgain)
{
    start(KRMObject::RealController);
    system->firmware->highSpeedAio = 1;
    {
        auto in = input(9);
        EXPECT_EQ(count("CdSetInputType"), 2); // the definition's None, then External
        EXPECT_EQ(krm_test::calls("CdSetInputType").back(), "CdSetInputType(9, 3)");
        EXPECT_EQ(count("AioSetExternalInputState"), 1);
        EXPECT_EQ(count("HsdSetExternalInputState"), 1);
        EXPECT_EQ(count("CondAllocate"), 1);
        krm_test::clearJournal();
    }
    const auto off = krm_test::calls("AioSetExternalInputState");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_NE(off[0].find(", 0)"), std::string::npos);
    EXPECT_EQ(count("HsdSetExternalInputState"), 1);
    EXPECT_EQ(count("CondClose"), 1);
}

TEST_F(ExternalInputTest, SensorAssignmentLoadsTheRangesAndReleaseClearsThem)
{
    start(KRMObject::RealController);
    auto in = input(9);
    krm_test::clearJournal();
    MStatus status;
    ASSERT_EQ(assign(*in, u"Washer", &status), 1) << status.displayText();
    // The channel, the three ranges of the range-only record, then range 1 chosen.
    EXPECT_EQ(count("AioConnectADChannel"), 1);
    EXPECT_EQ(count("CondAddRange"), 3);
    EXPECT_EQ(krm_test::calls("CdSetInputCurrentRange"),
              (std::vector<std::string>{"CdSetInputCurrentRange(9, 1)"}));
    EXPECT_EQ(in->sensorName, Text(u"Washer"));
    EXPECT_EQ(in->sourceDefined, 1);
    EXPECT_EQ(in->isDefined(), 1);
    EXPECT_EQ(in->tempSensorDefined, 0);
    EXPECT_EQ(in->currentRangeNumber, 1);
    EXPECT_EQ(in->sensorUnitId, in->dimId.findUnit(u"kN"));
    // Ranges hold magnitudes: the inverted first range too.
    EXPECT_EQ(rangeValues(*in), (std::vector<float>{50.0f, 20.0f, 10.0f}));
    EXPECT_EQ(in->rangeList.getItemNameAt(1), Text(u"20 kN"));

    // The operator's range pick goes to the controller.
    krm_test::clearJournal();
    ASSERT_EQ(in->rangeList.setSelectedIndex(1, &status), 1);
    EXPECT_EQ(krm_test::calls("CdSetInputCurrentRange"),
              (std::vector<std::string>{"CdSetInputCurrentRange(9, 2)"}));
    EXPECT_EQ(in->currentRangeNumber, 2);
    EXPECT_FLOAT_EQ(in->currentRangeValue, 20.0f);

    krm_test::clearJournal();
    EXPECT_EQ(in->unassignSource(&status), 1);
    EXPECT_EQ(count("AioDisConnectADChannel"), 1);
    EXPECT_EQ(count("CdUnassignSensor"), 1);
    EXPECT_TRUE(in->sensorName.isEmpty());
    EXPECT_EQ(in->rangeList.getCount(), 0);
    EXPECT_EQ(in->currentRangeNumber, -1);
    EXPECT_EQ(in->isDefined(), 0);
    EXPECT_FLOAT_EQ(in->fullScaleMax, 1.0f);
    EXPECT_FLOAT_EQ(in->fullScaleMin, -1.0f);
    EXPECT_TRUE(in->sensorUnitId.isNone());
}

TEST_F(ExternalInputTest, SensorAssignmentInTheSimulationsTakesTheFirstRecord)
{
    auto in = input(9);
    MStatus status;
    ASSERT_EQ(assign(*in, u"Gauge", &status), 1) << status.displayText();
    EXPECT_TRUE(krm_test::calls("Cond").empty());
    // The gauge's record is in N: its 100 N range is held as 0.1 kN; the offset is volts.
    EXPECT_FLOAT_EQ(in->adFullScale, 0.1f);
    EXPECT_FLOAT_EQ(in->adOffset, 0.5f);
    EXPECT_FLOAT_EQ(in->fullScaleMax, 0.095f);
    EXPECT_FLOAT_EQ(in->fullScaleMin, -0.105f);

    // An inverted sensor shows its magnitude with the inverted polarity, so that its
    // full-scale limits stay in order.
    ASSERT_EQ(assign(*in, u"Washer", &status), 1) << status.displayText();
    EXPECT_FLOAT_EQ(in->adFullScale, 50.0f);
    EXPECT_FLOAT_EQ(in->currentRangeValue, 50.0f);
    EXPECT_EQ(in->polarity, 1);
    EXPECT_EQ(in->polarityChoice.getState(), 1);
    EXPECT_FLOAT_EQ(in->fullScaleMax, 50.0f);
    EXPECT_FLOAT_EQ(in->fullScaleMin, -50.0f);

    // The controller keeps six ranges: a sensor with eight offers the first six.
    ASSERT_EQ(assign(*in, u"Eight", &status), 1) << status.displayText();
    EXPECT_EQ(in->rangeList.getCount(), ExternalInput::kMaxRanges);
}

TEST_F(ExternalInputTest, SensorRecordsInAnotherUnitAreHeldInTheStorageUnit)
{
    // Each record's values are amounts of the sensor's unit; program and controller hold
    // them in the storage unit (1 lbf = 4.4482216 N, 1 kip = 1000 lbf, degF to degC with
    // the shift between the zeros). The card reads (V - offset) x full scale / 10 (the
    // offset in volts), turned over for an inverted record, which stays inverted through
    // the conversion; every voltage reads the record's value converted.
    struct Range
    {
        double fullScale, offset; // as the record gives them
    };
    struct Case
    {
        const char16_t* sensor;
        const char16_t* dimension;
        std::vector<Range> ranges;
        int polarity;
        double (*toStorage)(double);
        double factor; // a span of the sensor's unit in the storage unit
    };
    const Case cases[] = {
        {u"Pounds", u"Force", {{1000.0, 0.0}, {250.0, 0.0}}, 0, [](double lbf) { return lbf * 4.4482216152605e-3; },
         4.4482216152605e-3},
        {u"Kips", u"Force", {{-10.0, 0.0}}, 1, [](double kip) { return kip * 4.4482216152605; }, 4.4482216152605},
        // A 0..500 degF thermocouple: full scale 250 around -10 V, and a 0..250 degF range.
        {u"Thermo F", u"Temperature", {{250.0, -10.0}, {125.0, -10.0}}, 0,
         [](double f) { return (f - 32.0) * 5.0 / 9.0; }, 5.0 / 9.0},
    };
    writeSensors(std::string(kSensors) +
                 "[EXT:Pounds]\nDimension=Force\nUnit=lbf\nModel=P\nSerial=P1\n"
                 "Range1=1000 lbf|1000|0.0|2025-01-01\nRange2=250 lbf|250|0.0|2025-01-01\n"
                 "[EXT:Kips]\nDimension=Force\nUnit=kip\nModel=K\nSerial=K1\nRange1=-10 kip|-10|0.0|2025-01-01\n"
                 "[EXT:Thermo F]\nDimension=Temperature\nUnit=degF\nModel=TF\nSerial=TF1\n"
                 "Range1=0 to 500 degF|250|-10|2025-01-01\nRange2=0 to 250 degF|125|-10|2025-01-01\n");
    // What a range reads at V volts, in the storage unit.
    auto reads = [](const Case& c, const Range& r, double volts) {
        return c.toStorage((volts - r.offset) * r.fullScale / 10.0);
    };
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
        start(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(Text(c.sensor).toUtf8() + " mode " + std::to_string(mode));
            Text dimension(c.dimension);
            auto in = std::make_unique<ExternalInput>(system.get(), 9, nullptr, &dimension, nullptr, 0.0f, 0.0f, 0);
            MStatus status;
            ASSERT_EQ(assign(*in, Text(c.sensor), &status), 1) << status.displayText();
            const std::vector<float> held = rangeValues(*in);
            ASSERT_EQ(held.size(), c.ranges.size());
            for (std::size_t i = 0; i < held.size(); ++i)
                EXPECT_NEAR(held[i], c.factor * std::fabs(c.ranges[i].fullScale), 1e-4) << "range " << i + 1;
            const Range& first = c.ranges[0];
            const double ends[] = {reads(c, first, 10.0), reads(c, first, -10.0)};
            EXPECT_NEAR(in->adFullScale, c.factor * std::fabs(first.fullScale), 1e-4);
            EXPECT_NEAR(in->fullScaleMax, std::max(ends[0], ends[1]), 1e-3);
            EXPECT_NEAR(in->fullScaleMin, std::min(ends[0], ends[1]), 1e-3);
            EXPECT_EQ(in->polarity, c.polarity);
            if (mode == KRMObject::RealController) {
                // The controller's A/D channel reads every voltage as the record says.
                const auto scale = krm_test::property("ADScale", {int32_t(9)});
                ASSERT_TRUE(scale.has_value() && scale->size() == 2);
                const double perVolt = ControllerCall::toFloat((*scale)[0]);
                const double offset = ControllerCall::toFloat((*scale)[1]);
                const double sign = c.polarity ? -1.0 : 1.0;
                EXPECT_NEAR(perVolt, c.factor * std::fabs(first.fullScale) / 10.0, 1e-5);
                for (double volts : {-10.0, 0.0, 10.0})
                    EXPECT_NEAR(sign * (volts - offset) * perVolt, reads(c, first, volts), 1e-3) << volts << " V";
                // Nothing drives the channel on the stand: it carries a slow sine of a
                // quarter of the card's volts, read as the record says.
                const double volts = 2.5 * std::sin(2.0 * M_PI * 0.2 * krm_test::standTime() + 9.0);
                EXPECT_NEAR(krm_test::reading(9), reads(c, first, volts), 1e-3) << "the stand's value";
            }
        }
    }
}

TEST_F(ExternalInputTest, RefusedSensorsAndRanges)
{
    start(KRMObject::RealController);
    auto in = input(9);
    MStatus status;
    EXPECT_EQ(assign(*in, u"Nothing", &status), 0);
    EXPECT_EQ(status.getNumber(), 1234);
    EXPECT_EQ(in->sourceDefined, 0);

    // A range-only record that cannot be written releases the sensor held before.
    ASSERT_EQ(assign(*in, u"Gauge", &status), 1);
    krm_test::injectStatus("CondAddRange", 1500);
    EXPECT_EQ(assign(*in, u"Washer", &status), 0);
    EXPECT_EQ(status.getNumber(), 1232);
    EXPECT_TRUE(in->sensorName.isEmpty());
    EXPECT_EQ(in->isDefined(), 0);

    // A range the card refuses: the sensor is released too.
    ASSERT_EQ(assign(*in, u"Washer", &status), 1);
    krm_test::injectStatus("CdSetInputCurrentRange", 1500);
    EXPECT_EQ(in->rangeList.setSelectedIndex(2, &status), 0);
    EXPECT_EQ(status.getNumber(), 1232);
    EXPECT_TRUE(in->sensorName.isEmpty());
}

TEST_F(ExternalInputTest, ControllerRangeReadBack)
{
    start(KRMObject::RealController);
    auto in = input(9);
    MStatus status;
    ASSERT_EQ(assign(*in, u"Washer", &status), 1);
    struct Case
    {
        int controllerRange;
        short expected;
    };
    // Range 0, a range beyond the list and the current range change nothing.
    for (const Case c : {Case{0, 1}, Case{7, 1}, Case{4, 1}, Case{3, 3}, Case{3, 3}}) {
        krm_test::setProperty("InputCurrentRange", {int32_t(9)}, {int32_t(c.controllerRange)});
        krm_test::clearJournal();
        EXPECT_EQ(in->readCurrentRange(), 1);
        EXPECT_EQ(in->currentRangeNumber, c.expected) << c.controllerRange;
        EXPECT_EQ(in->rangeList.getSelectedIndex(), c.expected - 1);
        // What the controller reports is never sent back.
        EXPECT_EQ(count("CdSetInputCurrentRange"), 0);
    }
    EXPECT_FLOAT_EQ(in->currentRangeValue, 10.0f);
}

TEST_F(ExternalInputTest, TemporarySensor)
{
    start(KRMObject::RealController);
    auto in = input(9);
    krm_test::clearJournal();
    Number fullScale(0.0f), offset(0.5f);
    TwoState inverted(u"Normal", u"Inverted", 1);
    MStatus status;
    for (float refused : {0.0f, -2.5f}) {
        ASSERT_EQ(fullScale.setValue(refused), 1);
        EXPECT_EQ(in->defineTempSensor(u"Temp", fullScale, offset, inverted, &status), 0);
        EXPECT_EQ(status.getNumber(), 1236);
    }
    EXPECT_TRUE(krm_test::journal().empty());
    EXPECT_TRUE(in->sensorName.isEmpty());

    ASSERT_EQ(fullScale.setValue(2.5f), 1);
    ASSERT_EQ(in->defineTempSensor(u"Temp", fullScale, offset, inverted, &status), 1) << status.displayText();
    const auto scales = krm_test::calls("CondSetADRangeScale");
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_NE(scales[0].find(", 2.5, 0.5)"), std::string::npos) << scales[0];
    EXPECT_NE(krm_test::calls("CondSetADPolarity")[0].find(", 1)"), std::string::npos);
    EXPECT_EQ(count("CondAddRange"), 0);
    EXPECT_EQ(count("CdSetInputCurrentRange"), 0);
    EXPECT_EQ(in->tempSensorDefined, 1);
    EXPECT_EQ(in->sourceDefined, 1);
    EXPECT_EQ(in->isDefined(), 1);
    ASSERT_EQ(in->rangeList.getCount(), 1);
    EXPECT_EQ(in->rangeList.getItemNameAt(0), Text(u"2.500"));
    EXPECT_EQ(in->polarityChoice.getState(), 1);
    // The full-scale limits come from the typed values: x = 0.5 / (10 / 2.5).
    EXPECT_FLOAT_EQ(in->fullScaleMax, 2.375f);
    EXPECT_FLOAT_EQ(in->fullScaleMin, -2.625f);

    // The dialog shows the sensor as defined.
    Text name;
    Number shownScale, shownOffset;
    TwoState shownPolarity;
    EXPECT_EQ(in->getTempSensor(name, shownScale, shownOffset, shownPolarity), 1);
    EXPECT_EQ(name, Text(u"Temp"));
    EXPECT_FLOAT_EQ(shownScale.getValue(), 2.5f);
    EXPECT_FLOAT_EQ(shownOffset.getValue(), 0.5f);
    EXPECT_EQ(shownPolarity.getState(), 1);

    // A sensor from the file, or the calibration pseudo-sensor, replaces the
    // temporary one.
    ASSERT_EQ(assign(*in, u"Washer", &status), 1);
    EXPECT_EQ(in->tempSensorDefined, 0);
    ASSERT_EQ(in->defineTempSensor(u"Temp", fullScale, offset, inverted, &status), 1);
    ASSERT_EQ(assign(*in, Text::resource(3019), &status), 1);
    EXPECT_EQ(in->tempSensorDefined, 0);
    EXPECT_EQ(in->rangeList.getItemNameAt(0), Text(u"10.000"));
}

TEST_F(ExternalInputTest, ATemporarySensorTypedInTheSignalsUnitReadsAsTyped)
{
    // The temporary sensor's full scale is typed in the signal's unit, a span, with an
    // offset in volts: every voltage reads what the typed sensor says, converted to the
    // storage unit, also where the unit's zero is not the storage unit's (degF, K).
    // The dialog shows the values as typed, and the card gets them again after loading.
    struct Case
    {
        const char16_t* unit;
        float fullScale, offset; // as typed
        long polarity;
        double (*toStorage)(double);
    };
    const Case cases[] = {
        {u"degC", 500.0f, 0.5f, 0, [](double c) { return c; }},
        {u"degF", 500.0f, 0.0f, 0, [](double f) { return (f - 32.0) * 5.0 / 9.0; }},
        {u"degF", 250.0f, -10.0f, 0, [](double f) { return (f - 32.0) * 5.0 / 9.0; }}, // 0..500 degF
        {u"degF", 500.0f, 1.0f, 1, [](double f) { return (f - 32.0) * 5.0 / 9.0; }},
        {u"K", 1000.0f, -10.0f, 0, [](double k) { return k - 273.15; }},                 // 0..2000 K
    };
    for (int mode : {KRMObject::TotalSim, KRMObject::RealController}) {
        start(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(Text(c.unit).toUtf8() + " " + std::to_string(c.fullScale) + " around " +
                         std::to_string(c.offset) + " V, polarity " + std::to_string(c.polarity) + ", mode " +
                         std::to_string(mode));
            Text temperature(u"Temperature");
            auto in = std::make_unique<ExternalInput>(system.get(), 9, nullptr, &temperature, nullptr, 0.0f, 0.0f, 0);
            ASSERT_EQ(in->unitList.setSelectedName(Text(c.unit)), 1);
            // The dialog's numbers, as the operator types them.
            Text name;
            Number fullScale, offset;
            TwoState polarity;
            ASSERT_EQ(in->getTempSensor(name, fullScale, offset, polarity), 1);
            MStatus status;
            ASSERT_EQ(fullScale.setDisplayValue(c.fullScale, &status), 1) << status.displayText();
            ASSERT_EQ(offset.setValue(c.offset, &status), 1);
            ASSERT_EQ(polarity.setState(static_cast<int>(c.polarity), &status), 1);
            ASSERT_EQ(in->defineTempSensor(u"Oven", fullScale, offset, polarity, &status), 1) << status.displayText();
            // What the typed sensor reads at V volts, in the storage unit.
            const double sign = c.polarity ? -1.0 : 1.0;
            auto reads = [&](double volts) { return c.toStorage(sign * (volts - c.offset) * c.fullScale / 10.0); };
            if (!c.polarity) {
                EXPECT_NEAR(in->fullScaleMax, reads(10.0), 1e-3);
                EXPECT_NEAR(in->fullScaleMin, reads(-10.0), 1e-3);
            }
            if (mode == KRMObject::RealController) {
                std::string sent;
                for (int round = 0; round < 2; ++round) {
                    const auto scale = krm_test::property("ADScale", {int32_t(9)});
                    ASSERT_TRUE(scale.has_value() && scale->size() == 2);
                    const double perVolt = ControllerCall::toFloat((*scale)[0]);
                    const double cardOffset = ControllerCall::toFloat((*scale)[1]);
                    for (double volts : {-10.0, 0.0, 10.0})
                        EXPECT_NEAR(sign * (volts - cardOffset) * perVolt, reads(volts), 1e-3)
                            << volts << " V" << (round ? ", after loading" : "");
                    const auto calls = krm_test::calls("CondSetADRangeScale");
                    ASSERT_FALSE(calls.empty());
                    if (round == 0)
                        sent = calls.back();
                    else
                        EXPECT_EQ(calls.back(), sent) << "the card gets the sensor again as it was sent";
                    krm_test::setProperty("ADScale", {int32_t(9)}, {1.0f, 0.0f});
                    in->restoreAfterLoad();
                }
            }
            // The dialog shows the sensor as typed.
            Number shownScale, shownOffset;
            TwoState shownPolarity;
            ASSERT_EQ(in->getTempSensor(name, shownScale, shownOffset, shownPolarity), 1);
            EXPECT_NEAR(shownScale.getDisplayValue(), c.fullScale, 1e-3);
            EXPECT_EQ(shownScale.getUnit(), Text(c.unit));
            EXPECT_FLOAT_EQ(shownOffset.getValue(), c.offset);
        }
    }
}

TEST_F(ExternalInputTest, RefusedAssignmentsKeepTheLimitActions)
{
    start(KRMObject::RealController);
    auto in = input(9);
    auto* limits = new RecordingDetector(system.get());
    in->setLimitDetector(limits);
    Number fullScale(0.0f), offset(0.0f);
    TwoState normal(u"Normal", u"Inverted", 0);
    MStatus status;
    const int handles = krm_test::liveHandles(); // the range-only record

    EXPECT_EQ(in->defineTempSensor(u"Temp", fullScale, offset, normal, &status), 0);
    fullScale.setValue(4.0f);
    krm_test::injectStatus("AioConnectADChannel", 1500);
    EXPECT_EQ(in->defineTempSensor(u"Temp", fullScale, offset, normal, &status), 0);
    EXPECT_EQ(status.getNumber(), 1232);
    krm_test::injectStatus("AioConnectADChannel", 1500);
    EXPECT_EQ(assign(*in, u"Washer", &status), 0);
    EXPECT_EQ(limits->defaultActions, 0);

    ASSERT_EQ(in->defineTempSensor(u"Temp", fullScale, offset, normal, &status), 1);
    EXPECT_EQ(limits->defaultActions, 1);
    EXPECT_FLOAT_EQ(limits->upper(), 4.0f);
    EXPECT_FLOAT_EQ(limits->lower(), -4.0f);
    // A card that refuses the new sensor midway: the sensor is released, the
    // limits go back to +-1, the operator's actions stay.
    krm_test::injectStatus("CondAddRange", 1500);
    EXPECT_EQ(assign(*in, u"Washer", &status), 0);
    EXPECT_EQ(status.getNumber(), 1232);
    EXPECT_TRUE(in->sensorName.isEmpty());
    EXPECT_FLOAT_EQ(limits->upper(), 1.0f);
    EXPECT_EQ(limits->defaultActions, 1);
    for (const char* failing : {"CondResetConditioner", "CondDefType", "CondSetRange", "CdSetInputCurrentRange"}) {
        krm_test::injectStatus(failing, 1500);
        EXPECT_EQ(assign(*in, u"Washer", &status), 0) << failing;
        krm_test::clearInjections();
    }
    EXPECT_EQ(krm_test::liveHandles(), handles); // the refusals left nothing behind

    // A release by the operator puts the limits back to +-1 and the actions to the default.
    ASSERT_EQ(in->defineTempSensor(u"Temp", fullScale, offset, normal, &status), 1);
    const int before = limits->defaultActions;
    in->unassignSource(&status);
    EXPECT_FLOAT_EQ(limits->upper(), 1.0f);
    EXPECT_FLOAT_EQ(limits->lower(), -1.0f);
    EXPECT_EQ(limits->defaultActions, before + 1);
}

TEST_F(ExternalInputTest, AutoZeroByRunMode)
{
    struct Case
    {
        int runMode;
        int16_t injected;
        int result;
        long triggerMessage;
        long paneMessage;
    };
    const Case cases[] = {
        {KRMObject::TotalSim, 0, 1, 0, 3084},
        {KRMObject::ControllerDefSim, 0, 1, 0, 3084},
        {KRMObject::RealController, 0, 1, 0, 3084},
        {KRMObject::RealController, 1150, 0, 1049, 1048},
        {KRMObject::RealController, 1500, 0, 1050, 1050},
    };
    for (const Case& c : cases) {
        start(c.runMode);
        auto in = input(9);
        // A failure left in the status word by an earlier call is not the zero's.
        in->setStatus(1500);
        krm_test::clearJournal();
        if (c.injected)
            krm_test::injectStatus("CdInputAutoZero", c.injected);
        MStatus status;
        EXPECT_EQ(in->getAutoZeroTrigger().fire(&status), c.result) << c.runMode << " " << c.injected;
        EXPECT_EQ(status.getNumber(), c.triggerMessage);
        EXPECT_EQ(count("CdInputAutoZero"), c.runMode == KRMObject::RealController ? 1 : 0);

        if (c.injected)
            krm_test::injectStatus("CdInputAutoZero", c.injected);
        in->setStatus(1500);
        Text message;
        EXPECT_EQ(in->doPaneAction(message), c.result);
        EXPECT_EQ(message, Text::resource(static_cast<int>(c.paneMessage)));
    }
}

TEST_F(ExternalInputTest, PaneActionOnlyOnALoadWasher)
{
    auto in = input(9);
    Text label;
    EXPECT_EQ(in->getPaneActionLabel(label), 1);
    EXPECT_EQ(label, Text(u"Auto Zero"));
    EXPECT_EQ(in->hasPaneAction(), 0);
    krm_test::setProperty("LoadWasher", {int32_t(9)}, {int32_t(1)});
    EXPECT_EQ(in->hasPaneAction(), 1);
}

TEST_F(ExternalInputTest, PolarityAndScaleGoThroughTheRangeOnlyRecord)
{
    start(KRMObject::RealController);
    auto in = input(9);
    krm_test::clearJournal();
    MStatus status;
    ASSERT_EQ(in->setScale(20.0f, 0.25f, &status), 1);
    ASSERT_EQ(in->setPolarity(1, &status), 1);
    EXPECT_NE(krm_test::calls("CondSetADRangeScale")[0].find(", 20, 0.25)"), std::string::npos);
    EXPECT_EQ(count("AioSetADScale"), 0);
    EXPECT_EQ(count("AioSetADPolarity"), 0);
    EXPECT_FLOAT_EQ(in->adFullScale, 20.0f);
    EXPECT_EQ(in->polarity, 1);

    krm_test::injectStatus("CondSetADPolarity", 1500);
    EXPECT_EQ(in->setPolarity(0, &status), 0);
    EXPECT_EQ(status.getNumber(), 1030);
    EXPECT_EQ(in->polarity, 1);

    // An input beyond the configuration's inputs has no A/D channel.
    auto outside = input(60);
    krm_test::clearJournal();
    EXPECT_EQ(outside->setPolarity(1, &status), 0);
    EXPECT_EQ(status.getNumber(), 1030);
    EXPECT_EQ(outside->setScale(1.0f, 0.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1031);
    EXPECT_TRUE(krm_test::journal().empty());
}

TEST_F(ExternalInputTest, SensorChoiceLeavesOutTheSensorsOfOtherInputs)
{
    auto first = input(9);
    auto second = input(10);
    MStatus status;
    ASSERT_EQ(assign(*first, u"Washer", &status), 1);
    OneOfList* choices = second->getSensorList();
    std::vector<Text> names;
    for (int i = 0; i < choices->getCount(); ++i)
        names.push_back(choices->getItemNameAt(i));
    EXPECT_EQ(std::count(names.begin(), names.end(), Text(u"Washer")), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), Text(u"Gauge")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), Text(u"Thermo")), 0); // another dimension
    EXPECT_EQ(names.back(), Text(u"Sensor Calibration"));
    EXPECT_EQ(choices->getSelectedIndex(), 0) << "without a sensor the first entry is offered";
    // The input's own sensor is offered and chosen.
    choices = first->getSensorList();
    EXPECT_EQ(choices->getSelectedName(), Text(u"Washer"));
}

TEST_F(ExternalInputTest, CalibrationInformation)
{
    auto in = input(9);
    Text info;
    MStatus status;
    in->getCalibrationInfo(u"Washer", info, &status);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(info, Text(u"Calibration Date:  3/11/2026\nModel Number: LW-50\nSerial Number: LW50-40392\n"));
    in->getCalibrationInfo(u"Nothing", info, &status);
    EXPECT_EQ(status.getNumber(), 1234);
    EXPECT_EQ(info, Text::resource(3118));
}

TEST_F(ExternalInputTest, SensorCheckAfterLoading)
{
    auto in = input(9);
    MStatus status;
    ASSERT_EQ(assign(*in, u"Washer", &status), 1);
    ASSERT_EQ(in->rangeList.setSelectedIndex(1, &status), 1);
    const std::string bytes = writeInput(in.get());

    {
        // The sensor as it was: its ranges and current range come back, nothing is
        // assigned again.
        auto back = read<ExternalInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(rangeValues(*back.get()), (std::vector<float>{50.0f, 20.0f, 10.0f}));
        EXPECT_EQ(back->rangeList.getSelectedIndex(), 1);
        EXPECT_EQ(back->currentRangeNumber, 2);
        EXPECT_EQ(back->getErrorStatus(&status), 1) << status.displayText();
        EXPECT_EQ(back->currentRangeNumber, 2);
    }
    {
        // One range more at the end of the file's list: the ranges come from the file
        // and the saved current range is still there.
        std::string text = kSensors;
        text.insert(text.find("[EXT:Gauge]"), "Range4=5 kN|5|0.0|2026-03-11\n");
        writeSensors(text);
        auto back = read<ExternalInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&status), 1) << status.displayText();
        EXPECT_EQ(back->rangeList.getCount(), 4);
        EXPECT_EQ(back->currentRangeNumber, 2);
    }
    {
        // A range put before the current one: the saved range is gone from its place,
        // so the sensor is assigned again.
        std::string text = kSensors;
        const std::string ranges = "Range2=20 kN|20|0.0|2026-03-11\nRange3=10 kN|10|0.0|2026-03-11\n";
        text.replace(text.find(ranges), ranges.size(),
                     "Range2=40 kN|40|0.0|2026-03-11\nRange3=20 kN|20|0.0|2026-03-11\nRange4=10 "
                     "kN|10|0.0|2026-03-11\n");
        writeSensors(text);
        auto back = read<ExternalInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&status), 1) << status.displayText();
        EXPECT_EQ(back->rangeList.getCount(), 4);
        EXPECT_EQ(back->rangeList.getItemNameAt(1), Text(u"40 kN"));
        EXPECT_EQ(back->currentRangeNumber, 1);
    }
    {
        // The sensor left the file: the check fails.
        std::string text = kSensors;
        text.replace(text.find("[EXT:Washer]"), 12, "[EXT:Gone]");
        writeSensors(text);
        auto back = read<ExternalInput>(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&status), 0);
        EXPECT_EQ(status.getNumber(), 1234);
    }
    {
        // No sensor, or a temporary one: nothing to check against the file.
        auto none = input(10);
        auto back = roundTripInput(none.get());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getErrorStatus(&status), 1);
        Number fullScale(3.0f), offset(0.0f);
        TwoState normal(u"Normal", u"Inverted", 0);
        ASSERT_EQ(none->defineTempSensor(u"Temp", fullScale, offset, normal, &status), 1);
        auto temp = roundTripInput(none.get());
        ASSERT_TRUE(temp);
        krm_test::clearJournal();
        EXPECT_EQ(temp->getErrorStatus(&status), 1);
        EXPECT_EQ(count("SnExt"), 0);
        EXPECT_EQ(temp->rangeList.getItemNameAt(0), Text(u"3.000"));
    }
}

TEST_F(ExternalInputTest, FailedRestoreIsReportedByTheCheck)
{
    start(KRMObject::RealController);
    auto in = input(9);
    MStatus status;
    ASSERT_EQ(assign(*in, u"Washer", &status), 1);
    const std::string bytes = writeInput(in.get());
    krm_test::clearJournal();
    krm_test::injectStatus("CondResetConditioner", 1500);
    auto back = read<ExternalInput>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getErrorStatus(&status), 0);
    EXPECT_EQ(status.getNumber(), 1230);
}

TEST_F(ExternalInputTest, RecordRoundTrip)
{
    start(KRMObject::RealController);
    auto in = input(13);
    MStatus status;
    ASSERT_EQ(assign(*in, u"Washer", &status), 1);
    ASSERT_EQ(in->rangeList.setSelectedIndex(2, &status), 1);
    krm_test::clearJournal();
    auto back = roundTripInput(in.get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(in.get()));
    EXPECT_EQ(back->connectorLabel, Text(u"J42/J77"));
    ASSERT_NE(back->rangeOnly, nullptr);
    EXPECT_EQ(back->rangeOnly->ownerInput, back.get());
    EXPECT_EQ(back->rangeOnly->getRangeCalDate(0), in->rangeOnly->getRangeCalDate(0));
    // Reading sends the set-up again: the state, the ranges and the current range.
    EXPECT_EQ(krm_test::calls("CdSetInputType").back(), "CdSetInputType(13, 3)");
    EXPECT_EQ(count("CondAddRange"), 3);
    EXPECT_EQ(krm_test::calls("CdSetInputCurrentRange").back(), "CdSetInputCurrentRange(13, 3)");
    EXPECT_EQ(back->rangeList.getSelectedIndex(), 2);

    in->tempSensorDefined = 1;
    EXPECT_FALSE(back->isEqual(in.get()));
}

namespace {
// Writes its own record with a version this program does not read.
class FutureExternal : public ExternalInput
{
public:
    using ExternalInput::ExternalInput;
    void putTo(VArchiver& archiver) override
    {
        archiver.putLong(2);
        SensorInputSignal::putTo(archiver);
        archiver.putLong(1);
    }
};
} // namespace

TEST_F(ExternalInputTest, UnknownRecordVersionIsRefusedAndTheInputStaysUsable)
{
    Text force(u"Force");
    FutureExternal future(system.get(), 9, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    const std::string bytes = writeInput(&future);
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Invalid version of object ExternalInput.");
    VArchiver r;
    ASSERT_TRUE(r.openBufferForRead(bytes));
    std::unique_ptr<System> readSystem(cvCast<System>(r.getObject()));
    VObject* object = r.getObject();
    auto* back = cvCast<ExternalInput>(object);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(op.pending(), 0u);
    // A new range-only conditioner takes the place of the one not read.
    ASSERT_NE(back->rangeOnly, nullptr);
    EXPECT_EQ(back->rangeOnly->ownerInput, back);
    back->deleteSelf();
}

TEST_F(ExternalInputTest, ViewsByKind)
{
    auto in = input(9);
    QWidget parent;
    std::map<std::string, std::pair<int, int>> made;
    const char* const classes[] = {"InChanExtDefView", "AdjExtView", "PanelExternalView", "DetSignalView",
                                   "AccelExtView"};
    for (const char* cls : classes)
        InputViewFactory::registerMaker(
            cls, [&made, name = std::string(cls)](InputSignal*, QWidget* p, int w, int h) {
                made[name] = {w, h};
                return new QWidget(p);
            });
    const std::pair<const char*, std::pair<int, int>> expected[] = {{"InChanExtDefView", {250, 55}},
                                                                    {"AdjExtView", {320, 25}},
                                                                    {"PanelExternalView", {280, 16}},
                                                                    {"DetSignalView", {395, 16}}};
    for (int kind = 0; kind < 4; ++kind) {
        made.clear();
        EXPECT_NE(in->makeView(&parent, kind), nullptr) << kind;
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made.begin()->first, expected[kind].first);
        EXPECT_EQ(made.begin()->second, expected[kind].second);
    }
    made.clear();
    EXPECT_EQ(in->makeView(&parent, InputSignal::ViewAccel), nullptr);
    EXPECT_EQ(in->makeView(&parent, 5), nullptr);
    EXPECT_TRUE(made.empty());
    for (const char* cls : classes)
        InputViewFactory::registerMaker(cls, {});
}

TEST_F(ExternalInputTest, SlotMakesAnExternalInputForTheExternalType)
{
    SystemInputSignal slot(system.get(), SystemInputSignal::TypeExternal, 9, nullptr, nullptr, nullptr);
    EXPECT_NE(cvCast<ExternalInput>(slot.getHeldSignal()), nullptr);
}

// A sensor whose record gives a unit of another dimension is refused, naming the
// sensor and its unit; the input keeps no sensor.
TEST_F(ExternalInputTest, ASensorInAUnitOfAnotherDimensionIsRefused)
{
    start(KRMObject::RealController);
    for (const std::string unit : {"mm", "furlong"}) {
        SCOPED_TRACE(unit);
        std::string text = kSensors;
        const std::string from = "[EXT:Gauge]\nDimension=Force\nUnit=N";
        text.replace(text.find(from), from.size(), "[EXT:Gauge]\nDimension=Force\nUnit=" + unit);
        writeSensors(text);
        auto in = input(9);
        MStatus refused;
        EXPECT_EQ(assign(*in, u"Gauge", &refused), 0);
        EXPECT_EQ(refused.getNumber(), 1237);
        const std::string shown = refused.displayText().toUtf8();
        EXPECT_NE(shown.find("Gauge"), std::string::npos) << shown;
        EXPECT_NE(shown.find(" " + unit + ","), std::string::npos) << shown;
        EXPECT_TRUE(in->sensorName.isEmpty());
        EXPECT_EQ(in->sourceDefined, 0);
    }
}
