// The station's panel driven as an operator drives it, on the real simulated
// controller: each control raises the controller events of its source, the stand
// follows, and the panel shows what the program wrote to the hand-held display.

#include "platform/stationpanel/StationPanel.h"

#include "platform/controller/SimulatedController.h"
#include "tests/platform/stationpanel/TwoChannelStation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

class StationPanelTest : public TwoChannelStation
{
protected:
    // Binds every source the panel raises to an id of its own, named back by `names`.
    void bindAll()
    {
        int16_t id = 1;
        auto bind = [&](const std::string& family, int32_t source) {
            const std::string prefix = family == "HioConnectEvent" ? "Hio:" : family == "PodConnectKeyEvent" ? "PodKey:" : "Cd:";
            ASSERT_TRUE(call(family, {source, int32_t(id)}).ok());
            names[id++] = prefix + std::to_string(source);
        };
        for (int32_t s : {0, 1, 2, 17, 32, 33, 35, 36, 3, 4, 5, 6, 7, 8})
            bind("HioConnectEvent", s);
        for (int32_t k : {14, 15, 16, 25, 6, 7, 8, 9, 17, 18, 19, 20})
            bind("PodConnectKeyEvent", k);
        for (int32_t c : {1, 2})
            bind("CdEventConnect", c);
    }

    // The sources of the events queued since the last look, in order.
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        int16_t id = 0;
        while (sim.takeMessage(id))
            out.push_back(names.count(id) ? names[id] : "id " + std::to_string(id));
        return out;
    }

    float command(int channel) { return sim.reading(static_cast<int16_t>(40 + channel)); }

    std::map<int16_t, std::string> names;
};

using Events = std::vector<std::string>;

TEST_F(StationPanelTest, EachControlRaisesTheEventsOfItsSource)
{
    StationPanel panel(sim);
    ASSERT_EQ(panel.channels(), 2);
    bindAll();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        Events expected;
    };
    const std::vector<Case> cases = {
        {"pump Low", [&] { panel.stateButton(0, 1)->click(); }, {"Hio:1"}},
        {"manifold 2 High", [&] { panel.stateButton(2, 2)->click(); }, {"Hio:8", "Hio:35"}},
        {"manifold 2 Off", [&] { panel.stateButton(2, 0)->click(); }, {"Hio:6", "Hio:36"}},
        {"hydraulics on", [&] { panel.hydraulicsOnButton()->click(); }, {"Hio:2", "Hio:5", "Hio:35", "Hio:8"}},
        {"hydraulics off", [&] { panel.hydraulicsOffButton()->click(); }, {"Hio:3", "Hio:6", "Hio:36", "Hio:0"}},
        {"emergency stop", [&] { panel.emergencyStopButton()->click(); }, {"Hio:17"}},
        {"reset interlocks", [&] { panel.resetInterlocksButton()->click(); }, {"Hio:32"}},
        {"reset detectors", [&] { panel.resetDetectorsButton()->click(); }, {"Hio:33"}},
        {"run keys", [&] {
             for (auto key : {StationControls::RunKey::Stop, StationControls::RunKey::Hold, StationControls::RunKey::Run})
                 panel.runKey(key)->click();
         }, {"PodKey:14", "PodKey:15", "PodKey:16"}},
        {"channel keys", [&] {
             panel.channelKey(1, 1)->click();
             panel.channelKey(2, 2)->click();
         }, {"PodKey:6", "PodKey:9"}},
        {"pod control", [&] {
             panel.podControlBox(2)->click();
             panel.podControlBox(2)->click();
         }, {"PodKey:19", "PodKey:20"}},
        {"release", [&] { panel.releaseKey()->click(); }, {"PodKey:25"}},
        {"a command started and stopped", [&] {
             // Started with the channel's hydraulics on (the panel refuses it otherwise).
             ASSERT_TRUE(sim.setHydraulicsOn(true));
             events();
             panel.commandStart(1)->click();
             panel.commandStart(1)->click(); // already running: no second start
             panel.commandStop(1)->click();
         }, {"Cd:1", "Cd:2"}},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(events(), c.expected) << c.what;
    }
}

TEST_F(StationPanelTest, ManifoldsNeedThePumpAndTheEmergencyStopLatchesUntilTheInterlockReset)
{
    StationPanel panel(sim);
    bindAll();
    // Without the pump a manifold cannot come on.
    EXPECT_FALSE(panel.stateButton(1, 2)->isEnabled());
    EXPECT_FALSE(sim.setManifold(1, StationControls::High));
    EXPECT_EQ(sim.manifold(1), StationControls::Off);

    panel.hydraulicsOnButton()->click();
    EXPECT_EQ(sim.manifold(1), StationControls::High);
    EXPECT_EQ(sim.manifold(2), StationControls::High);
    EXPECT_TRUE(panel.stateButton(1, 2)->isChecked());
    events();

    panel.emergencyStopButton()->click();
    EXPECT_EQ(events(), (Events{"Hio:17", "Hio:3", "Hio:6", "Hio:36", "Hio:0"}));
    EXPECT_EQ(sim.pump(), StationControls::Off);
    EXPECT_EQ(sim.manifold(1), StationControls::Off);
    EXPECT_FALSE(panel.emergencyStopButton()->isEnabled());
    EXPECT_FALSE(panel.hydraulicsOnButton()->isEnabled());
    EXPECT_FALSE(sim.setHydraulicsOn(true));
    EXPECT_FALSE(sim.setPump(StationControls::Low));
    EXPECT_TRUE(events().empty());

    panel.resetInterlocksButton()->click();
    EXPECT_EQ(events(), (Events{"Hio:32"}));
    panel.hydraulicsOnButton()->click();
    EXPECT_TRUE(sim.hydraulicsOn());
    EXPECT_TRUE(panel.stateButton(0, 2)->isChecked());
}

// A tripped detector no longer watches: while it stays tripped the interlock it
// latched cannot be reset away (it latches again at once), and once the detector is
// reset the interlock still holds until it is reset too.
TEST_F(StationPanelTest, AnInterlockTrippedByADetectorHoldsTheHydraulicsOffUntilTheDetectorsAndInterlocksAreReset)
{
    StationPanel panel(sim);
    bindAll();
    ASSERT_TRUE(call("HioConnectEvent", {int32_t(23), int32_t(90)}).ok());
    names[90] = "Hio:23";
    // Channel 1's upper limit below the reading at rest, bound to an interlock action.
    ASSERT_TRUE(call("ActSetType", {int32_t(2), int32_t(3)}).ok());
    ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), -1.0f}).ok());
    ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(0), -40.0f}).ok());
    panel.hydraulicsOnButton()->click();
    ASSERT_TRUE(sim.hydraulicsOn());
    events();

    ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(0), int32_t(2)}).ok());
    sim.stepTime(0.05);
    panel.refresh();
    EXPECT_EQ(events(), (Events{"Hio:23", "Hio:3", "Hio:6", "Hio:36"}));
    EXPECT_FALSE(sim.hydraulicsOn());
    EXPECT_TRUE(sim.detectorTripped());
    const QString detectorHolds = QStringLiteral("Hydraulics are off: a detector is tripped (reset the detectors)");
    EXPECT_EQ(panel.hydraulicsState()->text(), detectorHolds);

    // Neither the panel's keys nor a manifold bring the hydraulics back while it holds.
    auto heldOff = [&](const char* when) {
        panel.refresh();
        EXPECT_FALSE(panel.hydraulicsOnButton()->isEnabled()) << when;
        EXPECT_FALSE(panel.stateButton(1, 2)->isEnabled()) << when;
        EXPECT_FALSE(sim.setHydraulicsOn(true)) << when;
        EXPECT_FALSE(sim.setManifold(1, StationControls::High)) << when;
        EXPECT_EQ(sim.manifold(1), StationControls::Off) << when;
        EXPECT_FALSE(sim.hydraulicsOn()) << when;
    };
    heldOff("tripped");
    EXPECT_TRUE(events().empty());

    // The interlock reset alone, the panel's or the program's: latched again at once.
    panel.resetInterlocksButton()->click();
    EXPECT_EQ(events(), (Events{"Hio:23", "Hio:32"}));
    // The refused reset is told, with what lets it through.
    EXPECT_TRUE(panel.resetNotice()->text().startsWith(
        QStringLiteral("Reset Interlocks refused: a detector is still tripped")))
        << panel.resetNotice()->text().toStdString();
    EXPECT_TRUE(panel.resetNotice()->text().contains(QStringLiteral("Reset Detectors")));
    ASSERT_TRUE(call("IlkResetSoftFail", {}).ok());
    EXPECT_EQ(events(), (Events{"Hio:23"}));
    heldOff("after the interlock resets");
    EXPECT_EQ(panel.hydraulicsState()->text(), detectorHolds);

    // The detector reset with the reading still beyond the limit: tripped again within a
    // tick.
    ASSERT_TRUE(call("AioResetADLimits", {}).ok());
    sim.stepTime(0.01);
    EXPECT_EQ(events(), (Events{"Hio:23"})) << "the new trip latches the interlock again";
    EXPECT_TRUE(sim.detectorTripped()) << "a reading beyond the limit trips it again";
    heldOff("reset with the reading beyond the limit");

    // The limit over the reading and the detector reset: the interlock it latched still
    // holds, until it is reset.
    ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), 40.0f}).ok());
    ASSERT_TRUE(call("AioResetADLimits", {}).ok());
    sim.stepTime(0.05);
    EXPECT_FALSE(sim.detectorTripped());
    heldOff("detector reset, interlock latched");
    EXPECT_EQ(panel.hydraulicsState()->text(), QStringLiteral("Hydraulics are off: interlock latched"));
    EXPECT_TRUE(panel.resetNotice()->text().isEmpty()) << "the tripped detector it spoke of is reset";
    events();
    panel.resetInterlocksButton()->click();
    EXPECT_EQ(events(), (Events{"Hio:32"}));
    EXPECT_TRUE(panel.resetNotice()->text().isEmpty()) << "the reset took";
    EXPECT_TRUE(panel.hydraulicsOnButton()->isEnabled());
    panel.hydraulicsOnButton()->click();
    EXPECT_TRUE(sim.hydraulicsOn());
    EXPECT_EQ(panel.hydraulicsState()->text(), QStringLiteral("Hydraulics are on"));
}

// A detector whose action takes the hydraulics off holds them off as long as it stays
// tripped (it no longer watches); its reset alone brings them back.
TEST_F(StationPanelTest, ADetectorTrippedWithHydraulicsOffHoldsThemOffUntilItIsReset)
{
    StationPanel panel(sim);
    ASSERT_TRUE(call("ActSetType", {int32_t(2), int32_t(2)}).ok());
    ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), -1.0f}).ok());
    ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(0), -40.0f}).ok());
    panel.hydraulicsOnButton()->click();
    ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(0), int32_t(2)}).ok());
    sim.stepTime(0.05);
    EXPECT_FALSE(sim.hydraulicsOn());
    panel.resetInterlocksButton()->click();
    panel.refresh();
    EXPECT_FALSE(panel.hydraulicsOnButton()->isEnabled()) << "the interlock reset does not release a tripped detector";
    EXPECT_FALSE(sim.setHydraulicsOn(true));
    ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), 40.0f}).ok());
    ASSERT_TRUE(call("AioResetADLimits", {}).ok());
    panel.refresh();
    EXPECT_TRUE(panel.hydraulicsOnButton()->isEnabled());
    EXPECT_TRUE(sim.setHydraulicsOn(true));
}

// A tripped detector holds what its action did until its reset, whatever its side is
// bound to afterwards (a configuration read gives the limit another action, widens it,
// or leaves the input undefined): the stand judges the trip by the action it ran.
TEST_F(StationPanelTest, ATripHoldsAsItTrippedWhateverTheLimitIsGivenLater)
{
    enum { Disabled = 1, Indicate = 2, HydraulicsOff = 3, Interlock = 4 };
    const struct
    {
        const char* name;
        std::function<void()> rebind;
    } afterwards[] = {
        {"no action", [this] { ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(Disabled), int32_t(Disabled)}).ok()); }},
        {"Indicate", [this] { ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(Disabled), int32_t(Indicate)}).ok()); }},
        {"Interlock", [this] { ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(Disabled), int32_t(Interlock)}).ok()); }},
        {"Hydraulics Off", [this] { ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(Disabled), int32_t(HydraulicsOff)}).ok()); }},
        {"the limit widened", [this] { ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), 40.0f}).ok()); }},
        {"the action's kind changed", [this] {
             ASSERT_TRUE(call("ActSetType", {int32_t(HydraulicsOff), int32_t(1)}).ok());
             ASSERT_TRUE(call("ActSetType", {int32_t(Interlock), int32_t(1)}).ok());
         }},
        {"the input undefined", [this] { ASSERT_TRUE(call("CdSetInputType", {int32_t(1), int32_t(0)}).ok()); }},
    };
    for (int tripping : {HydraulicsOff, Interlock}) {
        for (const auto& a : afterwards) {
            SCOPED_TRACE(std::string(tripping == Interlock ? "Interlock" : "Hydraulics Off") + " tripped, then " + a.name);
            sim.reset();
            StationPanel panel(sim);
            for (auto [action, type] : {std::pair{Disabled, 0}, {Indicate, 1}, {HydraulicsOff, 2}, {Interlock, 3}})
                ASSERT_TRUE(call("ActSetType", {int32_t(action), int32_t(type)}).ok());
            ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), -1.0f}).ok());
            ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(0), -40.0f}).ok());
            panel.hydraulicsOnButton()->click();
            ASSERT_TRUE(sim.hydraulicsOn());
            ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(Disabled), int32_t(tripping)}).ok());
            sim.stepTime(0.05);
            ASSERT_FALSE(sim.hydraulicsOn()) << "the limit tripped";

            a.rebind();
            sim.stepTime(0.05);
            for (int press = 0; press < 2; ++press) {
                panel.resetInterlocksButton()->click();
                panel.hydraulicsOnButton()->click();
                sim.stepTime(0.05);
                panel.refresh();
                EXPECT_TRUE(sim.detectorTripped());
                EXPECT_FALSE(panel.hydraulicsOnButton()->isEnabled());
                EXPECT_FALSE(sim.setHydraulicsOn(true)) << "the hydraulics came back with the trip held";
                EXPECT_EQ(sim.manifold(1), StationControls::Off);
            }

            // The detectors reset, the limit over the reading: the interlocks' reset
            // brings them back.
            ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), 40.0f}).ok());
            panel.resetDetectorsButton()->click();
            ASSERT_TRUE(call("AioResetADLimits", {}).ok());
            panel.resetInterlocksButton()->click();
            panel.refresh();
            EXPECT_FALSE(sim.detectorTripped());
            EXPECT_TRUE(panel.hydraulicsOnButton()->isEnabled());
            EXPECT_TRUE(sim.setHydraulicsOn(true));
        }
    }
}

// A command the stand stops, whatever stops it, ends its test application there and
// then: the panel no longer offers to stop it.
TEST_F(StationPanelTest, ACommandTheStandStopsEndsAtOnce)
{
    const struct
    {
        const char* what;
        void (*stop)(StationPanel&, SimulatedController&);
    } cases[] = {
        {"hydraulics off", [](StationPanel& p, SimulatedController&) { p.hydraulicsOffButton()->click(); }},
        {"emergency stop", [](StationPanel& p, SimulatedController&) { p.emergencyStopButton()->click(); }},
        {"its manifold off", [](StationPanel& p, SimulatedController&) { p.stateButton(1, 0)->click(); }},
        {"the pump off", [](StationPanel& p, SimulatedController&) { p.stateButton(0, 0)->click(); }},
        {"an interlock action",
         [](StationPanel&, SimulatedController& s) {
             ASSERT_TRUE(s.invoke({"ActSetType", {int32_t(2), int32_t(3)}}).ok());
             ASSERT_TRUE(s.invoke({"AioSetADLimit", {int32_t(1), int32_t(1), -1.0f}}).ok());
             ASSERT_TRUE(s.invoke({"AioSetADLimit", {int32_t(1), int32_t(0), -40.0f}}).ok());
             ASSERT_TRUE(s.invoke({"AioLimitEnable", {int32_t(1), int32_t(0), int32_t(2)}}).ok());
             s.stepTime(0.05);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.reset();
        sim.useSteppedTime(true);
        StationPanel panel(sim);
        bindAll();
        panel.hydraulicsOnButton()->click();
        ASSERT_TRUE(sim.hydraulicsOn());
        panel.commandShape(1)->setCurrentIndex(0);
        panel.commandLevel(1)->setValue(1.0);
        panel.commandStart(1)->click();
        ASSERT_TRUE(sim.commandRunning(1));
        events();
        c.stop(panel, sim);
        panel.refresh();
        EXPECT_FALSE(sim.commandRunning(1));
        EXPECT_FALSE(panel.commandStop(1)->isEnabled());
        const Events raised = events();
        EXPECT_EQ(std::count(raised.begin(), raised.end(), "Cd:2"), 1) << "the test application ended once";
        // The other channel ran nothing: nothing ends there.
        EXPECT_FALSE(sim.commandRunning(2));
    }
}

TEST_F(StationPanelTest, ShowsThePaneAsTheProgramWroteItAndPressesItsSoftKeys)
{
    const ControllerReply pane = call("PaneCreateW", {std::u16string(u"Axial"), int32_t(5023)});
    ASSERT_TRUE(pane.ok());
    const int32_t id = pane.intAt(0);
    ASSERT_TRUE(call("PaneWriteAttrAtFW", {id, int32_t(7), int32_t(0), int32_t(0), std::u16string(u"Load      12.5 kN")}).ok());
    ASSERT_TRUE(call("PaneWriteAttrAtFW", {id, int32_t(112), int32_t(2), int32_t(0), std::u16string(u"Position   1.0 mm")}).ok());
    ASSERT_TRUE(call("PaneSetKeyLabelW", {id, int32_t(2), std::u16string(u"/\\")}).ok());
    ASSERT_TRUE(call("PaneWriteMessageW", {int32_t(1), std::u16string(u"Zeroed")}).ok());
    for (int32_t code : {0, 2, 4})
        ASSERT_TRUE(call("PaneConnectEvent", {id, code, int32_t(100 + code)}).ok());

    StationPanel panel(sim);
    const QStringList rows = panel.paneText()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(rows.size(), StationControls::kPaneRows);
    EXPECT_EQ(rows[0], QStringLiteral("Load      12.5 kN"));
    EXPECT_EQ(rows[2], QStringLiteral("Position   1.0 mm"));
    EXPECT_TRUE(rows[1].isEmpty());
    EXPECT_EQ(panel.paneText()->extraSelections().size(), 1); // the selected row stands out
    EXPECT_EQ(panel.paneMessage()->text(), QStringLiteral("Zeroed"));
    EXPECT_EQ(panel.softKey(1)->text(), QStringLiteral("/\\"));
    EXPECT_EQ(panel.paneChoice()->currentText(), QStringLiteral("Axial"));

    for (int key : {0, 1, 2})
        panel.softKey(key)->click();
    int16_t message = 0;
    for (int16_t expected : {100, 102, 104}) {
        ASSERT_TRUE(sim.takeMessage(message));
        EXPECT_EQ(message, expected);
    }

    // A row written again shows at the next look; a pane destroyed goes.
    ASSERT_TRUE(call("PaneWriteAttrAtFW", {id, int32_t(7), int32_t(0), int32_t(0), std::u16string(u"Load      13.0 kN")}).ok());
    panel.refresh();
    EXPECT_TRUE(panel.paneText()->toPlainText().startsWith(QStringLiteral("Load      13.0 kN")));
    ASSERT_TRUE(call("PaneDestroy", {id}).ok());
    panel.refresh();
    EXPECT_EQ(panel.paneChoice()->count(), 0);
    EXPECT_FALSE(panel.softKey(0)->isEnabled());
}

// A Start the stand cannot follow (the channel's hydraulics off, the emergency stop
// latched) is refused with why: the panel never shows a command running that the stand
// does not run.
TEST_F(StationPanelTest, AStartTheStandCannotFollowIsRefusedWithWhy)
{
    StationPanel panel(sim);
    const struct
    {
        const char* name;
        std::function<void()> before;
        const char* why;
    } cases[] = {
        {"hydraulics off", [] {}, "the channel's hydraulics are off"},
        {"emergency stop latched", [this] { sim.emergencyStop(); }, "emergency stop latched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.reset();
        sim.useSteppedTime(true);
        c.before();
        panel.commandShape(1)->setCurrentIndex(0);
        panel.commandLevel(1)->setValue(2.0);
        panel.commandStart(1)->click();
        EXPECT_FALSE(sim.commandRunning(1));
        EXPECT_FALSE(panel.commandStop(1)->isEnabled()) << "a command shown running that the stand does not run";
        EXPECT_TRUE(panel.commandNotice()->text().contains(QString::fromLatin1(c.why)))
            << panel.commandNotice()->text().toStdString();
        sim.stepTime(0.2);
        EXPECT_NEAR(command(1), 0.0, 1e-6);
    }
    // The refusal is told while its reason holds, and goes once the station can move,
    // before any new Start: the latch released and the hydraulics brought back on.
    panel.refresh();
    EXPECT_FALSE(panel.commandNotice()->text().isEmpty());
    sim.resetInterlocks();
    panel.refresh();
    EXPECT_TRUE(panel.commandNotice()->text().isEmpty())
        << "still told after the latch was released: " << panel.commandNotice()->text().toStdString();
    sim.reset();
    sim.useSteppedTime(true);
    panel.commandStart(1)->click();
    ASSERT_TRUE(panel.commandNotice()->text().contains(QStringLiteral("the channel's hydraulics are off")));
    ASSERT_TRUE(sim.setHydraulicsOn(true));
    panel.refresh();
    EXPECT_TRUE(panel.commandNotice()->text().isEmpty())
        << "still told after the hydraulics came on: " << panel.commandNotice()->text().toStdString();
    ASSERT_TRUE(sim.setHydraulicsOn(false));
    // The station able to move: the Start runs and the notice goes.
    sim.resetInterlocks();
    ASSERT_TRUE(sim.setHydraulicsOn(true));
    panel.commandStart(1)->click();
    EXPECT_TRUE(sim.commandRunning(1));
    EXPECT_TRUE(panel.commandStop(1)->isEnabled());
    EXPECT_TRUE(panel.commandNotice()->text().isEmpty());
    sim.stepTime(0.2);
    EXPECT_NEAR(command(1), 2.0, 0.03);
}

TEST_F(StationPanelTest, ACommandRunsOnTheChannelsSegmentGeneratorInItsShape)
{
    StationPanel panel(sim);
    // The segment generator's command (the channel's own signal), from rest at 0.
    struct Case
    {
        int shape; // Level, Sine, Triangle, Square
        double at; // seconds after the start
        double expected;
    };
    const Case cases[] = {
        {0, 0.3, 2.0},            // a level: at once
        {1, 0.25, 2.0},           // sine: the crest after a quarter period
        {1, 0.75, -2.0},
        {2, 0.125, 1.0},          // triangle: straight up, half way at an eighth
        {2, 0.5, 0.0},
        {3, 0.1, 2.0},            // square: up for half a period, then down
        {3, 0.6, -2.0},
    };
    for (const Case& c : cases) {
        sim.reset();
        sim.useSteppedTime(true);
        sim.stepTime(0.01);
        ASSERT_NEAR(command(1), 0.0, 1e-6);
        ASSERT_TRUE(sim.setHydraulicsOn(true));
        panel.commandShape(1)->setCurrentIndex(c.shape);
        panel.commandLevel(1)->setValue(2.0);
        panel.commandFrequency(1)->setValue(1.0);
        panel.commandStart(1)->click();
        EXPECT_TRUE(panel.commandStop(1)->isEnabled());
        sim.stepTime(c.at);
        EXPECT_NEAR(command(1), c.expected, 0.03) << "shape " << c.shape << " at " << c.at;
        // Stopped, the command holds where it stands.
        panel.commandStop(1)->click();
        const float held = command(1);
        sim.stepTime(0.2);
        EXPECT_FLOAT_EQ(command(1), held);
        EXPECT_FALSE(panel.commandStop(1)->isEnabled());
    }
    // A cycle without amplitude, or a channel the profile does not name, is refused.
    EXPECT_FALSE(sim.startCycle(1, StationControls::Shape::Sine, 0.0, 1.0));
    EXPECT_FALSE(sim.startLevel(3, 1.0));
}

} // namespace
