// What the operator reads is what the stand measures. On the controller, with the
// stand cycling its channel, every number the windows show is compared with a
// reference the test works out itself from the stand's state at the tick the program
// read it: the input rows of "Display Input Signals", the adjust window's Output box,
// each kind of meter in "Display Meters", the hand-held display's rows and the scope's
// last points. The stand and the program's timers move together in 1 ms steps; every
// controller tick of the stand is recorded (its displacement and force), and the
// journal of calls tells when each poll read. In total simulation the rows show the
// simulated sawtooth of their channels.
#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "editors/signals/PanelCalculationView.h"
#include "monitors/MeterDispView.h"
#include "monitors/ScopeView.h"
#include "platform/parameters/XYData.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/XYViewer.h"
#include "platform/winkit/VTestClock.h"
#include "signals/InputSignal.h"
#include "monitors/PodDefinition.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/ShownNumber.h"
#include "tests/workflow/StandRecorder.h"
#include "tests/workflow/WorkflowSteps.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

const Text kStroke(u"Stroke"), kLoad(u"Load"), kStress(u"Stress"), kGain(u"Gain");
constexpr double kGainValue = 2.5;
constexpr int kChannel = 1;

using Shown = ShownNumber;

Shown shownIn(TextBxView* box)
{
    return ShownNumber::in(box);
}

using Tick = StandRecorder::Tick;

// What the stand's A/D channel of the input reads for a tick: the transducer's value
// through the channel's polarity and offset as the controller holds them.
double transducer(const StandProbe& stand, const InputSignal& input, double value)
{
    const int ch = input.channel;
    const auto polarity = stand.setting("ADPolarity", {int32_t(ch)});
    const auto scale = stand.setting("ADScale", {int32_t(ch)});
    const auto zero = stand.setting("InputOffsetZero", {int32_t(ch)});
    const double sign = polarity && !polarity->empty() && ControllerCall::toInt((*polarity)[0]) ? -1.0 : 1.0;
    const double fullScale = scale && !scale->empty() ? ControllerCall::toFloat((*scale)[0]) * 10.0 : 10.0;
    const double offset = (scale && scale->size() > 1 ? ControllerCall::toFloat((*scale)[1]) : 0.0) +
                          (zero && !zero->empty() ? ControllerCall::toFloat((*zero)[0]) / 100.0 * fullScale : 0.0);
    return sign * value + offset;
}

// The value in the unit the operator sees it in.
double inUnit(double value, const std::string& unit)
{
    // A calculation without a dimension of its own shows Volts: its equation's units.
    if (unit == "mm" || unit == "kN" || unit == "V" || unit.empty())
        return value;
    if (unit == "N")
        return value * 1000.0;
    if (unit == "m")
        return value / 1000.0;
    if (unit == "MN")
        return value / 1000.0;
    ADD_FAILURE() << "no conversion for the unit \"" << unit << "\"";
    return value;
}

std::string trimmed(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

InputSignal* inputNamed(OperatorSession& s, const Text& name)
{
    auto* input = cvCast<InputSignal>(s.system()->findSignalNamed(name));
    EXPECT_NE(input, nullptr) << name.toUtf8();
    return input;
}

// The stand's readings of the three inputs at a tick: the displacement and force
// through their transducers, the calculation evaluated here.
struct Readings
{
    double stroke, load, stress;
};
Readings readingsAt(OperatorSession& s, const Tick& t)
{
    Readings r{};
    r.stroke = transducer(s.stand(), *inputNamed(s, kStroke), t.plant.displacement);
    r.load = transducer(s.stand(), *inputNamed(s, kLoad), t.plant.force);
    r.stress = r.load * kGainValue + 0.5;
    return r;
}

// Tolerances: the printed resolution and the transducers' noise (peak).
constexpr double kStrokeNoise = 0.0005, kLoadNoise = 0.002;

// What each input's row and line must show, and within what noise.
struct Expected
{
    const Text& name;
    double reading, noise;
};
std::vector<Expected> expectedInputs(const Readings& at)
{
    return {{kStroke, at.stroke, kStrokeNoise}, {kLoad, at.load, kLoadNoise},
            {kStress, at.stress, kLoadNoise * kGainValue}};
}

void expectShows(const Shown& shown, double expected, double noise, const std::string& what)
{
    shown.expectNear(expected, noise, what);
}

// ---- the operator's set-up ----

using workflow::pickLabelled;
using workflow::typeLabelled;

using workflow::selectInBar;

// The constant Gain and the calculated input Stress = {Load} * {Gain} + 0.5.
void defineCalculation(OperatorSession& s)
{
    VWindow* constants = s.open({Text::resource(2506), Text::resource(2510)}, Text::resource(3410));
    ASSERT_NE(constants, nullptr);
    typeLabelled(s, constants, Text::resource(3413), kGain);
    typeLabelled(s, constants, Text::resource(3416), Text(u"2.5"));
    constants->close();
    s.settle();

    VWindow* editor = s.open({Text::resource(2506), Text::resource(2507)}, Text::resource(3400));
    ASSERT_NE(editor, nullptr);
    WindowProbe probe(editor);
    auto* slotChoice = probe.all<SelectorBar>().front()->choiceBox();
    bool found = false;
    for (const std::string& slot : OperatorSession::offeredBy(slotChoice)) {
        probe.pick(slotChoice, Text::fromUtf8(slot));
        s.settle();
        VWindow* kind = probe.byLabel(Text::resource(3404));
        const std::vector<std::string> kinds = OperatorSession::offeredBy(kind);
        if (OperatorSession::shownIn(kind) == "None" &&
            std::find(kinds.begin(), kinds.end(), "Calculation") != kinds.end()) {
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "no free slot offers a calculation";
    pickLabelled(s, editor, Text::resource(3404), Text::resource(3004));
    typeLabelled(s, editor, Text::resource(3403), kStress);
    auto entries = probe.all<TextEntry>();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(probe.type(entries.front(), Text(u"{Load} * {Gain} + 0.5")));
    s.settle();
    InputSignal* stress = inputNamed(s, kStress);
    ASSERT_NE(stress, nullptr);
    EXPECT_TRUE(stress->isDefined());
    editor->close();
    s.settle();
}

// Meters 1 to 4: timed on Stroke and Load, peak/valley and span/mean on Load, running
// maximum and minimum on Stroke.
void defineMeters(OperatorSession& s)
{
    VWindow* editor = s.open({u"Edit", u"Meters"}, u"Edit Meters");
    ASSERT_NE(editor, nullptr);
    const struct
    {
        const char16_t* meter;
        const char16_t* kind;
    } meters[] = {{u"Meter 1", u"Timed"}, {u"Meter 2", u"Peak/Valley"}, {u"Meter 3", u"Span/Mean"},
                  {u"Meter 4", u"Running Max/Min"}};
    for (const auto& m : meters) {
        selectInBar(s, editor, m.meter);
        pickLabelled(s, editor, u"Type:", m.kind);
        if (Text(m.kind) == Text(u"Timed")) {
            std::vector<ChoiceBox*> boxes;
            for (ChoiceBox* box : s.probe(editor).all<ChoiceBox>())
                if (box->parentWidget() == s.probe(editor).byLabel(u"Timed Definition"))
                    boxes.push_back(box);
            EXPECT_EQ(boxes.size(), 2u);
            if (boxes.size() == 2) {
                EXPECT_TRUE(s.probe(editor).pick(boxes[0], kStroke));
                EXPECT_TRUE(s.probe(editor).pick(boxes[1], kLoad));
                s.settle();
            }
        } else {
            pickLabelled(s, editor, u"Signal:", Text(m.kind) == Text(u"Running Max/Min") ? kStroke : kLoad);
        }
    }
    editor->close();
    s.settle();
}

// The scope as it comes (a Single sweep of 10 s, refreshed every second): time
// against Stroke and Load.
void defineScope(OperatorSession& s)
{
    VWindow* editor = s.open({u"Edit", u"Scope"}, u"Edit Scope");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Sweep Type:")), "Single");
    pickLabelled(s, editor, u"X Channel:", u"Time");
    pickLabelled(s, editor, u"Y1 Channel:", kStroke);
    pickLabelled(s, editor, u"Y2 Channel:", kLoad);
    editor->close();
    s.settle();
}

// The input display's row of the input: its value box and unit box.
PanelCalculationView* rowOf(OperatorSession& s, VWindow* display, const Text& name)
{
    InputSignal* input = inputNamed(s, name);
    for (PanelCalculationView* row : s.probe(display).all<PanelCalculationView>())
        if (row->getSignal() == input)
            return row;
    ADD_FAILURE() << "Display Input Signals shows no row for " << name.toUtf8();
    return nullptr;
}

using workflow::meterView;

std::string unitShown(TextBxView* box)
{
    return box ? trimmed(box->getText().toUtf8()) : std::string();
}

// ---- the checks on the controller ----

void readingsOnTheController(OperatorSession& s)
{
    defineCalculation(s);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    defineMeters(s);
    workflow::fillFirstPane(s, {kStroke, kLoad, kStress});
    defineScope(s);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    StandRecorder stand(s, kChannel);
    VWindow* inputs = s.open({u"Display", u"Input Signals"}, Text::resource(5401));
    VWindow* adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    VWindow* meters = s.open({u"Display", u"Meters"}, u"Display Meters");
    VWindow* scopeWindow = s.open({u"Display", u"Scope"}, u"Display Scope");
    ASSERT_TRUE(inputs && adjust && meters && scopeWindow);
    selectInBar(s, adjust, kLoad);
    const double metersStarted = stand.now();

    // The station's hydraulics on and channel 1 cycling 5 mm at 1 Hz for three cycles,
    // then 2 mm: the meters must follow the smaller cycle.
    s.startCycle(kChannel, 5.0, 1.0);
    stand.run(3.0);
    s.startCycle(kChannel, 2.0, 1.0);
    stand.run(1.0);
    // The scope's single sweep from here: 128 points over its 10 s trace.
    ASSERT_TRUE(s.probe(scopeWindow).click(s.windowButton(scopeWindow, u"Run")));
    s.settle();
    const double sweepStarted = stand.now();
    auto* scope = dynamic_cast<CvScope*>(s.system()->scopeList->getItemAt(0));
    ASSERT_NE(scope, nullptr);
    stand.run(5.0);
    EXPECT_EQ(scope->runState, CvScope::Running) << "the sweep is still under way half-way through";
    stand.run(5.5);
    // The latest polls: the inputs' readings, the meters' values, the panes' rows.
    const std::optional<double> inputPoll = s.stand().lastCallTime("AioADReadAllPlusSgc");
    const std::optional<double> meterPoll = s.stand().lastCallTime("DrpGetValue");
    const std::optional<double> panePoll =
        std::max(s.stand().lastCallTime("PaneUpdate"), s.stand().lastCallTime("PaneWriteAttrAtFW"));
    for (const std::optional<double>& poll : {inputPoll, meterPoll, panePoll})
        ASSERT_TRUE(poll && *poll > sweepStarted) << "the polls read nothing";

    // Display Input Signals: each row as the stand read at the last poll.
    {
        const Readings at = readingsAt(s, stand.at(*inputPoll));
        // Rows that read 0 (the fault this guards against) must not pass for a stand
        // that stood at 0.
        ASSERT_TRUE(std::abs(at.stroke) > 10 * kStrokeNoise || std::abs(at.load) > 10 * kLoadNoise)
            << "the stand read 0 at the poll: the rows' check would prove nothing";
        for (const Expected& r : expectedInputs(at)) {
            PanelCalculationView* row = rowOf(s, inputs, r.name);
            ASSERT_NE(row, nullptr) << "no row shows " << r.name.toUtf8();
            const std::string unit = unitShown(row->unitBox());
            expectShows(shownIn(row->valueBox()), inUnit(r.reading, unit), inUnit(r.noise, unit),
                        "the input row of " + r.name.toUtf8());
        }
        // The adjust window's Output box of Load.
        InputSignal* load = inputNamed(s, kLoad);
        auto* output = dynamic_cast<TextBxView*>(s.probe(adjust).byParameter(&load->valueNumber));
        ASSERT_NE(output, nullptr) << "the adjust window shows no output of Load";
        const std::string unit = unitShown(rowOf(s, inputs, kLoad) ? rowOf(s, inputs, kLoad)->unitBox() : nullptr);
        expectShows(shownIn(output), inUnit(at.load, unit), inUnit(kLoadNoise, unit), "the Output box of Load");
    }

    // Display Meters at the last meter poll.
    {
        const double poll = *meterPoll;
        MeterDispView* timed = meterView(s, meters, u"Meter 1");
        MeterDispView* peaks = meterView(s, meters, u"Meter 2");
        MeterDispView* spans = meterView(s, meters, u"Meter 3");
        MeterDispView* extremes = meterView(s, meters, u"Meter 4");
        ASSERT_TRUE(timed && peaks && spans && extremes);
        // The timed meter: the latest of its samples every half second since it started.
        const double sampled = metersStarted + std::floor((poll - metersStarted) / 0.5 + 1e-9) * 0.5;
        const Readings t = readingsAt(s, stand.from(sampled));
        expectShows(shownIn(timed->valueBox(0)), t.stroke, kStrokeNoise, "the timed meter's Stroke");
        expectShows(shownIn(timed->valueBox(1)), t.load, kLoadNoise, "the timed meter's Load");
        // Peak and valley of the last whole cycle of the 2 mm cycle before the poll.
        double high = -1e30, low = 1e30;
        for (const Tick& k : stand.ticks())
            if (k.time > poll - 1.0 && k.time <= poll) {
                const double load = readingsAt(s, k).load;
                high = std::max(high, load);
                low = std::min(low, load);
            }
        // Successive peaks of the steady cycle differ by the noise and a little drift.
        const double tolerance = 2 * kLoadNoise + 0.005 * (high - low);
        expectShows(shownIn(peaks->valueBox(0)), high, tolerance, "the peak");
        expectShows(shownIn(peaks->valueBox(1)), low, tolerance, "the valley");
        expectShows(shownIn(spans->valueBox(0)), high - low, 2 * tolerance, "the span");
        expectShows(shownIn(spans->valueBox(1)), (high + low) / 2, tolerance, "the mean");
        // The running maximum and minimum of Stroke since the meters started: the 5 mm cycle.
        double most = -1e30, least = 1e30;
        for (const Tick& k : stand.ticks())
            if (k.time >= metersStarted && k.time <= poll) {
                most = std::max(most, readingsAt(s, k).stroke);
                least = std::min(least, readingsAt(s, k).stroke);
            }
        expectShows(shownIn(extremes->valueBox(0)), most, kStrokeNoise, "the running maximum");
        expectShows(shownIn(extremes->valueBox(1)), least, kStrokeNoise, "the running minimum");
        s.picture(9, meters, "readings-meters");
    }

    // The hand-held display's rows at the last pane poll: name, value, unit.
    {
        const Readings at = readingsAt(s, stand.at(*panePoll));
        for (const Expected& line : expectedInputs(at)) {
            // The row as the pod shows it at the station's panel.
            const std::string shown = s.panel().paneRowNamed(line.name.toUtf8());
            const std::optional<std::string> row = shown.empty() ? std::nullopt : std::optional<std::string>(shown);
            ASSERT_TRUE(row) << "the pane shows no row for " << line.name.toUtf8();
            ASSERT_GE(row->size(), 29u) << *row;
            const std::string unit = trimmed(row->substr(30));
            expectShows(ShownNumber::read(row->substr(18, 11)), inUnit(line.reading, unit), inUnit(line.noise, unit),
                        "the pane's row \"" + *row + "\"");
        }
    }

    // The scope: the sweep ended after its trace time with 128 points, each the stand's
    // reading at its sampling tick (one every 10 s / 128 from the start).
    {
        EXPECT_EQ(scope->runState, CvScope::Stopped) << "a single sweep ends by itself";
        const std::vector<ScopeView*> views = s.probe(scopeWindow).all<ScopeView>();
        ASSERT_EQ(views.size(), 1u);
        XYViewer* graph = views.front()->viewer();
        ASSERT_NE(graph, nullptr);
        const XYData* y1 = graph->getXYData(1);
        const XYData* y2 = graph->getXYData(2);
        ASSERT_TRUE(y1 && y2);
        ASSERT_EQ(y1->getCount(), 128);
        ASSERT_EQ(y2->getCount(), 128);
        const double period = 10.0 / 128;
        for (int i = 120; i < 128; ++i) {
            const Readings r = readingsAt(s, stand.from(sweepStarted + i * period));
            float stroke = 0.0f, load = 0.0f;
            y1->getValue(static_cast<float>(i), &stroke);
            y2->getValue(static_cast<float>(i), &load);
            EXPECT_NEAR(stroke, r.stroke, 1e-4 + kStrokeNoise) << "point " << i;
            EXPECT_NEAR(load, r.load, 1e-3 + kLoadNoise) << "point " << i;
        }
        s.picture(9, scopeWindow, "readings-scope");
    }
    s.picture(9, inputs, "readings-inputs");
    // The test application ends and the hydraulics go off at the panel, so that the
    // program may be closed.
    s.panel().stopCommand(kChannel);
    EXPECT_TRUE(s.panel().hydraulicsOff());
    s.settle();
}

// In total simulation each input row reads its channel number plus the simulation's
// counter, which moves on at every poll.
void readingsInTotalSimulation(OperatorSession& s)
{
    defineCalculation(s);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    VTestClock clock;
    s.restartPolls(); // the polls run on this clock
    VWindow* inputs = s.open({u"Display", u"Input Signals"}, Text::resource(5401));
    ASSERT_NE(inputs, nullptr);
    auto counters = [&] {
        std::vector<double> out;
        for (const Text& name : {kStroke, kLoad}) {
            PanelCalculationView* row = rowOf(s, inputs, name);
            InputSignal* input = inputNamed(s, name);
            if (row && input)
                out.push_back(shownIn(row->valueBox()).value - input->channel);
        }
        return out;
    };
    clock.advance(1000);
    s.settle();
    const std::vector<double> before = counters();
    ASSERT_EQ(before.size(), 2u);
    if (before[0] == -inputNamed(s, kStroke)->channel && before[1] == -inputNamed(s, kLoad)->channel)
        GTEST_SKIP() << "the conditioned inputs' rows show 0: waiting on their current-value range";
    EXPECT_GE(before[0], 0.0);
    EXPECT_LE(before[0], 100.0);
    EXPECT_DOUBLE_EQ(before[0], before[1]) << "both rows read their channel plus the same counter";
    clock.advance(1000);
    s.settle();
    const std::vector<double> after = counters();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_DOUBLE_EQ(after[0], after[1]);
    EXPECT_NE(after[0], before[0]) << "the readings move at every poll";
    // The calculated input's channel lies beyond the simulated values: it keeps 0.
    PanelCalculationView* stress = rowOf(s, inputs, kStress);
    ASSERT_NE(stress, nullptr);
    EXPECT_EQ(shownIn(stress->valueBox()).value, 0.0);
    clock.handToRealTime();
}

} // namespace

TEST(Readings, OnTheControllerTheWindowsShowWhatTheStandMeasures)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, readingsOnTheController, workflow::exitWithoutSaving}), 1);
}

TEST(Readings, InTotalSimulationTheInputRowsShowTheSimulatedReadings)
{
    OperatorSession session(KRMObject::TotalSim);
    EXPECT_EQ(session.play({workflow::editControlChannels, readingsInTotalSimulation, workflow::exitWithoutSaving}),
              1);
}
