// Conditioner cards: AC and DC downloads, readout routing, shunt calibration.

#include "signals/ACConditioner.h"
#include "signals/ADInputSignal.h"
#include "signals/CondInputSignal.h"
#include "platform/controller/krm.h"
#include "signals/DCConditioner.h"
#include "signals/ExternalInput.h"
#include "signals/ExternalRangeOnly.h"
#include "platform/winkit/VNotifier.h"
#include "platform/winkit/VTestClock.h"
#include "platform/winkit/VTimer.h"
#include "tests/signals/SignalsFixture.h"

#include <algorithm>
#include <optional>

namespace {

// A conditioned input without a card of its own: the tests give it one.
class TestCondInput : public CondInputSignal
{
    // The card pointer is set up by each test: a card built with &input and the same channel
    // number stands in for the one a real input would own, and must be declared after the input so
    // that it is destroyed first.
    CV_CLASS(TestCondInput)
public:
    TestCondInput() = default;
    TestCondInput(System* owner, short index)
        : CondInputSignal(owner, index, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0)
    {
    }
};

class ConditionerTest : public SignalsTest
{
protected:
    // The order matters: the base fixture comes first, then the sensor file is written, then the
    // data directory is set, and only then is the system started. The clock comes last, once
    // stepped time is on.
    void SetUp() override
    {
        SignalsTest::SetUp();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it. Eight and Ext carry eight ranges, more than the
        // six a card takes; Cell carries three, fewer than six. Ext starts with a negative and a
        // zero full scale for the polarity checks.
        std::ofstream(dir / "sensors.ini", std::ios::binary)
            << "[AC:Eight]\nDimension=Length\nUnit=mm\nModel=M8\nSerial=S8\nDeltaK=0.5\nFineGain=1.25\n"
               "SummingGain=1\nCoarseGain=4\nExcitation=5.0\nXducerPolarity=0\nFilter=2\nACPhase=12.5\n"
               "ACCalFactor=1.0\n"
               "Range1=r1|80|0.0|2025-01-01\nRange2=r2|70|0.0|2025-01-02\nRange3=r3|60|0.0|2025-01-03\n"
               "Range4=r4|50|0.0|2025-01-04\nRange5=r5|40|0.0|2025-01-05\nRange6=r6|30|0.0|2025-01-06\n"
               "Range7=r7|20|0.0|2025-01-07\nRange8=r8|10|0.0|2025-01-08\n"
               "[DC:Cell]\nDimension=Force\nUnit=kN\nModel=LC\nSerial=1\nDeltaK=0.0\nFineGain=1.1\n"
               "SummingGain=0\nCoarseGain=6\nExcitation=10.0\nXducerPolarity=0\nFilter=3\nPreampGain=2\n"
               "ShuntPos=8.0125\nShuntNeg=-8.0093\n"
               "Range1=100 kN|100|0.0|2025-11-26\nRange2=50 kN|50|0.0|2025-11-26\nRange3=25 kN|25|0.0|2025-11-26\n"
               "[EXT:Ext]\nDimension=Force\nUnit=kN\nModel=E\nSerial=2\n"
               "Range1=e1|-20|0.5|2025-02-01\nRange2=e2|0|0.0|2025-02-02\nRange3=e3|30|0.0|2025-02-03\n"
               "Range4=e4|40|0.0|2025-02-04\nRange5=e5|50|0.0|2025-02-05\nRange6=e6|60|0.0|2025-02-06\n"
               "Range7=e7|70|0.0|2025-02-07\nRange8=e8|80|0.0|2025-02-08\n";
        krm_test::setDataDir(dir);
        start(KRMObject::RealController);
        // The measurement's waits move the clock, not real time, and the stand with it.
        krm_test::useSteppedTime(true);
        clock.emplace();
        // The clock counts milliseconds and the stand is stepped in seconds, so a 250 ms wait
        // steps it by 0.25.
        clock->follow([](std::int64_t ms) { krm_test::stepTime(static_cast<double>(ms) / 1000.0); });
    }
    void TearDown() override
    {
        // Teardown undoes SetUp in reverse: the clock and its callback into the stand go before
        // stepped time is switched off, and the base fixture goes last.
        clock.reset();
        krm_test::useSteppedTime(false);
        SignalsTest::TearDown();
    }

    static std::vector<std::string> rangesSet()
    {
        return krm_test::calls("CondSetRange");
    }

    // Held as an optional so that each test's clock starts only at the end of SetUp and ends at a
    // chosen point in TearDown, not with the fixture's destructor.
    std::optional<VTestClock> clock;
};

} // namespace

CV_REGISTER(TestCondInput, CondInputSignal)

TEST_F(ConditionerTest, AcDownloadTakesSixReadableRanges)
{
    TestCondInput input(system.get(), 3);
    ACConditioner card(system.get(), &input, 3);
    // Clearing the journal after the constructors leaves only the calls made by the download to be
    // counted.
    krm_test::clearJournal();
    // The second range's record cannot be read: it uses no card range number.
    krm_test::injectStatus("SnGetSensor", 1);
    MStatus status;
    EXPECT_EQ(card.downloadSensor(u"Length", u"Eight", &status), 1) << status.displayText();
    // r1 is skipped (the first record read failed), r2..r7 fill card ranges 1..6.
    const auto ranges = rangesSet();
    // Eight ranges less one unreadable leaves seven, and the card takes six, so the last one is
    // left over. The assertion stops the test here because front and back on an empty list would
    // be undefined.
    ASSERT_EQ(ranges.size(), 6u);
    // The pattern includes the comma and the closing bracket, so it matches a last argument of
    // exactly 1 and not 11 or 21.
    EXPECT_NE(ranges.front().find(", 1)"), std::string::npos);
    EXPECT_NE(ranges.back().find(", 6)"), std::string::npos);
    EXPECT_EQ(krm_test::calls("CondDefType").size(), 1u);
    // The last argument tells the kinds of card apart: 1 here for AC, 2 in the DC test and 3 for
    // the range-only conditioner.
    EXPECT_NE(krm_test::calls("CondDefType")[0].find(", 1)"), std::string::npos);
    EXPECT_EQ(krm_test::calls("CondSetACInput").size(), 6u);
    // The dates are indexed from 0 while card ranges count from 1, so index 0 is card range 1 and
    // index 5 is card range 6.
    EXPECT_NE(card.rangeCalDates[0], 0);
    EXPECT_NE(card.rangeCalDates[5], 0);
}

TEST_F(ConditionerTest, AcDownloadInterlockOnlyAfterTheCardSettingsFail)
{
    TestCondInput input(system.get(), 3);
    ACConditioner card(system.get(), &input, 3);
    struct Case
    {
        const char* failing;
        bool interlock;
    };
    // All four refusals report the same status, 1232; only the interlock tells them apart. A
    // refused filter or summing gain sets it, a refused polarity or range does not.
    for (const Case c : {Case{"CondSetFilter", true}, Case{"CondSetSummingGain", true},
                         Case{"CondSetADPolarity", false}, Case{"CondAddRange", false}}) {
        // The card is reused for each case, so the journal and the injections are both reset;
        // otherwise an interlock call from the filter case would still be found in the polarity
        // case.
        krm_test::clearJournal();
        krm_test::clearInjections();
        krm_test::injectStatus(c.failing, 1500);
        MStatus status;
        EXPECT_EQ(card.downloadSensor(u"Length", u"Eight", &status), 0) << c.failing;
        EXPECT_EQ(status.getNumber(), 1232);
        const auto intlk = krm_test::calls("CondSetIntlk");
        // Only an interlock call ending in 1 counts, so calls that send another value do not make
        // the check pass.
        const bool setOne = std::any_of(intlk.begin(), intlk.end(),
                                        [](const std::string& s) { return s.find(", 1)") != std::string::npos; });
        EXPECT_EQ(setOne, c.interlock) << c.failing;
    }
}

TEST_F(ConditionerTest, DownloadRefusals)
{
    MStatus status;
    {
        TestCondInput input(system.get(), 3);
        ACConditioner card(system.get(), &input, 3);
        EXPECT_EQ(card.downloadSensor(u"Length", u"No such sensor", &status), 0);
        EXPECT_EQ(status.getNumber(), 1234);
        // Injected after the first refusal, so the two causes stay separate: an unknown sensor
        // gives 1234 and a refused reset gives 1230.
        krm_test::injectStatus("CondResetConditioner", 1500);
        EXPECT_EQ(card.downloadSensor(u"Length", u"Eight", &status), 0);
        EXPECT_EQ(status.getNumber(), 1230);
    }

    // In the simulations the download makes no controller call and fills the dates.
    start(KRMObject::TotalSim);
    // A new input and card are built after the restart because each takes the system pointer in
    // its constructor.
    TestCondInput simInput(system.get(), 3);
    ACConditioner sim(system.get(), &simInput, 3);
    krm_test::clearJournal();
    EXPECT_EQ(sim.downloadSensor(u"Length", u"Eight", &status), 1);
    EXPECT_TRUE(krm_test::calls("Cond").empty());
    EXPECT_NE(sim.rangeCalDates[5], 0);
}

TEST_F(ConditionerTest, CardNameFollowsItsInput)
{
    TestCondInput input(system.get(), 3);
    DCConditioner card(system.get(), &input, 3);
    Text load(u"Load");
    // The input gets its name after the card was built, so a card that fixed its own name in the
    // constructor would fail the next check.
    ASSERT_EQ(input.getNameParm().puts(load), 1);
    EXPECT_EQ(card.getName(), Text(u"Load:Conditioner"));
}

TEST_F(ConditionerTest, DcDownloadKeepsShuntReferences)
{
    TestCondInput input(system.get(), 4);
    DCConditioner card(system.get(), &input, 4);
    MStatus status;
    ASSERT_EQ(card.downloadSensor(u"Force", u"Cell", &status), 1) << status.displayText();
    // Shunt references are asked for by range number, counted from 1. The sensor has one positive
    // and one negative value, and its three ranges share them.
    EXPECT_FLOAT_EQ(card.getPositiveShuntRef(1), 8.0125f);
    EXPECT_FLOAT_EQ(card.getNegativeShuntRef(3), -8.0093f);
    // Range 4 is a valid number that Cell does not fill, so it reads 0. Numbers outside the card's
    // ranges, 0 and 7, give 99.99 or -99.99 instead.
    EXPECT_FLOAT_EQ(card.getPositiveShuntRef(4), 0.0f);
    EXPECT_FLOAT_EQ(card.getPositiveShuntRef(0), 99.99f);
    EXPECT_FLOAT_EQ(card.getNegativeShuntRef(7), -99.99f);
    EXPECT_NE(krm_test::calls("CondDefType")[0].find(", 2)"), std::string::npos);
}

TEST_F(ConditionerTest, ShuntCalibrationRestoresTheChannel)
{
    float reading = -1.0f;
    {
    TestCondInput input(system.get(), 4);
    DCConditioner card(system.get(), &input, 4);
    int16_t word = 0;
    // A scale and offset unlike 1 and 0 make it visible whether the calibration put back what it
    // found.
    AioSetADScale(4, 2.5f, 0.25f, &word);
    krm_test::clearJournal();
    const std::int64_t before = clock->now();
    EXPECT_EQ(card.runShuntCal(1, &reading), 1);
    // A successful run waits at least 1000 ms to settle plus one 250 ms poll, hence 1250.
    EXPECT_GE(clock->now() - before, 1250);
    float scale = 0.0f, offset = 0.0f;
    AioGetADScale(4, &scale, &offset, &word);
    EXPECT_FLOAT_EQ(scale, 2.5f);
    EXPECT_FLOAT_EQ(offset, 0.25f);
    const auto shunts = krm_test::calls("CondSetDCShuntCal");
    // One call switches the shunt on and one switches it off; the last must carry 0, or the
    // channel would keep reading the shunt.
    ASSERT_EQ(shunts.size(), 2u);
    EXPECT_NE(shunts.back().find(", 0)"), std::string::npos);

    // Each failure after the shunt went on switches it off and restores the scale.
    for (const char* failing : {"CondSetDCShuntCal", "DrpStart", "DrpStop", "BufAllocate", "DrpTimed"}) {
        krm_test::clearJournal();
        krm_test::clearInjections();
        krm_test::injectStatus(failing, 1500);
        // Set back to -1 for each case, so that the 0 checked below must have been written by the
        // failing call.
        reading = -1.0f;
        EXPECT_EQ(card.runShuntCal(2, &reading), 0) << failing;
        EXPECT_EQ(reading, 0.0f);
        AioGetADScale(4, &scale, &offset, &word);
        EXPECT_FLOAT_EQ(scale, 2.5f) << failing;
        const auto on = krm_test::calls("CondSetDCShuntCal");
        // The switch-off is required only if the journal shows the shunt going on for range 2. A
        // failure before that point leaves nothing to switch off, and a refused switch-on is left
        // out.
        if (!on.empty() && on.front().find(", 2)") != std::string::npos && std::string(failing) != "CondSetDCShuntCal") {
            EXPECT_NE(on.back().find(", 0)"), std::string::npos) << failing;
        }
        EXPECT_EQ(krm_test::liveHandles(), 1) << failing; // only the card stays allocated
    }

    // A buffer that never fills: the poll gives up.
    krm_test::clearInjections();
    // The third argument repeats the failure on every call; a single one would be made good by the
    // next poll.
    krm_test::injectStatus("BufCount", 1500, true);
    const std::int64_t start = clock->now();
    EXPECT_EQ(card.runShuntCal(1, &reading), 0);
    // The time-out is exact: the 1000 ms settling wait plus every permitted poll at 250 ms.
    // Changing either wait in the calibration means changing this sum.
    EXPECT_EQ(clock->now() - start, 1000 + DCConditioner::kMaxPolls * 250);
    krm_test::clearInjections();
    }

    // The inner block has already destroyed the real card and input, so nothing built on the
    // earlier system outlives this restart.
    start(KRMObject::TotalSim);
    TestCondInput simInput(system.get(), 4);
    DCConditioner sim(system.get(), &simInput, 4);
    EXPECT_EQ(sim.runShuntCal(1, &reading), 1);
    EXPECT_FLOAT_EQ(reading, 9.876f);
}

TEST_F(ConditionerTest, EveryRefusedShuntCalibrationGivesItsHandlesBackAndFails)
{
    TestCondInput input(system.get(), 4);
    DCConditioner card(system.get(), &input, 4);
    int16_t word = 0;
    AioSetADScale(4, 2.5f, 0.25f, &word);
    const struct
    {
        const char* failing;
        bool everyCall;
    } cases[] = {
        {"AioGetADScale", false}, {"AioSetADScale", false}, {"BufAllocate", false}, {"BufConnect", false},
        {"DrpTimed", false},      {"CondSetDCShuntCal", false}, {"DrpStart", false}, {"BufCount", true},
        {"DrpStop", false},
        // The last two give back the acquisition and the buffer: a failure of the first
        // is not undone by the second going through.
        {"DrpClose", false},      {"BufClose", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        krm_test::clearInjections();
        krm_test::clearJournal();
        // Taken afresh for each case because a refused close leaves its handle behind: the
        // DrpClose case raises the count by one, and the BufClose case then starts from that
        // higher number.
        const int start = krm_test::liveHandles(); // the card, and what refused closes left
        krm_test::injectStatus(c.failing, 1500, c.everyCall);
        float reading = -1.0f;
        EXPECT_EQ(card.runShuntCal(1, &reading), 0);
        EXPECT_EQ(reading, 0.0f);
        if (!c.everyCall) { // the count has no status: the time-out is the failure
            EXPECT_EQ(card.getStatus(), 1500);
        }
        // A handle whose close was refused is the only one left.
        const bool closeRefused = std::string(c.failing).ends_with("Close");
        EXPECT_EQ(krm_test::liveHandles(), start + (closeRefused ? 1 : 0));
        // Each handle made was closed, once.
        EXPECT_EQ(krm_test::calls("DrpClose").size(), krm_test::calls("DrpTimed").size() -
                                                              (std::string(c.failing) == "DrpTimed" ? 1 : 0));
        // The journal records refused calls too, so a refused BufAllocate is one call without a
        // handle: one call less one means no close is expected. A refused close also counts, which
        // shows that it is not tried again.
        EXPECT_EQ(krm_test::calls("BufClose").size(), krm_test::calls("BufAllocate").size() -
                                                              (std::string(c.failing) == "BufAllocate" ? 1 : 0));
        float scale = 0.0f, offset = 0.0f;
        // Cleared before the scale is read back, since AioGetADScale is itself one of the calls
        // made to fail.
        krm_test::clearInjections();
        AioGetADScale(4, &scale, &offset, &word);
        EXPECT_FLOAT_EQ(scale, 2.5f);
        EXPECT_FLOAT_EQ(offset, 0.25f);
    }
    krm_test::clearInjections();
    const int start = krm_test::liveHandles();
    float reading = 0.0f;
    // After all the refusals the same card must still calibrate, and a successful run must leave
    // the handle count as it was.
    EXPECT_EQ(card.runShuntCal(1, &reading), 1);
    EXPECT_EQ(krm_test::liveHandles(), start);
}

TEST_F(ConditionerTest, ShuntCalibrationWaitsWithoutFreezingTheWindows)
{
    TestCondInput input(system.get(), 4);
    DCConditioner card(system.get(), &input, 4);
    // Stands for the window's repaints and the input polling: timers of the GUI thread.
    int ticks = 0;
    bool busyAtEveryTick = true;
    VTimer repaint;
    repaint.setClient([&] {
        ++ticks;
        busyAtEveryTick = busyAtEveryTick && VNotifier::isWaiting();
        // The timer is started again from its own callback, which keeps ticks coming every 100 ms
        // for as long as the clock is moved.
        repaint.start(100);
    });
    repaint.start(100);
    const std::int64_t before = clock->now();
    float reading = 0.0f;
    EXPECT_EQ(card.runShuntCal(1, &reading), 1);
    const std::int64_t waited = clock->now() - before;
    EXPECT_GE(waited, 1250);
    // Integer division drops the unfinished period: a wait of 1250 ms gives 12 ticks.
    EXPECT_EQ(ticks, waited / 100) << "the timers ran all through the wait";
    EXPECT_TRUE(busyAtEveryTick) << "the busy cursor shows while the calibration waits";
    EXPECT_FALSE(VNotifier::isWaiting());
}

TEST_F(ConditionerTest, ReadoutRouting)
{
    TestCondInput input(system.get(), 4);
    DCConditioner card(system.get(), &input, 4);
    MStatus status;
    // With no bus attached the check is refused with 1272; once bus 2 is attached, the check for 3
    // goes through.
    EXPECT_EQ(card.validateAnalogSignal(2, &status), 0);
    EXPECT_EQ(status.getNumber(), 1272);
    ASSERT_EQ(card.attachAnalogBus(2, &status), 1) << status.displayText();
    EXPECT_EQ(card.validateAnalogSignal(3, &status), 1);
    EXPECT_EQ(card.isBusInUse(), 1);
    EXPECT_EQ(card.detachAnalogBus(&status), 1);
    // A bus number of -1 means that none is attached, and the selected name then reads Transducer.
    EXPECT_EQ(card.getBusNumber(), -1);
    EXPECT_EQ(card.getSelectedName(), Text(u"Transducer"));
}

TEST_F(ConditionerTest, RangeOnlyConditionerLoadsSixRangesWithTheirPolarity)
{
    MStatus status;
    {
    ExternalInput input(system.get(), 9, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0);
    ExternalRangeOnly rangeOnly(system.get(), &input, 9);
    krm_test::clearJournal();
    ASSERT_EQ(rangeOnly.setupFromSensor(u"Force", u"Ext", &status), 1) << status.displayText();
    EXPECT_EQ(krm_test::calls("CondSetRange").size(), 6u);
    const auto scales = krm_test::calls("CondSetADRangeScale");
    const auto polarities = krm_test::calls("CondSetADPolarity");
    ASSERT_EQ(scales.size(), 6u);
    ASSERT_EQ(polarities.size(), 6u);
    // A negative full scale goes as its magnitude with the inverted polarity; zero too.
    EXPECT_NE(scales[0].find(", 20, 0.5)"), std::string::npos) << scales[0];
    // The file's full scales -20, 0 and 30 give polarities 1, 1 and 0: only a value above zero
    // keeps the normal polarity.
    EXPECT_NE(polarities[0].find(", 1)"), std::string::npos);
    EXPECT_NE(polarities[1].find(", 1)"), std::string::npos);
    EXPECT_NE(polarities[2].find(", 0)"), std::string::npos);
    EXPECT_NE(krm_test::calls("CondDefType")[0].find(", 3)"), std::string::npos);
    // The index counts from 0, so 5 is the sixth and last range; 6 lies past the end and reads 0.
    EXPECT_NE(rangeOnly.getRangeCalDate(5), 0);
    EXPECT_EQ(rangeOnly.getRangeCalDate(6), 0);

    // One range by value: both settings are sent even when the first fails.
    krm_test::clearJournal();
    krm_test::injectStatus("CondSetADRangeScale", 1500);
    EXPECT_EQ(rangeOnly.setupOneRange(5.0f, 0.0f, 1, &status), 0);
    EXPECT_EQ(status.getNumber(), 1232);
    EXPECT_EQ(krm_test::calls("CondSetADPolarity").size(), 1u);
    // The polarity is still sent after the refused scale, but the range is not added and its date
    // reads 0.
    EXPECT_TRUE(krm_test::calls("CondAddRange").empty());
    EXPECT_EQ(rangeOnly.getRangeCalDate(0), 0);
    }

    start(KRMObject::ControllerDefSim);
    ExternalInput simInput(system.get(), 9, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0);
    ExternalRangeOnly sim(system.get(), &simInput, 9);
    krm_test::clearJournal();
    EXPECT_EQ(sim.setupFromSensor(u"Force", u"Ext", &status), 1);
    EXPECT_TRUE(krm_test::calls("Cond").empty());
    EXPECT_NE(sim.getRangeCalDate(5), 0);
    // The simulated conditioner fills its dates from the sensor file yet holds no card handle, so
    // the handle stays 0.
    EXPECT_EQ(sim.condHandle, 0);
}
