#pragma once
// The fullest configuration of the File > Open benchmark: the extended aio board with
// four control channels, each list filled through the model's own operations. Every
// input slot holds an input (AC and DC conditioners on the card slots as the simulated
// controller's board has them, external load washers on the rest, calculated inputs over
// them and a constant: the same configuration in run modes 1 and 3), every constant
// a value, every channel a 371 valve and a loop of every kind in each mode slot, every
// output a readout, every free action slot an action, every meter a meter on an input,
// both panes their lines, and the scope three channels. What the station refuses is
// left as it was; the counts tell what was made.

#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/PaneModel.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/SystemAction.h"
#include "platform/parameters/MStatus.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/TestStation.h"

#include <string>
#include <vector>

namespace fullest {

// The profile of the station: the extended board, four channels with their valve cards.
inline std::string profile(int runMode)
{
    return TestStation::inRunMode(TestStation::withValveCards(TestStation::profile("915", "Extended", 4), 4),
                                  runMode);
}

// The channel's mode slots filled, fed back by `input`: PIDF loops (segment generator
// and pod sources in turn), then a CASC loop with `other` inside and a CLC loop
// limited by `other` in the last two slots; the channel driven by a 371 valve. Gives
// how many modes are defined.
inline int fillModes(ControllerCtrlChan& channel, InputSignal* input, InputSignal* other, MStatus& status)
{
    int defined = 0;
    const int modes = channel.modeSlots->getCount();
    for (int m = 1; m <= modes; ++m) {
        auto* modeSlot = cvCast<SystemControlMode>(channel.modeSlots->getItemAt(m - 1));
        if (m == modes - 1) {
            modeSlot->getTypeChoice().setSelectedName(Text(u"CASC"), &status);
            auto* casc = cvCast<CASC>(modeSlot->getHeldMode());
            casc->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status);
            casc->feedbackChoice.setSelectedObject(input, &status);
            casc->getInnerFeedbackList()->setSelectedObject(other, &status);
        } else if (m == modes) {
            modeSlot->getTypeChoice().setSelectedName(Text(u"Channel Limited Channel"), &status);
            auto* clc = cvCast<CLC>(modeSlot->getHeldMode());
            clc->commandSourceChoice.setSelectedName(Text(u"Pod"), &status);
            clc->feedbackChoice.setSelectedObject(input, &status);
            clc->getLimitChannelList().setSelectedObject(other, &status);
        } else {
            modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status);
            ControlMode* mode = modeSlot->getHeldMode();
            mode->commandSourceChoice.setSelectedName(Text(m % 2 ? u"Segment Generator" : u"Pod"), &status);
            mode->feedbackChoice.setSelectedObject(input, &status);
        }
        defined += modeSlot->getHeldMode() && modeSlot->getHeldMode()->isDefined() ? 1 : 0;
    }
    channel.driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status);
    return defined;
}

struct Counts
{
    int inputs = 0;
    int constants = 0;
    int modes = 0;
    int outputs = 0;
    int actions = 0;
    int meters = 0;
    int paneLines = 0;
    int scopes = 0;
};

// What the card in hardware input slot n conditions, as on the simulated controller's
// board (the same in every run mode, so that run modes 1 and 3 read one configuration):
// AC conditioners in slots 1, 2, 5 and 6, DC conditioners in 3, 4, 7 and 8, external
// inputs from slot 9 on.
inline Text cardKind(int n)
{
    if (n <= 8)
        return (n - 1) % 4 < 2 ? Text(u"AC Conditioner") : Text(u"DC Conditioner");
    return Text(u"External");
}

inline Counts fill(System& system)
{
    Counts made;
    MStatus status;
    for (int n = 1; n <= system.constantHardwareList->getCount(); ++n) {
        auto* holder = cvCast<SystemCalculatedConstant>(system.constantHardwareList->getItemAt(n - 1));
        auto* constant = holder ? cvCast<CalculatedConstant>(holder->getHeldObject()) : nullptr;
        if (!constant)
            continue;
        constant->getNameParm().puts(Text::format(Text(u"Gain %d"), static_cast<long>(n)));
        made.constants += constant->valueNumber.setValue(static_cast<float>(n) / 4.0f, &status);
    }
    std::vector<InputSignal*> inputs;
    for (int n = 1; n <= system.inputHardwareList->getCount(); ++n) {
        auto* slot = cvCast<SystemInputSignal>(system.inputHardwareList->getItemAt(n - 1));
        if (!slot)
            continue;
        const bool hardware = n <= system.numHardwareInputs;
        const Text type = !hardware ? Text(u"Calculation") : cardKind(n);
        if (!slot->getTypeList().setSelectedName(type, &status))
            continue;
        InputSignal* input = slot->getHeldSignal();
        input->getNameParm().puts(Text::format(Text(u"In %d"), static_cast<long>(n)));
        if (auto* calc = cvCast<CalculatedInput>(input)) {
            calc->equationParm.puts(Text(u"{In 3} * {Gain 1} + {In 20}"), &status);
        } else if (auto* sensorInput = cvCast<SensorInputSignal>(input)) {
            const bool ac = type == Text(u"AC Conditioner");
            input->dimensionList.setSelectedName(Text(ac ? u"Length" : u"Force"), &status);
            ListItem sensor(type == Text(u"DC Conditioner") ? Text(u"Load Cell 100 kN") : Text(u"Load Washer 50 kN"),
                            nullptr);
            // An AC conditioner takes the first sensor of its dimension.
            if (ac && sensorInput->getSensorList() && sensorInput->getSensorList()->getCount() > 1)
                sensor = ListItem(sensorInput->getSensorList()->getList()->getItemNameAt(1), nullptr);
            sensorInput->selectSensor(&sensor, &status);
        }
        if (input->isDefined()) {
            ++made.inputs;
            if (hardware)
                inputs.push_back(input);
        }
    }
    if (inputs.size() < 5)
        return made;

    for (int n = 1; n <= system.channelHardwareList->getCount(); ++n) {
        auto* slot = cvCast<SystemControlChannel>(system.channelHardwareList->getItemAt(n - 1));
        auto* channel = slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
        if (!channel)
            continue;
        made.modes += fillModes(*channel, inputs[static_cast<std::size_t>(n - 1)],
                                inputs[static_cast<std::size_t>(n % 4)], status);
    }

    for (int n = 1; n <= system.outputHardwareList->getCount(); ++n) {
        auto* slot = cvCast<SystemOutputSignal>(system.outputHardwareList->getItemAt(n - 1));
        if (!slot || !slot->getTypeList().setSelectedName(Text(u"Readout"), &status))
            continue;
        auto* readout = cvCast<Readout>(slot->getOutput());
        if (readout && readout->signalChoice.setSelectedObject(inputs[static_cast<std::size_t>(n - 1)], &status))
            ++made.outputs;
    }

    const char16_t* actionKinds[] = {u"Indicate", u"Hydraulics Off", u"Interlock", u"Hold", u"Ramp", u"Indicate"};
    for (int n = 5; n <= system.actionHardwareList->getCount(); ++n) {
        auto* slot = cvCast<SystemAction>(system.actionHardwareList->getItemAt(n - 1));
        if (slot && slot->getTypeList().setSelectedName(Text(actionKinds[(n - 5) % 6]), &status)) {
            slot->getHeldAction()->getNameParm().puts(Text::format(Text(u"Action %d"), static_cast<long>(n)));
            ++made.actions;
        }
    }

    const char16_t* meterKinds[] = {u"Timed", u"Peak/Valley", u"Span/Mean", u"Running Max/Min"};
    for (int n = 1; n <= system.meterHardwareList->getCount(); ++n) {
        auto* slot = cvCast<SystemMeter>(system.meterHardwareList->getItemAt(n - 1));
        if (!slot || !slot->getTypeList().setSelectedName(Text(meterKinds[(n - 1) % 4]), &status))
            continue;
        Meter* meter = slot->getHeldMeter();
        meter->signalList.setSelectedObject(inputs[static_cast<std::size_t>(n - 1)], &status);
        made.meters += meter->isDefined() ? 1 : 0;
    }

    for (int n = 1; n <= system.paneList->getCount(); ++n) {
        auto* pane = cvCast<PaneModel>(system.paneList->getItemAt(n - 1));
        if (!pane)
            continue;
        for (int i = 0; i < 13; ++i)
            made.paneLines += pane->linesList.selectIndex(i, &status);
        pane->displayList.setState(1, &status);
    }

    for (int n = 1; n <= system.scopeList->getCount(); ++n) {
        auto* scope = cvCast<CvScope>(system.scopeList->getItemAt(n - 1));
        if (!scope)
            continue;
        scope->channelAt(0)->signalList.setSelectedObject(system.timeSignal, &status);
        scope->channelAt(1)->signalList.setSelectedObject(inputs[0], &status);
        scope->channelAt(2)->signalList.setSelectedObject(inputs[1], &status);
        made.scopes += scope->isDefined() ? 1 : 0;
    }
    return made;
}

// Another file of the same station with the same windows: what an operator shows
// differs (each constant's value, each input's name), what stands where does not.
inline void vary(System& system)
{
    MStatus status;
    for (int n = 1; n <= system.constantHardwareList->getCount(); ++n) {
        auto* holder = cvCast<SystemCalculatedConstant>(system.constantHardwareList->getItemAt(n - 1));
        if (auto* constant = holder ? cvCast<CalculatedConstant>(holder->getHeldObject()) : nullptr)
            constant->valueNumber.setValue(static_cast<float>(n) / 2.0f, &status);
    }
    for (int n = 1; n <= system.inputHardwareList->getCount(); ++n) {
        auto* slot = cvCast<SystemInputSignal>(system.inputHardwareList->getItemAt(n - 1));
        InputSignal* input = slot ? slot->getHeldSignal() : nullptr;
        // In 3 stands in the calculations' equation by its name.
        if (input && input->isDefined() && !cvCast<CalculatedInput>(input) && n != 3)
            input->getNameParm().puts(Text::format(Text(u"Input %d"), static_cast<long>(n)));
    }
}

} // namespace fullest
