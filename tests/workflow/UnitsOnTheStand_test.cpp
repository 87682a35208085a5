// Units an operator can trust. On the controller, with the stand holding a load, the
// operator picks units for the force and the displacement (N, then lbf; in) and for a
// constant (N), and in a second run works with the English unit set. Every number the
// windows show for those signals is compared with the stand's value converted by a
// factor worked out here (1 kN = 1000 N = 224.809 lbf = 0.224809 kip; 1 mm =
// 0.0393701 in); a limit typed in lbf trips where the stand's force passes it, and a
// constant typed in N reaches the controller in kN.
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "shell/CorvantaViews.h"
#include "editors/signals/PanelCalculationView.h"
#include "monitors/MeterDispView.h"
#include "monitors/PodDefinition.h"
#include "platform/parameters/UnitAssignmentTableId.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VFont.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/VWindow.h"
#include "signals/InputSignal.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/ShownNumber.h"
#include "tests/workflow/StandRecorder.h"
#include "tests/workflow/StationHands.h"
#include "tests/workflow/WorkflowSteps.h"

#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kAxial = 1;
// The factors, from the definitions of the pound-force and the inch.
constexpr double kPoundForceInKN = 4.4482216152605e-3;
constexpr double kLbfPerKN = 1.0 / kPoundForceInKN; // 224.809
constexpr double kInPerMm = 1.0 / 25.4;             // 0.0393701
// The transducers' noise (peak) in kN and mm, with a margin for the level's settling.
constexpr double kLoadNoise = 0.01, kStrokeNoise = 0.002;

std::string trimmed(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

InputSignal* inputNamed(OperatorSession& s, const char16_t* name)
{
    auto* input = cvCast<InputSignal>(s.system()->findSignalNamed(Text(name)));
    EXPECT_NE(input, nullptr) << Text(name).toUtf8();
    return input;
}

using workflow::pickLabelled;
using workflow::typeLabelled;

std::string textOf(OperatorSession& s, VWindow* window, const Text& label)
{
    VWindow* control = s.probe(window).byLabel(label);
    EXPECT_NE(control, nullptr) << "no control labelled " << label.toUtf8();
    return control ? OperatorSession::shownIn(control) : std::string();
}

using workflow::selectInBar;

// Edit > Input Signals: the input's display unit.
void pickUnit(OperatorSession& s, const char16_t* input, const char16_t* unit)
{
    VWindow* editor = s.open({Text::resource(2506), Text::resource(2507)}, Text::resource(3400));
    ASSERT_NE(editor, nullptr);
    // The selection names the slots; the one holding the input shows its name.
    VWindow* selection = s.probe(editor).byLabel(Text::resource(3401));
    ASSERT_NE(selection, nullptr);
    bool found = false;
    for (const std::string& slot : OperatorSession::offeredBy(selection)) {
        ASSERT_TRUE(s.probe(editor).pick(selection, Text::fromUtf8(slot)));
        s.settle();
        if (textOf(s, editor, Text::resource(3403)) == Text(input).toUtf8()) {
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "no slot holds " << Text(input).toUtf8();
    pickLabelled(s, editor, Text::resource(3406), Text(unit));
    EXPECT_EQ(textOf(s, editor, Text::resource(3406)), Text(unit).toUtf8());
    editor->close();
    s.settle();
}

// What a signal should show: its unit and the factor from the stand's unit.
struct Shown
{
    const char16_t* input;
    const char* unit;
    double factor;
    double noise; // in the stand's unit
};

// Every window that shows a value of the two inputs, read against the stand.
// The stand's time when the running max/min meter on the force was defined; none
// without the meter.
double meterDefinedAt = -1.0;

// Edit > Meters: meter 1, the running maximum and minimum of the force.
void defineMeter(OperatorSession& s, StandRecorder& stand)
{
    VWindow* editor = s.open({u"Edit", u"Meters"}, u"Edit Meters");
    ASSERT_NE(editor, nullptr);
    selectInBar(s, editor, u"Meter 1");
    pickLabelled(s, editor, u"Type:", u"Running Max/Min");
    pickLabelled(s, editor, u"Signal:", u"Load");
    editor->close();
    s.settle();
    meterDefinedAt = stand.now();
}

void expectWindowsShow(OperatorSession& s, StandRecorder& stand, const Shown& load, const Shown& stroke,
                       const std::string& when, bool withBand = true)
{
    InputSignal* loadInput = inputNamed(s, u"Load");
    InputSignal* strokeInput = inputNamed(s, u"Stroke");
    ASSERT_TRUE(loadInput && strokeInput);
    stand.run(1.0);

    // Display Input Signals: each row's value and unit at the last poll of the inputs.
    VWindow* display = s.open({u"Display", u"Input Signals"}, Text::resource(5401));
    ASSERT_NE(display, nullptr);
    stand.run(0.5);
    const std::optional<double> inputPoll = s.stand().lastCallTime("AioADReadAllPlusSgc");
    ASSERT_TRUE(inputPoll);
    for (const auto& [expected, input] : {std::pair{load, loadInput}, std::pair{stroke, strokeInput}}) {
        const std::string what = when + ": Display Input Signals, " + Text(expected.input).toUtf8();
        PanelCalculationView* row = nullptr;
        for (PanelCalculationView* r : s.probe(display).all<PanelCalculationView>())
            if (r->getSignal() == input)
                row = r;
        ASSERT_NE(row, nullptr) << what;
        EXPECT_EQ(trimmed(row->unitBox()->getText().toUtf8()), expected.unit) << what;
        const double reading = stand.reading(stand.at(*inputPoll), input->channel);
        ShownNumber::in(row->valueBox()).expectNear(reading * expected.factor, expected.noise * expected.factor, what);
    }
    display->close();
    s.settle();

    // The station's pane: name, value and unit of each row at the last pane poll.
    const StationHands hands = s.panel();
    const std::optional<double> panePoll =
        std::max(s.stand().lastCallTime("PaneUpdate"), s.stand().lastCallTime("PaneWriteAttrAtFW"));
    ASSERT_TRUE(panePoll);
    for (const auto& [expected, input] : {std::pair{load, loadInput}, std::pair{stroke, strokeInput}}) {
        const std::string what = when + ": the pane's row of " + Text(expected.input).toUtf8();
        const std::string row = hands.paneRowNamed(Text(expected.input).toUtf8());
        ASSERT_GE(row.size(), 31u) << what;
        EXPECT_EQ(trimmed(row.substr(30)), expected.unit) << what;
        const double reading = stand.reading(stand.at(*panePoll), input->channel);
        ShownNumber::read(row.substr(18, 11)).expectNear(reading * expected.factor, expected.noise * expected.factor,
                                                        what);
    }

    // Display Meters: the force's running maximum and minimum since the meter was
    // defined, the stand holding its level all the while.
    if (meterDefinedAt >= 0.0) {
        VWindow* meters = s.open({u"Display", u"Meters"}, u"Display Meters");
        ASSERT_NE(meters, nullptr);
        stand.run(1.0);
        const std::optional<double> meterPoll = s.stand().lastCallTime("DrpGetValue");
        ASSERT_TRUE(meterPoll && *meterPoll > meterDefinedAt) << "the meters read nothing";
        MeterDispView* view = workflow::meterView(s, meters, u"Meter 1");
        ASSERT_NE(view, nullptr);
        const auto [high, low] = stand.extremes(loadInput->channel, meterDefinedAt, *meterPoll);
        const double middle = (high + low) / 2.0, spread = (high - low) / 2.0 + load.noise;
        for (int which : {0, 1}) {
            const std::string what = when + ": the running " + (which == 0 ? "maximum" : "minimum") + " of the force";
            EXPECT_EQ(trimmed(view->unitBox(which)->getText().toUtf8()), load.unit) << what;
            ShownNumber::in(view->valueBox(which)).expectNear(middle * load.factor, spread * load.factor, what);
        }
        meters->close();
        s.settle();
    }

    // The force's limits in Adjust Input Signals: 80 kN and -80 kN as the detectors
    // step left them, in the force's unit, and the unit box beside them.
    VWindow* adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    pickLabelled(s, adjust, Text::resource(3401), Text(u"Load"));
    {
        const std::string what = when + ": the force's limits";
        const double upper = std::stod(textOf(s, adjust, Text(u"Upper Limit")));
        const double lower = std::stod(textOf(s, adjust, Text(u"Lower Limit")));
        EXPECT_NEAR(upper, 80.0 * load.factor, 1e-5 * 80.0 * load.factor) << what;
        EXPECT_NEAR(lower, -80.0 * load.factor, 1e-5 * 80.0 * load.factor) << what;
        VWindow* limits = s.probe(adjust).byLabel(Text::resource(3432));
        ASSERT_NE(limits, nullptr);
        const std::vector<TextBxView*> units = s.probe(limits).all<TextBxView>();
        ASSERT_FALSE(units.empty()) << what;
        EXPECT_EQ(trimmed(units.front()->getText().toUtf8()), load.unit) << what;
    }
    adjust->close();
    s.settle();

    // The error detector of the displacement mode: its band of 1 to 5 mm.
    if (!withBand)
        return;
    VWindow* errors = s.open({Text::resource(2516), Text::resource(2519)}, Text::resource(6401));
    ASSERT_NE(errors, nullptr);
    {
        const std::string what = when + ": the error detector's band";
        EXPECT_NEAR(std::stod(textOf(s, errors, Text(u"Maximum:"))), 5.0 * stroke.factor, 1e-5 * 5.0 * stroke.factor)
            << what;
        EXPECT_NEAR(std::stod(textOf(s, errors, Text(u"Minimum:"))), 1.0 * stroke.factor, 1e-5 * stroke.factor) << what;
    }
    errors->close();
    s.settle();
}

// The arguments of the last call `name(...)` the program made whose argument `at` is
// `key` (any when `at` < 0), or none.
std::optional<std::vector<double>> lastCall(OperatorSession& s, const std::string& name, int at = -1, double key = 0)
{
    const std::vector<std::string> calls = s.calls(name + "(");
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        const std::size_t open = call->find('('), close = call->rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::vector<double> args;
        std::stringstream list(call->substr(open + 1, close - open - 1));
        for (std::string arg; std::getline(list, arg, ',');)
            args.push_back(std::strtod(arg.c_str(), nullptr));
        if (at < 0 || (at < static_cast<int>(args.size()) && args[static_cast<std::size_t>(at)] == key))
            return args;
    }
    return std::nullopt;
}

// The value the program last sent as an input's upper limit, and as a constant.
std::optional<double> upperLimitSent(OperatorSession& s)
{
    const auto args = lastCall(s, "AioSetADLimit", 1, 1.0);
    return args && args->size() >= 3 ? std::optional<double>((*args)[2]) : std::nullopt;
}
std::optional<double> constantSent(OperatorSession& s)
{
    const auto args = lastCall(s, "AioSetConstant");
    return args && args->size() >= 2 ? std::optional<double>(args->back()) : std::nullopt;
}

// The configuration report as File > Print Preview writes it to a text file: its lines.
std::vector<std::string> reportLines(OperatorSession& s)
{
    std::vector<std::string> lines;
    VWindow* preview = s.open({Text::resource(2500), Text::resource(2504)}, Text::resource(2001));
    EXPECT_NE(preview, nullptr);
    if (!preview)
        return lines;
    const std::filesystem::path path = s.folder() / "units-report.txt";
    s.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(path.string()));
    EXPECT_TRUE(s.choose(preview, {Text::resource(2540), Text::resource(2543)}));
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(trimmed(line));
    preview->close();
    s.settle();
    return lines;
}

// The numbers after `label` on the report's lines that begin with it and name `unit`
// (any line when `unit` is empty).
std::vector<double> reportNumbers(const std::vector<std::string>& lines, const std::string& label,
                                  const std::string& unit = {})
{
    std::vector<double> numbers;
    for (const std::string& line : lines) {
        if (line.rfind(label, 0) != 0 || (!unit.empty() && line.find(" " + unit) == std::string::npos))
            continue;
        std::stringstream words(line.substr(label.size()));
        for (std::string word; words >> word;) {
            char* end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            if (end && *end == '\0' && end != word.c_str())
                numbers.push_back(v);
        }
    }
    return numbers;
}

void unitsOnTheController(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    workflow::fillFirstPane(s, {Text(u"Load"), Text(u"Stroke")});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    StandRecorder stand(s, kAxial, {inputNamed(s, u"Load")->channel, inputNamed(s, u"Stroke")->channel});
    const StationHands hands = s.panel();
    ASSERT_TRUE(hands.hydraulicsOn());
    // The stand holds 1.2 mm, about 12 kN: a reading that a unit's factor cannot hide.
    ASSERT_TRUE(hands.startLevel(kAxial, 1.2));
    stand.run(3.0);
    ASSERT_GT(std::abs(s.standReading(inputNamed(s, u"Load")->channel)), 5.0f) << "the stand holds no load";
    defineMeter(s, stand);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const Shown kN{u"Load", "kN", 1.0, kLoadNoise}, mm{u"Stroke", "mm", 1.0, kStrokeNoise};
    expectWindowsShow(s, stand, kN, mm, "kN and mm");

    const Shown newtons{u"Load", "N", 1000.0, kLoadNoise};
    pickUnit(s, u"Load", u"N");
    expectWindowsShow(s, stand, newtons, mm, "N and mm");

    const Shown pounds{u"Load", "lbf", kLbfPerKN, kLoadNoise}, inches{u"Stroke", "in", kInPerMm, kStrokeNoise};
    pickUnit(s, u"Load", u"lbf");
    pickUnit(s, u"Stroke", u"in");
    expectWindowsShow(s, stand, pounds, inches, "lbf and in");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The station's panel shows the 1.2 mm level it was given in inches now.
    hands.window()->refresh();
    EXPECT_EQ(hands.window()->commandLevel(kAxial)->suffix().toStdString(), " in");
    EXPECT_NEAR(hands.window()->commandLevel(kAxial)->value(), 1.2 / 25.4, 0.0005);

    // The report reads as the windows: the 100 kN cell's full scale and the 80 kN
    // limit in lbf.
    {
        const std::vector<std::string> report = reportLines(s);
        const std::vector<double> fullScale = reportNumbers(report, Text::resource(3133).toUtf8(), "lbf");
        ASSERT_EQ(fullScale.size(), 2u) << "the force's full scale, in lbf";
        EXPECT_NEAR(fullScale[0], -100.0 * kLbfPerKN, 0.1);
        EXPECT_NEAR(fullScale[1], 100.0 * kLbfPerKN, 0.1);
        const std::vector<double> upper = reportNumbers(report, Text::resource(6041).toUtf8());
        EXPECT_NE(std::find_if(upper.begin(), upper.end(),
                               [](double v) { return std::abs(v - 80.0 * kLbfPerKN) < 0.1; }),
                  upper.end())
            << "the force's upper limit, 80 kN, in lbf";
    }

    // A limit typed as 4000 lbf is 17.79 kN on the controller.
    s.clearCalls();
    VWindow* adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    pickLabelled(s, adjust, Text::resource(3401), Text(u"Load"));
    typeLabelled(s, adjust, Text(u"Upper Limit"), Text(u"4000"));
    EXPECT_EQ(std::stod(textOf(s, adjust, Text(u"Upper Limit"))), 4000.0);
    const double limitKN = 4000.0 * kPoundForceInKN; // 17.7929
    const std::optional<double> sent = upperLimitSent(s);
    ASSERT_TRUE(sent) << "the limit went to no controller";
    EXPECT_NEAR(*sent, limitKN, 1e-4);
    // The cell's 100 kN range reads in lbf as well.
    char range[32];
    std::snprintf(range, sizeof range, "%g lbf", 100.0 * kLbfPerKN);
    EXPECT_EQ(textOf(s, adjust, Text(u"Range:")), range);
    s.picture(7, adjust, "units-adjust-input-signals-lbf");
    adjust->close();
    s.settle();

    // The stand at 12 kN stays on; a cycle that climbs through the limit trips it
    // as the force passes 17.79 kN, not before and not at 4000 kN.
    stand.run(2.0);
    ASSERT_EQ(s.system()->hydraulicsOn, 1) << "12 kN tripped a 4000 lbf limit";
    // The panel takes the amplitude in the stroke's unit, inches now: 2 mm.
    ASSERT_TRUE(hands.startCycle(kAxial, StationControls::Shape::Sine, 2.0 * kInPerMm, 0.1));
    double peakBefore = -1e9;
    for (int i = 0; i < 400 && s.system()->hydraulicsOn == 1; ++i) {
        peakBefore = std::max(peakBefore, static_cast<double>(s.standReading(inputNamed(s, u"Load")->channel)));
        stand.run(0.02);
    }
    EXPECT_EQ(s.system()->hydraulicsOn, 0) << "the 4000 lbf limit did not trip";
    EXPECT_GT(peakBefore, limitKN - 0.5) << "tripped before the force reached 17.79 kN";
    const auto [high, low] = stand.extremes(inputNamed(s, u"Load")->channel, stand.now() - 10.0, stand.now());
    (void)low;
    EXPECT_GT(high, limitKN) << "the force crossed the limit";
    EXPECT_LT(high, limitKN + 1.5) << "the hydraulics went off as the force passed 17.79 kN";
    // The trip stopped the cycle: its test application ended with it.
    EXPECT_TRUE(s.awaitStation([&] { return s.system()->testsRunning == 0; }));

    // A constant of force typed as 2 N reaches the controller as 0.002 kN.
    VWindow* constants = s.open({Text::resource(2506), Text::resource(2510)}, Text::resource(3410));
    ASSERT_NE(constants, nullptr);
    typeLabelled(s, constants, Text::resource(3413), Text(u"Preload"));
    pickLabelled(s, constants, Text::resource(3414), Text(u"Force"));
    pickLabelled(s, constants, Text::resource(3415), Text(u"N"));
    s.clearCalls();
    typeLabelled(s, constants, Text::resource(3416), Text(u"2"));
    const std::optional<double> constant = constantSent(s);
    ASSERT_TRUE(constant) << "the constant went to no controller";
    EXPECT_NEAR(*constant, 0.002, 1e-7);
    EXPECT_EQ(std::stod(textOf(s, constants, Text::resource(3416))), 2.0) << "shown as typed, in N";
    pickLabelled(s, constants, Text::resource(3415), Text(u"kN"));
    EXPECT_EQ(std::stod(textOf(s, constants, Text::resource(3416))), 0.002) << "the same value in kN";
    EXPECT_EQ(constantSent(s), constant) << "a unit pick sends no new value";
    constants->close();
    s.settle();
    // The station as it was: the pump off too.
    EXPECT_TRUE(hands.hydraulicsOff());
}

// The English set: the inputs follow it (kip, in) in every window; a limit typed in
// kip reaches the controller in kN.
void unitsOfTheEnglishSet(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    meterDefinedAt = -1.0;
    InputSignal* load = inputNamed(s, u"Load");
    InputSignal* stroke = inputNamed(s, u"Stroke");
    ASSERT_TRUE(load && stroke);
    EXPECT_EQ(load->unitSymbol, Text(u"kip"));
    EXPECT_EQ(stroke->unitSymbol, Text(u"in"));
    workflow::fillFirstPane(s, {Text(u"Load"), Text(u"Stroke")});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    StandRecorder stand(s, kAxial, {load->channel, stroke->channel});
    const StationHands hands = s.panel();
    ASSERT_TRUE(hands.hydraulicsOn());
    // The station's panel speaks the operator's units: a level typed there is in
    // inches, as the feedback (the stroke) shows, and the stand goes to it in mm. While
    // the panel drives the stand the main window's program state says it runs.
    // The panel learns the feedback's unit once the program's poll knows the channel's mode.
    stand.run(3.5);
    hands.window()->refresh();
    EXPECT_EQ(hands.window()->commandLevel(kAxial)->suffix().toStdString(), " in");
    const double typed = 0.047; // in, as the panel's three decimals hold it
    ASSERT_TRUE(hands.startLevel(kAxial, typed));
    stand.run(3.0);
    EXPECT_NEAR(hands.window()->commandLevel(kAxial)->value(), typed, 1e-9) << "the level stays as typed";
    EXPECT_EQ(textOf(s, s.mainWindow(), Text::resource(2075)), "Run");
    ASSERT_GT(std::abs(s.standReading(load->channel)), 5.0f) << "the stand holds no load";

    // The limits as detectorsInEnglishUnits left them: 80 kN, typed as 17.9847 kip.
    const Shown kip{u"Load", "kip", kLbfPerKN / 1000.0, kLoadNoise}, inches{u"Stroke", "in", kInPerMm, kStrokeNoise};
    expectWindowsShow(s, stand, kip, inches, "the English set", false);

    s.clearCalls();
    VWindow* adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    pickLabelled(s, adjust, Text::resource(3401), Text(u"Load"));
    typeLabelled(s, adjust, Text(u"Upper Limit"), Text(u"4"));
    const std::optional<double> sent = upperLimitSent(s);
    ASSERT_TRUE(sent);
    EXPECT_NEAR(*sent, 4.0 * kPoundForceInKN * 1000.0, 1e-4) << "4 kip is 17.79 kN";
    // 50 kip (222 kN) lies beyond the 100 kN cell: refused, quoting the cell's range in kip.
    s.modals().answerMessage(MessageBoxResult::Ok);
    EXPECT_FALSE(s.probe(adjust).type(s.probe(adjust).byLabel(Text(u"Upper Limit")), Text(u"50")));
    s.settle();
    ASSERT_FALSE(s.modals().messages().empty());
    const std::string refusal = s.modals().messages().back();
    EXPECT_NE(refusal.find("50 kip is outside its range"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("22.48"), std::string::npos) << "100 kN quoted in kip: " << refusal;
    EXPECT_EQ(std::stod(textOf(s, adjust, Text(u"Upper Limit"))), 4.0) << "the refused value is not kept";
    char range[32];
    std::snprintf(range, sizeof range, "%g kip", 100.0 * kLbfPerKN / 1000.0);
    EXPECT_EQ(textOf(s, adjust, Text(u"Range:")), range) << "the cell's 100 kN range in kip";
    s.picture(7, adjust, "units-adjust-input-signals-kip");
    adjust->close();
    s.settle();
    hands.stopCommand(kAxial);
    EXPECT_TRUE(s.awaitStation([&] { return s.system()->testsRunning == 0; }));
    EXPECT_EQ(textOf(s, s.mainWindow(), Text::resource(2075)), "Stop") << "the command ended; the keys said Stop";
    EXPECT_TRUE(hands.hydraulicsOff());
}

// The detectors step types its limits and band in kN and mm; under the English set
// they are typed in kip and in, converted here.
void detectorsInEnglishUnits(OperatorSession& s)
{
    VWindow* adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    pickLabelled(s, adjust, Text::resource(3401), Text(u"Load"));
    typeLabelled(s, adjust, Text(u"Upper Limit"), Text::fromUtf8(std::to_string(80.0 * kLbfPerKN / 1000.0)));
    typeLabelled(s, adjust, Text(u"Lower Limit"), Text::fromUtf8(std::to_string(-80.0 * kLbfPerKN / 1000.0)));
    adjust->close();
    s.settle();
}

// File > Save... and File > Open... through the main window's File menu; the open's
// save question answered No.
void saveThroughMenu(OperatorSession& s, const std::filesystem::path& path)
{
    s.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(path.string()));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2502)}));
    s.settle();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
}

// File > Open over an Adjust Input Signals window that stays on the screen with its
// controls: the file's unit for the force shows in the kept controls, and a limit
// typed there after the open reaches the controller by that unit.
void unitsOverAKeptWindow(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    VWindow* adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    pickLabelled(s, adjust, Text::resource(3401), Text(u"Load"));
    const std::filesystem::path inKN = s.folder() / "load-in-kn.cvc", inLbf = s.folder() / "load-in-lbf.cvc";
    // Display Input Signals stays open too, its rows kept over each open.
    VWindow* display = s.open({u"Display", u"Input Signals"}, Text::resource(5401));
    ASSERT_NE(display, nullptr);
    auto unitShown = [&](const char16_t* input) {
        for (PanelCalculationView* row : s.probe(display).all<PanelCalculationView>())
            if (row->nameButton()->getButtonText() == Text(input))
                return trimmed(row->unitBox()->getText().toUtf8());
        ADD_FAILURE() << "no row of " << Text(input).toUtf8();
        return std::string();
    };
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s, inKN));
    pickUnit(s, u"Load", u"lbf");
    pickUnit(s, u"Stroke", u"in");
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s, inLbf));

    char range[32];
    ASSERT_NO_FATAL_FAILURE(s.openThroughMenu(inKN));
    ASSERT_EQ(s.window(Text::resource(3430)), adjust) << "the window was not kept";
    EXPECT_EQ(textOf(s, adjust, Text::resource(3401)), "Load");
    std::snprintf(range, sizeof range, "%g kN", 100.0);
    EXPECT_EQ(textOf(s, adjust, Text(u"Range:")), range);
    EXPECT_NEAR(std::stod(textOf(s, adjust, Text(u"Upper Limit"))), 80.0, 1e-3) << "the 80 kN limit in kN";

    EXPECT_EQ(unitShown(u"Load"), "kN");
    EXPECT_EQ(unitShown(u"Stroke"), "mm");

    ASSERT_NO_FATAL_FAILURE(s.openThroughMenu(inLbf));
    ASSERT_EQ(s.window(Text::resource(3430)), adjust) << "the window was not kept";
    ASSERT_EQ(s.window(Text::resource(5401)), display) << "the display was not kept";
    EXPECT_EQ(unitShown(u"Load"), "lbf");
    EXPECT_EQ(unitShown(u"Stroke"), "in");
    s.picture(8, display, "units-kept-display-input-signals-lbf-in");
    std::snprintf(range, sizeof range, "%g lbf", 100.0 * kLbfPerKN);
    EXPECT_EQ(textOf(s, adjust, Text(u"Range:")), range) << "the cell's 100 kN range in lbf";
    EXPECT_NEAR(std::stod(textOf(s, adjust, Text(u"Upper Limit"))), 80.0 * kLbfPerKN, 0.1)
        << "the 80 kN limit in lbf";
    // Typed into the kept control: 4000 lbf is 17.79 kN on the controller.
    s.clearCalls();
    typeLabelled(s, adjust, Text(u"Upper Limit"), Text(u"4000"));
    const std::optional<double> sent = upperLimitSent(s);
    ASSERT_TRUE(sent) << "the limit went to no controller";
    EXPECT_NEAR(*sent, 4000.0 * kPoundForceInKN, 1e-4);

    // And back: the file in kN shows kN in the same controls, and 40 typed is 40 kN.
    ASSERT_NO_FATAL_FAILURE(s.openThroughMenu(inKN));
    ASSERT_EQ(s.window(Text::resource(3430)), adjust);
    ASSERT_EQ(s.window(Text::resource(5401)), display);
    EXPECT_EQ(unitShown(u"Load"), "kN");
    EXPECT_EQ(unitShown(u"Stroke"), "mm");
    s.picture(8, display, "units-kept-display-input-signals");
    std::snprintf(range, sizeof range, "%g kN", 100.0);
    EXPECT_EQ(textOf(s, adjust, Text(u"Range:")), range);
    s.clearCalls();
    typeLabelled(s, adjust, Text(u"Upper Limit"), Text(u"40"));
    const std::optional<double> again = upperLimitSent(s);
    ASSERT_TRUE(again) << "the limit went to no controller";
    EXPECT_NEAR(*again, 40.0, 1e-4);
    s.picture(8, adjust, "units-kept-adjust-input-signals");
    adjust->close();
    s.settle();
}

// The meters at 16 points with the stand's live readings: four running max/min meters
// in a row, two on the displacement in inches and two on the force in lbf. Each value
// shows what the stand measured, to the resolution of its signal (one part in 100,000
// of the full scale, in the unit shown) with no float residue, and every value and
// unit whole on the screen without a scroll bar.
void liveReadingsAt16Points(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    InputSignal* load = inputNamed(s, u"Load");
    InputSignal* stroke = inputNamed(s, u"Stroke");
    ASSERT_TRUE(load && stroke);
    StandRecorder stand(s, kAxial, {load->channel, stroke->channel});
    const StationHands hands = s.panel();
    ASSERT_TRUE(hands.hydraulicsOn());
    ASSERT_TRUE(hands.startLevel(kAxial, 1.2));
    stand.run(3.0);
    pickUnit(s, u"Load", u"lbf");
    pickUnit(s, u"Stroke", u"in");

    struct Watched
    {
        const char16_t* meter;
        const char16_t* input;
        InputSignal* signal;
        const char* unit;
        double factor, noise;
    };
    const Watched watched[] = {{u"Meter 1", u"Stroke", stroke, "in", kInPerMm, kStrokeNoise},
                               {u"Meter 2", u"Load", load, "lbf", kLbfPerKN, kLoadNoise},
                               {u"Meter 3", u"Stroke", stroke, "in", kInPerMm, kStrokeNoise},
                               {u"Meter 4", u"Load", load, "lbf", kLbfPerKN, kLoadNoise}};
    VWindow* editor = s.open({u"Edit", u"Meters"}, u"Edit Meters");
    ASSERT_NE(editor, nullptr);
    for (const Watched& w : watched) {
        selectInBar(s, editor, w.meter);
        pickLabelled(s, editor, u"Type:", u"Running Max/Min");
        pickLabelled(s, editor, u"Signal:", w.input);
    }
    editor->close();
    s.settle();
    const double definedAt = stand.now();

    const VFont* font = s.views()->viewFont();
    ASSERT_NE(font, nullptr);
    s.modals().chooseFont(VFont(font->faceName(), 16));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2503)}));
    s.settle();

    VWindow* meters = s.open({u"Display", u"Meters"}, u"Display Meters");
    ASSERT_NE(meters, nullptr);
    ASSERT_TRUE(s.choose(meters, {Text::resource(2564), Text::resource(2566)}));
    s.settle();
    stand.run(1.0);
    s.settle();
    const std::optional<double> poll = s.stand().lastCallTime("DrpGetValue");
    ASSERT_TRUE(poll && *poll > definedAt) << "the meters read nothing";
    for (const Watched& w : watched) {
        MeterDispView* view = workflow::meterView(s, meters, w.meter);
        ASSERT_NE(view, nullptr);
        const auto [high, low] = stand.extremes(w.signal->channel, definedAt, *poll);
        const double middle = (high + low) / 2.0, spread = (high - low) / 2.0 + w.noise;
        // The step a reading means, in the unit shown, and the decimals that step has.
        const double span = (static_cast<double>(w.signal->fullScaleRange.getMaximum()) -
                             w.signal->fullScaleRange.getMinimum()) * w.factor;
        const int decimals = static_cast<int>(std::ceil(-std::log10(span / 1e5) - 1e-9));
        for (int which : {0, 1}) {
            const std::string what = Text(w.meter).toUtf8() + (which == 0 ? " maximum" : " minimum");
            const std::string text = trimmed(view->valueBox(which)->getText().toUtf8());
            EXPECT_EQ(trimmed(view->unitBox(which)->getText().toUtf8()), w.unit) << what;
            ShownNumber::in(view->valueBox(which)).expectNear(middle * w.factor, spread * w.factor, what);
            EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << what << ": " << text;
            const size_t point = text.find('.');
            const int shownDecimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
            EXPECT_LE(shownDecimals, std::max(decimals, 0)) << what << ": " << text;
        }
    }
    // Whole on the screen: no value, unit or title cut, no scroll bar.
    for (MeterDispView* v : s.probe(meters).all<MeterDispView>())
        for (const std::string& problem : s.probe(v).geometryProblems(QSize(1280, 1024)))
            ADD_FAILURE() << v->groupTitle().toUtf8() << ": " << problem;
    // Four in a row fit the station's 1280-pixel screen, their window's frame and
    // scroll bar room included; where this screen holds them, no scroll bar shows.
    int row = 0;
    for (MeterDispView* v : s.probe(meters).all<MeterDispView>())
        row += v->width();
    auto* area = meters->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    const int chrome = meters->width() - area->viewport()->width() + 16;
    EXPECT_LE(row + chrome, 1280) << "four meters in a row need " << row << " pixels at 16 points";
    const QRect screen = meters->screen()->availableGeometry();
    if (row + chrome <= screen.width()) {
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "four meters in a row scroll at 16 points";
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    }
    meters->close();
    s.settle();
    hands.stopCommand(kAxial);
    ASSERT_TRUE(hands.hydraulicsOff());
}

} // namespace

TEST(UnitsOnTheStand, PickedUnitsShowInEveryWindowAndTypedValuesReachTheControllerInStorageUnits)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::setDetectorsAndActions, unitsOnTheController,
                            workflow::exitWithoutSaving}),
              1);
}

TEST(UnitsOnTheStand, MeterReadingsOfTheStandAt16PointsShowToTheirResolutionWholeWithTheirUnits)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::setDetectorsAndActions, liveReadingsAt16Points,
                            workflow::exitWithoutSaving}),
              1);
}

TEST(UnitsOnTheStand, TheEnglishSetShowsKipAndInchesAndTypedValuesAreConverted)
{
    OperatorSession session(KRMObject::RealController);
    // The operator's unit set in the session's profile.
    std::ifstream in(session.profilePath(), std::ios::binary);
    std::ostringstream profile;
    std::string line;
    bool set = false;
    while (std::getline(in, line)) {
        if (line.rfind("Global_Unit_Set=", 0) == 0) {
            line = "Global_Unit_Set=English";
            set = true;
        }
        profile << line << '\n';
    }
    in.close();
    ASSERT_TRUE(set) << "the shipped profile names no unit set";
    std::ofstream(session.profilePath(), std::ios::binary | std::ios::trunc) << profile.str();
    EXPECT_EQ(session.play({workflow::editControlChannels, detectorsInEnglishUnits, unitsOfTheEnglishSet,
                            workflow::exitWithoutSaving}),
              1);
    UnitAssignmentTableId::setOperatorTable(UnitAssignmentTableId::defaultTable().name(), nullptr);
}

TEST(UnitsOnTheStand, AWindowKeptOverFileOpenShowsAndTakesTheFilesUnit)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, workflow::setDetectorsAndActions, unitsOverAKeptWindow,
                            workflow::exitWithoutSaving}),
              1);
}
