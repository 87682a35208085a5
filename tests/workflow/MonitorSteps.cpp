// Step 6: meters, a pane of the hand-held display and the scope, running. The
// operator sets up a timed and a peak/valley meter in the meter editor and watches
// them in the meter display, puts input and channel lines on the first pane, and
// has the scope draw two inputs against time. On the controller the operator moves
// the stand at the station's panel (hydraulics on, the axial channel held at a level,
// then at others) while every tick of the stand is recorded, so that the values, the
// pane's rows and the traces the operator sees can be compared with what the stand
// read at the ticks the program sampled; in total simulation the windows work without
// the controller and show no readings.
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "displays/CVPoints.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/ScopeChannel.h"
#include "monitors/MeterDispView.h"
#include "monitors/PodDefinition.h"
#include "monitors/ScopeView.h"
#include "platform/parameters/XYData.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/XYViewer.h"
#include "signals/Signal.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/ShownNumber.h"
#include "tests/workflow/StandRecorder.h"
#include "tests/workflow/WorkflowSteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace workflow {

namespace {

constexpr int kStep = 6;
constexpr int kAxial = 1;
// The timed meters sample every half second from their start.
constexpr double kTimedPeriod = 0.5;
// A reading passed on from the controller to the screen in single precision.
constexpr double kCopied = 1e-4;

bool onController(const OperatorSession& s)
{
    return s.runMode() == KRMObject::RealController;
}

// The number a value box shows.
float valueShown(TextBxView* box)
{
    const std::string text = box ? box->getText().toUtf8() : std::string();
    try {
        return std::stof(text);
    } catch (...) {
        ADD_FAILURE() << "the value box shows \"" << text << "\", no number";
        return -12345.0f;
    }
}

bool pick(OperatorSession& s, VWindow* window, const Text& label, const Text& item)
{
    VWindow* control = s.probe(window).byLabel(label);
    if (!control) {
        ADD_FAILURE() << "no control labelled \"" << label.toUtf8() << "\"";
        return false;
    }
    const bool picked = s.probe(window).pick(control, item);
    EXPECT_TRUE(picked) << "\"" << label.toUtf8() << "\" does not take \"" << item.toUtf8() << "\"";
    s.settle();
    return picked;
}

void type(OperatorSession& s, VWindow* window, const Text& label, const Text& text)
{
    VWindow* control = s.probe(window).byLabel(label);
    ASSERT_NE(control, nullptr) << "no entry labelled \"" << label.toUtf8() << "\"";
    EXPECT_TRUE(s.probe(window).type(control, text))
        << "\"" << label.toUtf8() << "\" refuses " << text.toUtf8();
    s.settle();
}

// The row of the window's selector bar, picked to `item`.
void select(OperatorSession& s, VWindow* window, const Text& item)
{
    const std::vector<SelectorBar*> bars = s.probe(window).all<SelectorBar>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(s.probe(window).pick(bars.front()->choiceBox(), item)) << item.toUtf8();
    s.settle();
}

// The two inputs the operator watches: the load cell (the first input defined) and
// the displacement (the axial channel's feedback), both moved by the axial channel.
// The meter's signal choice offers them.
std::vector<Text> watchedInputs(VWindow* signalChoice)
{
    std::vector<Text> inputs;
    const std::vector<std::string> offered = OperatorSession::offeredBy(signalChoice);
    for (const char* name : {"Load", "Stroke"})
        if (std::find(offered.begin(), offered.end(), name) != offered.end())
            inputs.push_back(Text::fromUtf8(name));
    EXPECT_EQ(inputs.size(), 2u) << "the meter's signal choice does not offer the load and the stroke";
    return inputs;
}

Signal* signalNamed(OperatorSession& s, const Text& name)
{
    auto* signal = dynamic_cast<Signal*>(s.system()->findSignalNamed(name));
    EXPECT_NE(signal, nullptr) << name.toUtf8();
    return signal;
}

std::string channelOf(OperatorSession& s, const Text& input)
{
    Signal* signal = signalNamed(s, input);
    return signal ? std::to_string(signal->channel) : "?";
}

int adChannelOf(OperatorSession& s, const Text& input)
{
    Signal* signal = signalNamed(s, input);
    return signal ? signal->channel : -1;
}

// Where the axial channel's feedback (Stroke) stands: a level the panel starts is in
// its units.
double feedbackNow(OperatorSession& s)
{
    const int stroke = adChannelOf(s, u"Stroke");
    return stroke < 0 ? 0.0 : s.standReading(stroke);
}

// The operator gives the axial channel a level at the station's panel (a step of
// less than the error detector's 1 mm, so that nothing trips).
void levelAtThePanel(OperatorSession& s, double level)
{
    ASSERT_TRUE(s.panel().startLevel(kAxial, level)) << "the level " << level << " at the panel";
}

// A timed meter's latest sample when it was read at `poll`: one sample as it started,
// then one every period, each at the first tick of its time.
float timedSample(const StandRecorder& stand, int adChannel, double started, double poll)
{
    const double k = std::floor((poll - started) / kTimedPeriod + 1e-9);
    return stand.reading(stand.from(started + k * kTimedPeriod), adChannel);
}

// The time of the program's latest call of `name` (a poll), a failure without one.
double lastCall(const OperatorSession& s, const std::string& name)
{
    const std::optional<double> at = s.stand().lastCallTime(name);
    EXPECT_TRUE(at.has_value()) << "the program made no " << name;
    return at.value_or(0.0);
}

// The controller's last calls are these, in order; "*" stands for a handle.
void expectLastCalls(const OperatorSession& s, const std::vector<std::string>& expected)
{
    std::vector<std::string> calls;
    for (const std::string& c : s.calls())
        if (c.rfind("Buf", 0) == 0 || c.rfind("Drp", 0) == 0)
            calls.push_back(c);
    ASSERT_GE(calls.size(), expected.size());
    const std::size_t from = calls.size() - expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::string wanted = expected[i];
        const std::string& call = calls[from + i];
        const std::size_t star = wanted.find('*');
        bool same = call == wanted;
        if (star != std::string::npos) {
            const std::string head = wanted.substr(0, star), tail = wanted.substr(star + 1);
            const std::size_t handleEnd = call.find_first_not_of("0123456789", head.size());
            same = call.rfind(head, 0) == 0 && handleEnd != std::string::npos && handleEnd > head.size() &&
                   call.substr(handleEnd) == tail;
        }
        EXPECT_TRUE(same) << "call " << i << ": " << call << ", expected " << wanted;
    }
}

} // namespace

MeterDispView* meterView(OperatorSession& s, VWindow* display, const Text& meterName)
{
    for (MeterDispView* v : s.probe(display).all<MeterDispView>())
        if (v->getMeter() && v->getMeter()->getName() == meterName)
            return v;
    ADD_FAILURE() << "the meter display shows no " << meterName.toUtf8();
    return nullptr;
}

namespace {

// Edit > Meters: meter 1 timed on both inputs, meter 2 peak/valley on the first.
void defineMeters(OperatorSession& s, std::vector<Text>& inputs)
{
    VWindow* editor = s.open({u"Edit", u"Meters"}, u"Edit Meters");
    ASSERT_NE(editor, nullptr);
    select(s, editor, u"Meter 1");
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Type:")), "None");
    EXPECT_TRUE(pick(s, editor, u"Type:", u"Timed"));
    ASSERT_NE(s.probe(editor).byLabel(u"Timed Definition"), nullptr)
        << "no definition row for the timed meter";
    std::vector<ChoiceBox*> signalBoxes;
    for (ChoiceBox* box : s.probe(editor).all<ChoiceBox>())
        if (box->parentWidget() == s.probe(editor).byLabel(u"Timed Definition"))
            signalBoxes.push_back(box);
    ASSERT_EQ(signalBoxes.size(), 2u) << "the timed meter offers two signal choices";
    inputs = watchedInputs(signalBoxes[0]);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(s.probe(editor).pick(signalBoxes[0], inputs[0]));
    EXPECT_TRUE(s.probe(editor).pick(signalBoxes[1], inputs[1]));
    s.settle();
    EXPECT_EQ(OperatorSession::shownIn(signalBoxes[0]), inputs[0].toUtf8());
    EXPECT_EQ(OperatorSession::shownIn(signalBoxes[1]), inputs[1].toUtf8());
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Display:")), "Enabled");
    s.picture(kStep, editor, "meter-editor-timed");

    if (onController(s))
        expectLastCalls(s, {"BufAllocate(1, 1, 0)", "BufConnect(*, " + channelOf(s, inputs[0]) + ")",
                            "BufConnect(*, " + channelOf(s, inputs[1]) + ")", "DrpTimed(*, 0.5, -1, 0)"});

    select(s, editor, u"Meter 2");
    EXPECT_TRUE(pick(s, editor, u"Type:", u"Peak/Valley"));
    VWindow* group = s.probe(editor).byLabel(u"Peak / Valley Definition");
    ASSERT_NE(group, nullptr) << "no definition row for the peak/valley meter";
    EXPECT_EQ(s.probe(editor).byLabel(u"Timed Definition"), nullptr) << "the timed meter's row stays";
    EXPECT_TRUE(pick(s, editor, u"Signal:", inputs[0]));
    // The operator's sensitivity, in the signal's unit, goes to the controller.
    type(s, editor, u"Sensitivity:", u"0.25");
    if (onController(s))
        expectLastCalls(s, {"BufAllocate(1, 2, 0)", "BufConnect(*, " + channelOf(s, inputs[0]) + ")",
                            "DrpPeakValley(*, " + channelOf(s, inputs[0]) + ", 0.25, 1, -1, 0)"});
    else {
        EXPECT_TRUE(s.calls("Buf").empty() && s.calls("Drp").empty())
            << "no reductions without the controller";
    }
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Display:")), "Enabled");
    s.picture(kStep, editor, "meter-editor-peak-valley");
}

// Display > Meters: both meters shown, running. On the controller the operator has
// the hydraulics on and the axial channel at a level, then lowers it: the timed meter
// shows the latest sample of each input, the peak/valley meter the highest and lowest
// load since it started; Stop freezes them, Run goes on, Reset starts them over.
void watchMeters(OperatorSession& s, StandRecorder& stand, const std::vector<Text>& inputs)
{
    VMenuItem* item = s.menuItem({u"Display", u"Meters"});
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isItemEnabled()) << "two defined meters enable the meter display";
    const int first = adChannelOf(s, inputs[0]), second = adChannelOf(s, inputs[1]);
    // The stand moves before the meters start, so that their first samples are the
    // stand's as the new level holds.
    double at = 0.0;
    if (onController(s)) {
        ASSERT_TRUE(s.panel().hydraulicsOn());
        at = feedbackNow(s);
        levelAtThePanel(s, at + 0.8);
        stand.advance(1000);
    }
    s.clearCalls();
    VWindow* display = s.open({u"Display", u"Meters"}, u"Display Meters");
    ASSERT_NE(display, nullptr);
    const double started = stand.now();
    MeterDispView* timed = meterView(s, display, u"Meter 1");
    MeterDispView* peaks = meterView(s, display, u"Meter 2");
    ASSERT_TRUE(timed && peaks);
    EXPECT_EQ(timed->groupTitle(), Text(u"Timed"));
    EXPECT_EQ(peaks->groupTitle(), inputs[0]) << "a peak/valley view is titled by its signal";
    EXPECT_EQ(s.windowButton(display, u"Run") && !s.windowButton(display, u"Run")->isEnabled(), true)
        << "the meters run as the display opens";
    ASSERT_NE(s.windowButton(display, u"Stop"), nullptr);
    EXPECT_TRUE(s.windowButton(display, u"Stop")->isEnabled());

    // Opening the display starts both meters' reductions.
    EXPECT_EQ(s.calls("DrpStart").size(), onController(s) ? 2u : 0u);

    stand.advance(1000);
    if (onController(s))
        levelAtThePanel(s, at - 0.1);
    stand.advance(1000);
    if (onController(s)) {
        const double poll = lastCall(s, "BufGetData");
        EXPECT_GT(poll, started + 1.0) << "the meters were read after the load came down";
        ShownNumber::in(timed->valueBox(0))
            .expectNear(timedSample(stand, first, started, poll), kCopied, "the timed meter's first input");
        ShownNumber::in(timed->valueBox(1))
            .expectNear(timedSample(stand, second, started, poll), kCopied, "the timed meter's second input");
        // The load fell by 9 kN, far more than the sensitivity: the highest and the
        // lowest reading since the start stand for the peak and the valley.
        const auto [high, low] = stand.extremes(first, started, poll);
        EXPECT_GT(high - low, 5.0f) << "the stand's load did not follow the levels";
        ShownNumber::in(peaks->valueBox(0)).expectNear(high, kCopied, "the peak");
        ShownNumber::in(peaks->valueBox(1)).expectNear(low, kCopied, "the valley");
    } else {
        for (MeterDispView* v : {timed, peaks})
            for (int i : {0, 1})
                EXPECT_FLOAT_EQ(valueShown(v->valueBox(i)), 0.0f) << "no readings in total simulation";
    }
    s.picture(kStep, display, "meter-display-running");

    // Stop freezes the values while the stand moves on; Run goes on from there.
    ASSERT_TRUE(s.probe(display).click(s.windowButton(display, u"Stop")));
    s.settle();
    EXPECT_TRUE(s.windowButton(display, u"Run")->isEnabled());
    EXPECT_FALSE(s.windowButton(display, u"Stop")->isEnabled());
    const std::string frozen = timed->valueBox(0)->getText().toUtf8();
    if (onController(s))
        levelAtThePanel(s, at + 0.3);
    stand.advance(1000);
    EXPECT_EQ(timed->valueBox(0)->getText().toUtf8(), frozen) << "a stopped meter keeps its value";
    ASSERT_TRUE(s.probe(display).click(s.windowButton(display, u"Run")));
    const double restarted = stand.now();
    stand.advance(1000);
    EXPECT_FALSE(s.windowButton(display, u"Run")->isEnabled());
    if (onController(s))
        ShownNumber::in(timed->valueBox(0))
            .expectNear(timedSample(stand, first, restarted, lastCall(s, "BufGetData")), kCopied,
                        "the timed meter running again");
    else {
        EXPECT_FLOAT_EQ(valueShown(timed->valueBox(0)), 0.0f);
    }

    // Reset starts the reductions over: every value shows 0 until the next poll, and
    // the meters keep running; the peak and valley then come from the samples since.
    s.clearCalls();
    ASSERT_TRUE(s.probe(display).click(s.windowButton(display, u"Reset")));
    s.settle();
    const double reset = stand.now();
    for (MeterDispView* v : {timed, peaks})
        for (int i : {0, 1})
            EXPECT_FLOAT_EQ(valueShown(v->valueBox(i)), 0.0f) << "after Reset";
    EXPECT_EQ(s.calls("DrpReset").size(), onController(s) ? 2u : 0u);
    EXPECT_FALSE(s.windowButton(display, u"Run")->isEnabled());
    stand.advance(1000);
    if (onController(s)) {
        const double poll = lastCall(s, "BufGetData");
        ShownNumber::in(timed->valueBox(0))
            .expectNear(timedSample(stand, first, restarted, poll), kCopied, "the timed meter after Reset");
        // The samples after the reset's tick: the load holding its level.
        const auto [high, low] = stand.extremes(first, reset + 0.5 / s.stand().rate(), poll);
        ShownNumber::in(peaks->valueBox(0)).expectNear(high, kCopied, "the peak after Reset");
        ShownNumber::in(peaks->valueBox(1)).expectNear(low, kCopied, "the valley after Reset");
    } else {
        EXPECT_FLOAT_EQ(valueShown(timed->valueBox(0)), 0.0f);
    }
}

// Edit > RSKP Display: the first pane shows the input header, the inputs, the channel
// header and the controller channels, and is switched on.
void fillPane(OperatorSession& s, StandRecorder& stand, const std::vector<Text>& inputs)
{
    VWindow* editor = s.open({u"Edit", u"RSKP Display"}, u"Edit RSKP Display");
    ASSERT_NE(editor, nullptr);
    select(s, editor, u"Corvanta Pane 1");
    const std::vector<PodDefinition*> pods = s.probe(editor).all<PodDefinition>();
    ASSERT_EQ(pods.size(), 1u);
    ListTransferView* lines = pods.front()->transferView();
    ASSERT_NE(lines, nullptr);
    // The inputs and channels are offered by their kind and name.
    std::vector<Text> wanted = {u"Input Signal Header", Text(u"Input::") + inputs[0],
                                Text(u"Input::") + inputs[1], u"Control Channel Header"};
    for (int i = 0; i < lines->availableList()->count(); ++i)
        if (lines->availableList()->item(i)->text().startsWith(QStringLiteral("Control Channel::")))
            wanted.push_back(Text(lines->availableList()->item(i)->text().toStdU16String()));
    EXPECT_GT(wanted.size(), 4u) << "no controller channel is offered for the pane";
    for (const Text& line : wanted)
        EXPECT_EQ(lines->addItem(line), 1) << "the pane does not take " << line.toUtf8();
    s.settle();
    ASSERT_EQ(lines->selectedList()->count(), static_cast<int>(wanted.size()));
    for (int i = 0; i < lines->selectedList()->count(); ++i)
        EXPECT_EQ(lines->selectedList()->item(i)->text().toStdString(),
                  wanted[static_cast<size_t>(i)].toUtf8());
    VWindow* displaySwitch = s.probe(editor).byLabel(u"Enable Display");
    ASSERT_NE(displaySwitch, nullptr);
    s.clearCalls();
    EXPECT_TRUE(s.probe(editor).click(displaySwitch));
    s.settle();
    EXPECT_TRUE(pods.front()->displayBox()->checkBox()->isChecked());
    s.picture(kStep, editor, "pane-editor");

    stand.advance(1000);
    const std::vector<std::string> rows = s.calls("PaneWriteAttrAtFW");
    if (!onController(s)) {
        EXPECT_TRUE(s.calls("Pane").empty()) << "no pane calls without the controller";
        return;
    }
    EXPECT_FALSE(s.calls("PaneSetEnabled").empty());
    // Each line is written once, padded to the pane's 40 columns.
    auto written = [&](const std::string& text) {
        std::string padded = text;
        padded.resize(40, ' ');
        return std::count_if(rows.begin(), rows.end(),
                             [&](const std::string& r) { return r.find(padded) != std::string::npos; });
    };
    EXPECT_EQ(written("INPUT SIGNALS     CURRENT VALUE"), 1);
    EXPECT_EQ(written("CONTROLLERS    CURRENT MODE POD MODE"), 1);
    s.clearCalls();
    stand.advance(1000);
    for (const std::string& r : s.calls("PaneWriteAttrAtFW"))
        EXPECT_EQ(r.find("INPUT SIGNALS"), std::string::npos) << "an unchanged line is written again: " << r;

    // The pod shows each input's row with what the stand read at the inputs' last poll.
    const StandRecorder::Tick& polled = stand.at(lastCall(s, "AioADReadAllPlusSgc"));
    for (const Text& input : inputs) {
        const std::string row = s.panel().paneRowNamed(input.toUtf8());
        ASSERT_GE(row.size(), 29u) << "the pod's pane shows no row of " << input.toUtf8() << ": \"" << row << "\"";
        ShownNumber::read(row.substr(18, 11))
            .expectNear(stand.reading(polled, adChannelOf(s, input)), kCopied, "the pod's row \"" + row + "\"");
    }
    s.panel().showPage("Display");
    s.picture(kStep, s.panel().window(), "station-panel-pane");
    s.panel().showPage("Hydraulics");
}

// Edit > Scope: time on X, the two inputs on Y1 and Y2, a continuous sweep of one
// second refreshed every second.
void defineScope(OperatorSession& s, const std::vector<Text>& inputs)
{
    VWindow* editor = s.open({u"Edit", u"Scope"}, u"Edit Scope");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Enable Display")), "Enabled");
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Sweep Type:")), "Single");
    EXPECT_TRUE(pick(s, editor, u"X Channel:", u"Time"));
    EXPECT_TRUE(pick(s, editor, u"Y1 Channel:", inputs[0]));
    EXPECT_TRUE(pick(s, editor, u"Y2 Channel:", inputs[1]));
    EXPECT_TRUE(pick(s, editor, u"Sweep Type:", u"Continuous"));
    type(s, editor, u"Trace Time:", u"1");
    type(s, editor, u"Refresh Time:", u"1");
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"X Channel:")), "Time");
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Y1 Channel:")), inputs[0].toUtf8());
    EXPECT_EQ(OperatorSession::shownIn(s.probe(editor).byLabel(u"Y2 Channel:")), inputs[1].toUtf8());
    s.picture(kStep, editor, "scope-editor");
}

// Display > Scope: run; every refresh brings one trace of points, drawn against time.
// On the controller the operator changes the level at the panel just before the last
// refresh, so the last trace shows the load stepping; each of its points is what the
// stand read at its sampling tick. The operator closes the window once the traces are
// seen.
void watchScope(OperatorSession& s, StandRecorder& stand, const std::vector<Text>& inputs)
{
    VMenuItem* item = s.menuItem({u"Display", u"Scope"});
    ASSERT_NE(item, nullptr);
    if (!onController(s)) {
        EXPECT_FALSE(item->isItemEnabled()) << "the scope is shown only on the controller";
        return;
    }
    VWindow* display = s.open({u"Display", u"Scope"}, u"Display Scope");
    ASSERT_NE(display, nullptr);
    const std::vector<ScopeView*> views = s.probe(display).all<ScopeView>();
    ASSERT_EQ(views.size(), 1u);
    XYViewer* graph = views.front()->viewer();
    ASSERT_NE(graph, nullptr) << "a defined scope draws a graph";
    s.clearCalls();
    ASSERT_TRUE(s.probe(display).click(s.windowButton(display, u"Run")));
    s.settle();
    EXPECT_FALSE(s.windowButton(display, u"Run")->isEnabled());
    EXPECT_TRUE(s.windowButton(display, u"Stop")->isEnabled());
    EXPECT_FALSE(s.windowButton(display, u"Print")->isEnabled()) << "printing waits for the scopes to stop";
    // A block of 128 points over the one-second trace: two inputs connected, time
    // only counted; the acquisition runs without end.
    EXPECT_EQ(s.calls("BufAllocate").size(), 1u);
    EXPECT_EQ(s.calls("BufConnect").size(), 2u);
    const std::vector<std::string> timed = s.calls("DrpTimed");
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_NE(timed.front().find("-1"), std::string::npos) << timed.front();
    EXPECT_EQ(s.calls("DrpStart").size(), 1u);
    const double started = lastCall(s, "DrpStart");
    // The scope's own buffer, which its refreshes read (the meters read theirs too).
    const std::vector<std::string> connected = s.calls("BufConnect(");
    ASSERT_FALSE(connected.empty());
    const std::string refreshed =
        "BufGetData(" + connected.front().substr(11, connected.front().find(',') - 11) + ")";

    // Each refresh appends what the block holds: the samples of the last trace.
    stand.advance(7600);
    levelAtThePanel(s, feedbackNow(s) - 0.5);
    stand.advance(400);
    ASSERT_EQ(graph->getNumXYData(), 3) << "time and both inputs";
    const XYData* y1 = graph->getXYData(1);
    const XYData* y2 = graph->getXYData(2);
    ASSERT_TRUE(y1 && y2);
    constexpr int kBlock = 128;
    ASSERT_GE(y1->getCount(), kBlock) << "the refreshes brought no whole trace";
    EXPECT_EQ(graph->getXYData(0)->getCount(), y1->getCount()) << "every point has its time";
    EXPECT_EQ(y2->getCount(), y1->getCount());
    // The last refresh's block: the newest 128 samples, one every 1/128 s from the start.
    // The refresh counts, reads and flushes the buffer while the stand runs on, so the
    // block ends at the sample of the read or one beside it: the block must be 128
    // consecutive samples of the stand's grid, ending within two samples of the read.
    const double period = 1.0 / kBlock;
    auto blockMatches = [&](long newest) {
        for (int i = 0; i < kBlock; ++i) {
            const StandRecorder::Tick& sampled =
                stand.from(started + static_cast<double>(newest - kBlock + 1 + i) * period);
            float first = 0.0f, second = 0.0f;
            y1->getValue(static_cast<float>(y1->getCount() - kBlock + i), &first);
            y2->getValue(static_cast<float>(y2->getCount() - kBlock + i), &second);
            if (std::fabs(first - stand.reading(sampled, adChannelOf(s, inputs[0]))) > kCopied ||
                std::fabs(second - stand.reading(sampled, adChannelOf(s, inputs[1]))) > kCopied)
                return false;
        }
        return true;
    };
    const long read = std::lround(std::floor((lastCall(s, refreshed) - started) / period + 1e-9));
    long newest = read;
    for (long candidate : {read, read - 1, read + 1, read - 2, read + 2})
        if (blockMatches(candidate)) {
            newest = candidate;
            break;
        }
    float lowest = INFINITY, highest = -INFINITY;
    for (int i = 0; i < kBlock; ++i) {
        const StandRecorder::Tick& sampled = stand.from(started + static_cast<double>(newest - kBlock + 1 + i) * period);
        float first = 0.0f, second = 0.0f;
        y1->getValue(static_cast<float>(y1->getCount() - kBlock + i), &first);
        y2->getValue(static_cast<float>(y2->getCount() - kBlock + i), &second);
        EXPECT_NEAR(first, stand.reading(sampled, adChannelOf(s, inputs[0])), kCopied) << "point " << i << " of Y1";
        EXPECT_NEAR(second, stand.reading(sampled, adChannelOf(s, inputs[1])), kCopied) << "point " << i << " of Y2";
        lowest = std::min(lowest, first);
        highest = std::max(highest, first);
    }
    EXPECT_GT(highest - lowest, 3.0f) << "the last trace does not show the load stepping down";
    for (int axis : {0, 1, 2})
        EXPECT_EQ(graph->isAxisShown(axis), 1) << "axis " << axis;
    EXPECT_TRUE(graph->traceColor(0, 1).isValid());
    EXPECT_TRUE(graph->traceColor(0, 2).isValid());
    graph->grab();
    ASSERT_EQ(graph->lastSegmentCounts().size(), 2u) << "two traces drawn";
    for (int segments : graph->lastSegmentCounts())
        EXPECT_GT(segments, 0);
    s.picture(kStep, display, "scope-display-running");

    // Closing the window stops the acquisition and clears the traces.
    s.clearCalls();
    display->close();
    s.settle();
    EXPECT_EQ(s.window(u"Display Scope"), nullptr);
    EXPECT_EQ(s.calls("DrpStop").size(), 1u);
    auto* scope = dynamic_cast<CvScope*>(s.system()->scopeList->getItemAt(0));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->runState, CvScope::Stopped);
    EXPECT_EQ(scope->channelAt(1)->points->getCount(), 0);
}

} // namespace

void defineMetersOnly(OperatorSession& session)
{
    std::vector<Text> inputs;
    defineMeters(session, inputs);
}

void runMonitors(OperatorSession& session)
{
    std::vector<Text> inputs;
    defineMeters(session, inputs);
    if (inputs.size() != 2 || ::testing::Test::HasFatalFailure())
        return;
    // From here the stand's time is stepped with the program's clock: the meters' and
    // panes' polls and the scope's refreshes fall due as the clock moves, the stand
    // ticks in between, each tick recorded with the two inputs' readings; both go on in
    // real time once the step ends.
    StandRecorder stand(session, kAxial, {adChannelOf(session, inputs[0]), adChannelOf(session, inputs[1])});
    watchMeters(session, stand, inputs);
    fillPane(session, stand, inputs);
    defineScope(session, inputs);
    watchScope(session, stand, inputs);
    followACycle(session, stand.clock());
}

} // namespace workflow
