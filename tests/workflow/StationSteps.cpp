// On the controller: the stand run from the station's panel. The operator switches
// the hydraulics on at the panel and runs a cycle on the axial channel: the meters,
// the pane the pod shows and the scope follow the load the stand reads. A larger
// cycle then pushes the load over its upper limit: the hydraulics go off and the
// fault reaches the fault window. The operator raises the limit, resets the
// interlocks and detectors at the panel, switches the hydraulics on again and brings
// the load back under the old limit, which is armed again. Every number on screen is
// compared with what the stand reads. The same limit bound to an Interlock action is
// then tripped and reset in every order.
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/Meter.h"
#include "monitors/MeterDispView.h"
#include "monitors/ScopeView.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/XYData.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextList.h"
#include "platform/viewutil/XYViewer.h"
#include "platform/winkit/VTestClock.h"
#include "shell/FaultView.h"
#include "signals/InputSignal.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/StandRecorder.h"
#include "tests/workflow/WorkflowSteps.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace workflow {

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

// What the steps on the Load input's limits work with: the input, the station behind
// the panel, the stand's recorder, the operator's hands at the panel, and the texts of
// the limits' trips, which the fault window shows.
struct LoadTrips
{
    explicit LoadTrips(OperatorSession& s)
        : session(s), load(dynamic_cast<InputSignal*>(s.system()->findSignalNamed(Text(u"Load")))),
          loadName(load ? load->getName() : Text()), station(StationControls::simulated()), stand(s, kAxial),
          hands(s.panel()), panel(hands.window()), upperTrip(Text::format(Text::resource(6031), loadName)),
          lowerTrip(Text::format(Text::resource(6030), loadName))
    {
    }
    // The Load input, the station and the panel are there.
    void checkFound() const
    {
        ASSERT_NE(load, nullptr);
        ASSERT_NE(station, nullptr);
        ASSERT_NE(panel, nullptr);
    }
    bool shown(const Text& fault) const
    {
        const std::vector<Text> faults = faultsShown(session);
        return std::find(faults.begin(), faults.end(), fault) != faults.end();
    }

    OperatorSession& session;
    InputSignal* load;
    const Text loadName;
    StationControls* station;
    StandRecorder stand;
    const StationHands hands;
    StationPanel* panel;
    const Text upperTrip;
    const Text lowerTrip;
};

// The adjust window (opened when it is not open) with `input` picked in it.
void adjustInput(OperatorSession& s, const Text& input, VWindow*& adjust)
{
    adjust = s.window(Text::resource(3430));
    if (!adjust)
        adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    ASSERT_TRUE(s.probe(adjust).pick(s.probe(adjust).byLabel(Text::resource(3401)), input));
    s.settle();
}

// The force input's upper limit typed in its adjust window.
void setUpperLimit(OperatorSession& s, const Text& input, const Text& value)
{
    VWindow* adjust = nullptr;
    ASSERT_NO_FATAL_FAILURE(adjustInput(s, input, adjust));
    VWindow* upper = s.probe(adjust).byLabel(Text(u"Upper Limit"));
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(s.probe(adjust).type(upper, value)) << value.toUtf8();
    s.settle();
}

// The force input's upper-limit action picked in its adjust window.
void setUpperAction(OperatorSession& s, const Text& input, const Text& action)
{
    VWindow* adjust = nullptr;
    ASSERT_NO_FATAL_FAILURE(adjustInput(s, input, adjust));
    VWindow* limits = s.probe(adjust).byLabel(Text::resource(3432));
    ASSERT_NE(limits, nullptr);
    const std::vector<ChoiceBox*> actions = s.probe(limits).all<ChoiceBox>();
    ASSERT_EQ(actions.size(), 2u) << "an action beside each limit";
    EXPECT_TRUE(s.probe(limits).pick(actions[0], action)) << action.toUtf8();
    s.settle();
    EXPECT_EQ(OperatorSession::shownIn(actions[0]), action.toUtf8());
}

// The force input's lower limit and its action typed and picked in its adjust window.
void setLowerLimitAndAction(OperatorSession& s, const Text& input, const Text& value, const Text& action)
{
    VWindow* adjust = nullptr;
    ASSERT_NO_FATAL_FAILURE(adjustInput(s, input, adjust));
    VWindow* lower = s.probe(adjust).byLabel(Text::resource(3434));
    ASSERT_NE(lower, nullptr);
    EXPECT_TRUE(s.probe(adjust).type(lower, value)) << value.toUtf8();
    s.settle();
    VWindow* limits = s.probe(adjust).byLabel(Text::resource(3432));
    ASSERT_NE(limits, nullptr);
    const std::vector<ChoiceBox*> actions = s.probe(limits).all<ChoiceBox>();
    ASSERT_EQ(actions.size(), 2u) << "an action beside each limit";
    EXPECT_TRUE(s.probe(limits).pick(actions[1], action)) << action.toUtf8();
    s.settle();
    EXPECT_EQ(OperatorSession::shownIn(actions[1]), action.toUtf8());
}

// A reset pressed at the panel, waited for until the program has made it on the
// controller (`call`), the stand then ticking on.
void resetAtPanel(OperatorSession& s, VTestClock& clock, const StationHands& hands, void (StationHands::*press)() const,
                  const char* call)
{
    const std::size_t before = s.calls(call).size();
    (hands.*press)();
    EXPECT_TRUE(s.awaitStation([&] { return s.calls(call).size() > before; })) << "the program made no " << call;
    run(s, clock, 0.05);
    hands.window()->refresh();
}

// Runs a cycle at the panel until the hydraulics go off (at most `seconds`); the
// highest load the stand read on the way.
float cycleUntilTripped(OperatorSession& s, VTestClock& clock, const StationHands& hands, int loadChannel,
                        double amplitude, double seconds)
{
    float peak = -1e9f;
    EXPECT_TRUE(hands.startCycle(kAxial, StationControls::Shape::Sine, amplitude, 0.3));
    EXPECT_TRUE(s.awaitStation([&] { return s.stand().manifold(kAxial) != StationControls::Off; }))
        << "the hydraulics came on at the panel, not at the stand";
    // Until the stand's manifold goes off (or the program already says so); the
    // program hears of it through the station's events, which a loaded machine may
    // deliver a little later.
    for (int i = 0; i < static_cast<int>(seconds / 0.02) && s.system()->hydraulicsOn == 1 &&
                    s.stand().manifold(kAxial) != StationControls::Off;
         ++i) {
        run(s, clock, 0.02);
        peak = std::max(peak, s.standReading(loadChannel));
    }
    if (s.stand().manifold(kAxial) == StationControls::Off)
        s.awaitStation([&] { return s.system()->hydraulicsOn == 0; });
    return peak;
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
    // The stand stopped the command: its test application ended with it.
    EXPECT_TRUE(session.awaitStation([&] { return session.system()->testsRunning == 0; }));

    // The actuator stands where it tripped, over the limit: the operator raises the
    // limit, resets and switches on again, and brings the load back under 80.
    setUpperLimit(session, loadName, Text(u"90"));
    resetAtPanel(session, clock, hands, &StationHands::resetInterlocks, "IlkResetSoftFail");
    resetAtPanel(session, clock, hands, &StationHands::resetDetectors, "AioResetADLimits");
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

void resetAnInterlockInEveryOrder(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    LoadTrips t(session);
    ASSERT_NO_FATAL_FAILURE(t.checkFound());
    VTestClock& clock = t.stand.clock();
    const StationHands& hands = t.hands;
    // The only sign of a tripped detector, which watches no more, must not vanish.
    auto tripStaysShown = [&](const char* when) {
        EXPECT_TRUE(session.awaitStation([&] { return !t.station->detectorTripped() || t.shown(t.upperTrip); }))
            << "the detector is tripped " << when << " and the fault window does not say so";
    };
    auto resetDetectors = [&] { resetAtPanel(session, clock, hands, &StationHands::resetDetectors, "AioResetADLimits"); };
    auto resetInterlocks = [&] {
        resetAtPanel(session, clock, hands, &StationHands::resetInterlocks, "IlkResetSoftFail");
    };
    // The load brought to rest first, wherever an earlier step left the actuator.
    if (session.system()->hydraulicsOn != 1) {
        ASSERT_TRUE(hands.hydraulicsOn());
    }
    ASSERT_TRUE(hands.startLevel(kAxial, 0.0));
    for (int i = 0; i < 20; ++i)
        run(session, clock, 0.1);
    hands.stopCommand(kAxial);
    ASSERT_TRUE(hands.hydraulicsOff());
    setUpperAction(session, t.loadName, Text(u"Interlock"));

    enum Order { InterlocksOnly, DetectorsThenInterlocks, InterlocksThenDetectors };
    const struct
    {
        const char* name;
        Order order;
        bool loadBackInside; // the limit raised over the load before the resets
    } cases[] = {
        {"interlocks only, load beyond the limit", InterlocksOnly, false},
        {"detectors then interlocks, load beyond the limit", DetectorsThenInterlocks, false},
        {"interlocks then detectors, load beyond the limit", InterlocksThenDetectors, false},
        {"interlocks only, load back inside", InterlocksOnly, true},
        {"detectors then interlocks, load back inside", DetectorsThenInterlocks, true},
        {"interlocks then detectors, load back inside", InterlocksThenDetectors, true},
    };
    constexpr float kLimit = 15.0f, kRaised = 40.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sine at the panel runs the load over the Interlock limit: the hydraulics go
        // off as it crosses, and the command the stand stopped ends there and then.
        setUpperLimit(session, t.loadName, Text(u"15"));
        ASSERT_TRUE(hands.hydraulicsOn());
        const float peak = cycleUntilTripped(session, clock, hands, t.load->channel, 3.5, 8.0);
        ASSERT_EQ(session.system()->hydraulicsOn, 0) << "the limit did not take the hydraulics off";
        EXPECT_GT(peak, kLimit);
        EXPECT_LT(peak, kLimit + 1.0f) << "the hydraulics went off as the load crossed, not later";
        EXPECT_TRUE(session.awaitStation([&] { return session.system()->testsRunning == 0; }))
            << "the stopped command still counts as running";
        t.panel->refresh();
        EXPECT_FALSE(t.panel->commandStop(kAxial)->isEnabled());
        EXPECT_TRUE(t.shown(t.upperTrip)) << "the fault window names the trip";
        const float held = session.standReading(t.load->channel);
        EXPECT_GT(held, kLimit) << "the actuator stands where it tripped, over the limit";
        const float limit = c.loadBackInside ? kRaised : kLimit;
        if (c.loadBackInside)
            setUpperLimit(session, t.loadName, Text(u"40"));

        // The resets, in the case's order; the stand ticks on between the clicks.
        if (c.order == DetectorsThenInterlocks) {
            resetDetectors();
            tripStaysShown("after the detector reset");
        }
        resetInterlocks();
        tripStaysShown("after the interlock reset");
        if (c.order == InterlocksThenDetectors) {
            resetDetectors();
            tripStaysShown("after the detector reset");
        }

        // Either the hydraulics cannot come on, and the panel says why; or they can, and
        // a load beyond the limit trips again as it crosses.
        if (!t.panel->hydraulicsOnButton()->isEnabled()) {
            EXPECT_TRUE(t.station->interlocked());
            EXPECT_EQ(session.stand().manifold(kAxial), StationControls::Off);
            EXPECT_NE(t.panel->hydraulicsState()->text(), QStringLiteral("Hydraulics are off"))
                << "the panel says why the hydraulics stay off";
            EXPECT_FALSE(c.loadBackInside && c.order == DetectorsThenInterlocks)
                << "a sound reset in the sound order brings the hydraulics back";
        } else {
            EXPECT_FALSE(t.station->detectorTripped());
            EXPECT_FALSE(t.shown(t.upperTrip)) << "a detector reset clears its trip from the fault window";
            ASSERT_TRUE(hands.hydraulicsOn());
            const float again = cycleUntilTripped(session, clock, hands, t.load->channel, 3.5, 8.0);
            EXPECT_EQ(session.system()->hydraulicsOn, 0) << "the armed detector tripped again";
            // The limit reaches the card in volts and the stand's reading comes back from
            // them: the two agree to a float's rounding.
            EXPECT_GT(again, limit * (1.0f - 1e-5f));
            EXPECT_LT(again, limit + 1.0f) << "the detector watches again: it trips as the load crosses";
            EXPECT_TRUE(t.shown(t.upperTrip));
        }

        // Back to the start: the limit over the load, the detectors reset, then the
        // interlocks; hydraulics on and the load brought back to rest.
        setUpperLimit(session, t.loadName, Text(u"80"));
        resetDetectors();
        resetInterlocks();
        EXPECT_FALSE(t.shown(t.upperTrip));
        ASSERT_TRUE(hands.hydraulicsOn()) << "the hydraulics come on once both are reset";
        ASSERT_TRUE(hands.startLevel(kAxial, 0.0));
        for (int i = 0; i < 20; ++i)
            run(session, clock, 0.1);
        hands.stopCommand(kAxial);
        EXPECT_LT(session.standReading(t.load->channel), kLimit - 5.0f) << "the load is back under the limit";
        ASSERT_TRUE(hands.hydraulicsOff());
    }
    setUpperAction(session, t.loadName, Text(u"Hydraulics Off"));
    setUpperLimit(session, t.loadName, Text(u"80"));
}

void closeThePanelWhileTheStationRuns(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    const StationHands hands = session.panel();
    StationPanel* panel = hands.window();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(hands.hydraulicsOn());
    ASSERT_TRUE(hands.startLevel(kAxial, 1.0));
    // The frame's close while the station runs: the panel stays, in front, and says why.
    EXPECT_FALSE(panel->close());
    session.settle();
    EXPECT_EQ(StationPanel::programPanel(), panel);
    EXPECT_TRUE(panel->isVisible() && !panel->isMinimized());
    EXPECT_FALSE(panel->closeNotice()->text().isEmpty());
    // Standing still, the close only minimizes it: the panel is still the program's,
    // and the program shows it again with a configuration.
    hands.stopCommand(kAxial);
    ASSERT_TRUE(hands.hydraulicsOff());
    EXPECT_FALSE(panel->close());
    session.settle();
    EXPECT_EQ(StationPanel::programPanel(), panel);
    EXPECT_TRUE(panel->isMinimized());
    EXPECT_EQ(StationPanel::showForProgram(true), panel);
    EXPECT_FALSE(panel->isMinimized());
}

void keepATripOverSaveAndOpen(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    LoadTrips t(session);
    ASSERT_NO_FATAL_FAILURE(t.checkFound());
    VTestClock& clock = t.stand.clock();
    const StationHands& hands = t.hands;
    auto save = [&](const std::filesystem::path& file) {
        session.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(file.string()));
        ASSERT_TRUE(session.choose({Text::resource(2500), Text::resource(2502)}));
        session.settle();
        ASSERT_TRUE(std::filesystem::exists(file));
    };
    auto open = [&](const std::filesystem::path& file) {
        // A file opens only with the pump off.
        hands.setPump(StationControls::Off);
        ASSERT_TRUE(session.awaitStation([&] { return session.system()->hpsState == System::HpsOff; }));
        ASSERT_NO_FATAL_FAILURE(session.openThroughMenu(file));
    };
    // The hydraulics held off with both trips shown, through the panel's interlock
    // reset; no detector reset was made on the way (`when`).
    auto stillHeld = [&](const char* when, std::size_t detectorResets) {
        SCOPED_TRACE(when);
        EXPECT_EQ(session.calls("AioResetADLimits").size(), detectorResets) << "the detectors were reset unasked";
        EXPECT_TRUE(t.station->detectorTripped());
        EXPECT_TRUE(t.shown(t.upperTrip)) << "the Interlock limit's trip is not shown";
        EXPECT_TRUE(t.shown(t.lowerTrip)) << "the Hydraulics Off limit's trip is not shown";
        resetAtPanel(session, clock, hands, &StationHands::resetInterlocks, "IlkResetSoftFail");
        EXPECT_TRUE(t.station->interlocked());
        EXPECT_FALSE(t.panel->hydraulicsOnButton()->isEnabled()) << "the hydraulics can come on with a trip held";
        EXPECT_EQ(session.stand().manifold(kAxial), StationControls::Off);
        EXPECT_TRUE(t.shown(t.upperTrip) && t.shown(t.lowerTrip)) << "a trip text went with the interlock reset";
        EXPECT_EQ(session.calls("AioResetADLimits").size(), detectorResets);
    };

    // The load brought to rest.
    if (session.system()->hydraulicsOn != 1) {
        ASSERT_TRUE(hands.hydraulicsOn());
    }
    ASSERT_TRUE(hands.startLevel(kAxial, 0.0));
    for (int i = 0; i < 20; ++i)
        run(session, clock, 0.1);
    hands.stopCommand(kAxial);

    // An Interlock limit at 15 (the configuration then saved as another file) tripped
    // by a cycle; the actuator stays over it. Then, the upper limit raised, a lower
    // limit over the load bound to Hydraulics Off: it trips at once.
    setUpperAction(session, t.loadName, Text(u"Interlock"));
    setUpperLimit(session, t.loadName, Text(u"15"));
    const std::filesystem::path other = session.folder() / "before-the-trip.cvc";
    ASSERT_NO_FATAL_FAILURE(save(other));
    const float peak = cycleUntilTripped(session, clock, hands, t.load->channel, 3.5, 8.0);
    ASSERT_EQ(session.system()->hydraulicsOn, 0) << "the limit did not take the hydraulics off";
    EXPECT_GT(peak, 15.0f);
    ASSERT_TRUE(session.awaitStation([&] { return t.shown(t.upperTrip); }));
    setUpperLimit(session, t.loadName, Text(u"40"));
    setLowerLimitAndAction(session, t.loadName, Text(u"30"), Text(u"Hydraulics Off"));
    ASSERT_TRUE(session.awaitStation([&] {
        run(session, clock, 0.02);
        return t.shown(t.lowerTrip);
    })) << "the lower limit did not trip";
    const std::size_t resets = session.calls("AioResetADLimits").size();

    // File > Save, then File > Open of the same file and of another: the trips stay
    // latched, shown and holding the hydraulics through the panel's interlock reset.
    const std::filesystem::path tripped = session.folder() / "tripped.cvc";
    ASSERT_NO_FATAL_FAILURE(save(tripped));
    stillHeld("after File > Save", resets);
    if (VWindow* window = session.window(Text::resource(2050)))
        session.picture(kStep, window, "fault-window-after-save");
    ASSERT_NO_FATAL_FAILURE(open(tripped));
    stillHeld("after File > Open of the same file", resets);
    ASSERT_NO_FATAL_FAILURE(open(other));
    stillHeld("after File > Open of another file", resets);
    if (VWindow* window = session.window(Text::resource(2050)))
        session.picture(kStep, window, "fault-window-after-open");

    // The limit raised over the load, the operator's detector reset arms the trips
    // again and clears their texts; the interlock reset then lets the hydraulics come on.
    setUpperLimit(session, t.loadName, Text(u"40"));
    resetAtPanel(session, clock, hands, &StationHands::resetDetectors, "AioResetADLimits");
    EXPECT_TRUE(session.awaitStation([&] { return !t.shown(t.upperTrip) && !t.shown(t.lowerTrip); }))
        << "the detector reset left a trip text";
    EXPECT_FALSE(t.station->detectorTripped());
    resetAtPanel(session, clock, hands, &StationHands::resetInterlocks, "IlkResetSoftFail");
    ASSERT_TRUE(hands.hydraulicsOn()) << "the hydraulics come on once both are reset";
    ASSERT_TRUE(hands.startLevel(kAxial, 0.0));
    for (int i = 0; i < 20; ++i)
        run(session, clock, 0.1);
    hands.stopCommand(kAxial);
    ASSERT_TRUE(hands.hydraulicsOff());
}


void saveWithoutTheLoad(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    ASSERT_EQ(session.system()->findSignalNamed(Text(u"Load")), nullptr) << "the Load input is not defined yet";
    const std::filesystem::path file = session.folder() / "without-the-load.cvc";
    session.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(file.string()));
    ASSERT_TRUE(session.choose({Text::resource(2500), Text::resource(2502)}));
    session.settle();
    ASSERT_TRUE(std::filesystem::exists(file));
}

void holdATripOverEveryFileAction(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    auto save = [&](const std::filesystem::path& file) {
        session.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(file.string()));
        ASSERT_TRUE(session.choose({Text::resource(2500), Text::resource(2502)}));
        session.settle();
        ASSERT_TRUE(std::filesystem::exists(file));
    };
    auto open = [&](const std::filesystem::path& file) {
        // A file opens only with the pump off.
        session.panel().setPump(StationControls::Off);
        ASSERT_TRUE(session.awaitStation([&] { return session.system()->hpsState == System::HpsOff; }));
        ASSERT_NO_FATAL_FAILURE(session.openThroughMenu(file));
    };
    const std::filesystem::path withoutTheLoad = session.folder() / "without-the-load.cvc";
    ASSERT_TRUE(std::filesystem::exists(withoutTheLoad)) << "saveWithoutTheLoad runs first";
    const Text load(u"Load");
    const Text trip = Text::format(Text::resource(6030), load);

    // The files opened over a trip: the Load's lower limit (under the load at rest)
    // given no action, Indicate, Interlock or Hydraulics Off; the limit left over the
    // load with no action; and a file without the Load input at all.
    struct Opened
    {
        const char* name;
        const char16_t* lowerAction; // none: the file without the Load
        const char16_t* lowerLimit;
        std::filesystem::path file;
    };
    Opened opened[] = {
        {"no action", u"Disabled", u"-40", {}},
        {"Indicate", u"Indicate", u"-40", {}},
        {"Interlock", u"Interlock", u"-40", {}},
        {"Hydraulics Off", u"Hydraulics Off", u"-40", {}},
        {"the limit disabled", u"Disabled", u"30", {}},
        {"the signal absent", nullptr, nullptr, withoutTheLoad},
    };
    ASSERT_NO_FATAL_FAILURE(setUpperLimit(session, load, Text(u"80")));
    for (Opened& o : opened) {
        if (!o.lowerAction)
            continue;
        SCOPED_TRACE(o.name);
        // The limit moved with no action bound, so that no file is saved tripped.
        ASSERT_NO_FATAL_FAILURE(setLowerLimitAndAction(session, load, Text(u"-40"), Text(u"Disabled")));
        ASSERT_NO_FATAL_FAILURE(setLowerLimitAndAction(session, load, Text(o.lowerLimit), Text(o.lowerAction)));
        o.file = session.folder() / (std::string("opened-") + std::to_string(&o - opened) + ".cvc");
        ASSERT_NO_FATAL_FAILURE(save(o.file));
    }
    // The configuration each trip starts from: the lower limit under the load.
    ASSERT_NO_FATAL_FAILURE(setLowerLimitAndAction(session, load, Text(u"-40"), Text(u"Disabled")));
    const std::filesystem::path base = session.folder() / "before-the-trip.cvc";
    ASSERT_NO_FATAL_FAILURE(save(base));

    for (const char16_t* tripping : {u"Interlock", u"Hydraulics Off"}) {
        for (const Opened& o : opened) {
            SCOPED_TRACE(Text(tripping).toUtf8() + " tripped, then File > Open of a file with " + o.name);
            ASSERT_NO_FATAL_FAILURE(open(base));
            LoadTrips l(session);
            ASSERT_NO_FATAL_FAILURE(l.checkFound());
            VTestClock& clock = l.stand.clock();
            const StationHands& hands = l.hands;
            ASSERT_TRUE(hands.hydraulicsOn());
            // The lower limit raised over the load with the tripping action: it trips at
            // once and takes the hydraulics off.
            ASSERT_NO_FATAL_FAILURE(setLowerLimitAndAction(session, load, Text(u"30"), Text(tripping)));
            ASSERT_TRUE(session.awaitStation([&] {
                run(session, clock, 0.02);
                return session.system()->hydraulicsOn == 0 && l.shown(trip);
            })) << "the limit did not trip";
            const std::size_t detectorResets = session.calls("AioResetADLimits").size();

            ASSERT_NO_FATAL_FAILURE(open(o.file));
            // The trip named in the fault window, with the file it came from where the
            // configuration on screen has no Load.
            const Text named = o.lowerAction ? trip
                                             : trip + Text(u" (from ") + Text::fromUtf8(base.filename().string()) +
                                                   Text(u")");
            EXPECT_TRUE(session.awaitStation([&] { return l.shown(named); }))
                << "the fault window does not name " << named.toUtf8();
            // Neither the interlock reset nor the hydraulics' keys bring them back.
            for (int press = 0; press < 2; ++press) {
                resetAtPanel(session, clock, hands, &StationHands::resetInterlocks, "IlkResetSoftFail");
                EXPECT_TRUE(l.station->detectorTripped());
                EXPECT_TRUE(l.station->interlocked());
                EXPECT_FALSE(l.panel->hydraulicsOnButton()->isEnabled()) << "the hydraulics can come on with the trip held";
                EXPECT_FALSE(l.station->setHydraulicsOn(true)) << "the hydraulics came back with no detector reset";
                session.settle();
                EXPECT_EQ(session.stand().manifold(kAxial), StationControls::Off);
                run(session, clock, 0.2);
            }
            EXPECT_EQ(session.calls("AioResetADLimits").size(), detectorResets) << "the detectors were reset unasked";

            // Reset Detectors, then Reset Interlocks: the hydraulics come back, and the
            // trip's text goes.
            resetAtPanel(session, clock, hands, &StationHands::resetDetectors, "AioResetADLimits");
            EXPECT_TRUE(session.awaitStation([&] { return !l.shown(named); })) << "the detector reset left the trip";
            EXPECT_FALSE(l.station->detectorTripped());
            resetAtPanel(session, clock, hands, &StationHands::resetInterlocks, "IlkResetSoftFail");
            ASSERT_TRUE(hands.hydraulicsOn()) << "the hydraulics come on once both are reset";
            ASSERT_TRUE(hands.hydraulicsOff());
        }
    }
}

namespace {

const Text kEmergencyStopFault = Text::resource(2060);       // "Emergency Stop InterLock"
const Text kControllerInterlockFault = Text::resource(2062); // "Controller InterLock"

bool listed(OperatorSession& s, const Text& fault)
{
    const std::vector<Text> faults = faultsShown(s);
    return std::find(faults.begin(), faults.end(), fault) != faults.end();
}

// The line of Display Detector Actions that names the tripped detectors (the window
// opened when it is not).
std::string trippedLine(OperatorSession& s)
{
    VWindow* display = s.window(Text::resource(5411));
    if (!display)
        display = s.open({Text::resource(2522), Text::resource(2524)}, Text::resource(5411));
    if (!display)
        return "no Display Detector Actions window";
    for (TextBxView* box : s.probe(display).all<TextBxView>()) {
        const std::string text = box->getText().toUtf8();
        if (text.rfind("Tripped: ", 0) == 0 || text == Text::resource(5423).toUtf8())
            return text;
    }
    return "no line naming the tripped detectors";
}

std::filesystem::path heldTripsFile(OperatorSession& s)
{
    return s.folder() / "before-the-trip.cvc";
}

// The second run on the file saved before the trip, the third on no file.
void nameTheHeldTripsWithoutAFile(OperatorSession& session);

void nameTheHeldTripsOnTheFile(OperatorSession& session)
{
    SCOPED_TRACE("the program started on a file");
    EXPECT_EQ(session.runNumber(), 2);
    const Text lowerTrip = Text::format(Text::resource(6030), Text(u"Load"));
    for (const Text& fault : {kEmergencyStopFault, kControllerInterlockFault, lowerTrip})
        EXPECT_TRUE(listed(session, fault)) << "the Fault Status Window does not name " << fault.toUtf8();
    EXPECT_EQ(trippedLine(session), "Tripped: " + lowerTrip.toUtf8());
    const StationHands hands = session.panel();
    ASSERT_NE(hands.window(), nullptr);
    hands.window()->refresh();
    EXPECT_FALSE(hands.window()->hydraulicsOnButton()->isEnabled()) << "the station no longer holds the trip";
    session.restartWith({}, nameTheHeldTripsWithoutAFile);
}

void nameTheHeldTripsWithoutAFile(OperatorSession& session)
{
    SCOPED_TRACE("the program started on no file");
    EXPECT_EQ(session.runNumber(), 3);
    for (const Text& fault : {kEmergencyStopFault, kControllerInterlockFault})
        EXPECT_TRUE(listed(session, fault)) << "the Fault Status Window does not name " << fault.toUtf8();
    // No input of the new configuration watches the channel: its slot names the trip.
    const std::string line = trippedLine(session);
    EXPECT_EQ(line.rfind("Tripped: ", 0), 0u) << line;
    EXPECT_NE(line.find(" - Lower Limit Detector"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 0) << "one trip, named once: " << line;
}

} // namespace

void startOverAHeldTrip(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    LoadTrips t(session);
    ASSERT_NO_FATAL_FAILURE(t.checkFound());
    VTestClock& clock = t.stand.clock();
    // The configuration saved before the trip: its file holds no fault.
    setUpperLimit(session, t.loadName, Text(u"40"));
    session.modals().chooseFile(ModalRequest::Kind::SaveFile,
                                Text::fromUtf8(heldTripsFile(session).string()));
    ASSERT_TRUE(session.choose({Text::resource(2500), Text::resource(2502)}));
    session.settle();
    ASSERT_TRUE(std::filesystem::exists(heldTripsFile(session)));
    // A lower limit over the load at rest, bound to Interlock: it trips at once; then
    // the emergency stop.
    setLowerLimitAndAction(session, t.loadName, Text(u"30"), Text(u"Interlock"));
    ASSERT_TRUE(session.awaitStation([&] {
        run(session, clock, 0.02);
        return t.shown(t.lowerTrip);
    })) << "the lower limit did not trip";
    t.hands.emergencyStop();
    ASSERT_TRUE(session.awaitStation([&] { return listed(session, kEmergencyStopFault); }));
    EXPECT_TRUE(t.station->emergencyStopped() && t.station->interlocked() && t.station->detectorTripped());
    // The program ends and starts again on the file, then on none, over the station as
    // it stands.
    session.restartWith({heldTripsFile(session).string()}, nameTheHeldTripsOnTheFile);
}

void clearTheEmergencyStopOverARefusedReset(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    const StationHands hands = session.panel();
    StationControls* station = StationControls::simulated();
    ASSERT_TRUE(hands.window() && station);
    // The program's interlock reset refused, and a channel's action reset refused: the
    // refusal is told with its error, and the emergency stop the station released
    // leaves the list all the same.
    for (const char* refused : {"IlkResetSoftFail", "SgcResetAction"}) {
        SCOPED_TRACE(refused);
        hands.emergencyStop();
        ASSERT_TRUE(session.awaitStation([&] { return listed(session, kEmergencyStopFault); }));
        krm_test::injectStatus(refused, 1061);
        session.modals().answerMessage(MessageBoxResult::Ok,
                                       Text::resource(1431) + Text(u" (controller error 1061)"));
        const std::size_t before = session.calls(refused).size();
        hands.resetInterlocks();
        EXPECT_TRUE(session.awaitStation([&] { return session.calls(refused).size() > before; }))
            << "the program did not reset at the panel's press";
        session.settle();
        EXPECT_FALSE(station->emergencyStopped());
        EXPECT_EQ(session.modals().pendingSteps(), 0u) << "the refused reset was not told";
        EXPECT_FALSE(listed(session, kEmergencyStopFault))
            << "the fault list keeps the emergency stop the station has clear";
        krm_test::clearInjections();
    }
}

} // namespace workflow
