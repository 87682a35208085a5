// DC inputs: the DC sensors, assignment and release, shunt calibration with its
// polarity and reference, the slot holder's factory and the record.

#include "signals/DCConditioner.h"
#include "signals/DCInput.h"
#include "signals/SystemInputSignal.h"
#include "platform/winkit/VTestClock.h"
#include "tests/signals/CondInputFixture.h"
#include "tests/signals/FirstFormatSignal.h"

namespace {

class DCInputTest : public CondInputTest
{
protected:
    void SetUp() override
    {
        CondInputTest::SetUp();
        // The shunt calibration's waits move the clock, not real time, and the stand
        // with it: its acquisition takes its samples as the waits go by.
        krm_test::useSteppedTime(true);
        clock.emplace();
        clock->follow([](std::int64_t ms) { krm_test::stepTime(static_cast<double>(ms) / 1000.0); });
    }
    void TearDown() override
    {
        clock.reset();
        krm_test::useSteppedTime(false);
        CondInputTest::TearDown();
    }
    std::optional<VTestClock> clock;
};

// Writes its record with a version this program does not read.
class FutureDCInput : public DCInput
{
public:
    using DCInput::DCInput;
    void putTo(VArchiver& a) override
    {
        a.putLong(2);
        CondInputSignal::putTo(a);
        a.putLong(shuntPolarity);
        a.putDouble(lastShuntReading);
        a.putObject(&name_);
    }
};

// A DC card written with eight calibration pairs, as a damaged file may hold it.
class EightPairCard : public DCConditioner
{
public:
    using DCConditioner::DCConditioner;
    void putTo(VArchiver& a) override
    {
        a.putLong(1);
        a.putLong(1);
        HardwareSlot::putTo(a);
        a.putObject(ownerInput);
        a.putLong(8);
        for (int i = 0; i < 8; ++i) {
            a.putLong(100 + i);
            a.putLong(0);
        }
        a.putLong(kRanges);
        for (int i = 0; i < kRanges; ++i) {
            a.putDouble(1.5);
            a.putDouble(-1.5);
        }
        a.putObject(&name_);
    }
};

// A DC input written as files of the older format held it: at every level the base
// record first, then the version and the fields.
class OldFormatDCInput : public FirstFormatSignal<DCInput>
{
public:
    using FirstFormatSignal<DCInput>::FirstFormatSignal;
    void putTo(VArchiver& a) override
    {
        putSignalFirstFormat(a);
        a.putLong(2); // InputSignal
        a.putLong(sourceDefined);
        a.putObject(&label);
        a.putDouble(fullScaleMax);
        a.putDouble(fullScaleMin);
        a.putDouble(currentValue);
        a.putObject(&displayRange);
        a.putObject(&valueNumber);
        a.putObject(&nameTrigger);
        a.putObject(&name_);
        a.putLong(1); // ADInputSignal
        a.putDouble(adFullScale);
        a.putDouble(adOffset);
        a.putObject(&polarityChoice);
        a.putLong(polarity);
        a.putLong(1); // SensorInputSignal
        a.putObject(&connectorLabel);
        a.putObject(&sensorChoices);
        a.putObject(&sensorNameParm);
        a.putObject(&sensorName);
        a.putDouble(currentRangeValue);
        a.putLong(currentRangeNumber);
        a.putObject(&rangeList);
        a.putObject(&name_);
        a.putLong(1); // CondInputSignal
        a.putLong(zeroLocked);
        a.putObject(&zeroLock);
        a.putDouble(zeroOffset);
        a.putObject(&zeroRange);
        a.putObject(&zeroSubRange);
        a.putObject(&zeroOffsetNumber);
        a.putObject(conditioner); // the card's own record is written as the present program writes it
        a.putLong(1);             // DCInput
        a.putLong(shuntPolarity);
        a.putDouble(lastShuntReading);
        a.putObject(&name_);
    }
};

} // namespace

TEST_F(DCInputTest, DcSensorListAndAssignmentFromTheFirstRange)
{
    DCInput first(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    DCInput second(system.get(), 5, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    OneOfList* choices = first.getSensorList();
    EXPECT_EQ(namesOf(*choices),
              (std::vector<std::u16string>{u"Cell", u"Spare Cell", u"Sensor Calibration"}));
    EXPECT_EQ(choices->getSelectedIndex(), 0) << "without a sensor the first entry is offered";

    MStatus status;
    RecordingDetector* detector = giveDetector(second);
    ASSERT_EQ(assign(second, u"Cell", &status), 1) << status.displayText();
    EXPECT_EQ(namesOf(*first.getSensorList()),
              (std::vector<std::u16string>{u"Spare Cell", u"Sensor Calibration"}));
    // The first range (100 kN, offset 0.5 V) gives the A/D settings and the full scale.
    EXPECT_EQ(second.currentRangeNumber, 1);
    EXPECT_FLOAT_EQ(second.adFullScale, 100.0f);
    EXPECT_FLOAT_EQ(second.adOffset, 0.5f);
    EXPECT_FLOAT_EQ(second.fullScaleMax, 95.0f);
    EXPECT_FLOAT_EQ(second.fullScaleMin, -105.0f);
    EXPECT_EQ(detector->limits.back(), std::make_pair(95.0f, -105.0f));
    EXPECT_EQ(second.sensorUnitId.symbol(), Text(u"kN"));
    EXPECT_EQ(namesOf(second.rangeList), (std::vector<std::u16string>{u"100 kN", u"50 kN", u"25 kN"}));
    first.freeSensorList();
    second.freeSensorList();

    EXPECT_EQ(second.unassignSource(&status), 1);
    EXPECT_TRUE(second.sensorName.isEmpty());
    EXPECT_EQ(second.rangeList.getCount(), 0);
    EXPECT_EQ(second.isDefined(), 0);
    EXPECT_FLOAT_EQ(second.adFullScale, 0.0f);
}

TEST_F(DCInputTest, DcAssignmentOnTheController)
{
    start(KRMObject::RealController);
    DCInput input(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    krm_test::clearJournal();
    MStatus status;
    ASSERT_EQ(assign(input, u"Cell", &status), 1) << status.displayText();
    const std::string handle = std::to_string(input.getConditioner()->getHandle());
    EXPECT_EQ(krm_test::calls("CondDefType"), std::vector<std::string>{"CondDefType(" + handle + ", 2)"});
    EXPECT_EQ(krm_test::calls("CdSetInputCurrentRange"),
              std::vector<std::string>{"CdSetInputCurrentRange(4, 1)"});
    EXPECT_EQ(krm_test::calls("AioConnectADChannel").size(), 1u);
    EXPECT_EQ(input.isDefined(), 1);

    krm_test::clearJournal();
    EXPECT_EQ(input.unassignSource(&status), 1);
    EXPECT_EQ(krm_test::calls("CdUnassignSensor"), std::vector<std::string>{"CdUnassignSensor(4)"});
    EXPECT_EQ(krm_test::calls("AioDisConnectADChannel").size(), 1u);
    EXPECT_TRUE(input.sensorName.isEmpty());
}

TEST_F(DCInputTest, FullScaleOfTheFirstRangeInEveryRunMode)
{
    // "Cell": 100 kN with a 0.5 V offset (5 % of the range) on its first range. The
    // controller reads back what the card was given; the simulations take the record.
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
        SCOPED_TRACE(mode);
        start(mode);
        DCInput input(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
        MStatus status;
        ASSERT_EQ(assign(input, u"Cell", &status), 1) << status.displayText();
        EXPECT_FLOAT_EQ(input.adFullScale, 100.0f);
        EXPECT_FLOAT_EQ(input.adOffset, 0.5f);
        EXPECT_FLOAT_EQ(input.fullScaleMax, 95.0f);
        EXPECT_FLOAT_EQ(input.fullScaleMin, -105.0f);
        if (mode == KRMObject::RealController) {
            // Released, the input's A/D channel reads the plain card scale again.
            ASSERT_EQ(input.unassignSource(&status), 1);
            EXPECT_FLOAT_EQ(input.adFullScale, 10.0f);
            EXPECT_FLOAT_EQ(input.adOffset, 0.0f);
        }
    }
}

TEST_F(DCInputTest, ASensorRecordInPoundsIsHeldInKilonewtonsOnBothSides)
{
    // Sensors whose records give their values in another unit than the storage unit of
    // the dimension. The program and the controller hold full scales, ranges and limits
    // in the storage unit, and every voltage reads the record's value converted: by the
    // factor alone for lbf (1 lbf = 4.4482216 N), and with the shift between the zeros
    // for degF (a 0..500 degF range reads 260 degC at full scale, 121.1 degC at 0 V).
    // The card reads (V - offset) x full scale / 10, the offset in volts.
    struct Range
    {
        double fullScale, offset; // as the record gives them
    };
    struct Case
    {
        const char* sensor;
        const char16_t* dimension;
        const char16_t* unit;
        const char16_t* storage;
        Range ranges[2];
        short index;                    // the input, at a plant's transducer on the stand
        double (*toStorage)(double);    // a value of the sensor's unit in the storage unit
        double (*fromStorage)(double);
        double factor;                  // a span of the sensor's unit in the storage unit
    };
    constexpr double kNPerLbf = 4.4482216152605 / 1000.0;
    const Case cases[] = {
        {"Pound Cell", u"Force", u"lbf", u"kN", {{1000.0, 0.0}, {500.0, 0.0}}, 4,
         [](double lbf) { return lbf * 4.4482216152605 / 1000.0; },
         [](double kN) { return kN / (4.4482216152605 / 1000.0); }, kNPerLbf},
        {"Furnace RTD", u"Temperature", u"degF", u"degC", {{500.0, 0.0}, {250.0, 0.0}}, 3,
         [](double f) { return (f - 32.0) * 5.0 / 9.0; }, [](double c) { return c * 9.0 / 5.0 + 32.0; }, 5.0 / 9.0},
        // 0..500 degF: full scale 250 around -10 V.
        {"Oven RTD", u"Temperature", u"degF", u"degC", {{250.0, -10.0}, {125.0, -10.0}}, 4,
         [](double f) { return (f - 32.0) * 5.0 / 9.0; }, [](double c) { return c * 9.0 / 5.0 + 32.0; }, 5.0 / 9.0},
    };
    auto utf8 = [](const char16_t* text) { return Text(text).toUtf8(); };
    std::string sensors = kSensors;
    for (const Case& c : cases) {
        sensors += std::string("[DC:") + c.sensor + "]\nDimension=" + utf8(c.dimension) + "\nUnit=" + utf8(c.unit) +
                   "\nModel=M\nSerial=S-" + c.sensor + "\n";
        for (int r = 0; r < 2; ++r)
            sensors += "Range" + std::to_string(r + 1) + "=range " + std::to_string(r + 1) + "|" +
                       std::to_string(c.ranges[r].fullScale) + "|" + std::to_string(c.ranges[r].offset) +
                       "|2025-11-26\n";
    }
    writeSensors(sensors);
    // What a range reads at V volts, in the storage unit.
    auto reads = [](const Case& c, const Range& r, double volts) {
        return c.toStorage((volts - r.offset) * r.fullScale / 10.0);
    };
    for (const Case& c : cases) {
        for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
            SCOPED_TRACE(std::string(c.sensor) + ", run mode " + std::to_string(mode));
            start(mode);
            Text dimension(c.dimension);
            DCInput input(system.get(), c.index, nullptr, &dimension, nullptr, 0.0f, 0.0f, 0);
            RecordingDetector* detector = giveDetector(input);
            MStatus status;
            ASSERT_EQ(assign(input, Text::fromUtf8(c.sensor).gets(), &status), 1) << status.displayText();
            EXPECT_EQ(input.sensorUnitId.symbol(), Text(c.unit));
            const Range& first = c.ranges[0];
            const double top = reads(c, first, 10.0), bottom = reads(c, first, -10.0);
            EXPECT_NEAR(input.adFullScale, c.factor * first.fullScale, 1e-4);
            EXPECT_NEAR(input.currentRangeValue, c.factor * first.fullScale, 1e-4);
            EXPECT_NEAR(input.fullScaleMax, top, 1e-3);
            EXPECT_NEAR(input.fullScaleMin, bottom, 1e-3);
            EXPECT_NEAR(detector->upper(), top, 1e-3);
            EXPECT_NEAR(detector->lower(), bottom, 1e-3);
            ASSERT_EQ(input.rangeList.getCount(), 2);
            for (int i = 0; i < 2; ++i) {
                const auto* range = cvCast<Number>(input.rangeList.getList()->getItemAt(i));
                ASSERT_NE(range, nullptr);
                EXPECT_NEAR(range->getValue(), c.factor * c.ranges[i].fullScale, 1e-4) << "range " << i + 1;
            }
            if (mode == KRMObject::RealController) {
                // The controller's A/D channel reads every voltage as the record says, in
                // the storage unit: its scale is a tenth of the full scale.
                const short channel = input.channel;
                for (int i : {1, 0}) {
                    ASSERT_EQ(input.rangeList.setSelectedIndex(i, &status), 1) << status.displayText();
                    EXPECT_NEAR(input.currentRangeValue, c.factor * c.ranges[i].fullScale, 1e-4);
                    const auto scale = krm_test::property("ADScale", {int32_t(channel)});
                    ASSERT_TRUE(scale.has_value() && scale->size() == 2);
                    const double perVolt = ControllerCall::toFloat((*scale)[0]);
                    const double offset = ControllerCall::toFloat((*scale)[1]);
                    for (double volts : {-10.0, 0.0, 10.0})
                        EXPECT_NEAR((volts - offset) * perVolt, reads(c, c.ranges[i], volts), 1e-3)
                            << "range " << i + 1 << " at " << volts << " V";
                }
                // On the stand the transducer carries the plant's value: the card reads it
                // in the storage unit, and the card set to volts reads what the record
                // says the transducer gives for it.
                const double plant = krm_test::plantState(c.index == 3 ? 1 : 2).force;
                EXPECT_NEAR(krm_test::reading(channel), plant, 1e-3) << "the stand's value";
                int16_t word = 0;
                float perVolt = 0.0f, offset = 0.0f;
                AioGetADScale(channel, &perVolt, &offset, &word);
                AioSetADScale(channel, 1.0f, 0.0f, &word);
                ASSERT_EQ(word, 0);
                EXPECT_NEAR(krm_test::reading(channel), c.fromStorage(plant) * 10.0 / first.fullScale + first.offset,
                            1e-3)
                    << "the transducer's volts";
                AioSetADScale(channel, perVolt, offset, &word);
            }
            // At full scale the pane reads the record's value in the sensor's unit and
            // its conversion in the storage unit.
            Text line;
            const double recordTop = (10.0 - first.offset) * first.fullScale / 10.0;
            for (const auto& [unit, shown] : {std::pair{c.unit, recordTop}, std::pair{c.storage, top}}) {
                ASSERT_EQ(input.unitList.setSelectedName(Text(unit)), 1);
                input.setCurrentValue(input.fullScaleMax);
                ASSERT_EQ(input.getPaneLine(line), 1);
                char text[32];
                std::snprintf(text, sizeof text, "%.3f", shown);
                EXPECT_NE(line.toUtf8().find(text), std::string::npos) << line.toUtf8() << " for " << text;
            }
            // The ranges are spans: in the sensor's unit they read the record's full scales.
            ASSERT_EQ(input.unitList.setSelectedName(Text(c.unit)), 1);
            for (int i = 0; i < 2; ++i)
                EXPECT_NEAR(cvCast<Number>(input.rangeList.getItemAt(i))->getDisplayValue(), c.ranges[i].fullScale,
                            1e-2)
                    << "range " << i + 1;
        }
    }
}

TEST_F(DCInputTest, ShuntPolarityAndReference)
{
    DCInput input(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    EXPECT_EQ(input.shuntPolarity, DCInput::ShuntPositive);
    EXPECT_EQ(input.shuntPolarityChoice.getState(), 0);
    EXPECT_EQ(input.shuntCalTrigger.getParmName(), Text(u"Shunt Cal"));
    MStatus status;
    ASSERT_EQ(assign(input, u"Cell", &status), 1) << status.displayText();
    krm_test::clearJournal();
    ASSERT_EQ(input.shuntPolarityChoice.setState(1, &status), 1);
    EXPECT_EQ(input.shuntPolarity, DCInput::ShuntNegative);
    EXPECT_TRUE(krm_test::calls().empty()); // nothing is sent

    struct Case
    {
        long polarity;
        short range;
        float reference;
    };
    for (const Case c : {Case{DCInput::ShuntPositive, 1, 8.0125f}, Case{DCInput::ShuntNegative, 3, -8.0093f},
                         Case{DCInput::ShuntPositive, 0, 99.99f}, Case{DCInput::ShuntNegative, 7, -99.99f}}) {
        input.shuntPolarity = c.polarity;
        input.currentRangeNumber = c.range;
        EXPECT_FLOAT_EQ(input.getShuntCalReference(), c.reference) << c.polarity << " " << c.range;
    }
}

TEST_F(DCInputTest, ShuntCalibrationSucceedsOrReports1039)
{
    {
        // The simulations give the fixed reading without a controller call.
        DCInput input(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
        MStatus status;
        EXPECT_EQ(input.shuntCalTrigger.fire(&status), 1);
        EXPECT_FLOAT_EQ(input.lastShuntReading, 9.876f);
        EXPECT_TRUE(krm_test::calls("CondSetDCShuntCal").empty());
    }

    start(KRMObject::RealController);
    DCInput input(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    const std::string handle = std::to_string(input.getConditioner()->getHandle());
    MStatus status;
    ASSERT_EQ(input.shuntPolarityChoice.setState(1, &status), 1);
    krm_test::clearJournal();
    EXPECT_EQ(input.shuntCalTrigger.fire(&status), 1) << status.displayText();
    EXPECT_EQ(krm_test::calls("CondSetDCShuntCal"),
              (std::vector<std::string>{"CondSetDCShuntCal(" + handle + ", 2)",
                                        "CondSetDCShuntCal(" + handle + ", 0)"}));

    // A failure after the shunt went on: the shunt goes off again and 1039 is the report.
    for (const char* failing : {"DrpStart", "DrpStop", "AioGetADScale"}) {
        krm_test::clearJournal();
        krm_test::clearInjections();
        krm_test::injectStatus(failing, 1500);
        input.lastShuntReading = 5.0f;
        EXPECT_EQ(input.shuntCalTrigger.fire(&status), 0) << failing;
        EXPECT_EQ(status.getNumber(), 1039) << failing;
        EXPECT_FLOAT_EQ(input.lastShuntReading, 0.0f);
        const auto shunts = krm_test::calls("CondSetDCShuntCal");
        if (!shunts.empty()) {
            EXPECT_EQ(shunts.back(), "CondSetDCShuntCal(" + handle + ", 0)") << failing;
        }
        EXPECT_EQ(krm_test::liveHandles(), 1) << failing; // only the card
    }
}

// On the stand the shunt across the load cell's bridge reads as eight tenths of the
// range: 8 V of the card's 10 V, positive or negative as chosen, on top of what the
// cell carries, all in volts; afterwards the input reads in kN again.
TEST_F(DCInputTest, AShuntCalibrationOnTheStandReadsTheShuntInVolts)
{
    start(KRMObject::RealController);
    DCInput input(system.get(), 3, nullptr, &force, nullptr, 0.0f, 0.0f, 0); // channel 1's load cell
    MStatus status;
    ASSERT_EQ(assign(input, u"Cell", &status), 1) << status.displayText();
    // The cell's 100 kN range records an offset of 0.5 V: the bridge gives 0.5 V at no
    // load, which the volts read with the shunt and the load the cell carries.
    for (const auto& [state, shunt] : {std::pair{0, 8.0}, std::pair{1, -8.0}}) {
        ASSERT_EQ(input.shuntPolarityChoice.setState(state, &status), 1);
        const double carried = krm_test::plantState(1).force / 100.0 * 10.0; // the 100 kN range in volts
        ASSERT_EQ(input.shuntCalTrigger.fire(&status), 1) << status.displayText();
        EXPECT_NEAR(input.lastShuntReading, shunt + carried + 0.5, 0.01) << "shunt " << state;
    }
    int16_t word = 0;
    float scale = 0.0f, offset = 0.0f;
    AioGetADScale(3, &scale, &offset, &word);
    ASSERT_EQ(word, 0);
    EXPECT_FLOAT_EQ(scale, 10.0f);
    EXPECT_FLOAT_EQ(offset, 0.5f);
    system->inputValidList->timerTick();
    EXPECT_NEAR(input.currentValue, krm_test::plantState(1).force, 0.05)
        << "kN again: the card's offset takes the bridge's 0.5 V away";
}

TEST_F(DCInputTest, SlotHolderMakesADcInputForType2)
{
    SystemInputSignal slot(system.get(), SystemInputSignal::TypeDC, 2, nullptr, &force, nullptr);
    auto* held = cvCast<DCInput>(slot.getHeldSignal());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(cvCast<DCConditioner>(held->getConditioner()), nullptr);
    EXPECT_EQ(slot.getTypeList().getSelectedName(), Text(u"DC Conditioner"));
    MStatus status;
    ASSERT_EQ(slot.getTypeList().setSelectedName(u"AC Conditioner", &status), 1);
    EXPECT_EQ(cvCast<DCInput>(slot.getHeldSignal()), nullptr);
    EXPECT_EQ(slot.getHeldSignal()->typeCode, 1);
}

TEST_F(DCInputTest, RecordRoundTripWithTheCardInside)
{
    DCInput input(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(assign(input, u"Cell", &status), 1) << status.displayText();
    ASSERT_EQ(input.shuntPolarityChoice.setState(1, &status), 1);
    ASSERT_EQ(input.shuntCalTrigger.fire(&status), 1);
    detachFromSystemLists(*system, &input);
    auto back = roundTrip(&input);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(&input));
    EXPECT_EQ(back->shuntPolarity, DCInput::ShuntNegative);
    EXPECT_EQ(back->shuntPolarityChoice.getState(), 1);
    EXPECT_FLOAT_EQ(back->lastShuntReading, 9.876f);
    auto* card = back->getDCConditioner();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getOwnerInput(), back.get());
    EXPECT_FLOAT_EQ(card->getPositiveShuntRef(1), 8.0125f);
    // The read copy's callbacks work.
    ASSERT_EQ(back->shuntPolarityChoice.setState(0, &status), 1);
    EXPECT_EQ(back->shuntPolarity, DCInput::ShuntPositive);
    EXPECT_EQ(back->shuntCalTrigger.fire(&status), 1);
}

TEST_F(DCInputTest, UnknownRecordVersionStillRestoresTheCard)
{
    start(KRMObject::RealController);
    FutureDCInput future(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    ASSERT_EQ(assign(future, u"Cell", &status), 1) << status.displayText();
    future.shuntPolarity = DCInput::ShuntNegative;
    detachFromSystemLists(*system, &future);
    const std::string bytes = write(&future);
    krm_test::clearJournal();
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Invalid version of object DCInput.");
    auto back = read<DCInput>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(op.pending(), 0u);
    // The fields of this kind are not read; the card set-up and the callbacks are restored.
    EXPECT_EQ(back->shuntPolarity, DCInput::ShuntPositive);
    EXPECT_NE(back->getDCConditioner(), nullptr);
    EXPECT_EQ(krm_test::calls("CondDefType").size(), 1u);
    EXPECT_EQ(krm_test::calls("CdSetInputCurrentRange"),
              std::vector<std::string>{"CdSetInputCurrentRange(4, 1)"});
    ASSERT_EQ(back->shuntPolarityChoice.setState(1, &status), 1);
    EXPECT_EQ(back->shuntPolarity, DCInput::ShuntNegative);
}

TEST_F(DCInputTest, OlderFormatIsReadBaseFirst)
{
    OldFormatDCInput old(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    // The nested card is a record of its own: its base record goes first in that format too.
    Conditioner* own = old.conditioner;
    old.conditioner = nullptr;
    own->deleteSelf();
    MStatus status;
    ASSERT_EQ(old.zeroOffsetNumber.setValue(-12.5f, &status), 1);
    ASSERT_EQ(old.shuntPolarityChoice.setState(1, &status), 1);
    detachFromSystemLists(*system, &old);
    const std::string bytes = write(&old);
    KRMObject::systemArchiveVersion = 1;
    VArchiver r;
    ASSERT_TRUE(r.openBufferForRead(bytes));
    std::unique_ptr<System> readSystem(cvCast<System>(r.getObject()));
    KRMObject::systemArchiveVersion = 1; // the System record just read sets its own
    VObject* object = r.getObject();
    KRMObject::systemArchiveVersion = 2;
    auto* back = cvCast<DCInput>(object);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(back->connectorLabel, Text(u"J4"));
    EXPECT_FLOAT_EQ(back->zeroOffset, -12.5f);
    EXPECT_EQ(back->shuntPolarity, DCInput::ShuntNegative);
    // A record without its card gets a new one.
    EXPECT_NE(back->getDCConditioner(), nullptr);
    back->deleteSelf();
}

TEST_F(DCInputTest, ConditionerRecordWithMoreRangePairsThanTheCard)
{
    DCInput input(system.get(), 4, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    Conditioner* own = input.conditioner;
    input.conditioner = new EightPairCard(system.get(), &input, 4);
    own->deleteSelf();
    detachFromSystemLists(*system, &input);
    auto back = roundTrip(&input);
    ASSERT_TRUE(back);
    ASSERT_NE(back->getDCConditioner(), nullptr);
    // The six pairs of the card are read; the further ones are dropped and the rest
    // of the record is read in step.
    for (int i = 0; i < Conditioner::kRanges; ++i) {
        EXPECT_EQ(back->getConditioner()->rangeCalDates[static_cast<std::size_t>(i)], 100 + i);
        EXPECT_FLOAT_EQ(back->getDCConditioner()->posShuntRefs[static_cast<std::size_t>(i)], 1.5f);
    }
    EXPECT_EQ(back->sensorName, input.sensorName);
}
