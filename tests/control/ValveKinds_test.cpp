// The 371, dual 371 and 375/376 valve drivers: their values without the controller
// and read from the card, every change sent at once and refused with its own
// message, the dual driver's Combined balance, the 375/376 choices and the reports.
#include "tests/control/ValveFixture.h"

#include <functional>

namespace {

// The fixture adds nothing to ValveTest; its name only groups the tests below into one suite. A
// test builds the station in one run mode, lets choose() put the wanted driver on a channel, and
// then looks at values, journalled calls or report lines. TotalSim is used for what a driver shows
// on its own, RealController where the calls to the card matter.
class ValveKindsTest : public ValveTest
{
};

TEST_F(ValveKindsTest, WithoutTheControllerEachKindShowsItsDefaults)
{
    buildStation(KRMObject::TotalSim);
    Driver371* single = choose<Driver371>(1, u"371 Valve");
    DriverDual371* dual = choose<DriverDual371>(2, u"Dual 371 Valve");
    Driver375* inner = choose<Driver375>(3, u"375/376 Valve");
    // choose() hands back the result of a cast, which is null when the channel holds another kind
    // of driver. The table below binds references through these pointers, so the test has to stop
    // here if one is null.
    ASSERT_TRUE(single && dual && inner);
    // A row refers to the driver's own Number and not to a copy, so the loop reads the live
    // parameter. The drivers must stay on their channels while the table is in use.
    struct Row
    {
        const char* what;
        Number& number;
        float value;
        float low;
        float high;
    };
    const Row rows[] = {
        {"371 balance", single->balanceA(), 0.0f, -1.0f, 1.0f},
        {"371 amplitude", single->ditherAmplitude(), 0.1f, 0.0f, 20.0f},
        {"371 frequency", single->ditherFrequency(), 625.0f, 19.53125f, 5000.0f},
        {"dual balance A", dual->balanceA(), 0.0f, -1.0f, 1.0f},
        {"dual balance B", dual->balanceB(), 0.0f, -1.0f, 1.0f},
        {"dual amplitude", dual->ditherAmplitude(), 0.1f, 0.0f, 20.0f},
        {"dual frequency", dual->ditherFrequency(), 625.0f, 19.53125f, 5000.0f},
        {"375 balance", inner->balance(), 0.0f, -1.0f, 1.0f},
        {"375 amplitude", inner->ditherAmplitude(), 0.1f, 0.0f, 20.0f},
        {"375 frequency", inner->ditherFrequency(), 625.0f, 19.53125f, 5000.0f},
        {"375 spool zero", inner->spoolZero(), 0.0f, -10.0f, 10.0f},
        {"375 rate gain", inner->rateGain(), 0.0f, 0.0f, 100.0f},
        {"375 inner loop gain", inner->innerLoopGain(), 1.0f, 0.0f, 10.0f},
        {"375 inner loop phase", inner->innerLoopPhase(), 0.0f, -90.0f, 90.0f},
        {"375 AC gain", inner->acGain(), 1.0f, 1.0f, 30.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_FLOAT_EQ(r.number.getValue(), r.value);
        // The range pointer is dereferenced in the next two checks, so a parameter without a range
        // must end the test here.
        ASSERT_NE(r.number.getRange(), nullptr);
        EXPECT_FLOAT_EQ(r.number.getRange()->getMinimum(), r.low);
        EXPECT_FLOAT_EQ(r.number.getRange()->getMaximum(), r.high);
    }
    // The AC gain stays at 1 or more.
    MStatus status;
    // 0.5 lies below the low limit of 1 in the table's last row, so the call is refused with 0.
    EXPECT_EQ(inner->acGain().setValue(0.5f, &status), 0);
    // The pointers are compared, not the limits: two separate ranges with equal limits would pass
    // the table above but fail here.
    EXPECT_EQ(dual->balanceB().getRange(), dual->balanceA().getRange()) << "one range for both balances";
    EXPECT_EQ(dual->balanceControls().getSelectedName(), Text(u"Separate"));
    EXPECT_EQ(inner->innerLoopPolarity().getSelectedName(), Text(u"Normal"));
    EXPECT_EQ(inner->rateInput().getSelectedName(), Text(u"Error"));
    EXPECT_EQ(inner->integrator().getSelectedName(), Text(u"In"));
    EXPECT_EQ(single->getTypeName(), Text(u"371 Valve"));
    EXPECT_EQ(dual->getDriveType(), ValveDriver::DriveDual371);
    EXPECT_EQ(inner->getDriveType(), ValveDriver::Drive375);
}

// Channel 2 has its card in slot 12, so the properties are set for index 12. The driver that
// choose() builds must come up with them in place of the defaults 0, 625 and Separate.
TEST_F(ValveKindsTest, TheCardsValuesAreReadWhenADriverIsBuilt)
{
    buildStation(KRMObject::RealController);
    // The order matters: the card gets its values after the station is built but before choose(),
    // because the driver takes them over while it is being built.
    krm_test::setProperty("ValBalA", {int32_t(12)}, {0.25f});
    krm_test::setProperty("ValBalSel", {int32_t(12)}, {int32_t(1)});
    krm_test::setProperty("ValDitherFreq", {int32_t(12)}, {900.0f});
    DriverDual371* dual = choose<DriverDual371>(2, u"Dual 371 Valve");
    ASSERT_NE(dual, nullptr);
    EXPECT_FLOAT_EQ(dual->balanceA().getValue(), 0.25f);
    EXPECT_FLOAT_EQ(dual->ditherFrequency().getValue(), 900.0f);
    EXPECT_EQ(dual->balanceControls().getSelectedName(), Text(u"Combined"));
    EXPECT_TRUE(dual->balanceB().isLocked()) << "the card balances both valves together";
    // Building the driver selects the valve kind on the card exactly once, here with code 2 for
    // slot 12.
    EXPECT_EQ(krm_test::calls("ValValveSelect"), std::vector<std::string>{"ValValveSelect(12, 2)"});
    // The selection came up as Combined from the card's value 1, and taking it over must not send
    // it back to the card.
    EXPECT_TRUE(krm_test::calls("ValBalSel(").empty()) << "the dual driver sends its selection through its handler";
}

// The card is sent 1e-07 in place of zero, while the driver and its parameter go on showing the
// zero that was entered. The substitution is therefore confined to the call and must not leak into
// the stored value.
TEST_F(ValveKindsTest, AnAmplitudeOfZeroIsSentAsATenMillionth)
{
    buildStation(KRMObject::RealController);
    Driver371* single = choose<Driver371>(1, u"371 Valve");
    Driver375* inner = choose<Driver375>(3, u"375/376 Valve");
    MStatus status;
    // Building the two drivers may journal calls of its own. Clearing here leaves just the two
    // amplitude changes, for slots 11 and 13, to be compared.
    krm_test::clearJournal();
    ASSERT_EQ(single->ditherAmplitude().setValue(0.0f, &status), 1);
    ASSERT_EQ(inner->ditherAmplitude().setValue(0.0f, &status), 1);
    EXPECT_EQ(krm_test::calls("ValDitherAmp"),
              (std::vector<std::string>{"ValDitherAmp(11, 1e-07)", "ValDitherAmp(13, 1e-07)"}));
    EXPECT_FLOAT_EQ(single->ditherAmplitudeValue(), 0.0f);
    EXPECT_FLOAT_EQ(single->ditherAmplitude().getValue(), 0.0f);
}

// Each setting is refused once by the controller and then accepted with the same value. The user
// must see the message of that setting (1140 to 1152), not the controller's status 1061, and the
// parameter must keep its old value. Settings shared by the kinds share a message: balances give
// 1141, amplitudes 1142 and frequencies 1143.
TEST_F(ValveKindsTest, EachRefusalGivesItsOwnMessageAndKeepsTheValue)
{
    buildStation(KRMObject::RealController);
    Driver371* single = choose<Driver371>(1, u"371 Valve");
    DriverDual371* dual = choose<DriverDual371>(2, u"Dual 371 Valve");
    Driver375* inner = choose<Driver375>(3, u"375/376 Valve");
    ASSERT_TRUE(single && dual && inner);
    struct Case
    {
        const char* function;
        Number* number;
        float value;
        long message;
    };
    const Case cases[] = {
        {"ValBalA", &single->balanceA(), 0.5f, 1141},
        {"ValDitherAmp", &single->ditherAmplitude(), 2.0f, 1142},
        {"ValDitherFreq", &single->ditherFrequency(), 300.0f, 1143},
        {"ValBalA", &dual->balanceA(), 0.5f, 1141},
        {"ValBalB", &dual->balanceB(), -0.5f, 1141},
        {"ValDitherAmp", &dual->ditherAmplitude(), 2.0f, 1142},
        {"ValDitherFreq", &dual->ditherFrequency(), 300.0f, 1143},
        {"ValBalA", &inner->balance(), 0.5f, 1141},
        {"ValDitherAmp", &inner->ditherAmplitude(), 2.0f, 1142},
        {"ValDitherFreq", &inner->ditherFrequency(), 300.0f, 1143},
        {"ValSpoolZero", &inner->spoolZero(), 1.0f, 1145},
        {"ValRateGain", &inner->rateGain(), 10.0f, 1146},
        {"ValInnerLoopGain", &inner->innerLoopGain(), 2.0f, 1147},
        {"ValPhaseAdjust", &inner->innerLoopPhase(), 45.0f, 1148},
        {"ValAcGain", &inner->acGain(), 3.0f, 1149},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The old value is read afresh for each case, so the check does not depend on what the
        // driver started with.
        const float before = c.number->getValue();
        MStatus status;
        // An injected status is used up by one call. That is why the first setValue below fails
        // and the second, with the same value, goes through.
        krm_test::injectStatus(c.function, 1061);
        EXPECT_EQ(c.number->setValue(c.value, &status), 0);
        EXPECT_EQ(status.getNumber(), c.message);
        EXPECT_FLOAT_EQ(c.number->getValue(), before);
        // The retry shows that a refusal leaves nothing behind that blocks the next change. It
        // also leaves the status usable, since the same object serves both calls.
        ASSERT_EQ(c.number->setValue(c.value, &status), 1) << status.displayText().toUtf8();
        EXPECT_FLOAT_EQ(c.number->getValue(), c.value);
    }
    struct ChoiceCase
    {
        const char* function;
        TwoState* choice;
        long message;
    };
    // The two-state items go through setState instead of setValue, hence their own table. They
    // stand at state 0 here, so state 1 is a real change, and after the refusal they must be back
    // at 0.
    const ChoiceCase choices[] = {
        {"ValValvePhase", &inner->polarity, 1140},
        {"ValBalSel", &dual->balanceControls(), 1144},
        {"ValXducerPolarity", &inner->innerLoopPolarity(), 1150},
        {"ValRateInput", &inner->rateInput(), 1151},
        {"ValResetSel", &inner->integrator(), 1152},
    };
    for (const ChoiceCase& c : choices) {
        SCOPED_TRACE(c.function);
        MStatus status;
        krm_test::injectStatus(c.function, 1061);
        EXPECT_EQ(c.choice->setState(1, &status), 0);
        EXPECT_EQ(status.getNumber(), c.message);
        EXPECT_EQ(c.choice->getState(), 0);
    }
    EXPECT_FALSE(dual->balanceB().isLocked()) << "a refused Combined leaves balance B free";
}

// The dual driver sits on channel 1 this time, so its calls carry slot 11. The test goes from
// Separate to Combined and back, checking at each stop that the lock on balance B and its report
// line change together.
TEST_F(ValveKindsTest, CombinedLocksBalanceBAndDropsItsReportLine)
{
    buildStation(KRMObject::RealController);
    DriverDual371* dual = choose<DriverDual371>(1, u"Dual 371 Valve");
    ASSERT_NE(dual, nullptr);
    MStatus status;
    // The line is looked for first while the balances are separate. Without this, its absence
    // under Combined could just as well come from a wrong search text.
    EXPECT_TRUE(hasLineWith(reportLines(*dual), "Valve Balance B"));
    krm_test::clearJournal();
    ASSERT_EQ(dual->balanceControls().setSelectedName(Text(u"Combined"), &status), 1);
    EXPECT_EQ(krm_test::calls("ValBalSel"), std::vector<std::string>{"ValBalSel(11, 1)"});
    EXPECT_TRUE(dual->balanceB().isLocked());
    EXPECT_EQ(dual->balanceSelectionCode(), DriverDual371::Combined);
    EXPECT_FALSE(hasLineWith(reportLines(*dual), "Valve Balance B"));
    ASSERT_EQ(dual->balanceControls().setSelectedName(Text(u"Separate"), &status), 1);
    EXPECT_FALSE(dual->balanceB().isLocked());
    EXPECT_TRUE(hasLineWith(reportLines(*dual), "Valve Balance B"));
    // A change of the one balance range reaches both balances.
    dual->balanceRange().setLimits(-2.0f, 2.0f);
    EXPECT_FLOAT_EQ(dual->balanceB().getRange()->getMaximum(), 2.0f);
}

// The code sent is not a plain count of the names: Out, Error and Inverted send 0, while In, Spool
// Position and Normal send 1. Each item is set to one name and then to the other, so both codes
// are seen for all three.
TEST_F(ValveKindsTest, The375ChoicesSendTheirCodes)
{
    buildStation(KRMObject::RealController);
    Driver375* inner = choose<Driver375>(3, u"375/376 Valve");
    ASSERT_NE(inner, nullptr);
    struct Case
    {
        TwoState* choice;
        Driver375::ChoiceIndex index;
        const char16_t* name;
        std::string sent;
        int code;
    } cases[] = {
        {&inner->integrator(), Driver375::Integrator, u"Out", "ValResetSel(13, 0)", 0},
        {&inner->integrator(), Driver375::Integrator, u"In", "ValResetSel(13, 1)", 1},
        {&inner->rateInput(), Driver375::RateInput, u"Spool Position", "ValRateInput(13, 1)", 1},
        {&inner->rateInput(), Driver375::RateInput, u"Error", "ValRateInput(13, 0)", 0},
        {&inner->innerLoopPolarity(), Driver375::InnerLoopPolarity, u"Inverted", "ValXducerPolarity(13, 0)", 0},
        {&inner->innerLoopPolarity(), Driver375::InnerLoopPolarity, u"Normal", "ValXducerPolarity(13, 1)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // Clearing for each case makes the expected list exactly one call long.
        krm_test::clearJournal();
        MStatus status;
        ASSERT_EQ(c.choice->setSelectedName(Text(c.name), &status), 1);
        // All three functions are collected, not just the one expected, so a change of one choice
        // that also sent another would show up here.
        EXPECT_EQ(callsOf({"ValResetSel", "ValRateInput", "ValXducerPolarity"}), std::vector<std::string>{c.sent});
        // choiceCode() gives the code the card uses, the same number as the last argument of the
        // call: Inverted sends "ValXducerPolarity(13, 0)" and reads back as 0.
        EXPECT_EQ(inner->choiceCode(c.index), c.code);
    }
}

TEST_F(ValveKindsTest, TheReportsListTheirLinesInOrder)
{
    buildStation(KRMObject::TotalSim);
    // Reduces a report to its labels, so that their order can be compared without the values. It
    // expects no blank line: for a line of spaces only, start would be npos and substr would
    // throw.
    auto labels = [](ValveDriver& d) {
        std::vector<std::string> out;
        for (const std::string& line : reportLines(d)) {
            // The label column is 21 characters wide.
            const std::size_t start = line.find_first_not_of(' ');
            // substr stops at the end of a short line, so a heading without a value works too.
            std::string label = line.substr(start, 21);
            // Cuts the padding behind the label. "Type" with 17 spaces has its last letter at 3
            // and is erased from 4. "Rate Amplifier Signal" fills all 21 characters, so the erase
            // starts at 21, which is the end of the string and removes nothing.
            label.erase(label.find_last_not_of(' ') + 1);
            out.push_back(label);
        }
        return out;
    };
    Driver375* inner = choose<Driver375>(3, u"375/376 Valve");
    EXPECT_EQ(labels(*inner),
              (std::vector<std::string>{"Valve Driver", "Type", "Polarity", "Valve Balance A", "Dither Amplitude",
                                        "Dither Frequency", "Spool Zero", "Rate Gain", "Inner Loop Gain",
                                        "Inner Loop Phase", "AC Gain", "Inner Loop Phase", "Rate Amplifier Signal",
                                        "Integrator"}));
    const std::vector<std::string> lines = reportLines(*inner);
    // The type name stands in the value column, which labels() cuts off, so it is looked for in
    // the whole lines.
    EXPECT_TRUE(hasLineWith(lines, "375/376 Valve"));
    Driver371* single = choose<Driver371>(1, u"371 Valve");
    EXPECT_EQ(labels(*single), (std::vector<std::string>{"Valve Driver", "Type", "Polarity", "Valve Balance A",
                                                         "Dither Amplitude", "Dither Frequency"}));
    // The channel's report holds its driver's lines.
    KRMPort port;
    controller(1)->printToPort(port);
    bool found = false;
    // "Dither Frequency" is the last label of the 371 report checked above, so finding it shows
    // that the driver's part was printed to its end.
    for (const auto& line : port.lines())
        found = found || ReportWriter::indented(line).toUtf8().find("Dither Frequency") != std::string::npos;
    EXPECT_TRUE(found);
}

} // namespace
