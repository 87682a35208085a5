// On the controller: the stand run from the station's panel. The operator switches
// the hydraulics on at the panel and runs a cycle on the axial channel: the meters,
// the pane the pod shows and the scope follow the load the stand reads. A larger
// cycle then pushes the load over its upper limit: the hydraulics go off and the
// fault reaches the fault window. The operator raises the limit, resets the
// interlocks and detectors at the panel, switches the hydraulics on again and brings
// the load back under the old limit, which is armed again. Every number on screen is
// compared with what the stand reads.
#include "core/objects/KRMObject.h"
#include "core/system/System.h"
#include "displays/Meter.h"
#include "monitors/MeterDispView.h"
#include "monitors/ScopeView.h"
#include "platform/parameters/XYData.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextList.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/XYViewer.h"
#include "platform/winkit/VTestClock.h"
#include "shell/FaultView.h"
#include "signals/InputSignal.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/StandRecorder.h"
#include "tests/workflow/WorkflowSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace workflow {

namespace {

constexpr int kStep = 6;
constexpr int kAxial = 1;
// The load follows the stand within what it moves between a sample and a look (a
// cycle of 30 kN at 0.3 Hz moves at most 0.1 kN a millisecond) and its noise.
constexpr float kLoadTolerance = 1.0f;

float numberIn(const std::string& text)
{
    try {
        return std::stof(text);
    } catch (...) {
        ADD_FAILURE() << "\"" << text << "\" shows no number";
        return -12345.0f;
    }
}

// The stand, which follows the clock, moves by `seconds` while the program's polls
// fall due.
void run(OperatorSession& s, VTestClock& clock, double seconds)
{
    clock.advance(static_cast<int>(seconds * 1000.0));
    s.settle();
}

// The value of the pane row that names the input, as the pod shows it.
float paneValueOf(const StationHands& hands, const Text& input)
{
    const std::string row = hands.paneRowNamed(input.toUtf8());
    if (row.size() <= 17) {
        ADD_FAILURE() << "the pod's pane shows no row of " << input.toUtf8();
        return -12345.0f;
    }
    return numberIn(row.substr(17));
}

// The fault texts the fault window shows.
std::vector<Text> faultsShown(OperatorSession& s)
{
    VWindow* window = s.window(Text::resource(2050));
    if (!window)
        return {};
    std::vector<Text> shown;
    for (FaultView* view : s.probe(window).all<FaultView>())
        for (const Text& text : view->list()->shownNames())
            shown.push_back(text);
    return shown;
}

// The force input's upper limit typed in its adjust window.
void setUpperLimit(OperatorSession& s, const Text& input, const Text& value)
{
    VWindow* adjust = s.window(Text::resource(3430));
    if (!adjust)
        adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    ASSERT_TRUE(s.probe(adjust).pick(s.probe(adjust).byLabel(Text::resource(3401)), input));
    s.settle();
    VWindow* upper = s.probe(adjust).byLabel(Text(u"Upper Limit"));
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(s.probe(adjust).type(upper, value)) << value.toUtf8();
    s.settle();
}

} // namespace

void followACycle(OperatorSession& s, VTestClock& clock)
{
    if (s.runMode() != KRMObject::RealController)
        return;
    auto* loadSignal = dynamic_cast<InputSignal*>(s.system()->findSignalNamed(Text(u"Load")));
    ASSERT_NE(loadSignal, nullptr);
    const InputSignal& load = *loadSignal;
    const StationHands hands = s.panel();
    ASSERT_TRUE(hands.hydraulicsOn());
    EXPECT_EQ(s.stand().manifold(kAxial), StationControls::High);
    ASSERT_TRUE(hands.startCycle(kAxial, StationControls::Shape::Sine, 3.0, 0.3))
        << "the program counts the test application running";
    VWindow* meters = s.window(u"Display Meters");
    if (!meters)
        meters = s.open({u"Display", u"Meters"}, u"Display Meters");
    ASSERT_NE(meters, nullptr);
    MeterDispView* timed = nullptr;
    for (MeterDispView* v : s.probe(meters).all<MeterDispView>())
        if (v->getMeter() && v->getMeter()->getName() == Text(u"Meter 1"))
            timed = v;
    ASSERT_NE(timed, nullptr);

    std::vector<float> seen;
    for (int look = 0; look < 4; ++look) {
        run(s, clock, 1.0);
        const float stand = s.standReading(load.channel);
        seen.push_back(stand);
        EXPECT_NEAR(numberIn(timed->valueBox(0)->getText().toUtf8()), stand, kLoadTolerance)
            << "the timed meter's load, look " << look;
        EXPECT_NEAR(paneValueOf(hands, load.getName()), stand, kLoadTolerance) << "the pod's pane, look " << look;
    }
    const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
    EXPECT_GT(*high - *low, 10.0f) << "the stand's load does not follow the cycle";
    s.picture(kStep, meters, "meter-display-cycle");
    s.picture(kStep, hands.window(), "station-panel-cycle");

    VWindow* scope = s.open({u"Display", u"Scope"}, u"Display Scope");
    ASSERT_NE(scope, nullptr);
    const std::vector<ScopeView*> views = s.probe(scope).all<ScopeView>();
    ASSERT_EQ(views.size(), 1u);
    XYViewer* graph = views.front()->viewer();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(s.probe(scope).click(s.windowButton(scope, u"Run")));
    s.settle();
    float lowest = 1e9f, highest = -1e9f;
    for (int refresh = 0; refresh < 6; ++refresh) {
        run(s, clock, 1.0);
        const XYData* trace = graph->getNumXYData() > 1 ? graph->getXYData(1) : nullptr;
        ASSERT_NE(trace, nullptr);
        ASSERT_GT(trace->getCount(), 0);
        float last = 0.0f;
        trace->getValue(static_cast<float>(trace->getCount() - 1), &last);
        EXPECT_NEAR(last, s.standReading(load.channel), kLoadTolerance) << "the scope's last load, refresh " << refresh;
        lowest = std::min(lowest, last);
        highest = std::max(highest, last);
    }
    EXPECT_GT(highest - lowest, 10.0f) << "the scope's trace does not follow the cycle";
    s.picture(kStep, scope, "scope-display-cycle");
    scope->close();
    s.settle();
    hands.stopCommand(kAxial);
}

void runTheStand(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    auto* load = dynamic_cast<InputSignal*>(session.system()->findSignalNamed(Text(u"Load")));
    ASSERT_NE(load, nullptr);
    const Text loadName = load->getName();
    StandRecorder stand(session, kAxial);
    VTestClock& clock = stand.clock();
    const StationHands hands = session.panel();
    if (session.system()->hydraulicsOn != 1) {
        ASSERT_TRUE(hands.hydraulicsOn());
    }

    // A larger cycle pushes the load over its upper limit of 80: its Hydraulics Off
    // action takes the stand's hydraulics off and the fault window shows the trip.
    ASSERT_TRUE(hands.startCycle(kAxial, StationControls::Shape::Sine, 16.0, 0.2));
    float peak = -1e9f;
    for (int i = 0; i < 200 && session.system()->hydraulicsOn == 1; ++i) {
        run(session, clock, 0.05);
        peak = std::max(peak, session.standReading(load->channel));
    }
    EXPECT_EQ(session.system()->hydraulicsOn, 0) << "the limit did not take the hydraulics off";
    EXPECT_EQ(session.stand().manifold(kAxial), StationControls::Off);
    EXPECT_GT(peak, 80.0f) << "the load crossed its limit";
    EXPECT_LT(peak, 82.0f) << "the hydraulics went off as the load crossed, not later";
    const std::vector<Text> faults = faultsShown(session);
    const Text upperTrip = Text::format(Text::resource(6031), loadName);
    EXPECT_NE(std::find(faults.begin(), faults.end(), upperTrip), faults.end())
        << "the fault window does not show " << upperTrip.toUtf8();
    if (VWindow* window = session.window(Text::resource(2050)))
        session.picture(kStep, window, "fault-window-limit");
    session.picture(kStep, hands.window(), "station-panel-tripped");
    hands.stopCommand(kAxial);

    // The actuator stands where it tripped, over the limit: the operator raises the
    // limit, resets and switches on again, and brings the load back under 80.
    setUpperLimit(session, loadName, Text(u"90"));
    hands.resetInterlocks();
    hands.resetDetectors();
    ASSERT_TRUE(hands.hydraulicsOn()) << "the hydraulics come on again after the resets";
    ASSERT_TRUE(hands.startLevel(kAxial, 4.0));
    for (int i = 0; i < 20; ++i)
        run(session, clock, 0.1);
    EXPECT_NEAR(session.standReading(load->channel), 40.0f, 2.0f) << "the stand follows the level again";
    hands.stopCommand(kAxial);
    setUpperLimit(session, loadName, Text(u"80"));
    run(session, clock, 0.5);
    EXPECT_EQ(session.system()->hydraulicsOn, 1) << "a load under the limit leaves the hydraulics on";
    ASSERT_TRUE(hands.hydraulicsOff());
}

} // namespace workflow
