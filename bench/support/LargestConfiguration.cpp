/*
 * Builds a System with its lists filled, for benchmarks, on a test station that is made once per
 * process. station() prepares the profile, a data folder and a generated sensor database;
 * buildNew() makes sure of it before constructing a System, and buildFullest() hands that System
 * to Filler. Filler works through the system's lists in a fixed order, inputs before the loops,
 * meters and displays that refer to them, and stops at the first refusal. Names tie the parts
 * together: sensors are selected by the names written into the database, and equations refer to
 * inputs by the names given during filling.
 */
#include "bench/support/LargestConfiguration.h"

#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/PaneModel.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "displays/TimedMeter.h"
#include "outputs/AnalogBus.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/SystemAction.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/CondInputSignal.h"
#include "signals/Conditioner.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"

#include "tests/support/TestStation.h"

#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path dataDir()
{
    // Goes through station(), so a first call here also creates the station. Code that runs during
    // that creation must not use this helper.
    return LargestConfiguration::station() / "data";
}

std::string number(int n)
{
    return std::to_string(n);
}

// One sensor's section: four ranges, the largest first.
std::string sensorSection(const std::string& kind, const std::string& name, const std::string& dimension,
                          const std::string& unit, int fullScale, int n)
{
    // The callers pass 1 to 30 for the input sensors and 101 upwards for the others, so serials do
    // not repeat within a database: sensor 1 gets S40001, the first of the others S40101.
    std::string text = "[" + kind + ":" + name + "]\nDimension=" + dimension + "\nUnit=" + unit +
                       "\nModel=M-" + number(n) + "\nSerial=S" + number(40000 + n) + "\n";
    if (kind != "EXT")
        text += "DeltaK=0.0\nFineGain=1.05\nSummingGain=0\nCoarseGain=6\nExcitation=10.0\nXducerPolarity=0\n"
                "Filter=3\n";
    if (kind == "DC")
        text += "PreampGain=2\nShuntPos=8.0125\nShuntNeg=-8.0093\n";
    if (kind == "AC")
        text += "ACPhase=12.5\nACCalFactor=1.0\n";
    for (int r = 1; r <= 4; ++r) {
        // The shift halves the scale from range to range and drops fractions: 100 gives 100, 50,
        // 25 and 12, while 25 gives 25, 12, 6 and 3. A full scale below 8 would end in a range of
        // 0.
        const int scale = fullScale >> (r - 1);
        text += "Range" + number(r) + "=" + number(scale) + " " + unit + "|" + number(scale) + "|0.0|2026-03-11";
        // For n = 1 and r = 1 the added fields are 6, 1.05 and 20011. The step of 10 per sensor
        // leaves room for the four ranges, so the last number stays distinct: sensor 2 starts at
        // 20021.
        if (kind != "EXT")
            text += "|" + number(5 + r) + "|1.05|" + number(20000 + 10 * n + r);
        text += "\n";
    }
    return text + "\n";
}

SystemInputSignal* inputSlot(System& system, int n)
{
    // n counts from 1, the list from 0. Calculated inputs follow the hardware inputs in the same
    // list, so numbers above numHardwareInputs reach them.
    return cvCast<SystemInputSignal>(system.inputHardwareList->getItemAt(n - 1));
}

InputSignal* input(System& system, int n)
{
    // The held signal is looked up anew on each call, so the result belongs to the type selected
    // at that moment. Null means the slot was not a SystemInputSignal or holds nothing.
    SystemInputSignal* slot = inputSlot(system, n);
    return slot ? slot->getHeldSignal() : nullptr;
}

// The steps of filling; each gives false with the reason when refused.
class Filler
{
public:
    explicit Filler(System& system) : system_(system) {}

    bool fill()
    {
        // The && chain ends at the first refusal, which leaves that step's reason in `why`. The
        // order matters: equations name inputs that hardwareInputs() has named, and channels,
        // outputs, meters and the scope select input objects whose types must already be chosen.
        return constants() && hardwareInputs() && calculatedInputs() && channels() && actions() && outputs() &&
               meters() && panes() && scope();
    }
    // Written by refused(); it stays empty when fill() succeeds.
    std::string why;

private:
    // Returns false so that a step can record its reason and leave in one statement. A failed cast
    // or a null object may leave the status ok, and then the step's name alone is the reason.
    bool refused(const std::string& step)
    {
        why = step + (status_.isOk() ? std::string() : ": " + status_.displayText().toUtf8());
        return false;
    }

    bool constants()
    {
        for (int n = 1; n <= system_.constantHardwareList->getCount(); ++n) {
            auto* slot = cvCast<SystemCalculatedConstant>(system_.constantHardwareList->getItemAt(n - 1));
            CalculatedConstant* constant = slot ? slot->getConstant() : nullptr;
            // Gives the constants distinct nonzero values in steps of 0.5: constant 1 is 0.5 and
            // constant 16 is 8.0. A zero would cancel the product in the equation that uses the
            // constant.
            if (!constant || !constant->valueNumber.setValue(0.5f * static_cast<float>(n), &status_))
                return refused("constant " + number(n));
        }
        return true;
    }

    // Inputs 1-30: a name, the dimension Force and the input's own sensor.
    bool hardwareInputs()
    {
        for (int n = 1; n <= system_.numHardwareInputs; ++n) {
            SystemInputSignal* slot = inputSlot(system_, n);
            const bool card = n <= LargestConfiguration::kCardInputs;
            if (!slot || !slot->getTypeList().setSelectedName(card ? Text(u"DC Conditioner") : Text(u"External"),
                                                              &status_))
                return refused("input type " + number(n));
            // Fetched after the type is selected, since the cast to SensorInputSignal below
            // depends on what the slot holds for that type.
            InputSignal* in = slot->getHeldSignal();
            in->getNameParm().puts(Text::fromUtf8("In " + number(n)));
            auto* sensorInput = cvCast<SensorInputSignal>(in);
            if (!sensorInput || !in->dimensionList.setSelectedName(Text(u"Force"), &status_))
                return refused("input dimension " + number(n));
            // The item carries a name and no object, so the name has to match a section written by
            // sensorDatabaseText(): input 14 asks for "Load Cell 14", input 15 for "Load Washer
            // 15". Change the names in both places together.
            ListItem sensor(Text::fromUtf8((card ? "Load Cell " : "Load Washer ") + number(n)), nullptr);
            // An accepted sensor is not enough; the input must also report itself defined before
            // the later steps build on it.
            if (!sensorInput->selectSensor(&sensor, &status_) || !in->isDefined())
                return refused("input sensor " + number(n));
        }
        return true;
    }

    bool calculatedInputs()
    {
        for (int c = 1; c <= system_.numCalculatedInputs; ++c) {
            // With 30 hardware inputs, calculation 1 sits in slot 31.
            const int n = system_.numHardwareInputs + c;
            SystemInputSignal* slot = inputSlot(system_, n);
            if (!slot || !slot->getTypeList().setSelectedName(Text(u"Calculation"), &status_))
                return refused("calculation type " + number(c));
            auto* calc = cvCast<CalculatedInput>(slot->getHeldSignal());
            if (!calc)
                return refused("calculation " + number(c));
            calc->getNameParm().puts(Text::fromUtf8("Calc " + number(c)));
            // Pairs a card input with an external one: calculation 1 reads "{In 1} * {Constant 1}
            // + {In 15}", calculation 8 uses In 8, Constant 8 and In 22. The names in braces must
            // be those set in hardwareInputs().
            const std::string equation = "{In " + number(c) + "} * {Constant " + number(c) + "} + {In " +
                                         number(LargestConfiguration::kCardInputs + c) + "}";
            if (!calc->equationParm.puts(Text::fromUtf8(equation), &status_) || !calc->isDefined())
                return refused("equation " + number(c));
        }
        return true;
    }

    ControlMode* makeMode(ControlChannel* channel, int m, const char16_t* type)
    {
        // m counts from 1. A null result stands for a wrong slot or a refused type, and define()
        // turns it into a failed step.
        auto* slot = cvCast<SystemControlMode>(channel->modeSlots->getItemAt(m - 1));
        if (!slot || !slot->getTypeChoice().setSelectedName(Text(type), &status_))
            return nullptr;
        return slot->getHeldMode();
    }

    bool define(ControlMode* mode, const char16_t* source, InputSignal* feedback)
    {
        // The null test comes first, so callers can pass the result of makeMode() or of a cast
        // unchecked.
        return mode && mode->commandSourceChoice.setSelectedName(Text(source), &status_) &&
               mode->feedbackChoice.setSelectedObject(feedback, &status_);
    }

    // Every mode slot of every channel: a cascade and a limited loop, the rest PIDF
    // loops on the channel's inputs, by turns from the segment generator and the pod.
    bool channels()
    {
        for (int n = 1; n <= system_.channelHardwareList->getCount(); ++n) {
            auto* slot = cvCast<SystemControlChannel>(system_.channelHardwareList->getItemAt(n - 1));
            ControlChannel* channel = slot ? slot->getHeldChannel() : nullptr;
            if (!channel)
                return refused("channel " + number(n));
            channel->getNameParm().puts(Text::fromUtf8("Axis " + number(n)));
            // Channel n pairs card input n with external input 14 + n, so channel 1 uses In 1 and
            // In 15. The cascade feeds back the first and has the second as its inner feedback;
            // the limited loop feeds back the second and is limited by the first.
            InputSignal* load = input(system_, n);
            InputSignal* stroke = input(system_, LargestConfiguration::kCardInputs + n);
            for (int m = 1; m <= system_.numModesPerChannel; ++m) {
                bool ok = false;
                if (m == 2) {
                    auto* casc = cvCast<CASC>(makeMode(channel, m, u"CASC"));
                    ok = define(casc, u"Segment Generator", load) &&
                         casc->getInnerFeedbackList()->setSelectedObject(stroke, &status_);
                } else if (m == 3) {
                    auto* clc = cvCast<CLC>(makeMode(channel, m, u"Channel Limited Channel"));
                    ok = define(clc, u"Pod", stroke) && clc->getLimitChannelList().setSelectedObject(load, &status_);
                } else {
                    // Spreads the PIDF loops over the hardware inputs, and the remainder plus 1
                    // keeps the number within 1 to numHardwareInputs. With 30 inputs, channel 1
                    // mode 1 gets 8 % 30 + 1 = In 9, and channel 4 mode 4 wraps round to 32 % 30 +
                    // 1 = In 3.
                    InputSignal* feedback = input(system_, (n * 7 + m) % system_.numHardwareInputs + 1);
                    ok = define(makeMode(channel, m, u"PIDF"), m % 2 ? u"Segment Generator" : u"Pod", feedback);
                }
                if (!ok)
                    return refused("channel " + number(n) + " mode " + number(m));
            }
        }
        return true;
    }

    // Actions 5-10 hold or ramp by turns (1-4 are fixed).
    bool actions()
    {
        for (int n = 5; n <= system_.actionHardwareList->getCount(); ++n) {
            auto* slot = cvCast<SystemAction>(system_.actionHardwareList->getItemAt(n - 1));
            // Odd numbers take list index 1 and even ones index 2, so action 5 gets 1 and action 6
            // gets 2.
            if (!slot || !slot->getTypeList().setSelectedIndex(n % 2 ? 1 : 2, &status_))
                return refused("action " + number(n));
        }
        return true;
    }

    OutputSignal* makeOutput(int n, const char16_t* type)
    {
        // Works like makeMode(): n counts from 1, and null tells the caller that the slot or the
        // type was refused.
        auto* slot = cvCast<SystemOutputSignal>(system_.outputHardwareList->getItemAt(n - 1));
        if (!slot || !slot->getTypeList().setSelectedName(Text(type), &status_))
            return nullptr;
        return slot->getOutput();
    }

    // Outputs 1-2 on the analog buses, 3-4 reading out, 5-6 programmable.
    bool outputs()
    {
        for (int n = 1; n <= 2; ++n) {
            auto* bus = cvCast<AnalogBus>(makeOutput(n, u"Analog Bus"));
            // The bus takes the input's conditioner as its device, so inputs 1 and 2 must be of a
            // kind that casts to CondInputSignal.
            auto* cond = cvCast<CondInputSignal>(input(system_, n));
            if (!bus || !cond || !bus->getDeviceList()->setSelectedObject(cond->getConditioner(), &status_) ||
                !bus->getSignalList()->setSelectedIndex(1, &status_))
                return refused("analog bus " + number(n));
        }
        for (int n = 3; n <= 4; ++n) {
            auto* readout = cvCast<Readout>(makeOutput(n, u"Readout"));
            if (!readout || !readout->signalChoice.setSelectedObject(input(system_, n), &status_))
                return refused("readout " + number(n));
        }
        for (int n = 5; n <= 6; ++n) {
            auto* programmable = cvCast<Programmable>(makeOutput(n, u"Programmable"));
            // Outputs 5 and 6 take the labels numbered 2 and 3.
            if (!programmable || !programmable->setLabel(Programmable::labelOf(n - 3), &status_))
                return refused("programmable " + number(n));
        }
        return true;
    }

    bool meters()
    {
        const char16_t* kinds[] = {u"Timed", u"Peak/Valley", u"Span/Mean", u"Running Max/Min"};
        for (int n = 1; n <= system_.meterHardwareList->getCount(); ++n) {
            auto* slot = cvCast<SystemMeter>(system_.meterHardwareList->getItemAt(n - 1));
            // The remainder repeats the four kinds when there are more meters than kinds: meter 5
            // would be Timed again.
            if (!slot || !slot->getTypeList().setSelectedName(Text(kinds[(n - 1) % 4]), &status_))
                return refused("meter type " + number(n));
            Meter* meter = slot->getHeldMeter();
            if (!meter || !meter->signalList.setSelectedObject(input(system_, n), &status_))
                return refused("meter signal " + number(n));
            // A timed meter takes a second signal, the input after its own: meter 1 reads In 1 and
            // In 2. The other kinds skip this.
            if (auto* timed = cvCast<TimedMeter>(meter))
                if (!timed->signal2List.setSelectedObject(input(system_, n + 1), &status_))
                    return refused("timed meter's second signal");
        }
        return true;
    }

    // Each pane shows lines of the inputs and channels offered.
    bool panes()
    {
        for (int p = 0; p < system_.paneList->getCount(); ++p) {
            auto* pane = cvCast<PaneModel>(system_.paneList->getItemAt(p));
            if (!pane)
                return refused("pane " + number(p + 1));
            // A pane without a list counts as offering nothing and passes with no lines selected.
            const int offered = pane->linesList.getList() ? pane->linesList.getList()->getCount() : 0;
            // Starting at p and stepping by 2 gives neighbouring panes different lines: the first
            // takes 0, 2, 4 and so on, the second 1, 3, 5. Selection ends at six lines or at the
            // end of the list, and a short list is no refusal.
            for (int i = p; i < offered && pane->linesList.getSelectedCount() < 6; i += 2)
                if (!pane->linesList.selectIndex(i, &status_))
                    return refused("pane line");
        }
        return true;
    }

    bool scope()
    {
        auto* scope = cvCast<CvScope>(system_.scopeList->getItemAt(0));
        if (!scope)
            return refused("scope");
        for (int c = 1; c <= 2; ++c)
            if (!scope->channelAt(c)->signalList.setSelectedObject(input(system_, c), &status_))
                return refused("scope channel " + number(c));
        // Checked last, because the scope is judged with both channels' signals in place.
        if (!scope->isDefined())
            return refused("scope defined");
        return true;
    }

    // Held by reference, so the System must outlive the Filler; buildFullest() keeps both in one
    // scope.
    System& system_;
    // Shared by the steps, so refused() can report the text of the call that failed.
    MStatus status_;
};

} // namespace

const fs::path& LargestConfiguration::station()
{
    // The static's initialiser runs once, on the first call, and later calls return the same
    // folder. The station is never deleted, so its folder stays in use until the process ends.
    static const TestStation* bench = [] {
        std::string profile = TestStation::withValveCards(TestStation::profile("915", "Extended", kChannels), kChannels);
        const std::string section = "[Corvanta_Section]\n";
        // Inserted directly behind the section header, so that the key belongs to that section.
        profile.insert(profile.find(section) + section.size(), "Data_Base_Dir=$(CORVANTA_DATA)\n");
        auto* made = new TestStation(profile);
        // A data folder of its own: the shipped data with a sensor database of the
        // station's size.
        std::error_code ec;
        // Paths here come from made->dir() and not from dataDir(), which would call station()
        // again while its static is still being initialised.
        fs::copy(krm_test::shippedDataDir(), made->dir() / "data", fs::copy_options::recursive, ec);
        krm_test::setDataDir(made->dir() / "data");
        krm_test::recordCalls(false);
        // Written after the copy, so that it replaces a sensors.ini the copy brought along. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // station is handed out.
        std::ofstream(made->dir() / "data" / "sensors.ini", std::ios::binary | std::ios::trunc)
            << sensorDatabaseText(kSensors);
        return made;
    }();
    return bench->dir();
}

std::string LargestConfiguration::sensorDatabaseText(int count)
{
    std::string text = "; The benchmarks' sensor database.\n\n";
    // Runs on through both loops, so `count` limits the total. A count below 30 ends within the
    // input sensors, and 0 leaves just the heading comment.
    int made = 0;
    for (int n = 1; n <= 30 && made < count; ++n, ++made)
        text += n <= kCardInputs ? sensorSection("DC", "Load Cell " + number(n), "Force", "kN", 100, n)
                                 : sensorSection("EXT", "Load Washer " + number(n), "Force", "kN", 50, n);
    // Numbering restarts at 1 for the names, while 100 + n keeps the serials apart from those
    // above. The kinds rotate as Extensometer 1, Thermocouple 2, LVDT 3; a count of 150 adds 120
    // sensors, 40 of each kind.
    for (int n = 1; made < count; ++n, ++made) {
        switch (n % 3) {
        case 0: text += sensorSection("AC", "LVDT " + number(n), "Length", "mm", 100, 100 + n); break;
        case 1: text += sensorSection("DC", "Extensometer " + number(n), "Force", "kN", 25, 100 + n); break;
        default: text += sensorSection("EXT", "Thermocouple " + number(n), "Temperature", "C", 800, 100 + n); break;
        }
    }
    return text;
}

void LargestConfiguration::useSensorDatabase(int count)
{
    // Truncates the old file, so no sections of a larger database remain behind a smaller one.
    std::ofstream(dataDir() / "sensors.ini", std::ios::binary | std::ios::trunc) << sensorDatabaseText(count);
}

std::unique_ptr<System> LargestConfiguration::buildNew()
{
    // Called for its effect: the profile and data folder must be in place before the System is
    // constructed.
    station();
    auto system = std::make_unique<System>();
    MStatus status;
    // The status text is dropped here, so buildFullest() can give no more than a general reason
    // for this failure.
    if (!system->initNewSystem(&status))
        return nullptr;
    return system;
}

std::unique_ptr<System> LargestConfiguration::buildFullest(std::string* why)
{
    auto system = buildNew();
    if (!system) {
        if (why)
            *why = "the configuration could not be built";
        return nullptr;
    }
    Filler filler(*system);
    // On a refusal the partly filled System is destroyed with the unique_ptr, and the caller gets
    // null. `why` is optional and is left untouched on success.
    if (!filler.fill()) {
        if (why)
            *why = filler.why;
        return nullptr;
    }
    return system;
}
