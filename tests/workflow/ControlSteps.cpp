// Steps 2, 3 and 4: control channels and modes, tuning, detectors and actions.
//
// The operator names channel 1 "Axial", gives it a 371 drive and two modes: a PIDF
// mode "Displacement" on the segment generator with the displacement input as its
// feedback, and a CLC mode "Load Limit" on the pod whose feedback is the force
// input, limited by the displacement. The drive's balance and dither are adjusted,
// the PIDF mode is auto-tuned on the controller and a gain is changed by hand; the
// force input gets its limits with an Indicate and a Hydraulics Off action, action 5
// becomes a Hold of the channel on its PIDF mode and the error detector gets its
// actions and limits.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include "control/ControlChannel.h"
#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "core/objects/HydSM.h"
#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/control/PidfSGTuneView.h"
#include "platform/controller/StationControls.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "shell/StationView.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kChannelStep = 2;
constexpr int kTuningStep = 3;
constexpr int kDetectorStep = 4;

// The shipped stand's displacement noise (peak, mm) and specimen (kN per mm): back
// where the auto tuner found it means within twice that noise, and the force that
// carries on the specimen with the load cell's own noise (peak 0.002 kN) twice.
constexpr double kBackDisplacement = 2.0 * 0.0005;
constexpr double kBackForce = 10.0 * kBackDisplacement + 2.0 * 0.002;

const Text kEdit = Text::resource(2506);
const Text kAdjust = Text::resource(2516);

std::string shown(VWindow* control)
{
    return OperatorSession::shownIn(control);
}

std::vector<std::string> offered(VWindow* control)
{
    return OperatorSession::offeredBy(control);
}

bool offers(VWindow* control, const std::string& entry)
{
    const std::vector<std::string> entries = offered(control);
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// The operator's hands on one window: the control beside a label, picking, typing.
struct Hands
{
    OperatorSession& session;
    VWindow* window;

    VWindow* at(const Text& label) const
    {
        VWindow* control = session.probe(window).byLabel(label);
        EXPECT_NE(control, nullptr) << "no control labelled \"" << label.toUtf8() << "\"";
        return control;
    }
    void pick(const Text& label, const Text& entry) const { pickIn(at(label), entry, label); }
    void pickIn(VWindow* control, const Text& entry, const Text& what = Text()) const
    {
        EXPECT_TRUE(session.probe(window).pick(control, entry))
            << what.toUtf8() << ": \"" << entry.toUtf8() << "\" not picked";
        session.settle();
    }
    void type(const Text& label, const Text& text) const { typeIn(at(label), text, label); }
    void typeIn(VWindow* control, const Text& text, const Text& what = Text()) const
    {
        EXPECT_TRUE(session.probe(window).type(control, text))
            << what.toUtf8() << ": \"" << text.toUtf8() << "\" not taken";
        session.settle();
    }
    void click(const Text& label) const
    {
        EXPECT_TRUE(session.probe(window).click(at(label))) << label.toUtf8() << " not clicked";
        session.settle();
    }
    std::string text(const Text& label) const { return shown(at(label)); }
};

// The defined input signal of the dimension, the first one (none when there is none).
// Only for finding what an earlier step made.
InputSignal* definedInput(OperatorSession& session, const char16_t* dimension)
{
    MutexGenList* holders = session.system()->inputHardwareList;
    for (int i = 0; i < holders->getCount(); ++i)
        if (auto* slot = cvCast<SystemInputSignal>(holders->getItemAt(i)))
            if (InputSignal* in = slot->getHeldSignal();
                in && in->isDefined() && in->getDimensionName() == Text(dimension))
                return in;
    return nullptr;
}

// An input defined through Edit > Input Signals on the first slot that holds none
// and offers the signal type, with the first sensor of the station's database whose
// name starts with `sensor`.
void defineInput(OperatorSession& session, const char16_t* name, const char16_t* type,
                 const char16_t* dimension, const char16_t* sensor)
{
    VWindow* editor = session.open({kEdit, Text::resource(2507)}, Text::resource(3400));
    ASSERT_NE(editor, nullptr);
    const Hands hands{session, editor};
    VWindow* slotChoice = hands.at(Text::resource(3401));
    bool found = false;
    for (const std::string& slot : offered(slotChoice)) {
        hands.pickIn(slotChoice, Text::fromUtf8(slot));
        VWindow* kind = hands.at(Text(u"Signal Type:"));
        if (shown(kind) == "None" && offers(kind, Text(type).toUtf8())) {
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "no free slot offers " << Text(type).toUtf8();
    hands.pick(Text(u"Signal Type:"), Text(type));
    hands.type(Text(u"Signal Name:"), Text(name));
    hands.pick(Text(u"Dimension:"), Text(dimension));
    session.modals().runDialog([&](ModalRequest& request) {
        auto* dialog = static_cast<VWindow*>(request.dialog);
        const Hands inDialog{session, dialog};
        std::vector<ChoiceBox*> boxes = session.probe(dialog).all<ChoiceBox>();
        ASSERT_FALSE(boxes.empty());
        std::string pickedSensor;
        for (const std::string& entry : offered(boxes.front()))
            if (pickedSensor.empty() && entry.rfind(Text(sensor).toUtf8(), 0) == 0)
                pickedSensor = entry;
        ASSERT_FALSE(pickedSensor.empty()) << "the database offers no " << Text(sensor).toUtf8();
        inDialog.pickIn(boxes.front(), Text::fromUtf8(pickedSensor));
        inDialog.click(Text::resource(9046));
    });
    hands.click(Text(u"Assign Sensor"));
    EXPECT_EQ(hands.text(Text(u"Signal Name:")), Text(name).toUtf8());
    EXPECT_NE(hands.text(Text(u"Range:")), "") << "the sensor brings its ranges";
    session.picture(kChannelStep, editor, "edit-input-signals-" + Text(dimension).toUtf8());
    editor->close();
    session.settle();
}

// The stand's hydraulics switched on (the pump and the manifolds High) or off at the
// station's panel: the channel's manifold shows the state the controller reports.
void standHydraulics(OperatorSession& session, ControllerCtrlChan& channel, bool on)
{
    HydSM* manifold = channel.getHydSM();
    ASSERT_NE(manifold, nullptr);
    EXPECT_TRUE(on ? session.panel().hydraulicsOn() : session.panel().hydraulicsOff());
    EXPECT_TRUE(
        session.awaitStation([&] { return manifold->getStateChoice().getSelectedIndex() == (on ? 2 : 0); }));
}

// The edit line bound to the parameter (other controls may share it).
VWindow* editLineOf(OperatorSession& session, VWindow* window, const Parameter& parameter)
{
    for (VfyEditLineView* line : session.probe(window).all<VfyEditLineView>())
        if (line->getParameter() == &parameter)
            return line;
    ADD_FAILURE() << "no edit line for " << parameter.getParmName().toUtf8();
    return nullptr;
}

ControllerCtrlChan* axial(OperatorSession& session)
{
    auto* slot = cvCast<SystemControlChannel>(session.system()->channelHardwareList->getItemAt(0));
    return slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
}

std::size_t count(const std::vector<std::string>& calls, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

bool controller(OperatorSession& session)
{
    return session.runMode() != KRMObject::TotalSim;
}

// The first dialog opened runs its own modal loop as the program runs it (not the
// script's); `during` runs inside it, then the dialog is ended from outside. Message
// boxes on the way are closed.
struct InsideTheModalLoop : ModalDriver
{
    std::function<void(ModalRequest&)> during;
    bool ran = false;
    int run(ModalRequest& r) override
    {
        if (r.kind != ModalRequest::Kind::Dialog || !r.runLoop || ran)
            return 0;
        QTimer::singleShot(0, [this, &r] {
            ran = true;
            during(r);
            if (r.isOpen && r.isOpen() && r.endFromOutside)
                r.endFromOutside();
        });
        return r.runLoop();
    }
};

// What the main window shows under "Program State:".
std::string programState(OperatorSession& session)
{
    return OperatorSession::shownIn(session.probe(session.mainWindow()).byLabel(Text::resource(2075)));
}

// Inside the modal dialog of `r`: the panel's Emergency Stop clicked as the window
// system delivers a click; the Fault Status Window names the stop and stands above the
// dialog (its transient child, which the window manager keeps above it).
void emergencyStopAboveTheDialog(OperatorSession& session, ModalRequest& r, const char* dialog)
{
    SCOPED_TRACE(dialog);
    StationPanel* panel = session.panel().window();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(r.dialog, nullptr);
    QWindow* modal = r.dialog->windowHandle();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(QGuiApplication::modalWindow(), modal) << "the dialog is not the modal window on top";
    const Text stopped = Text::resource(2060);
    auto listed = [&] {
        const std::vector<Text> faults = workflow::faultsShown(session);
        return std::find(faults.begin(), faults.end(), stopped) != faults.end();
    };
    ASSERT_FALSE(listed()) << "the emergency stop is listed before it was pressed";
    QPushButton* stop = panel->emergencyStopButton();
    QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      stop->mapTo(panel, stop->rect().center()));
    ASSERT_TRUE(session.awaitStation(listed)) << "the Fault Status Window does not name the emergency stop";
    VWindow* faults = session.window(Text::resource(2050));
    ASSERT_NE(faults, nullptr);
    EXPECT_TRUE(faults->isVisible() && !faults->isMinimized());
    ASSERT_NE(faults->windowHandle(), nullptr);
    EXPECT_EQ(faults->windowHandle()->transientParent(), modal)
        << "the Fault Status Window does not stand above the " << dialog;
    EXPECT_EQ(QGuiApplication::modalWindow(), modal) << "the dialog stays modal";
    // Under a window manager (CORVANTA_SCREENSHOTS set, QT_QPA_PLATFORM=xcb) the whole
    // screen as the operator sees it, once the window manager has stacked the windows.
    const char* pictures = std::getenv("CORVANTA_SCREENSHOTS");
    if (pictures && QGuiApplication::platformName() == QStringLiteral("xcb") &&
        QGuiApplication::primaryScreen()) {
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromUtf8(pictures) + QStringLiteral("/fault-window-above-") +
            QString::fromUtf8(dialog).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".png"));
    }
}

} // namespace

namespace workflow {

void editControlChannels(OperatorSession& session)
{
    // The displacement the PIDF mode follows, and a force for the CLC mode, unless
    // the input signals step made them.
    if (!definedInput(session, u"Length"))
        defineInput(session, u"Stroke", u"AC Conditioner", u"Length", u"LVDT");
    if (!definedInput(session, u"Force"))
        defineInput(session, u"Load", u"DC Conditioner", u"Force", u"Load Cell");
    InputSignal* stroke = definedInput(session, u"Length");
    InputSignal* load = definedInput(session, u"Force");
    ASSERT_TRUE(stroke && load) << "the displacement and force inputs are defined";
    const Text strokeName = stroke->getName();
    const Text loadName = load->getName();
    session.clearCalls();

    // The channel: named, a controller with a label and a 371 drive.
    VWindow* channels = session.open({kEdit, Text::resource(2509)}, Text::resource(7401));
    ASSERT_NE(channels, nullptr);
    const Hands chan{session, channels};
    EXPECT_EQ(chan.text(Text::resource(7402)), "Control Channel 1");
    chan.pick(Text(u"Channel Type:"), Text(u"Controller"));
    chan.type(Text(u"Channel Name:"), Text(u"Axial"));
    chan.pick(Text(u"Channel Label:"), Text(u"Axial"));
    chan.pick(Text(u"Drive Type:"), Text(u"371 Valve"));
    EXPECT_EQ(chan.text(Text::resource(7402)), "Axial") << "the editor's bar shows the channel by its name";
    EXPECT_EQ(chan.text(Text(u"Channel Label:")), "Axial");
    EXPECT_EQ(chan.text(Text(u"Drive Type:")), "371 Valve");
    ControllerCtrlChan* channel = axial(session);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getName(), Text(u"Axial"));
    EXPECT_EQ(channel->channelLabel, Text(u"Axial"));
    session.picture(kChannelStep, channels);

    // The modes: PIDF on the segment generator following the displacement, CLC on
    // the pod following the force, limited by the displacement.
    VWindow* modes = session.open({kEdit, Text::resource(2528)}, Text::resource(7414));
    ASSERT_NE(modes, nullptr);
    const Hands mode{session, modes};
    EXPECT_EQ(mode.text(Text::resource(7403)), "Control Mode 1");
    mode.type(Text(u"Mode Name:"), Text(u"Displacement"));
    mode.pick(Text(u"Mode Type:"), Text(u"PIDF"));
    EXPECT_EQ(mode.text(Text(u"Mode Name:")), "Displacement") << "a new mode keeps the slot's name";
    mode.pick(Text(u"Command Source:"), Text(u"Segment Generator"));
    mode.pick(Text(u"Feedback:"), strokeName);
    // The labels offered follow the feedback's dimension.
    const std::string firstLabel = "Length A PIDF";
    EXPECT_TRUE(offers(mode.at(Text(u"Mode Label:")), firstLabel)) << shown(mode.at(Text(u"Mode Label:")));
    mode.pick(Text(u"Mode Label:"), Text::fromUtf8(firstLabel));
    session.picture(kChannelStep, modes, "edit-control-modes-pidf");

    mode.pick(Text::resource(7403), Text(u"Control Mode 2"));
    mode.type(Text(u"Mode Name:"), Text(u"Load Limit"));
    mode.pick(Text(u"Mode Type:"), Text(u"Channel Limited Channel"));
    mode.pick(Text(u"Command Source:"), Text(u"Pod"));
    mode.pick(Text(u"Feedback:"), loadName);
    mode.pick(Text(u"Limit Channel:"), strokeName);
    EXPECT_EQ(mode.text(Text(u"Limit Channel:")), strokeName.toUtf8());
    const std::vector<std::string> clcLabels = offered(mode.at(Text(u"Mode Label:")));
    ASSERT_FALSE(clcLabels.empty()) << "the CLC mode is offered labels of its force feedback";
    EXPECT_EQ(clcLabels.front(), "Force/Length A Channel Limited Channel") << "feedback and limit dimensions";
    mode.pick(Text(u"Mode Label:"), Text::fromUtf8(clcLabels.front()));
    session.picture(kChannelStep, modes, "edit-control-modes-clc");

    // Both modes defined: the PIDF mode can be the channel's auto-tuning mode.
    chan.pick(Text(u"Auto Tuning Control Mode:"), Text(u"Displacement"));
    EXPECT_EQ(chan.text(Text(u"Auto Tuning Control Mode:")), "Displacement");
    EXPECT_EQ(channel->isDefined(), 1);

    // The main window has the channel's station row, titled with its name.
    std::vector<StationView*> rows = session.probe(session.mainWindow()).all<StationView>();
    ASSERT_EQ(rows.size(), 1u) << "one station row for the defined channel";
    EXPECT_EQ(rows.front()->getChannel(), channel);
    EXPECT_EQ(rows.front()->groupTitle(), Text(u"Axial"));
    session.picture(kChannelStep, session.mainWindow(), "main-window");

    // The drive: balance and dither.
    VWindow* drive = session.open({kAdjust, Text::resource(2521)}, Text::resource(8401));
    ASSERT_NE(drive, nullptr);
    const Hands valve{session, drive};
    EXPECT_EQ(valve.text(Text::resource(8402)), "Axial");
    valve.type(Text(u"Valve Balance A:"), Text(u"0.02"));
    valve.type(Text(u"Dither Amplitude:"), Text(u"0.5"));
    valve.type(Text(u"Dither Frequency:"), Text(u"200"));
    EXPECT_EQ(std::stof(valve.text(Text(u"Valve Balance A:"))), 0.02f);
    EXPECT_EQ(std::stof(valve.text(Text(u"Dither Amplitude:"))), 0.5f);
    EXPECT_EQ(std::stof(valve.text(Text(u"Dither Frequency:"))), 200.0f);
    session.picture(kChannelStep, drive);

    const std::vector<std::string> sent = session.calls();
    if (controller(session)) {
        EXPECT_GE(count(sent, "CdSetCtrlNameW"), 1u);
        EXPECT_GE(count(sent, "CdSetCtrlLabelW"), 1u);
        EXPECT_GE(count(sent, "CdSetCtrlModeType"), 2u) << "both modes' types";
        EXPECT_GE(count(sent, "CdSetCtrlModeFdbk"), 2u) << "both modes' feedbacks";
        EXPECT_GE(count(sent, "ValBalA(11, 0.02)"), 1u);
        EXPECT_GE(count(sent, "ValDitherAmp"), 1u);
        EXPECT_GE(count(sent, "ValDitherFreq"), 1u);
    } else {
        EXPECT_EQ(count(sent, "Val"), 0u) << "total simulation sends nothing";
        EXPECT_EQ(count(sent, "Cd"), 0u);
    }
}

void tuneModes(OperatorSession& session)
{
    ControllerCtrlChan* channel = axial(session);
    ASSERT_NE(channel, nullptr);
    VWindow* tuning = session.open({kAdjust, Text::resource(2518)}, Text::resource(7431));
    ASSERT_NE(tuning, nullptr);
    const Hands tune{session, tuning};
    EXPECT_EQ(tune.text(Text::resource(7402)), "Axial");
    EXPECT_EQ(tune.text(Text::resource(7403)), "Displacement");
    auto* pidf = cvCast<PIDF>(channel->autoTuneMode.get());
    ASSERT_NE(pidf, nullptr) << "the PIDF mode is the channel's auto-tuning mode";
    std::vector<PidfSGTuneView*> groups = session.probe(tuning).all<PidfSGTuneView>();
    ASSERT_EQ(groups.size(), 1u) << "the PIDF mode on the segment generator tunes with auto tuning";
    VWindow* autoTune = tune.at(Text(u"Auto Tune..."));
    auto gainLine = [&](int gain) { return editLineOf(session, tuning, pidf->gainParm(gain)); };

    if (session.runMode() == KRMObject::TotalSim) {
        EXPECT_FALSE(autoTune->isEnabled()) << "no auto tuning without a controller";
    } else {
        // The stand's hydraulics on, then the run: start, progress, the tuned gains.
        standHydraulics(session, *channel, true);
        // The mode editor, still open, no longer lets the mode's type change.
        if (VWindow* modes = session.window(Text::resource(7414))) {
            const Hands mode{session, modes};
            EXPECT_NE(dynamic_cast<TextBxView*>(mode.at(Text(u"Mode Type:"))), nullptr)
                << "the type is read-only while hydraulics are on";
            EXPECT_NE(dynamic_cast<VfyEditLineView*>(mode.at(Text(u"Mode Name:"))), nullptr)
                << "the name stays editable";
        } else {
            ADD_FAILURE() << "the mode editor was closed";
        }
        const float p = pidf->gain(PIDF::GainP);
        session.clearCalls();
        // The stand, read on its own plant (not through the program): where the tuner
        // finds it, where it leaves it, and where it stands once the gains are taken.
        StandProbe::Plant atRest, afterRun, afterAccept;
        double farthest = 0.0;
        bool sawProgress = false;
        std::string previousP, newP, integralLine, pressureLine;
        session.modals().runDialog([&](ModalRequest& request) {
            auto* dialog = static_cast<VWindow*>(request.dialog);
            EXPECT_EQ(dialog->title(), Text::resource(7471));
            const Hands start{session, dialog};
            start.type(Text(u"End Level 1:"), Text(u"-5"));
            start.type(Text(u"End Level 2:"), Text(u"5"));
            session.picture(kTuningStep, dialog, "auto-tuning-start");
            start.click(Text(u"Start Auto Tuning"));
        });
        session.modals().answerMessage(MessageBoxResult::Ok, Text::resource(7491));
        session.modals().runDialog([&](ModalRequest& request) {
            auto* dialog = static_cast<VWindow*>(request.dialog);
            EXPECT_EQ(dialog->title(), Text::resource(7480));
            session.picture(kTuningStep, dialog, "auto-tuning-progress");
            // The controller tells of the run by an event, which comes through its
            // message wait.
            EXPECT_TRUE(session.awaitStation([&] { return session.system()->testsRunning == 1; }))
                << "a run is a test application";
            // The controller's tuner runs on the stand, stepped here, and reports
            // completion by an event, which ends the dialog: whenever the stand raised
            // events, the program takes them before the stand moves on.
            for (int i = 0; i < 2000 && request.isOpen(); ++i) {
                const std::size_t raised = session.stand().raisedEvents();
                session.stepStand(0.01);
                farthest =
                    std::max(farthest, std::abs(session.stand().plant(1).displacement - atRest.displacement));
                if (session.stand().raisedEvents() != raised)
                    session.awaitEvents();
                else
                    session.settle();
            }
            sawProgress = !request.isOpen();
        });
        session.modals().runDialog([&](ModalRequest& request) {
            auto* dialog = static_cast<VWindow*>(request.dialog);
            EXPECT_EQ(dialog->title(), Text::resource(7500));
            afterRun = session.stand().plant(1);
            session.picture(kTuningStep, dialog, "auto-tuning-result");
            std::vector<TextBxView*> cells = session.probe(dialog).all<TextBxView>();
            ASSERT_GE(cells.size(), 8u);
            previousP = cells[0]->getText().toUtf8();
            newP = cells[1]->getText().toUtf8();
            for (StrTextBox* line : session.probe(dialog).all<StrTextBox>())
                if (line->getText().toUtf8().rfind("Integral:", 0) == 0)
                    integralLine = line->getText().toUtf8();
                else if (line->getText().toUtf8().rfind("Pressure:", 0) == 0)
                    pressureLine = line->getText().toUtf8();
            Hands{session, dialog}.click(Text(u"Accept Gains"));
        });
        // The stand's time moves only as the steps say while the tuner runs.
        session.useSteppedStand(true);
        // At rest: the loop has settled where it holds since the hydraulics came on.
        session.stepStand(5.0);
        atRest = session.stand().plant(1);
        EXPECT_TRUE(session.probe(tuning).click(autoTune));
        session.settle();
        afterAccept = session.stand().plant(1);
        session.useSteppedStand(false);
        // The tuner moved the actuator well clear of where it stood, and handed it back
        // there before it reported: within the displacement transducer's noise (twice
        // its peak) and the force that carries on the specimen.
        EXPECT_GT(farthest, 0.5) << "mm: the run moved the actuator";
        for (const auto& [when, plant] :
             {std::pair{"after the run", afterRun}, std::pair{"after Accept Gains", afterAccept}}) {
            EXPECT_NEAR(plant.displacement, atRest.displacement, kBackDisplacement) << "mm, " << when;
            EXPECT_NEAR(plant.force, atRest.force, kBackForce) << "kN, " << when;
        }
        EXPECT_TRUE(sawProgress) << "the tuner's completion ended the progress dialog";
        EXPECT_EQ(session.modals().pendingSteps(), 0u);
        const std::vector<std::string> sent = session.calls();
        EXPECT_EQ(count(sent, "ATStartAutoTune"), 1u);
        EXPECT_EQ(count(sent, "ATGetAutoTuneValues"), 1u);
        EXPECT_GE(count(sent, "SgcSetPidfGains"), 1u) << "the accepted gains are sent";
        // The tuner's proposal from the stand's response is taken.
        EXPECT_NE(pidf->gain(PIDF::GainP), p);
        EXPECT_GT(pidf->gain(PIDF::GainP), 0.0f);
        EXPECT_NE(previousP, newP) << "the result dialog shows the previous and the new P";
        // Under the table: an offset falls to a tenth in ln 10 times P / I.
        ASSERT_GT(pidf->gain(PIDF::GainI), 0.0f);
        EXPECT_EQ(integralLine,
                  Text::format(Text::resource(7505), std::log(10.0) * pidf->gain(PIDF::GainP) / pidf->gain(PIDF::GainI))
                      .toUtf8())
            << "the result window says what the accepted integral does";
        EXPECT_EQ(pressureLine, "Pressure: the gains hold at High, slower at Low")
            << "the result window says at which pressure the gains hold";
        EXPECT_NEAR(std::stof(shown(gainLine(PIDF::GainP))), pidf->gain(PIDF::GainP),
                    1e-4f * std::abs(pidf->gain(PIDF::GainP)))
            << "the tuning window shows the accepted P";
        EXPECT_TRUE(session.awaitStation([&] { return session.system()->testsRunning == 0; }));
        standHydraulics(session, *channel, false);
        if (VWindow* modes = session.window(Text::resource(7414))) {
            EXPECT_NE(dynamic_cast<ChoiceBox*>(Hands{session, modes}.at(Text(u"Mode Type:"))), nullptr)
                << "hydraulics off: the type can be chosen again";
        }
    }

    // One gain by hand: the integral gain typed into its edit line.
    session.clearCalls();
    const Hands byHand{session, tuning};
    byHand.typeIn(gainLine(PIDF::GainI), Text(u"0.2"));
    EXPECT_FLOAT_EQ(pidf->gain(PIDF::GainI), 0.2f);
    EXPECT_FLOAT_EQ(std::stof(shown(gainLine(PIDF::GainI))), 0.2f);
    if (controller(session)) {
        EXPECT_EQ(count(session.calls(), "SgcSetPidfGains"), 1u);
    }
    session.picture(kTuningStep, tuning);
}

void setDetectorsAndActions(OperatorSession& session)
{
    InputSignal* load = definedInput(session, u"Force");
    ControllerCtrlChan* channel = axial(session);
    ASSERT_TRUE(load && channel);
    const Text loadName = load->getName();
    session.clearCalls();

    // The force input's limits: the upper one takes the hydraulics off, the lower
    // one is only indicated.
    VWindow* adjust = session.open({kAdjust, Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    const Hands signal{session, adjust};
    signal.pick(Text::resource(3401), loadName);
    VWindow* limits = signal.at(Text::resource(3432));
    ASSERT_NE(limits, nullptr);
    const Hands limit{session, limits};
    std::vector<ChoiceBox*> actions = session.probe(limits).all<ChoiceBox>();
    ASSERT_EQ(actions.size(), 2u) << "an action beside each limit";
    EXPECT_TRUE(offers(actions[0], "Indicate") && offers(actions[0], "Hydraulics Off"));
    limit.type(Text(u"Upper Limit"), Text(u"80"));
    limit.type(Text(u"Lower Limit"), Text(u"-80"));
    limit.pickIn(actions[0], Text(u"Hydraulics Off"));
    limit.pickIn(actions[1], Text(u"Indicate"));
    // A lower limit above the upper one is refused with its message and not kept.
    session.modals().answerMessage(MessageBoxResult::Ok, Text::resource(1241));
    EXPECT_FALSE(session.probe(limits).type(limit.at(Text(u"Lower Limit")), Text(u"90")));
    session.settle();
    EXPECT_EQ(std::stof(limit.text(Text(u"Upper Limit"))), 80.0f);
    EXPECT_EQ(std::stof(limit.text(Text(u"Lower Limit"))), -80.0f);
    EXPECT_EQ(shown(actions[0]), "Hydraulics Off");
    EXPECT_EQ(shown(actions[1]), "Indicate");
    std::vector<TextBxView*> units = session.probe(limits).all<TextBxView>();
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(units.front()->getText(), load->unitList.getSelectedName())
        << "the limits are shown in the input's unit";
    session.picture(kDetectorStep, adjust);

    // Action 5 holds the channel in its PIDF mode.
    VWindow* editor = session.open({kEdit, Text::resource(2511)}, Text::resource(6430));
    ASSERT_NE(editor, nullptr);
    const Hands action{session, editor};
    action.pick(Text::resource(6431), Text(u"Action 5"));
    action.pick(Text(u"Action Type:"), Text(u"Hold"));
    action.type(Text(u"Action Name:"), Text(u"Hold Axial"));
    action.pick(Text::resource(6435), Text(u"Axial"));
    EXPECT_TRUE(offers(action.at(Text(u"Control Mode:")), "Displacement"));
    action.pick(Text(u"Control Mode:"), Text(u"Displacement"));
    EXPECT_EQ(action.text(Text(u"Action Type:")), "Hold");
    EXPECT_EQ(action.text(Text(u"Action Name:")), "Hold Axial");
    EXPECT_EQ(action.text(Text(u"Control Mode:")), "Displacement");
    session.picture(kDetectorStep, editor);
    // Done with the actions: the editor, which shows the first slot whenever its
    // configuration is read, is closed.
    editor->close();
    session.settle();

    // The error detector: the hold on too large an error, an indication on too small
    // a one; the PIDF mode's error band, which its definition left at the top of the
    // feedback's range on both sides: the minimum comes down first.
    VWindow* errors = session.open({kAdjust, Text::resource(2519)}, Text::resource(6401));
    ASSERT_NE(errors, nullptr);
    const Hands error{session, errors};
    EXPECT_EQ(error.text(Text::resource(6402)), "Axial");
    EXPECT_TRUE(offers(error.at(Text(u"Maximum Action:")), "Hold Axial")) << "the new action is offered";
    error.pick(Text(u"Maximum Action:"), Text(u"Hold Axial"));
    error.pick(Text(u"Minimum Action:"), Text(u"Indicate"));
    EXPECT_EQ(error.text(Text::resource(6403)), "Displacement");
    EXPECT_EQ(error.text(Text(u"Minimum:")), error.text(Text(u"Maximum:")));
    error.type(Text(u"Minimum:"), Text(u"1"));
    error.type(Text(u"Maximum:"), Text(u"5"));
    EXPECT_EQ(error.text(Text(u"Maximum Action:")), "Hold Axial");
    EXPECT_EQ(error.text(Text(u"Minimum Action:")), "Indicate");
    EXPECT_EQ(std::stof(error.text(Text(u"Maximum:"))), 5.0f);
    EXPECT_EQ(std::stof(error.text(Text(u"Minimum:"))), 1.0f);
    session.picture(kDetectorStep, errors);

    const std::vector<std::string> sent = session.calls();
    if (controller(session)) {
        EXPECT_GE(count(sent, "AioSetADLimit"), 2u) << "both limits";
        EXPECT_GE(count(sent, "ActSetHoldParms"), 1u);
        // The last band sent (the input polls may run in between on a slow machine).
        const auto band = std::find_if(sent.rbegin(), sent.rend(), [](const std::string& call) {
            return call.rfind("SgcSetErrLimitValues(", 0) == 0;
        });
        ASSERT_NE(band, sent.rend());
        EXPECT_NE(band->find(", 1, 1, 5)"), std::string::npos) << "mode 1's band as the operator left it";
    } else {
        EXPECT_TRUE(sent.empty()) << "total simulation sends nothing";
    }
}


void refuseATuneUnderAPanelCommand(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    ControllerCtrlChan* channel = axial(session);
    ASSERT_NE(channel, nullptr);
    const StationHands hands = session.panel();
    standHydraulics(session, *channel, true);
    ASSERT_TRUE(hands.startLevel(1, 0.5));
    VWindow* tuning = session.window(Text::resource(7431));
    if (!tuning)
        tuning = session.open({kAdjust, Text::resource(2518)}, Text::resource(7431));
    ASSERT_NE(tuning, nullptr);
    VWindow* autoTune = Hands{session, tuning}.at(Text(u"Auto Tune..."));
    ASSERT_NE(autoTune, nullptr);
    session.clearCalls();
    // Refused while the panel's level drives the channel, and told where to stop it.
    session.modals().answerMessage(
        MessageBoxResult::Ok, Text(u"Auto tuning cannot start while test applications are running: stop them (Stop on "
                                   u"the station panel's Commands page), then start auto tuning again."));
    EXPECT_TRUE(session.probe(tuning).click(autoTune));
    session.settle();
    EXPECT_EQ(session.modals().pendingSteps(), 0u) << "the refusal was not told";
    EXPECT_EQ(count(session.calls(), "ATStartAutoTune"), 0u) << "the tuner took the channel from the panel's command";
    // The panel's command still runs and the panel says so.
    ASSERT_NE(StationControls::simulated(), nullptr);
    EXPECT_TRUE(StationControls::simulated()->commandRunning(1));
    hands.window()->refresh();
    EXPECT_TRUE(hands.window()->commandStop(1)->isEnabled());
    hands.stopCommand(1);
    standHydraulics(session, *channel, false);
}

void showTheFaultWindowAboveModalDialogs(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    ControllerCtrlChan* channel = axial(session);
    ASSERT_NE(channel, nullptr);
    const StationHands hands = session.panel();
    ASSERT_NE(hands.window(), nullptr);
    // After each dialog: the window stands as before, no transient child of a dialog
    // gone; the emergency stop released.
    QPointer<QWindow> dialogWindow;
    auto afterTheDialog = [&](const char* dialog) {
        SCOPED_TRACE(dialog);
        session.settle();
        VWindow* faults = session.window(Text::resource(2050));
        ASSERT_NE(faults, nullptr);
        QWindow* parent = faults->windowHandle() ? faults->windowHandle()->transientParent() : nullptr;
        EXPECT_TRUE(!parent || (parent != dialogWindow && parent->isVisible()))
            << "the Fault Status Window still belongs to the dialog that went";
        hands.resetInterlocks();
        EXPECT_TRUE(session.awaitStation([&] { return workflow::faultsShown(session).empty(); }))
            << "the emergency stop released at the panel is still listed";
    };

    // Assign Sensor over Edit Input Signals, on the Load input.
    VWindow* editor = session.window(Text::resource(3400));
    if (!editor)
        editor = session.open({kEdit, Text::resource(2507)}, Text::resource(3400));
    ASSERT_NE(editor, nullptr);
    const Hands inputs{session, editor};
    VWindow* slotChoice = inputs.at(Text::resource(3401));
    bool found = false;
    for (const std::string& slot : offered(slotChoice)) {
        inputs.pickIn(slotChoice, Text::fromUtf8(slot));
        if ((found = inputs.text(Text(u"Signal Name:")) == "Load"))
            break;
    }
    ASSERT_TRUE(found) << "no input named Load";
    InsideTheModalLoop real;
    real.during = [&](ModalRequest& r) {
        dialogWindow = r.dialog ? r.dialog->windowHandle() : nullptr;
        emergencyStopAboveTheDialog(session, r, "Assign Sensor dialog");
    };
    ModalDriver* scripted = ModalDriver::install(&real);
    inputs.click(Text(u"Assign Sensor"));
    ModalDriver::install(scripted);
    EXPECT_TRUE(real.ran) << "the Assign Sensor dialog did not open";
    afterTheDialog("Assign Sensor");

    // The Auto Tuning dialog with the hydraulics on: the program runs the tuning as a
    // test application (Program State: Run) until the emergency stop takes the
    // hydraulics off, when nothing runs any more.
    standHydraulics(session, *channel, true);
    VWindow* tuning = session.window(Text::resource(7431));
    if (!tuning)
        tuning = session.open({kAdjust, Text::resource(2518)}, Text::resource(7431));
    ASSERT_NE(tuning, nullptr);
    VWindow* autoTune = Hands{session, tuning}.at(Text(u"Auto Tune..."));
    ASSERT_NE(autoTune, nullptr);
    InsideTheModalLoop tuner;
    std::string stateBefore, stateAfter;
    tuner.during = [&](ModalRequest& r) {
        dialogWindow = r.dialog ? r.dialog->windowHandle() : nullptr;
        session.awaitStation([&] { return session.system()->testsRunning == 1; });
        stateBefore = programState(session);
        emergencyStopAboveTheDialog(session, r, "Auto Tuning dialog");
        session.awaitStation([&] { return session.system()->hydraulicsOn == 0; });
        stateAfter = programState(session);
    };
    scripted = ModalDriver::install(&tuner);
    EXPECT_TRUE(session.probe(tuning).click(autoTune));
    ModalDriver::install(scripted);
    EXPECT_TRUE(tuner.ran) << "the Auto Tuning dialog did not open";
    EXPECT_EQ(stateBefore, Text::resource(2012).toUtf8()) << "the tuning with the hydraulics on is no Run";
    EXPECT_NE(stateAfter, Text::resource(2012).toUtf8())
        << "Program State: Run with the emergency stop latched and nothing running";
    EXPECT_TRUE(session.awaitStation([&] { return session.system()->testsRunning == 0; }));
    afterTheDialog("Auto Tuning");
}

void stopTheStandUnderAutoTuning(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    ControllerCtrlChan* channel = axial(session);
    ASSERT_NE(channel, nullptr);
    const StationHands hands = session.panel();
    StationPanel* panel = hands.window();
    StationControls* station = StationControls::simulated();
    ASSERT_TRUE(panel && station);
    standHydraulics(session, *channel, true);
    VWindow* tuning = session.window(Text::resource(7431));
    if (!tuning)
        tuning = session.open({kAdjust, Text::resource(2518)}, Text::resource(7431));
    ASSERT_NE(tuning, nullptr);
    VWindow* autoTune = Hands{session, tuning}.at(Text(u"Auto Tune..."));
    ASSERT_NE(autoTune, nullptr);

    // The Auto Tuning dialog runs its own modal loop as the program runs it (not the
    // script's), and the operator reaches for the panel's Emergency Stop meanwhile: a
    // mouse click, delivered as the window system delivers it.
    struct WhileModal : ModalDriver
    {
        std::function<void()> during;
        bool ran = false;
        int run(ModalRequest& r) override
        {
            if (r.kind != ModalRequest::Kind::Dialog || !r.runLoop)
                return 0;
            QTimer::singleShot(0, [this, &r] {
                ran = true;
                during();
                if (r.isOpen && r.isOpen() && r.endFromOutside)
                    r.endFromOutside();
            });
            return r.runLoop();
        }
    } real;
    bool modal = false;
    real.during = [&] {
        modal = QApplication::activeModalWidget() != nullptr;
        QPushButton* stop = panel->emergencyStopButton();
        QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          stop->mapTo(panel, stop->rect().center()));
    };
    ModalDriver* scripted = ModalDriver::install(&real);
    EXPECT_TRUE(session.probe(tuning).click(autoTune));
    ModalDriver::install(scripted);
    session.settle();
    EXPECT_TRUE(real.ran) << "the Auto Tuning dialog did not open";
    EXPECT_TRUE(modal) << "the Auto Tuning dialog was not modal";
    EXPECT_TRUE(station->emergencyStopped()) << "the panel's Emergency Stop was blocked by the Auto Tuning dialog";
    EXPECT_EQ(session.stand().manifold(1), StationControls::Off) << "the stand runs on";
    EXPECT_TRUE(session.awaitStation([&] { return session.system()->hydraulicsOn == 0; }));
    // The run ends with its dialog: the test application it started is over once the
    // controller's end of it has come back; until then File > Exit says tests run.
    EXPECT_TRUE(session.awaitStation([&] { return session.system()->testsRunning == 0; }))
        << "the auto-tuning run still counts as a running test";
    EXPECT_EQ(count(session.calls(), "ATStartAutoTune"), 0u);
    // The emergency stop released at the panel.
    hands.resetInterlocks();
    EXPECT_FALSE(station->emergencyStopped());
}

void stopTheStandUnderAnAutoTuningRun(OperatorSession& session)
{
    if (session.runMode() != KRMObject::RealController)
        return;
    ControllerCtrlChan* channel = axial(session);
    ASSERT_NE(channel, nullptr);
    const StationHands hands = session.panel();
    StationControls* station = StationControls::simulated();
    ASSERT_NE(station, nullptr);
    // Where the channel's loop holds once the hydraulics come on, from where the
    // actuator stood: its own offset against the valve's balance.
    session.useSteppedStand(true);
    const StandProbe::Plant off = session.stand().plant(1);
    standHydraulics(session, *channel, true);
    session.stepStand(5.0);
    const StandProbe::Plant atRest = session.stand().plant(1);
    const double holdOffset = atRest.displacement - off.displacement;
    VWindow* tuning = session.window(Text::resource(7431));
    if (!tuning)
        tuning = session.open({kAdjust, Text::resource(2518)}, Text::resource(7431));
    ASSERT_NE(tuning, nullptr);
    VWindow* autoTune = Hands{session, tuning}.at(Text(u"Auto Tune..."));
    ASSERT_NE(autoTune, nullptr);
    session.clearCalls();

    // The run under way, the valve open and the actuator moving: the operator presses
    // the panel's Emergency Stop.
    StandProbe::Plant stopped;
    session.modals().runDialog([&](ModalRequest& request) {
        const Hands start{session, static_cast<VWindow*>(request.dialog)};
        start.type(Text(u"End Level 1:"), Text(u"-5"));
        start.type(Text(u"End Level 2:"), Text(u"5"));
        start.click(Text(u"Start Auto Tuning"));
    });
    session.modals().answerMessage(MessageBoxResult::Ok, Text::resource(7491));
    session.modals().runDialog([&](ModalRequest& request) {
        EXPECT_EQ(static_cast<VWindow*>(request.dialog)->title(), Text::resource(7480));
        for (int i = 0; i < 300 && std::abs(session.stand().plant(1).displacement - atRest.displacement) <= 0.6;
             ++i) {
            session.stepStand(0.01);
            session.awaitEvents();
        }
        hands.emergencyStop();
        stopped = session.stand().plant(1);
        // The program learns of it through its event thread, ends the run and tells.
        EXPECT_TRUE(session.awaitStation([&] { return !request.isOpen(); }))
            << "the run went on after the E-stop";
    });
    // Told where the actuator was left, and why.
    session.modals().answerMessage(MessageBoxResult::Ok);
    EXPECT_TRUE(session.probe(tuning).click(autoTune));
    session.settle();
    EXPECT_EQ(session.modals().pendingSteps(), 0u);
    EXPECT_TRUE(station->emergencyStopped());
    EXPECT_GT(std::abs(stopped.displacement - atRest.displacement), 0.6)
        << "mm: the run had moved the actuator";
    const std::vector<std::string> messages = session.modals().messages();
    const bool told = std::any_of(messages.begin(), messages.end(), [](const std::string& text) {
        return text.find("Auto tuning left the actuator at ") != std::string::npos &&
               text.find("It was not returned there: the hydraulics went off.") != std::string::npos;
    });
    EXPECT_TRUE(told) << "the operator was not told where the actuator was left";
    EXPECT_EQ(count(session.calls(), "ATGetAutoTuneValues"), 0u) << "no results after an emergency stop";

    // Nothing moves afterwards: not while stopped, not once the interlocks are reset and
    // the hydraulics are on again. The channel's loop then holds where the stop left the
    // actuator, by the same offset it holds by whenever the hydraulics come on; the
    // tuner takes no return up again and leaves no valve open.
    session.stepStand(1.0);
    const StandProbe::Plant left = session.stand().plant(1);
    EXPECT_NEAR(left.displacement, stopped.displacement, 0.01)
        << "mm: the actuator moved with the pressure off (beyond the oil column's give as it stopped)";
    hands.resetInterlocks();
    EXPECT_FALSE(station->emergencyStopped());
    standHydraulics(session, *channel, true);
    session.stepStand(5.0);
    const StandProbe::Plant held = session.stand().plant(1);
    EXPECT_NEAR(held.displacement, left.displacement + holdOffset, 0.01)
        << "mm: the actuator moved when the hydraulics came back (the loop's own offset "
        << holdOffset << " mm)";
    session.stepStand(2.0);
    EXPECT_NEAR(session.stand().plant(1).displacement, held.displacement, kBackDisplacement) << "mm: it moves on";
    EXPECT_NEAR(session.stand().plant(1).force, held.force, kBackForce) << "kN";
    session.useSteppedStand(false);
    standHydraulics(session, *channel, false);
}

} // namespace workflow
