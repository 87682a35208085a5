// File > Open on a controller: the file's configuration takes the controller over, and
// the configuration it replaces goes without a single controller call, whatever it
// held: loops of every mode kind, driven valves, compensators, detectors, actions.
// Built on the real classes, in run mode 3.

#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/SystemAction.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/ProgramOnStation.h"

#include <gtest/gtest.h>

namespace {

class HandedOverConfigurationTest : public ::testing::Test, protected ProgramOnStation
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnController()); }
    void TearDown() override { endProgram(); }

    System& system() { return *app->getSystem(); }
    InputSignal* input(int n)
    {
        return cvCast<SystemInputSignal>(system().inputHardwareList->getItemAt(n - 1))->getHeldSignal();
    }
    ControllerCtrlChan* channel(int n)
    {
        auto* slot = cvCast<SystemControlChannel>(system().channelHardwareList->getItemAt(n - 1));
        return cvCast<ControllerCtrlChan>(slot->getHeldChannel());
    }
    ControlMode* makeMode(int n, int m, const char16_t* kind)
    {
        auto* slot = cvCast<SystemControlMode>(channel(n)->modeSlots->getItemAt(m - 1));
        MStatus status;
        EXPECT_EQ(slot->getTypeChoice().setSelectedName(Text(kind), &status), 1);
        return slot->getHeldMode();
    }

    // Channel 1 driven by a 371 valve with a loop of every kind: PIDF on Load, CASC on
    // Load and Stroke, CLC on Stroke limited by Load; channel 2 a PIDF on Stroke driven
    // by a dual valve; a readout of Load; a hold action.
    void fillConfiguration()
    {
        InputSignal* load = configslots::definedInput(system(), 3, u"Load");
        InputSignal* stroke = configslots::definedInput(system(), 4, u"Stroke");
        ASSERT_TRUE(load && stroke);
        MStatus status;
        ControlMode* pidf = makeMode(1, 1, u"PIDF");
        ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
        ASSERT_EQ(pidf->feedbackChoice.setSelectedObject(load, &status), 1);
        auto* casc = cvCast<CASC>(makeMode(1, 2, u"CASC"));
        ASSERT_NE(casc, nullptr);
        ASSERT_EQ(casc->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
        ASSERT_EQ(casc->feedbackChoice.setSelectedObject(load, &status), 1);
        ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1)
            << status.displayText().toUtf8();
        auto* clc = cvCast<CLC>(makeMode(1, 3, u"Channel Limited Channel"));
        ASSERT_NE(clc, nullptr);
        ASSERT_EQ(clc->commandSourceChoice.setSelectedName(Text(u"Pod"), &status), 1);
        ASSERT_EQ(clc->feedbackChoice.setSelectedObject(stroke, &status), 1);
        ASSERT_EQ(clc->getLimitChannelList().setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
        for (ControlMode* mode : {pidf, static_cast<ControlMode*>(casc), static_cast<ControlMode*>(clc)})
            EXPECT_EQ(mode->isDefined(), 1) << mode->typeName.toUtf8();
        ASSERT_EQ(channel(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
        ASSERT_EQ(channel(1)->isDefined(), 1);

        ControlMode* second = makeMode(2, 1, u"PIDF");
        ASSERT_EQ(second->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
        ASSERT_EQ(second->feedbackChoice.setSelectedObject(stroke, &status), 1);
        ASSERT_EQ(channel(2)->driveTypeChoice.setSelectedName(Text(u"Dual 371 Valve"), &status), 1);

        auto* outputSlot = cvCast<SystemOutputSignal>(system().outputHardwareList->getItemAt(0));
        ASSERT_EQ(outputSlot->getTypeList().setSelectedName(Text(u"Readout"), &status), 1);
        auto* readout = cvCast<Readout>(outputSlot->getOutput());
        ASSERT_NE(readout, nullptr);
        ASSERT_EQ(readout->signalChoice.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
        auto* actionSlot = cvCast<SystemAction>(system().actionHardwareList->getItemAt(4));
        ASSERT_EQ(actionSlot->getTypeList().setSelectedName(Text(u"Hold"), &status), 1);
    }
};

} // namespace

TEST_F(HandedOverConfigurationTest, TheReplacedConfigurationMakesNoControllerCallAtAll)
{
    ASSERT_NO_FATAL_FAILURE(fillConfiguration());
    ASSERT_NO_FATAL_FAILURE(saveAndOpenTwice([&](System&) {
        // The controller holds the file's configuration: every loop valid, as read.
        for (int mode : {1, 2, 3})
            EXPECT_EQ(krm_test::property("CtrlModeStateValid", {int32_t(1), int32_t(mode)}), CallArgs{int32_t(1)})
                << "mode " << mode;
        EXPECT_EQ(krm_test::property("CtrlModeStateValid", {int32_t(2), int32_t(1)}), CallArgs{int32_t(1)});
        EXPECT_EQ(channel(1)->isDefined(), 1);
        EXPECT_EQ(krm_test::property("SgcEnabled", {int32_t(1)}), CallArgs{int32_t(1)});
    }));
}
