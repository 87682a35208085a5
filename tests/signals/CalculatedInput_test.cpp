/*
 * Exercises inputs whose value is calculated from an equation naming other inputs and constants.
 * An edit is translated into code that refers to numbers instead of names, linked to the objects
 * it names, and on a real controller sent there, where it can still be refused. The tests follow
 * that path through renames, deletions, chains, ranges, locks, clock rates, records and reports.
 * The fixture holds the objects in vectors and deletes the calculations before what they name, and
 * release() has to run before start() replaces the System.
 */
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/TextBxView.h"
#include "signals/ADInputSignal.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/RecordingDetector.h"
#include "tests/signals/SignalsFixture.h"
#include "tests/support/ScriptedOperator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Counts the equation changes a calculated input passes on.
struct EquationFollower
{
    int changes = 0;
    // The input whose equation was edited, which need not be the one the follower is connected to.
    CalculatedInput* last = nullptr;
    // The signature is the one EquationChangeCB binds to; 1 reports success, as elsewhere in these
    // classes.
    int changed(CalculatedInput& input, MStatus*)
    {
        ++changes;
        last = &input;
        return 1;
    }
};

// Keeps what the tests make as raw pointers, since some tests delete an input themselves to see
// what its users do.
class CalculatedInputTest : public SignalsTest
{
protected:
    void TearDown() override
    {
        // The objects were made with the fixture's System, so they go before the base class tears
        // down.
        release();
        SignalsTest::TearDown();
    }

    // Calculated inputs first: deleting an input they name is a case of its own.
    void release()
    {
        // Backwards, because a later calculation may name an earlier one: users are deleted before
        // what they use.
        for (auto it = calculated.rbegin(); it != calculated.rend(); ++it)
            delete *it;
        // The vectors are emptied after deleting, so that release() can run in the middle of a
        // test and again in TearDown without deleting anything twice.
        calculated.clear();
        for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
            delete *it;
        inputs.clear();
        for (CalculatedConstant* c : constants)
            delete c;
        constants.clear();
    }

    // A defined input signal that equations can name.
    ADInputSignal* input(short number, const char16_t* name)
    {
        // The number is what the translated code carries: input 1 becomes I01. The object belongs
        // to the fixture, and a test that deletes it has to take it out of inputs first.
        Text n(name);
        auto* in = new ADInputSignal(system.get(), number, &n, nullptr, nullptr, 10.0f, 0.0f, 0);
        in->setDefined(1);
        system->registerInputSignal(in);
        inputs.push_back(in);
        return in;
    }

    // Unlike an input, a constant needs no registering here: made with the System, it can be found
    // by name. Constant 3 becomes V03 in the code.
    CalculatedConstant* constant(short number, const char16_t* name)
    {
        Text n(name);
        auto* c = new CalculatedConstant(system.get(), number, &n, 2.0f, nullptr);
        constants.push_back(c);
        return c;
    }

    // Calculated input `number` (1 for the first).
    CalculatedInput* calc(short number)
    {
        // Calculated inputs are numbered after the hardware inputs. With 30 of those, calculation
        // 1 has index 31.
        auto* c = new CalculatedInput(system.get(), static_cast<short>(system->numHardwareInputs + number),
                                      nullptr, nullptr, nullptr);
        calculated.push_back(c);
        return c;
    }

    // Edits the equation as the operator does; the status of the edit.
    static MStatus edit(CalculatedInput* c, const char16_t* equation)
    {
        // The result of puts is dropped, because the status says both whether the edit was refused
        // and why.
        MStatus status;
        c->equationParm.puts(Text(equation), &status);
        return status;
    }

    // The state after an equation is removed: no code, no references, no uses, and the range back
    // at -1 to 1. The shown texts are a single space, not an empty string.
    static void expectNoCalculation(const CalculatedInput* c, const char* what)
    {
        EXPECT_EQ(c->sourceDefined, 0) << what;
        EXPECT_EQ(c->isDefined(), 0) << what;
        EXPECT_TRUE(c->codeText.empty()) << what;
        EXPECT_EQ(c->displayText, Text(u" ")) << what;
        EXPECT_EQ(c->equationParm.gets(), Text(u" ")) << what;
        EXPECT_FLOAT_EQ(c->fullScaleMax, 1.0f) << what;
        EXPECT_FLOAT_EQ(c->fullScaleMin, -1.0f) << what;
        EXPECT_FLOAT_EQ(c->maximumNumber.getValue(), 1.0f) << what;
        EXPECT_FLOAT_EQ(c->minimumNumber.getValue(), -1.0f) << what;
        EXPECT_EQ(c->signalReferences(), nullptr) << what;
        EXPECT_EQ(c->constantReferences(), nullptr) << what;
        EXPECT_EQ(c->getUses().getCount(), 0) << what;
    }

    // Owned by the fixture and deleted in release().
    std::vector<CalculatedInput*> calculated;
    std::vector<ADInputSignal*> inputs;
    std::vector<CalculatedConstant*> constants;
};

TEST_F(CalculatedInputTest, AnEquationIsTranslatedLinkedAndShownAndAnEmptyOneRemovesIt)
{
    ADInputSignal* load = input(1, u"Load");
    CalculatedConstant* area = constant(3, u"Area");
    CalculatedInput* stress = calc(1);
    EXPECT_EQ(stress->getName(), Text(u"Calculated 1"));
    EXPECT_EQ(stress->typeCode, 4);
    EXPECT_EQ(stress->isDefined(), 0);
    EXPECT_TRUE(stress->codeText.empty());

    // Letter case does not tell names apart; the shown equation has the names as they are.
    EXPECT_TRUE(edit(stress, u"{load}/{AREA}").isOk());
    // The translator adds the leading = and the spaces, and replaces each name by a letter and a
    // two-digit number: {load} is input 1, so I01, and {AREA} is constant 3, so V03.
    EXPECT_EQ(stress->codeText, "=I01 / V03");
    EXPECT_EQ(stress->equationParm.gets(), Text(u"={Load} / {Area}"));
    EXPECT_EQ(stress->sourceDefined, 1);
    EXPECT_EQ(stress->isDefined(), 1);
    // The link is kept at both ends: the input knows its user and the calculation knows what it
    // uses.
    EXPECT_TRUE(load->hasUser(stress) && stress->hasUse(load));
    EXPECT_TRUE(area->hasUser(stress) && stress->hasUse(area));
    ASSERT_NE(stress->signalReferences(), nullptr);
    EXPECT_EQ(stress->signalReferences()->getItemAt(0), load);
    EXPECT_EQ(stress->constantReferences()->getItemAt(0), area);
    // Defined, the calculated input can itself be named.
    EXPECT_EQ(system->findSignalNamed(Text(u"Calculated 1")), stress);

    // A range away from -1 .. 1 on both sides: the reset must not refuse one end
    // against the other end of the old range.
    EXPECT_EQ(stress->maximumNumber.setValue(10.0f), 1);
    // Allowed only because the maximum was raised to 10 first; with the initial maximum of 1, a
    // minimum of 5 would be refused.
    EXPECT_EQ(stress->minimumNumber.setValue(5.0f), 1);
    EXPECT_FLOAT_EQ(stress->fullScaleMin, 5.0f);

    // An equation is set again in each round, so that there is something to remove. The range of 5
    // to 10 is in place for the first round only, since that removal resets it.
    for (const char16_t* empty : {u"", u"  ", u"="}) {
        EXPECT_TRUE(edit(stress, u"{Load} * 2").isOk());
        EXPECT_TRUE(edit(stress, empty).isOk());
        expectNoCalculation(stress, Text(empty).toLatin1().c_str());
        EXPECT_FALSE(load->hasUser(stress));
        EXPECT_EQ(load->getUsers().getCount(), 0);
    }
}

TEST_F(CalculatedInputTest, TheRangeIsSnappedRefusedAndMappedOntoTheInputScale)
{
    CalculatedInput* c = calc(1);
    // 0 .. 100 onto -10 V .. +10 V: full scale half the span, the maximum at +10 V.
    EXPECT_EQ(c->maximumNumber.setValue(100.0f), 1);
    EXPECT_EQ(c->minimumNumber.setValue(0.0f), 1);
    // Half the span is (100 - 0) / 2 = 50 units for 10 V, so value 0 lies at -10 V, which is the
    // offset, and value 100 at +10 V.
    EXPECT_FLOAT_EQ(c->adFullScale, 50.0f);
    EXPECT_FLOAT_EQ(c->adOffset, -10.0f);
    EXPECT_FLOAT_EQ(c->fullScaleRange.getMaximum(), 100.0f);
    EXPECT_FLOAT_EQ(c->fullScaleRange.getMinimum(), 0.0f);

    struct Case
    {
        const char* what;
        bool maximum;
        float value;
        long message;
    };
    const Case cases[] = {
        {"maximum equal to the minimum", true, 0.0f, 1072},
        {"maximum below the minimum", true, -5.0f, 1072},
        {"minimum equal to the maximum", false, 100.0f, 1074},
        {"minimum above the maximum", false, 200.0f, 1074},
    };
    // A refused value leaves both ends as they were, so the cases do not depend on each other.
    // Equal ends are refused like crossed ones, with 1072 for the maximum and 1074 for the
    // minimum.
    for (const Case& k : cases) {
        MStatus status;
        Number& number = k.maximum ? c->maximumNumber : c->minimumNumber;
        EXPECT_EQ(number.setValue(k.value, &status), 0) << k.what;
        EXPECT_EQ(status.getNumber(), k.message) << k.what;
        EXPECT_FLOAT_EQ(c->fullScaleMax, 100.0f) << k.what;
        EXPECT_FLOAT_EQ(c->fullScaleMin, 0.0f) << k.what;
    }
    // A value a float step from the top of the range is taken as the top itself.
    const float top = CalculatedInput::kRangeLimit;
    MStatus status;
    EXPECT_EQ(c->setMaximum(top * (1.0f - 1.0e-7f), &status), 1);
    // Compared exactly: EXPECT_FLOAT_EQ allows a few float steps and would pass even if the value
    // were not snapped to the top.
    EXPECT_EQ(c->fullScaleMax, top);
}

TEST_F(CalculatedInputTest, ARenameChangesOnlyTheShownEquation)
{
    ADInputSignal* load = input(1, u"Load");
    CalculatedConstant* area = constant(3, u"Area");
    CalculatedInput* c = calc(1);
    ASSERT_TRUE(edit(c, u"{Load} / {Area} + {Load}").isOk());
    // The code refers to numbers, so it has to be the same after both renames, while the shown
    // equation and the names in the reference lists follow them.
    const std::string code = c->codeText;

    MStatus status;
    EXPECT_EQ(load->getNameParm().puts(Text(u"Force"), &status), 1);
    EXPECT_EQ(c->equationParm.gets(), Text(u"={Force} / {Area} + {Force}"));
    EXPECT_EQ(c->signalReferences()->getItemNameAt(0), Text(u"Force"));
    EXPECT_EQ(area->getNameParm().puts(Text(u"Section"), &status), 1);
    EXPECT_EQ(c->equationParm.gets(), Text(u"={Force} / {Section} + {Force}"));
    EXPECT_EQ(c->constantReferences()->getItemNameAt(0), Text(u"Section"));
    EXPECT_EQ(c->codeText, code);
    EXPECT_EQ(c->isDefined(), 1);
}

TEST_F(CalculatedInputTest, DeletingOrUndefiningANamedInputRemovesTheCalculation)
{
    for (bool deleting : {true, false}) {
        const char* what = deleting ? "deleted" : "undefined";
        ADInputSignal* load = input(1, u"Load");
        input(2, u"Stroke");
        CalculatedInput* c = calc(1);
        ASSERT_TRUE(edit(c, u"{Load} + {Stroke}").isOk()) << what;
        if (deleting) {
            // Load was made first, so it is at the front. It is taken out of the vector before the
            // delete, or release() would delete it a second time.
            inputs.erase(inputs.begin());
            delete load;
        } else {
            // Here Load still exists and stays in the vector for release() to delete.
            load->setDefined(0);
        }
        // Losing one of the two named inputs removes the whole calculation, although Stroke is
        // still defined.
        expectNoCalculation(c, what);
        // Nothing of the calculated input is left in the other named input.
        EXPECT_EQ(inputs.back()->getUsers().getCount(), 0) << what;
        // Clears the first round's objects, so that the second can use the same numbers and names
        // again.
        release();
    }
}

// Builds a chain in which b names a and d names b. Letting a name d would close the circle.
TEST_F(CalculatedInputTest, ACycleOfCalculatedInputsIsRefusedAndChangesTravelAlongChains)
{
    input(1, u"Load");
    CalculatedInput* a = calc(1);
    CalculatedInput* b = calc(2);
    CalculatedInput* d = calc(3);
    ASSERT_TRUE(edit(a, u"{Load} * 2").isOk());
    ASSERT_TRUE(edit(b, u"{Calculated 1} + 1").isOk());
    ASSERT_TRUE(edit(d, u"{Calculated 2} + 1").isOk());
    EXPECT_EQ(b->codeText, "=C01 + 1");
    EXPECT_TRUE(a->hasUser(b));

    EquationFollower follower;
    // Connected at the far end of the chain: an edit of a has to pass through b to reach d, once,
    // and still report a as the input that changed.
    d->conEquationChangeCB(CalculatedInput::EquationChangeCB(&follower, &EquationFollower::changed));
    ASSERT_TRUE(edit(a, u"{Load} * 3").isOk());
    EXPECT_EQ(follower.changes, 1);
    EXPECT_EQ(follower.last, a);

    // Refused by following the references from Calculated 3 through 2 back to 1. The old code and
    // text stay, and the follower hears nothing of the attempt.
    const MStatus refused = edit(a, u"{Calculated 3} - 1");
    EXPECT_EQ(refused.getNumber(), 1);
    EXPECT_EQ(refused.getText(), Text(EquationTranslator::kCycleText));
    EXPECT_EQ(a->codeText, "=I01 * 3");
    EXPECT_EQ(a->equationParm.gets(), Text(u"={Load} * 3"));
    EXPECT_EQ(follower.changes, 1);
    // The follower lives on the stack while d lasts until TearDown, so it is disconnected here. A
    // newly built callback with the same target and method is enough to find the connection.
    d->disconEquationChangeCB(CalculatedInput::EquationChangeCB(&follower, &EquationFollower::changed));
    EXPECT_EQ(d->equationChangeCallbackCount(), 0);
}

TEST_F(CalculatedInputTest, ARefusedEquationKeepsThePreviousOne)
{
    // Starts again on the real controller, before any object is made, because the test counts the
    // equations sent there.
    start(KRMObject::RealController);
    input(1, u"Load");
    CalculatedInput* c = calc(1);
    ASSERT_TRUE(edit(c, u"{Load} * 2").isOk());
    const Text shown = c->equationParm.gets();

    // Refused by the translator: nothing reaches the controller.
    krm_test::clearJournal();
    const MStatus unknown = edit(c, u"{Nothing} * 2");
    EXPECT_EQ(unknown.getNumber(), EquationTranslator::kNameNotFound);
    EXPECT_TRUE(krm_test::calls("AioDefineEquation").empty());

    // Refused by the controller: its previous equation is sent again.
    krm_test::injectStatus("AioDefineEquation", 5);
    const MStatus math = edit(c, u"{Load} / 0");
    EXPECT_EQ(math.getNumber(), 1071);
    const auto sent = krm_test::calls("AioDefineEquation");
    // The refused equation is the first call and the previous one, sent again, the second. Without
    // the second the controller would be left without the equation that the program still shows.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent.back().find("=I"), std::string::npos) << sent.back();
    EXPECT_NE(sent.back().find(" * 2"), std::string::npos) << sent.back();
    for (const MStatus& s : {unknown, math}) {
        (void)s;
        // Just the end of the code is compared, so the test does not depend on the number that
        // follows the I.
        EXPECT_EQ(c->codeText.substr(c->codeText.size() - 4), " * 2");
        EXPECT_EQ(c->equationParm.gets(), shown);
        EXPECT_EQ(c->isDefined(), 1);
    }
}

// An equation that leaves its functions' domain is accepted, but the calculation then
// has no value: the operator is told once (message 1071 with its name) as it goes
// without one, and the value shown is marked (the value boxes of the windows and the
// pane line) until a reading brings a value again.
TEST_F(CalculatedInputTest, ACalculationWithoutAValueIsToldOnceAndShownMarkedUntilItHasOne)
{
    // Made before the controller starts and kept for the whole test; time then moves through
    // stepTime in poll.
    krm_test::SteppedTime stepped;
    start(KRMObject::RealController);
    // The controller's calculations follow the station's hardware inputs.
    krm_test::setProperty("NumInputChans", {}, {int32_t(system->numHardwareInputs + 8)});
    ADInputSignal* load = input(1, u"Load");
    CalculatedInput* c = calc(1);
    // Accepted, although arccos has a value only while Load / 4 lies between -1 and 1. Whether it
    // does shows up with the readings, not at the edit.
    ASSERT_TRUE(edit(c, u"arccos({Load} / 4)").isOk());
    auto hold = [&](float reading) { krm_test::setProperty("Reading", {int32_t(load->channel)}, {reading}); };
    // A controller tick (the calculations run), then the program's poll of the inputs.
    auto poll = [&] {
        // The order matters: the step lets the controller calculate with the reading held, and the
        // tick then fetches the result. The other way round, the poll would see the value of the
        // step before.
        krm_test::stepTime(0.01);
        system->inputValidList->timerTick();
    };
    // Bound to the input's valueNumber, so the mark has to arrive there by itself, with no call to
    // the box.
    TextBxView box(&c->valueNumber, 0, VFrame::fromSize(100, 20), nullptr);
    const Text marked = Text::resource(CalculatedInput::kNoValueShown);
    auto paneShowsNoValue = [&] {
        Text line;
        c->getPaneLine(line);
        return line.str().find(marked.str()) != std::u16string::npos;
    };

    hold(2.0f);
    poll();
    ASSERT_TRUE(c->hasValue());
    // Load reads 2, and 2 / 4 = 0.5, whose arccos is about 1.047.
    EXPECT_NEAR(c->currentValue, std::acos(0.5f), 1e-4);
    EXPECT_NE(box.getText(), marked);

    // 2.5 is outside arccos's domain: told once, however many readings come without one.
    hold(10.0f);
    {
        ScriptedOperator op;
        // One answer is scripted for three polls, so the telling has to happen at the change from
        // a value to none and not at each reading.
        op.expect(MessageAnswer::Ok, Text(u"Error mathematical error in equation: ") + c->getName());
        poll();
        poll();
        poll();
    }
    EXPECT_FALSE(c->hasValue());
    EXPECT_EQ(box.getText(), marked);
    EXPECT_TRUE(paneShowsNoValue());

    // A value again: shown as it is, the mark gone.
    hold(-2.0f);
    poll();
    EXPECT_TRUE(c->hasValue());
    // -2 / 4 = -0.5, whose arccos is about 2.094.
    EXPECT_NEAR(c->currentValue, std::acos(-0.5f), 1e-4);
    EXPECT_NE(box.getText(), marked);
    EXPECT_FALSE(paneShowsNoValue());
}

TEST_F(CalculatedInputTest, TheAchievableRateIsOneAWholeClockPeriodGives)
{
    struct Case
    {
        long process, maxProcess;
        float limit;
        long rate;
    };
    // The lowest of the three limits counts, rounded down to a rate that a whole period gives. The
    // numbers fit 5,000,000 clock counts a second: 5,000,000 / 3500 = 1428.6, so period 1429,
    // which gives 3498. 4000 and 5000 come out exactly, with periods 1250 and 1000. A process or
    // maximum of 0 gives rate 0.
    const Case cases[] = {
        {3500, 5000, 5000.0f, 3498}, // period 1429: 1428 would give 3501
        {4800, 4000, 5000.0f, 4000}, {6000, 7000, 5000.0f, 5000},
        {0, 5000, 5000.0f, 0},       {3500, 0, 5000.0f, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CalculatedInput::achievableRate(k.process, k.maxProcess, k.limit), k.rate) << k.process;
}

TEST_F(CalculatedInputTest, DefiningAnEquationNeverLeavesTheClockAtTheDefiningRateByMistake)
{
    struct Case
    {
        const char* what;
        // The rate the System believes in; clock below is what the controller is really set to
        // before the edit.
        float current; // the System's rate and clock
        float maxRate;
        int32_t clock;
        int32_t expectClock;
        float expectMax;
    };
    // One defined equation: the simulated controller reports 4800; the fastest whole
    // period not above it gives 4798.
    const Case cases[] = {
        {"at the maximum: follows it", 5000.0f, 5000.0f, 5000, 4798, 4798.0f},
        {"below the new maximum: kept", 1000.0f, 5000.0f, 1000, 1000, 4798.0f},
        {"above the new maximum: lowered to it", 4900.0f, 5000.0f, 4900, 4798, 4798.0f},
        {"pump set-up: the clock stays at 500", 200.0f, 5000.0f, 200, 500, 5000.0f},
    };
    // While an equation is defined the clock runs at another rate, so each case checks what it is
    // set to afterwards. 5000 stood at the maximum and goes with it to 4798, 1000 is below it and
    // stays, and 4900 is above it and comes down to 4798. The pump set-up case, at 200, ends at a
    // clock of 500 with the maximum still 5000.
    for (const Case& k : cases) {
        // Has to come before start(), because the objects of the previous case belong to the
        // System that start() replaces.
        release();
        start(KRMObject::RealController);
        for (Range* range : {&system->updateRateRange, &system->maxRateRange})
            range->setLimits(500.0f, 5000.0f);
        system->updateRate.setup(5000.0f, system->updateRateRange);
        system->maxRate.setup(k.maxRate, system->maxRateRange);
        system->connectRateCallbacks();
        system->currentRate = k.current;
        int16_t st = 0;
        // Puts the controller's clock at the case's rate directly, past the System.
        RtcSetRate(k.clock, &st);
        input(1, u"Load");
        CalculatedInput* c = calc(1);
        ASSERT_TRUE(edit(c, u"{Load} * 2").isOk()) << k.what;
        int32_t clock = 0;
        // Read back from the controller, so the check covers the real clock and not just the
        // System's idea of it.
        RtcGetRate(&clock, &st);
        EXPECT_EQ(clock, k.expectClock) << k.what;
        EXPECT_FLOAT_EQ(system->maxRate.getValue(), k.expectMax) << k.what;
    }
}

TEST_F(CalculatedInputTest, TheRecordKeepsTheEquationAndReconnectsItsReferences)
{
    // On the controller, a stored equation that it refuses marks the input in error.
    for (bool refusedOnReading : {false, true}) {
        SCOPED_TRACE(refusedOnReading ? "refused on reading" : "simulated");
        release();
        start(refusedOnReading ? KRMObject::RealController : KRMObject::TotalSim);
        ADInputSignal* load = input(1, u"Load");
        CalculatedInput* c = calc(1);
        ASSERT_TRUE(edit(c, u"{Load} * 2").isOk());
        // Differs from the default maximum of 1, so that the 50 found after reading must come from
        // the record.
        c->maximumNumber.setValue(50.0f);

        // The System's record here holds no inputs: they follow it, as the slots' would.
        for (KRMValidObject* o : {static_cast<KRMValidObject*>(load), static_cast<KRMValidObject*>(c)}) {
            for (ValidGenList* l : {static_cast<ValidGenList*>(system->signalPlusUndefinedList),
                                    static_cast<ValidGenList*>(system->signalPlusTimeList),
                                    static_cast<ValidGenList*>(system->inputValidList),
                                    static_cast<ValidGenList*>(system->inputPlusUndefinedList),
                                    static_cast<ValidGenList*>(system->inputPlusTimeList),
                                    static_cast<ValidGenList*>(system->paneDisplayList)}) {
                // A list may not have been created yet. Where there is one, the object is both
                // unwatched and removed, so that the list neither stores it nor keeps following
                // it.
                if (l) {
                    l->unwatchObject(o);
                    l->removeItem(o);
                }
            }
        }
        VArchiver a;
        a.openBufferForWrite();
        // Read back in this order: the System first, then Load, then the calculation, whose
        // reference to input 1 has to find the Load already read.
        a.putObject(system.get());
        a.putObject(load);
        a.putObject(c);
        ASSERT_TRUE(a.ok());

        // Injected after the writing side's own equation was accepted, so that the refusal meets
        // the one sent while reading.
        if (refusedOnReading)
            krm_test::injectStatus("AioDefineEquation", 5);
        // Catches any message box during the reading; the loop below turns each one into a
        // failure, in the refused case too.
        ScriptedOperator op;
        VArchiver r;
        ASSERT_TRUE(r.openBufferForRead(a.buffer()));
        std::unique_ptr<System> backSystem(cvCast<System>(r.getObject()));
        ASSERT_TRUE(backSystem);
        // The counts have to be in place before the inputs are read, because a calculated input's
        // number is its index less the hardware inputs.
        backSystem->numHardwareInputs = system->numHardwareInputs;
        backSystem->numCalculatedInputs = system->numCalculatedInputs;
        auto* backLoad = cvCast<ADInputSignal>(r.getObject());
        auto* back = cvCast<CalculatedInput>(r.getObject());
        for (const auto& m : op.messages())
            ADD_FAILURE() << m.text.toLatin1();
        ASSERT_TRUE(r.ok()) << Text(r.error().text).toLatin1();
        ASSERT_NE(backLoad, nullptr);
        ASSERT_NE(back, nullptr);

        EXPECT_EQ(back->codeText, c->codeText);
        EXPECT_EQ(back->displayText, c->displayText);
        EXPECT_EQ(back->equationParm.gets(), c->equationParm.gets());
        EXPECT_EQ(back->errorPosition(), 0);
        EXPECT_EQ(back->sourceDefined, 1);
        EXPECT_FLOAT_EQ(back->fullScaleMax, 50.0f);
        EXPECT_FLOAT_EQ(back->maximumNumber.getValue(), 50.0f);
        ASSERT_NE(back->signalReferences(), nullptr);
        EXPECT_EQ(back->signalReferences()->getItemAt(0), backLoad);
        EXPECT_TRUE(backLoad->hasUser(back));
        // A refusal by the controller loses nothing of the record: code, text, range and
        // references are all back, and the input is only marked, with message 1071.
        EXPECT_EQ(back->isInError(), refusedOnReading ? 1 : 0);
        if (refusedOnReading) {
            EXPECT_EQ(back->errorStatus().getNumber(), 1071);
        }

        // The callbacks are bound again: a rename reaches the shown equation, an edit
        // translates.
        if (!backSystem->inputPlusTimeList)
            backSystem->createLists();
        // Registered by hand, since this System's record held no inputs; the edit below has to
        // find {Force} by name.
        backSystem->registerInputSignal(backLoad);
        MStatus status;
        EXPECT_EQ(backLoad->getNameParm().puts(Text(u"Force"), &status), 1);
        EXPECT_EQ(back->equationParm.gets(), Text(u"={Force} * 2"));
        EXPECT_TRUE(edit(back, u"{Force} * 4").isOk());
        // The stored code with its last character, 2, replaced by 4, which holds whatever number
        // follows the I.
        EXPECT_EQ(back->codeText, c->codeText.substr(0, c->codeText.size() - 1) + "4");

        // User first, then the input it names, then their System.
        delete back;
        delete backLoad;
        backSystem.reset();
    }
}

} // namespace

namespace {

TEST_F(CalculatedInputTest, HydraulicsOrRunningTestsLockTheCalculation)
{
    CalculatedInput* c = calc(1);
    auto locks = [&] {
        return std::vector<int>{c->maximumNumber.isLocked(), c->minimumNumber.isLocked(),
                                c->equationParm.isLocked()};
    };
    const std::vector<int> locked{1, 1, 1}, free{0, 0, 0};
    // The flag is set before each notification, so that whoever is notified finds the new state.
    // The two reasons overlap: hydraulics go off while a test is still running, and the lock ends
    // only when both are off.
    system->hydraulicsOn = 1;
    system->notifyHydraulicsOn(1);
    EXPECT_EQ(locks(), locked);
    system->testsRunning = 1;
    system->notifyTestsRunning(1);
    system->hydraulicsOn = 0;
    system->notifyHydraulicsOn(0);
    EXPECT_EQ(locks(), locked) << "a test still runs";
    system->testsRunning = 0;
    system->notifyTestsRunning(0);
    EXPECT_EQ(locks(), free);
}

TEST_F(CalculatedInputTest, TheReportNamesSourceTypeRangeAndEquation)
{
    input(1, u"Load");
    CalculatedInput* c = calc(1);
    ASSERT_TRUE(edit(c, u"{Load} * 2").isOk());
    const std::filesystem::path path = dir / "report.txt";
    KRMFile file;
    ASSERT_TRUE(file.open(Text(path.u16string())));
    c->printToFile(file);
    // Closed before it is read, so that the whole report is in the file.
    ASSERT_TRUE(file.close());
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Calculated 1");
    // Label and value of each line after the title. For the range just the joining " to " is
    // looked for, so the number format is left open.
    const std::pair<const char*, const char*> expected[] = {{"Signal Source", "Calculated 1"},
                                                            {"Type", "Calculation"},
                                                            {"Calculation Range", " to "},
                                                            {"Equation", "={Load} * 2"}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Position 4 means that the label stands behind an indent of four characters, under the
        // title.
        EXPECT_EQ(lines[i + 1].find(expected[i].first), 4u) << lines[i + 1];
        EXPECT_NE(lines[i + 1].find(expected[i].second), std::string::npos) << lines[i + 1];
    }
}

} // namespace

namespace {

TEST_F(CalculatedInputTest, TheInputSlotMakesOneForTheCalculationType)
{
    // Slot 31 is the first after the 30 hardware inputs, so the signal it makes is calculation 1.
    // With no type chosen it holds no calculated input.
    SystemInputSignal slot(system.get(), SystemInputSignal::TypeNone, 31, nullptr, nullptr, nullptr);
    EXPECT_EQ(cvCast<CalculatedInput>(slot.getHeldSignal()), nullptr);
    EXPECT_EQ(slot.getTypeList().setSelectedName(u"Calculation"), 1);
    // Fetched again after the type was chosen, because the slot makes a new signal then. The slot
    // owns it.
    const CalculatedInput* held = cvCast<CalculatedInput>(slot.getHeldSignal());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->index, 31);
    EXPECT_EQ(held->calculationNumber(), 1);
    EXPECT_EQ(held->getName(), Text(u"Calculated 1"));
    EXPECT_EQ(held->typeName, Text(u"Calculation"));
}

} // namespace

// The detector's limits follow the calculation range while it has no equation, and
// with one a limit that stands at the range's end follows that end: the limits read
// as typed whichever came first, the range or the equation; a limit the operator set
// inside the range stays.
TEST_F(SignalsTest, CalculationRangeDrivesTheLimitsThatStandAtItsEnds)
{
    // Uses the base fixture with the input on the stack, since the equation below names no other
    // object.
    Text name(u"Stress");
    CalculatedInput calc(system.get(), static_cast<short>(system->numHardwareInputs + 1), &name, nullptr, nullptr);
    auto* detector = new RecordingDetector(system.get());
    calc.setLimitDetector(detector);
    std::vector<std::string>& log = detector->log;
    MStatus status;

    ASSERT_EQ(calc.maximumNumber.setValue(250.0f, &status), 1);
    // Without an equation, moving one end sends just that end's limit.
    EXPECT_EQ(log, (std::vector<std::string>{"upper 250"}));

    // A plain number is enough to make the input defined.
    calc.equationParm.puts(Text(u"2"), &status);
    ASSERT_EQ(calc.isDefined(), 1) << status.displayText().toUtf8();
    // Drops what defining the equation logged, so that the next check sees the minimum's change
    // alone.
    log.clear();
    ASSERT_EQ(calc.minimumNumber.setValue(-250.0f, &status), 1);
    // The lower limit stood at the range's old minimum, so it goes with it from -1 to -250, though
    // an equation is now defined.
    EXPECT_EQ(log, (std::vector<std::string>{"lower -250"})) << "the minimum typed after the equation";
    EXPECT_EQ(detector->upperLimitValue(), 250.0f);
    EXPECT_EQ(detector->lowerLimitValue(), -250.0f);

    // The operator's own upper limit stays where the range's end moves.
    log.clear();
    // 200 lies inside the range of -250 to 250 and at neither end, so moving the maximum to 300
    // must not touch it.
    detector->upperNow = 200.0f;
    ASSERT_EQ(calc.maximumNumber.setValue(300.0f, &status), 1);
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(detector->upperLimitValue(), 200.0f);

    // Removing the calculation: default actions and limits back to 1 .. -1.
    log.clear();
    calc.equationParm.puts(Text(u""), &status);
    ASSERT_EQ(calc.isDefined(), 0);
    // Guards front() below. The default actions have to come first; the limits may follow anywhere
    // after them.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "default actions");
    EXPECT_NE(std::find(log.begin(), log.end(), "limits 1 -1"), log.end());
}
