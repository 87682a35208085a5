// Every number in every unit. With a temperature shown in degF and then in K, a force
// in lbf and a displacement in inches, every value an operator can read of them in a
// window, on the pane, on the scope's axes and in the report is its stored value
// converted here: the
// windows' own list of bound values (every control bound to a number of those
// dimensions), the pane's lines and the numbers the report writes, each read against
// the stored value by this test's arithmetic (degF = degC x 9/5 + 32, K = degC +
// 273.15, 1 lbf = 4.4482216152605 N, 1 in = 25.4 mm), a value or a difference as the
// test decides from what the value is (a span, a sensitivity, an error band is a
// difference; a reading, a limit, a mean is a value). Rows besides: a range end typed
// back as it reads, the channel's command and error in their feedback's unit, and a
// calculation's limits whatever the order they were typed in.

#include "control/ControlChannel.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "displays/TimedMeter.h"
#include "editors/signals/SignalAdjust.h"
#include "editors/signals/SignalEdit.h"
#include "monitors/MeterDispView.h"
#include "monitors/MeterDisplay.h"
#include "monitors/ScopeView.h"
#include "signals/CalculatedInput.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/parameters/DimId.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VControl.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/viewutil/XYViewer.h"
#include "shell/CVConfigPreview.h"
#include "shell/ShellSlots.h"
#include "signals/SgcSignal.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/WindowCheck.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The test's own arithmetic, from the stored units (degC, kN, mm).
constexpr double kNewtonsPerPound = 4.4482216152605;

struct UnitCase
{
    const char* temperature; // "degF" or "K"
};

// A value in the stored unit shown in `unit`: a difference by the factor only.
double converted(const std::string& dimension, const std::string& unit, double stored, bool difference)
{
    if (dimension == "Temperature") {
        if (unit == "degF")
            return stored * 9.0 / 5.0 + (difference ? 0.0 : 32.0);
        if (unit == "K")
            return stored + (difference ? 0.0 : 273.15);
        return stored;
    }
    if (dimension == "Force") {
        if (unit == "lbf")
            return stored * 1000.0 / kNewtonsPerPound;
        if (unit == "kip")
            return stored / kNewtonsPerPound;
        return unit == "N" ? stored * 1000.0 : stored;
    }
    if (dimension == "Length")
        return unit == "in" ? stored / 25.4 : stored;
    return stored;
}

// What a value is, as an operator reads it: a difference when it names one.
bool isDifference(const std::string& window, const std::string& label)
{
    std::string l = label;
    for (char& c : l)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A sensor's range is the size of its span ("a 1000 degC range"); its full scale
    // gives the ends.
    for (const char* word :
         {"span", "sensitivity", "band", "amplitude", "error", "rate", "offset", "deviation", "sensor range"})
        if (l.find(word) != std::string::npos)
            return true;
    // The error detectors' Maximum and Minimum bound an error.
    return window.find("Error Detector") != std::string::npos;
}

// A number as printed, with the step of its last digit; NAN when the text is none.
struct Printed
{
    double value = NAN;
    double step = 0.0;
};

Printed readPrinted(std::string text)
{
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    Printed p;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || end == text.c_str())
        return p;
    p.value = v;
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const std::size_t e = text.find_first_of("eE");
    const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    p.step = std::pow(10.0, exponent - decimals);
    return p;
}

// One row of the table: where the number shows, what it is, and what it reads.
struct Row
{
    std::string where, label, dimension, unit;
    bool difference = false;
    double stored = 0.0, shown = NAN, expected = 0.0, step = 0.0;
    bool ok() const
    {
        // Within the printed digit, and a float's seven digits of the value.
        const double slack = std::max(step / 2.0, std::fabs(expected) * 2e-7) * (1.0 + 1e-9) + 1e-12;
        return std::isfinite(shown) && std::fabs(shown - expected) <= slack;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.where << " / \"" << r.label << "\" (" << r.dimension << ", " << (r.difference ? "difference" : "value")
               << "): stored " << r.stored << ", shows " << r.shown << " " << r.unit << ", expected " << r.expected;
}

std::string dimensionOf(const Number& n)
{
    const UnitId u = n.getUnitId();
    if (u.isNone() || !n.getRange())
        return {};
    return n.getRange()->getDimension().name().toUtf8();
}

// The report as Print Preview shows it, and for each number it writes (some only for
// the time of the line), what it is and the line it is written on.
class ReadingReport : public KRMPort
{
public:
    struct Written
    {
        unsigned labelId;
        std::string dimension, unit;
        double stored;
        std::size_t line;
    };
    std::vector<Written> numbers;

protected:
    void numberWritten(unsigned labelId, const Number& number) override
    {
        numbers.push_back({labelId, dimensionOf(number), number.getUnit().toUtf8(), number.getShownValue(),
                           lines().size()});
    }
};

class EveryShownNumber : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(populate());
        System& s = *system();
        load = configslots::definedInput(s, 3, u"Axial Load");
        ASSERT_NE(load, nullptr);
        temperature = configslots::input(s, 7);
        ASSERT_NE(temperature, nullptr);
        {
            MStatus picked;
            ASSERT_EQ(temperature->dimensionList.setSelectedName(Text(u"Temperature"), &picked), 1)
                << picked.displayText().toUtf8();
        }
        pickSensor(*temperature, u"Thermocouple K");
        ASSERT_EQ(temperature->isDefined(), 1);
        ASSERT_EQ(temperature->dimensionName, Text(u"Temperature"));
        // A displacement the operator can read in inches: an external input measuring
        // Length with the laser extensometer (the station's AC card offers mm only).
        ASSERT_NO_FATAL_FAILURE(configslots::make(s, 8, u"External", u"Extension", u"Length"));
        extension = configslots::input(s, 8);
        pickSensor(*extension, u"Laser Extensometer");
        ASSERT_EQ(extension->isDefined(), 1);
        ASSERT_EQ(extension->dimensionName, Text(u"Length"));
        MStatus status;
        // Meters of the four kinds: three on the temperature, the timed one on the
        // channel's command and error.
        for (int i = 0; i < 4; ++i) {
            auto* slot = cvCast<SystemMeter>(s.meterHardwareList->getItemAt(i));
            ASSERT_NE(slot, nullptr);
            ASSERT_EQ(slot->getTypeList().setSelectedIndex(1 + i, &status), 1) << status.displayText().toUtf8();
        }
        auto* scope = cvCast<CvScope>(s.scopeList->getItemAt(0));
        ASSERT_NE(scope, nullptr);
        ASSERT_EQ(scope->channelAt(0)->signalList.setSelectedObject(cvCast<Signal>(s.timeSignal), &status), 1);
        ASSERT_EQ(scope->channelAt(1)->signalList.setSelectedObject(temperature, &status), 1);
        ASSERT_EQ(scope->channelAt(2)->signalList.setSelectedObject(load, &status), 1);
        // A channel whose mode follows the temperature: its command and error follow it too.
        axial = cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(0))->getHeldChannel();
        auto* modeSlot = cvCast<SystemControlMode>(axial->modeSlots->getItemAt(0));
        ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
        auto* pidf = cvCast<PIDF>(modeSlot->getHeldMode());
        ASSERT_NE(pidf, nullptr);
        ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
        ASSERT_EQ(pidf->feedbackChoice.setSelectedObject(temperature, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(axial->getNameParm().puts(Text(u"Axial")), 1);
        ASSERT_EQ(axial->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
        // An error band that is not symmetric about zero, so that an offset shows.
        ASSERT_EQ(pidf->minErrorParm.setValue(2.5f, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(pidf->maxErrorParm.setValue(12.5f, &status), 1) << status.displayText().toUtf8();
        // The mode runs the channel: the command and error follow its feedback.
        axial->getCurrentModeChoice().setSelectedObject(pidf, &status);
        QCoreApplication::processEvents();
        Meter* timed = meter(0);
        std::string offered;
        for (int i = 0; i < timed->signalList.getCount(); ++i)
            offered += " [" + timed->signalList.getList()->getItemNameAt(i).toUtf8() + "]";
        ASSERT_EQ(timed->signalList.setSelectedName(Text(u"Axial:Command"), &status), 1)
            << status.displayText().toUtf8() << "; offered:" << offered;
        ASSERT_EQ(cvCast<TimedMeter>(timed)->signal2List.setSelectedName(Text(u"Axial:Error"), &status), 1)
            << status.displayText().toUtf8();
        for (int i = 1; i < 4; ++i)
            ASSERT_EQ(meter(i)->signalList.setSelectedObject(temperature, &status), 1)
                << status.displayText().toUtf8();
        // Readings that no unit's factor or offset can hide.
        temperature->currentValue = 37.5f;
        load->currentValue = 12.25f;
        extension->currentValue = 7.75f;
        for (int i = 0; i < 4; ++i) {
            meter(i)->value1Number.setShownValue(41.75f + static_cast<float>(i));
            meter(i)->value2Number.setShownValue(-13.5f - static_cast<float>(i));
        }
        QCoreApplication::processEvents();
    }

    Meter* meter(int i) const
    {
        return cvCast<SystemMeter>(system()->meterHardwareList->getItemAt(i))->getHeldMeter();
    }

    void pickSensor(InputSignal& in, const char16_t* name)
    {
        auto* sensorInput = cvCast<SensorInputSignal>(&in);
        ASSERT_NE(sensorInput, nullptr);
        OneOfList* sensors = sensorInput->getSensorList();
        ASSERT_NE(sensors, nullptr);
        const int at = sensors->getList()->getIndexOfName(Text(name));
        std::string offered;
        for (int i = 0; i < sensors->getCount(); ++i)
            offered += " [" + sensors->getList()->getItemNameAt(i).toUtf8() + "]";
        ASSERT_GE(at, 0) << "no sensor " << Text(name).toUtf8() << "; offered:" << offered;
        ListItem pick(sensors->getList()->getItemNameAt(at), nullptr);
        MStatus status;
        ASSERT_EQ(sensorInput->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
        sensorInput->freeSensorList();
    }

    void pickUnit(Signal& signal, const char* unit)
    {
        MStatus status;
        ASSERT_EQ(signal.unitList.setSelectedName(Text::fromUtf8(unit), &status), 1) << unit;
        QCoreApplication::processEvents();
    }

    // The rows of one window: every control bound to a number of a converted dimension.
    void readWindow(const std::string& name, QWidget* window, std::vector<Row>& rows)
    {
        WindowProbe probe(window);
        for (VControl* c : probe.all<VControl>()) {
            auto* n = dynamic_cast<Number*>(c->getParameter());
            if (!n || !c->isVisible())
                continue;
            const std::string dimension = dimensionOf(*n);
            if (dimension != "Temperature" && dimension != "Force" && dimension != "Length")
                continue;
            std::string text;
            if (auto* box = dynamic_cast<TextBxView*>(c))
                text = box->getText().toUtf8();
            else if (auto* line = dynamic_cast<VfyEditLineView*>(c))
                text = line->lineEdit()->text().toStdString();
            else if (auto* choice = qobject_cast<QComboBox*>(c->widget()))
                text = choice->currentText().toStdString();
            else
                continue;
            const Printed printed = readPrinted(text);
            if (!std::isfinite(printed.value))
                continue; // a unit box
            Row r;
            r.where = name;
            r.label = probe.labelOf(c).toUtf8();
            r.dimension = dimension;
            r.unit = n->getUnit().toUtf8();
            // The timed meter's second value reads the channel's error (set up above):
            // a control error is a difference.
            r.difference = isDifference(name, r.label) || n == &meter(0)->value2Number;
            r.stored = n->getShownValue();
            r.shown = printed.value;
            r.step = printed.step;
            r.expected = converted(dimension, r.unit, r.stored, r.difference);
            rows.push_back(r);
        }
    }

    InputSignal* load = nullptr;
    InputSignal* temperature = nullptr;
    InputSignal* extension = nullptr;
    ControlChannel* axial = nullptr;
};

} // namespace

TEST_F(EveryShownNumber, EveryValueOfATemperatureAndAForceReadsAsItsStoredValueConverted)
{
    struct Window
    {
        int index;
        const char* name;
    };
    const Window windows[] = {
        {ShellSlots::SignalEdit, "Edit Input Signals"},
        {ShellSlots::OutputSignalEdit, "Edit Output Signals"},
        {ShellSlots::CtrlChanEdit, "Edit Control Channels"},
        {ShellSlots::CalcConstEdit, "Edit Calculation Constants"},
        {ShellSlots::MeterEdit, "Edit Meters"},
        {ShellSlots::ScopeEdit, "Edit Scope"},
        {ShellSlots::SignalAdjust, "Adjust Input Signals"},
        {ShellSlots::CtrlChanAdjust, "Adjust Tuning"},
        {ShellSlots::ErrDetAdjust, "Adjust Error Detectors"},
        {ShellSlots::AdjustUnderPeak, "Adjust Underpeak Detectors"},
        {ShellSlots::SignalDisplay, "Display Input Signals"},
        {ShellSlots::DetectorDisplay, "Display Detector Actions"},
        {ShellSlots::MeterDisplay, "Display Meters"},
        {ShellSlots::CtrlModeEdit, "Edit Control Modes"},
        {ShellSlots::CompensatorAdjust, "Adjust Compensators"},
    };
    for (const UnitCase& units : {UnitCase{"degF"}, UnitCase{"K"}}) {
        SCOPED_TRACE(std::string("temperature in ") + units.temperature);
        pickUnit(*temperature, units.temperature);
        pickUnit(*load, "lbf");
        pickUnit(*extension, "in");
        std::vector<Row> rows;
        for (const Window& w : windows) {
            ViewManager* m = views()->viewModelAt(w.index);
            ASSERT_NE(m, nullptr) << w.name;
            ASSERT_EQ(m->showWindow(), 1) << w.name;
            QWidget* window = m->getWindow();
            window->show();
            QCoreApplication::processEvents();
            readWindow(w.name, window, rows);
        }
        // Edit Input Signals and Adjust Input Signals show one input at a time: the
        // temperature's and the force's pages.
        for (const auto& [slotNumber, in] : {std::pair{7, temperature}, std::pair{3, load}, std::pair{8, extension}}) {
            auto* edit = dynamic_cast<SignalEdit*>(views()->viewModelAt(ShellSlots::SignalEdit));
            ASSERT_NE(edit, nullptr);
            ASSERT_EQ(edit->signalChoice().setSelectedObject(configslots::slot(*system(), slotNumber)), 1);
            auto* adjust = dynamic_cast<SignalAdjust*>(views()->viewModelAt(ShellSlots::SignalAdjust));
            ASSERT_NE(adjust, nullptr);
            ASSERT_EQ(adjust->signalChoice().setSelectedObject(in), 1);
            QCoreApplication::processEvents();
            readWindow("Edit Input Signals on " + in->getName().toUtf8(), edit->getWindow(), rows);
            readWindow("Adjust Input Signals on " + in->getName().toUtf8(), adjust->getWindow(), rows);
        }

        // The pane: each input's line, its value at columns 18 to 29 and its unit after.
        for (InputSignal* in : {temperature, load, extension}) {
            Text line;
            ASSERT_EQ(in->getPaneLine(line), 1);
            const std::string text = line.toUtf8();
            ASSERT_GE(text.size(), 31u);
            Row r;
            r.where = "the pane";
            r.label = in->getName().toUtf8();
            r.dimension = in->dimensionName.toUtf8();
            r.unit = text.substr(30);
            r.unit.erase(r.unit.find_last_not_of(' ') + 1);
            r.stored = in->currentValue;
            const Printed p = readPrinted(text.substr(18, 11));
            r.shown = p.value;
            r.step = p.step;
            r.expected = converted(r.dimension, r.unit, r.stored, false);
            rows.push_back(r);
        }

        // The report: every number it writes of those dimensions, on its line with its unit.
        auto* preview = dynamic_cast<CVConfigPreview*>(views()->viewModelAt(ShellSlots::ConfigPreview));
        ASSERT_NE(preview, nullptr);
        for (int i = 0; i < CVConfigPreview::kSections; ++i)
            preview->setSectionEnabled(i, 1);
        ReadingReport report;
        preview->printReport(report);
        for (const ReadingReport::Written& w : report.numbers) {
            const std::string& dimension = w.dimension;
            if (dimension != "Temperature" && dimension != "Force" && dimension != "Length")
                continue;
            ASSERT_LT(w.line, report.lines().size());
            const std::string line = report.lines()[w.line].text.toUtf8();
            Row r;
            r.where = "the report";
            r.label = Text::resource(static_cast<int>(w.labelId)).toUtf8();
            r.dimension = dimension;
            r.unit = w.unit;
            r.difference = isDifference("", r.label);
            r.stored = w.stored;
            r.expected = converted(dimension, r.unit, r.stored, r.difference);
            // The number stands on its line followed by its unit (a pair: its unit ends the line).
            std::stringstream words(line.substr(r.label.size()));
            std::vector<std::string> tokens;
            for (std::string word; words >> word;)
                tokens.push_back(word);
            EXPECT_NE(std::find(tokens.begin(), tokens.end(), r.unit), tokens.end())
                << "the report's line names no unit: " << line;
            double best = NAN;
            for (const std::string& t : tokens) {
                const Printed p = readPrinted(t);
                if (std::isfinite(p.value) && (!std::isfinite(best) || std::fabs(p.value - r.expected) <
                                                                              std::fabs(best - r.expected))) {
                    best = p.value;
                    r.step = p.step;
                }
            }
            r.shown = best;
            r.label += " [" + line + "]";
            rows.push_back(r);
        }

        // The scope drawing the extension (Y1) and the load (Y2): the labels of each axis
        // read the signal's full scale in its unit, at evenly spaced ticks, end to end.
        {
            auto* scope = cvCast<CvScope>(system()->scopeList->getItemAt(0));
            MStatus status;
            ASSERT_EQ(scope->channelAt(1)->signalList.setSelectedObject(extension, &status), 1)
                << status.displayText().toUtf8();
            QWidget holder;
            auto* view = new ScopeView(scope, VFrame(), &holder);
            view->setGeometry(0, 0, 600, 400);
            holder.show();
            QCoreApplication::processEvents();
            XYViewer* viewer = view->viewer();
            ASSERT_NE(viewer, nullptr);
            EXPECT_EQ(viewer->axisCaption(1).toStdString(), "Extension (in)");
            EXPECT_EQ(viewer->axisCaption(2).toStdString(), "Axial Load (lbf)");
            for (const auto& [axis, in] : {std::pair{1, extension}, std::pair{2, load}}) {
                const QList<QString> labels = viewer->axisLabels(axis);
                ASSERT_GE(labels.size(), 2) << "axis " << axis;
                const double lo = in->fullScaleRange.getMinimum();
                const double hi = in->fullScaleRange.getMaximum();
                for (qsizetype i = 0; i < labels.size(); ++i) {
                    Row r;
                    r.where = "the scope";
                    r.label = "axis " + std::to_string(axis) + " tick " + std::to_string(i) + " \"" +
                              labels[i].toStdString() + "\"";
                    r.dimension = in->dimensionName.toUtf8();
                    r.unit = axis == 1 ? "in" : "lbf";
                    r.stored = lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(labels.size() - 1);
                    const Printed p = readPrinted(labels[i].toStdString());
                    r.shown = p.value;
                    r.step = p.step;
                    r.expected = converted(r.dimension, r.unit, r.stored, false);
                    rows.push_back(r);
                }
            }
            ASSERT_EQ(scope->channelAt(1)->signalList.setSelectedObject(temperature, &status), 1);
        }

        // The channel's command and error read in the unit picked for their feedback,
        // the temperature: their ranges, and the timed meter's values on them.
        for (Signal* sgc : {meter(0)->signal, cvCast<TimedMeter>(meter(0))->signal2}) {
            ASSERT_NE(sgc, nullptr);
            EXPECT_EQ(sgc->fullScaleRange.getDisplayUnit().symbol().toUtf8(), units.temperature)
                << sgc->getName().toUtf8();
        }
        EXPECT_EQ(meter(0)->value1Number.getUnit().toUtf8(), units.temperature) << "the timed meter on the command";
        EXPECT_EQ(meter(0)->value2Number.getUnit().toUtf8(), units.temperature) << "the timed meter on the error";
        {
            MeterDispView* timed = nullptr;
            for (MeterDispView* v : WindowProbe(views()->viewModelAt(ShellSlots::MeterDisplay)->getWindow()).all<MeterDispView>())
                if (v->valueBox(0)->getParameter() == &meter(0)->value1Number)
                    timed = v;
            ASSERT_NE(timed, nullptr);
            EXPECT_EQ(timed->unitBox(0)->getText().toUtf8(), units.temperature) << "the command's unit on Display Meters";
            // The error is a difference: -13.5 degC of error reads -24.3 degF or -13.5 K.
            EXPECT_EQ(timed->unitBox(1)->getText().toUtf8(), units.temperature) << "the error's unit on Display Meters";
            const std::string error = timed->valueBox(1)->getText().toUtf8();
            EXPECT_NEAR(std::stod(error),
                        converted("Temperature", units.temperature, meter(0)->value2Number.getShownValue(), true), 0.01)
                << "the error on Display Meters reads " << error << " " << units.temperature;
        }

        // A range end typed back as it reads is that end: the temperature's upper limit
        // typed as the end of its range reads in the unit.
        {
            auto* adjust = dynamic_cast<SignalAdjust*>(views()->viewModelAt(ShellSlots::SignalAdjust));
            ASSERT_EQ(adjust->signalChoice().setSelectedObject(temperature), 1);
            QCoreApplication::processEvents();
            WindowProbe probe(adjust->getWindow());
            VWindow* upper = probe.byLabel(Text(u"Upper Limit"));
            ASSERT_NE(upper, nullptr);
            const double end = temperature->fullScaleRange.getMaximum();
            char typed[32];
            std::snprintf(typed, sizeof typed, "%g", converted("Temperature", units.temperature, end, false));
            windowcheck::ScriptedModals modals;
            EXPECT_TRUE(probe.type(upper, Text::fromUtf8(typed))) << typed << " " << units.temperature;
            EXPECT_EQ(modals.messages(), std::vector<std::string>{}) << typed;
            auto* limits = dynamic_cast<LimitDetector*>(temperature->limitDetector);
            ASSERT_NE(limits, nullptr);
            EXPECT_EQ(limits->getUpperLimit().getValue(), static_cast<float>(end))
                << typed << " " << units.temperature << " is the range's end";
        }

        // The table: every row reads right, and it holds what an operator sees of both
        // dimensions, values and differences alike.
        std::map<std::string, int> kinds;
        for (const Row& r : rows) {
            EXPECT_TRUE(r.ok()) << r;
            ++kinds[r.dimension + (r.difference ? " difference" : " value") + " in " + r.where];
        }
        std::ostringstream table;
        for (const Row& r : rows)
            table << "  " << r << "\n";
        for (const char* expected :
             {"Temperature value in Display Meters", "Temperature difference in Display Meters",
              "Temperature value in the pane", "Force value in the pane", "Temperature value in the report",
              "Temperature difference in the report", "Force value in the report",
              "Temperature difference in Adjust Error Detectors", "Temperature value in Display Input Signals",
              "Force value in Display Input Signals", "Length value in Display Input Signals",
              "Length value in the pane", "Length value in the report", "Length value in the scope",
              "Force value in the scope"})
            EXPECT_GT(kinds[expected], 0) << "no row of " << expected << "; the table:\n" << table.str();
        if (::testing::Test::HasFailure())
            std::cout << "the table:\n" << table.str();
    }
    // For a look under X: the configuration in lbf, inches and degF at 16 points, beside
    // the pictures of scripts/screenshots.
    if (const QByteArray folder = qgetenv("CORVANTA_SCREENSHOTS"); !folder.isEmpty()) {
        pickUnit(*temperature, "degF");
        const VFont font(views()->viewFont()->faceName(), 16);
        views()->setViewFont(&font);
        std::ofstream(std::filesystem::path(folder.toStdString()) / "units-16pt.cvc", std::ios::binary) << fileBytes();
    }
}

// A calculation's limits follow its range as typed, whichever came first: the Maximum
// before the equation, the Minimum after it.
TEST_F(EveryShownNumber, ACalculationsLimitsFollowItsRangeWhateverTheOrderItWasTypedIn)
{
    const int number = system()->numHardwareInputs + 2;
    configslots::make(*system(), number, u"Calculation", u"Strain Sum");
    auto* edit = dynamic_cast<SignalEdit*>(views()->viewModelAt(ShellSlots::SignalEdit));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->showWindow(), 1);
    ASSERT_EQ(edit->signalChoice().setSelectedObject(configslots::slot(*system(), number)), 1);
    QCoreApplication::processEvents();
    WindowProbe probe(edit->getWindow());
    windowcheck::ScriptedModals modals;
    ASSERT_TRUE(probe.type(probe.byLabel(Text::resource(3426)), Text(u"250")));
    auto* calc = cvCast<CalculatedInput>(configslots::input(*system(), number));
    ASSERT_NE(calc, nullptr);
    ASSERT_EQ(calc->equationParm.puts(Text(u"{Gain} * 100")), 1);
    ASSERT_EQ(calc->isDefined(), 1);
    ASSERT_TRUE(probe.type(probe.byLabel(Text::resource(3427)), Text(u"-250")));
    EXPECT_EQ(modals.messages(), std::vector<std::string>{});
    auto* limits = dynamic_cast<LimitDetector*>(calc->limitDetector);
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getUpperLimit().getValue(), 250.0f);
    EXPECT_EQ(limits->getLowerLimit().getValue(), -250.0f);
}
