#pragma once
// A new configuration for the monitoring windows: two controller channels that can
// be made valid (valve cards in card slots 11 and 12), DC inputs to define and feed
// the modes back with, the action slots, and the managers' windows looked at through
// the probe. Every modal goes through the test's scripted driver.

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/SystemAction.h"
#include "platform/viewutil/OrderedView.h"
#include "signals/InputSignal.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/WindowCheck.h"

#include <string>

class MonitorsTest : public NewConfigurationTest
{
protected:
    std::string profileText() const override
    {
        return TestStation::twoChannelStation(runMode());
    }
    void SetUp() override
    {
        NewConfigurationTest::SetUp();
        krm_test::clearJournal();
    }

    ControllerCtrlChan* channel(int n) const
    {
        auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(n - 1));
        return slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
    }
    SystemAction* actionSlot(int number) const
    {
        return cvCast<SystemAction>(system->actionHardwareList->getItemAt(number - 1));
    }
    Action* action(int number) const { return actionSlot(number)->getHeldAction(); }

    // Input slot n (a DC card) made a defined Force input with the first sensor offered.
    InputSignal* definedInput(int n, const char16_t* name)
    {
        return configslots::definedInput(*system, n, name);
    }
    // Mode slot m of channel n made a mode of the kind ("PIDF", "CASC", "Command")
    // on the segment generator, fed back by the input.
    ControlMode* mode(int n, int m, const char16_t* kind, InputSignal* feedback,
                      const char16_t* source = u"Segment Generator")
    {
        auto* slot = cvCast<SystemControlMode>(channel(n)->modeSlots->getItemAt(m - 1));
        MStatus status;
        EXPECT_EQ(slot->getTypeChoice().setSelectedName(Text(kind), &status), 1);
        ControlMode* mode = slot->getHeldMode();
        mode->commandSourceChoice.setSelectedName(Text(source), &status);
        mode->feedbackChoice.setSelectedObject(feedback, &status);
        return mode;
    }
    // Channel n valid (a 371 valve) with mode 1 of the kind.
    ControlMode* validChannel(int n, InputSignal* feedback, const char16_t* kind = u"PIDF")
    {
        ControlMode* m = mode(n, 1, kind, feedback);
        MStatus status;
        EXPECT_EQ(channel(n)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
        EXPECT_EQ(channel(n)->isDefined(), 1);
        return m;
    }
    // Action slot `number` changed to the kind; the new action.
    template <class A = Action> A* changeSlot(int number, const char16_t* kind)
    {
        MStatus status;
        EXPECT_EQ(actionSlot(number)->getTypeList().setSelectedName(Text(kind), &status), 1);
        return cvCast<A>(action(number));
    }

    void testsRunning(bool on) { system->onTestApplicationEvent(on ? 19 : 20); }
    void hydraulics(bool on) { system->onHydraulicsEvent(on ? 22 : 21); }

    static OrderedView* windowOf(ViewManager& m) { return dynamic_cast<OrderedView*>(m.getWindow()); }
    template <class V> static V* rowOf(ViewManager& m, int row)
    {
        OrderedView* w = windowOf(m);
        return w ? dynamic_cast<V*>(w->controlAt(row, 0)) : nullptr;
    }
    static int rows(ViewManager& m)
    {
        OrderedView* w = windowOf(m);
        return w ? w->getNumRows() : -1;
    }
};
