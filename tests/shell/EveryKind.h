#pragma once
// EveryKind: fills a new configuration with an object of every kind it can hold, each
// with settings of its own, the way an operator sets up a stand: inputs of every type
// (with sensors), a constant and a calculated input naming it, two channels driven by
// valves with PIDF, CASC and CLC modes, outputs of every type, a hold and a ramp that
// the detectors fire, meters of every type, a pane showing two signals, a scope channel.
//
//   std::string failed = EveryKind::populate(system);   // empty when all was taken
//   EveryKind::heldKinds(system)                         // "slot: class type" of every slot
//
// Shared by the tests of damaged files and the whole-file fuzz target (header only: the
// fuzz target links the program's libraries, not the shell's tests).

#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/system/SlotHolder.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/PaneModel.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "outputs/AnalogBus.h"
#include "outputs/OutputSignal.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/ChannelModeAction.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/Detector.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/parameters/MStatus.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/InputSignal.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"

#include <string>
#include <vector>

namespace EveryKind {

namespace detail {

struct Filler
{
    System& s;
    std::string failed;

    bool check(bool ok, const std::string& what, const MStatus* status = nullptr)
    {
        if (!ok && failed.empty())
            failed = what + (status ? ": " + status->displayText().toUtf8() : std::string());
        return ok;
    }
    template <class H> H* holder(MutexGenList* list, int n)
    {
        H* h = list && n >= 1 && n <= list->getCount() ? cvCast<H>(list->getItemAt(n - 1)) : nullptr;
        check(h != nullptr, "no slot " + std::to_string(n));
        return h;
    }

    InputSignal* input(int n, const char16_t* type, const char16_t* name, const char16_t* dimension = nullptr)
    {
        auto* slot = holder<SystemInputSignal>(s.inputHardwareList, n);
        MStatus status;
        if (!slot || !check(slot->getTypeList().setSelectedName(Text(type), &status) == 1,
                            "input " + std::to_string(n), &status))
            return nullptr;
        InputSignal* in = slot->getHeldSignal();
        check(in->getNameParm().puts(Text(name)) == 1, "input name");
        if (dimension)
            in->dimensionList.setSelectedName(Text(dimension), &status);
        if (auto* sensorInput = cvCast<SensorInputSignal>(in)) {
            OneOfList* sensors = sensorInput->getSensorList();
            if (sensors && sensors->getCount() > 1) {
                ListItem pick(sensors->getList()->getItemNameAt(1), nullptr);
                check(sensorInput->selectSensor(&pick, &status) == 1, "sensor of input " + std::to_string(n), &status);
            }
        }
        return in;
    }

    ControllerCtrlChan* channel(int n)
    {
        auto* slot = holder<SystemControlChannel>(s.channelHardwareList, n);
        return slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
    }

    ControlMode* mode(ControllerCtrlChan* ch, int m, const char16_t* type, const char16_t* source, InputSignal* feedback)
    {
        if (!ch || m > ch->modeSlots->getCount()) {
            check(false, "no mode slot");
            return nullptr;
        }
        auto* slot = cvCast<SystemControlMode>(ch->modeSlots->getItemAt(m - 1));
        MStatus status;
        if (!check(slot->getTypeChoice().setSelectedName(Text(type), &status) == 1, "mode type", &status))
            return nullptr;
        ControlMode* made = slot->getHeldMode();
        check(made->commandSourceChoice.setSelectedName(Text(source), &status) == 1, "command source", &status);
        check(made->feedbackChoice.setSelectedObject(feedback, &status) == 1, "feedback", &status);
        return made;
    }

    // Slot n of a list of typed holders takes `type`; its object, as the holder holds it.
    template <class H> KRMSysObject* typed(MutexGenList* list, int n, const char16_t* type)
    {
        auto* slot = holder<H>(list, n);
        MStatus status;
        if (!slot || !check(slot->getTypeList().setSelectedName(Text(type), &status) == 1,
                            "type " + Text(type).toUtf8() + " of slot " + std::to_string(n), &status))
            return nullptr;
        return slot->getHeldObject();
    }
    Action* action(int n, const char16_t* type)
    {
        return cvCast<Action>(typed<SystemAction>(s.actionHardwareList, n, type));
    }
    OutputSignal* output(int n, const char16_t* type)
    {
        return cvCast<OutputSignal>(typed<SystemOutputSignal>(s.outputHardwareList, n, type));
    }
    Meter* meter(int n, const char16_t* type, InputSignal* signal)
    {
        auto* made = cvCast<Meter>(typed<SystemMeter>(s.meterHardwareList, n, type));
        MStatus status;
        if (made)
            check(made->signalList.setSelectedObject(signal, &status) == 1, "meter signal", &status);
        return made;
    }

    void fill()
    {
        MStatus status;
        InputSignal* stroke = input(1, u"AC Conditioner", u"Stroke", u"Length");
        InputSignal* load = input(2, u"DC Conditioner", u"Load", u"Force");
        InputSignal* accel = input(3, u"DC Conditioner", u"Accel Load", u"Force");
        input(7, u"External", u"Temperature");
        input(8, u"External", u"Washer");
        if (!stroke || !load || !accel)
            return;
        auto* constant = holder<SystemCalculatedConstant>(s.constantHardwareList, 1);
        if (auto* gain = constant ? cvCast<CalculatedConstant>(constant->getHeldObject()) : nullptr) {
            check(gain->getNameParm().puts(Text(u"Gain")) == 1, "constant name");
            check(gain->valueNumber.setValue(2.5f, &status) == 1, "constant value", &status);
        }
        if (auto* stress = cvCast<CalculatedInput>(input(s.numHardwareInputs + 1, u"Calculation", u"Stress")))
            check(stress->equationParm.puts(Text(u"{Load} * {Gain}"), &status) == 1, "equation", &status);

        // Channel 1: PIDF on Load, CASC Load over Stroke, CLC Stroke limited by Load.
        ControllerCtrlChan* axial = channel(1);
        ControllerCtrlChan* torsion = channel(2);
        if (!axial || !torsion)
            return;
        check(axial->getNameParm().puts(Text(u"Axial")) == 1, "channel name");
        ControlMode* pidf = mode(axial, 1, u"PIDF", u"Segment Generator", load);
        if (auto* casc = cvCast<CASC>(mode(axial, 2, u"CASC", u"Segment Generator", load)))
            check(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status) == 1, "inner feedback", &status);
        if (auto* clc = cvCast<CLC>(mode(axial, 3, u"Channel Limited Channel", u"Pod", stroke)))
            check(clc->getLimitChannelList().setSelectedObject(load, &status) == 1, "limit channel", &status);
        check(axial->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status) == 1, "drive 1", &status);
        // Channel 2: a PIDF on Stroke, a dual valve.
        check(torsion->getNameParm().puts(Text(u"Torsion")) == 1, "channel name");
        mode(torsion, 1, u"PIDF", u"Segment Generator", stroke);
        check(torsion->driveTypeChoice.setSelectedName(Text(u"Dual 371 Valve"), &status) == 1, "drive 2", &status);

        // Actions: the fixed ones are there; a hold of the PIDF loop, a ramp.
        auto* hold = cvCast<ChannelModeAction>(action(5, u"Hold"));
        if (hold && pidf)
            check(hold->getModeChoice().setSelectedObject(pidf, &status) == 1, "hold mode", &status);
        Action* ramp = action(6, u"Ramp");
        // The action a detector offers last when it does not offer the one wanted.
        auto fire = [&](OneOfList& choice, Action* wanted) {
            if (!wanted || choice.setSelectedObject(wanted, &status) != 1)
                if (choice.getCount() > 1)
                    choice.setSelectedIndex(choice.getCount() - 1, &status);
        };
        // Detectors: the limits of Load, the error and underpeak detectors of channel 1.
        for (int i = 0; s.limitDetectorList && i < s.limitDetectorList->getCount(); ++i)
            if (auto* limits = cvCast<LimitDetector>(s.limitDetectorList->getItemAt(i))) {
                fire(limits->getActionChoice(), hold);
                limits->getLowerActionChoice().setSelectedObject(s.fixedAction3, &status);
            }
        if (auto* error = cvCast<ErrorDetector>(axial->errorDetector))
            fire(error->getActionChoice(), hold);
        if (auto* under = cvCast<UnderPeakDetector>(axial->underPeakDetector))
            fire(under->getActionChoice(), ramp);

        // Outputs of every kind.
        if (auto* bus = cvCast<AnalogBus>(output(1, u"Analog Bus")))
            if (OneOfList* devices = bus->getDeviceList(); devices && devices->getCount() > 1)
                devices->setSelectedIndex(1, &status);
        if (auto* readout = cvCast<Readout>(output(3, u"Readout")))
            check(readout->signalChoice.setSelectedObject(load, &status) == 1, "readout signal", &status);
        if (auto* programmable = cvCast<Programmable>(output(4, u"Programmable")))
            programmable->setLabel(Text(u"Programmable4"), &status);

        // Meters of every kind.
        meter(1, u"Timed", load);
        meter(2, u"Peak/Valley", load);
        meter(3, u"Span/Mean", stroke);
        meter(4, u"Running Max/Min", stroke);

        // A pane showing Load and Stroke, a scope channel drawing Load.
        if (auto* pane = s.paneList ? cvCast<PaneModel>(s.paneList->getItemAt(0)) : nullptr) {
            pane->linesList.selectObject(load, &status);
            pane->linesList.selectObject(stroke, &status);
        }
        if (auto* scope = s.scopeList ? cvCast<CvScope>(s.scopeList->getItemAt(0)) : nullptr)
            if (ScopeChannel* first = scope->channelAt(0))
                first->signalList.setSelectedObject(load, &status);
    }
};

} // namespace detail

// Fills `system` (a new configuration); the first step refused, or empty.
inline std::string populate(System& system)
{
    detail::Filler filler{system, {}};
    filler.fill();
    return filler.failed;
}

// The class of the object each slot holds and the type its slot shows, one line per
// slot ("Input 3: DCInput DC Conditioner"),
// the control modes of each channel included.
inline std::vector<std::string> heldKinds(System& system)
{
    std::vector<std::string> out;
    auto add = [&](const char* list, MutexGenList* holders) {
        for (int i = 0; holders && i < holders->getCount(); ++i) {
            const auto* slot = dynamic_cast<const SlotHolder*>(holders->getItemAt(i));
            if (!slot)
                continue;
            const KRMSysObject* held = slot->getHeldObject();
            out.push_back(std::string(list) + " " + std::to_string(i + 1) + ": " +
                          (held ? held->iam()->name() : "(none)") + " " + slot->getHeldTypeName().toUtf8());
            if (const auto* channel = dynamic_cast<const ControlChannel*>(held))
                for (int m = 0; channel->modeSlots && m < channel->modeSlots->getCount(); ++m) {
                    const auto* modeSlot = dynamic_cast<const SlotHolder*>(channel->modeSlots->getItemAt(m));
                    if (!modeSlot)
                        continue;
                    const KRMSysObject* mode = modeSlot->getHeldObject();
                    out.push_back("Channel " + std::to_string(i + 1) + " mode " + std::to_string(m + 1) + ": " +
                                  (mode ? mode->iam()->name() : "(none)") + " " +
                                  modeSlot->getHeldTypeName().toUtf8());
                }
        }
    };
    add("Constant", system.constantHardwareList);
    add("Input", system.inputHardwareList);
    add("Channel", system.channelHardwareList);
    add("Action", system.actionHardwareList);
    add("Output", system.outputHardwareList);
    add("Meter", system.meterHardwareList);
    return out;
}

} // namespace EveryKind
