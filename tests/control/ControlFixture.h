#pragma once
// A new configuration of a station of the test's own, built as the program builds
// one, in the run mode the test asks for; with helpers that reach its channels and
// mode slots and give it defined inputs to feed modes back with.

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/CtrlerVGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestStation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControlTest : public NewConfigurationTest
{
protected:
    // Each test builds its configuration in the run mode it needs.
    void SetUp() override {}

    // A new configuration in the run mode; `extra` adds profile sections.
    // `channelKeys` adds keys of the Control_Channel_Section.
    void build(int runMode, int channels = 2, const std::string& extra = {},
               const std::string& channelKeys = {})
    {
        system.reset();
        station.reset();
        // The valve cards of channels 1 and 2 in card slots 11 and 12 (371 boards).
        station.emplace(TestStation::inRunMode(
            TestStation::withValveCards(TestStation::profile(processor, "Standard", channels,
                                                             "[Accel_Comp_Section]\nEnabled=0\n" + extra),
                                        2, channelKeys),
            runMode));
        if (beforeBuild)
            beforeBuild();
        KRMObject::programRunMode = runMode;
        system = std::make_unique<System>();
        MStatus status;
        ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
        krm_test::clearJournal();
    }

    static SystemControlChannel* channelSlot(System& s, int n)
    {
        return cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(n - 1));
    }
    SystemControlChannel* channelSlot(int n) { return channelSlot(*system, n); }
    static ControlChannel* channel(System& s, int n)
    {
        SystemControlChannel* slot = channelSlot(s, n);
        return slot ? slot->getHeldChannel() : nullptr;
    }
    ControlChannel* channel(int n) { return channel(*system, n); }
    ControllerCtrlChan* controller(int n) { return cvCast<ControllerCtrlChan>(channel(n)); }
    static SystemControlMode* modeSlot(ControlChannel* ch, int m)
    {
        return ch ? cvCast<SystemControlMode>(ch->modeSlots->getItemAt(m - 1)) : nullptr;
    }
    SystemControlMode* modeSlot(int n, int m) { return modeSlot(channel(n), m); }

    // Mode slot m of channel n made a PIDF mode.
    PIDF* makePidf(int n, int m)
    {
        SystemControlMode* slot = modeSlot(n, m);
        if (!slot)
            return nullptr;
        MStatus status;
        slot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status);
        return cvCast<PIDF>(slot->getHeldMode());
    }

    InputSignal* input(int n)
    {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(n - 1));
        return slot ? slot->getHeldSignal() : nullptr;
    }

    // Input slot n (a DC card) made a defined Force input with the first sensor offered.
    InputSignal* definedInput(int n, const char16_t* name)
    {
        return configslots::definedInput(*system, n, name);
    }

    // A mode's command source and feedback chosen as the editor chooses them.
    static int define(ControlMode* mode, const char16_t* source, InputSignal* feedback, MStatus* status)
    {
        if (!mode->commandSourceChoice.setSelectedName(Text(source), status))
            return 0;
        return mode->feedbackChoice.setSelectedObject(feedback, status);
    }

    static std::vector<std::string> callsOf(const std::vector<std::string>& prefixes)
    {
        std::vector<std::string> out;
        for (const std::string& c : krm_test::calls())
            for (const std::string& p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
    }

    // Runs on the fresh station before the configuration is built (the station's cards).
    std::function<void()> beforeBuild;
    // The processor board of the profile.
    std::string processor = "915";
};

// The loop-closing modes' tests: a configuration with the defined inputs Stroke (slot 4)
// and Load (slot 3).
class LoopModeTest : public ControlTest
{
protected:
    void buildWithInputs(int runMode)
    {
        build(runMode);
        stroke = definedInput(4, u"Stroke");
        load = definedInput(3, u"Load");
        ASSERT_NE(stroke, nullptr);
        ASSERT_NE(load, nullptr);
    }

    InputSignal* stroke = nullptr;
    InputSignal* load = nullptr;
    std::string handle;
};
