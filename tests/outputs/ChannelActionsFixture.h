#pragma once
// A new configuration whose two controller channels can be made valid: valve cards in
// card slots 11 and 12, defined DC inputs to feed modes back with, and segment-generator
// PIDF modes; with the hold and ramp actions and the channel detectors reached from it.

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "tests/outputs/ActionsFixture.h"
#include "tests/signals/ConfigurationSlots.h"

#include <string>
#include <vector>

class ChannelActionsTest : public ActionsConfigurationTest
{
protected:
    void SetUp() override { startWithChannels(KRMObject::TotalSim); }

    void startWithChannels(int runMode)
    {
        startOnStation(TestStation::twoChannelStation(runMode), runMode);
        krm_test::clearJournal();
    }

    ControllerCtrlChan* channel(int n) const
    {
        auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(n - 1));
        return slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
    }

    // Input slot n (a DC card) made a defined Force input with the first sensor offered.
    InputSignal* definedInput(int n, const char16_t* name)
    {
        return configslots::definedInput(*system, n, name);
    }

    // Mode slot m of channel n made a PIDF mode on the segment generator fed back by the input.
    ControlMode* sgMode(int n, int m, InputSignal* feedback)
    {
        auto* slot = cvCast<SystemControlMode>(channel(n)->modeSlots->getItemAt(m - 1));
        MStatus status;
        EXPECT_EQ(slot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
        ControlMode* mode = slot->getHeldMode();
        EXPECT_EQ(mode->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
        EXPECT_EQ(mode->feedbackChoice.setSelectedObject(feedback, &status), 1)
            << status.displayText().toUtf8();
        EXPECT_EQ(mode->isDefined(), 1);
        return mode;
    }

    // Channel n valid: a 371 valve and a defined mode (mode 1 fed back by `feedback`).
    ControlMode* validChannel(int n, InputSignal* feedback)
    {
        ControlMode* mode = sgMode(n, 1, feedback);
        MStatus status;
        EXPECT_EQ(channel(n)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
        EXPECT_EQ(channel(n)->isDefined(), 1);
        return mode;
    }

    // Action slot `number` changed to the type name; the new action.
    template <class A> A* changeSlot(int number, const char16_t* type)
    {
        MStatus status;
        EXPECT_EQ(actionSlot(number)->getTypeList().setSelectedName(Text(type), &status), 1);
        return cvCast<A>(action(number));
    }

    static std::string callText(const char* name, std::initializer_list<std::string> args)
    {
        std::string out = std::string(name) + "(";
        bool first = true;
        for (const std::string& a : args) {
            out += (first ? "" : ", ") + a;
            first = false;
        }
        return out + ")";
    }
    static std::string num(long n) { return std::to_string(n); }
};
