// A configuration file opened on the real controller that refuses some of its
// objects again: every object reset after the read is named with its reason, and so
// is every detector that lost the action it fired, in the one box of that read.

#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/Meter.h"
#include "displays/SystemMeter.h"
#include "outputs/OutputSignal.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/ErrorDetector.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CorvantaViews.h"
#include "signals/InputSignal.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/ProgramOnStation.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class LoadRepairsTest : public ::testing::Test, protected ProgramOnStation
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot)); }
    void TearDown() override { endProgram(); }

    System* system() const { return app->getSystem(); }
    template <class H> H* holder(MutexGenList* list, int n) const { return cvCast<H>(list->getItemAt(n - 1)); }

    // Input 3 (a DC card) a defined Load; channel 1 valid with a PIDF mode fed back by it.
    ControlMode* validChannel()
    {
        load = configslots::definedInput(*system(), 3, u"Load");
        if (!load)
            return nullptr;
        MStatus status;
        ControllerCtrlChan* channel = cvCast<ControllerCtrlChan>(
            holder<SystemControlChannel>(system()->channelHardwareList, 1)->getHeldChannel());
        auto* modeSlot = cvCast<SystemControlMode>(channel->modeSlots->getItemAt(0));
        EXPECT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
        ControlMode* mode = modeSlot->getHeldMode();
        mode->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status);
        mode->feedbackChoice.setSelectedObject(load, &status);
        channel->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status);
        EXPECT_EQ(channel->isDefined(), 1);
        return mode;
    }

    InputSignal* load = nullptr;
};

TEST_F(LoadRepairsTest, ObjectsTheControllerRefusesWhileAFileIsReadAreNamedInTheOneBoxOfThatRead)
{
    ControlMode* mode = validChannel();
    ASSERT_NE(mode, nullptr);
    MStatus status;
    // A hold on mode 1 that the channel's error detector fires.
    auto* holdSlot = holder<SystemAction>(system()->actionHardwareList, 5);
    ASSERT_EQ(holdSlot->getTypeList().setSelectedName(Text(u"Hold"), &status), 1);
    auto* hold = cvCast<ActionHold>(holdSlot->getHeldAction());
    ASSERT_EQ(hold->getModeChoice().setSelectedObject(mode, &status), 1);
    auto* channel = holder<SystemControlChannel>(system()->channelHardwareList, 1)->getHeldChannel();
    auto* error = cvCast<ErrorDetector>(channel->errorDetector);
    ASSERT_EQ(error->getActionChoice().setSelectedObject(hold, &status), 1);
    // A readout of Load, a programmable output, a running max/min meter of Load.
    auto* readoutSlot = holder<SystemOutputSignal>(system()->outputHardwareList, 1);
    ASSERT_EQ(readoutSlot->getTypeList().setSelectedName(Text(u"Readout"), &status), 1);
    ASSERT_EQ(cvCast<Readout>(readoutSlot->getOutput())->signalChoice.setSelectedObject(load, &status), 1);
    auto* programmableSlot = holder<SystemOutputSignal>(system()->outputHardwareList, 3);
    ASSERT_EQ(programmableSlot->getTypeList().setSelectedName(Text(u"Programmable"), &status), 1);
    ASSERT_EQ(cvCast<Programmable>(programmableSlot->getOutput())->setLabel(Text(u"Programmable3"), &status), 1);
    auto* meterSlot = holder<SystemMeter>(system()->meterHardwareList, 1);
    ASSERT_EQ(meterSlot->getTypeList().setSelectedName(Text(u"Running Max/Min"), &status), 1);
    ASSERT_EQ(meterSlot->getHeldMeter()->signalList.setSelectedObject(load, &status), 1);
    const std::string holdName = hold->getName().toUtf8();
    const std::string errorName = error->getName().toUtf8();
    const std::string readoutName = readoutSlot->getOutput()->getName().toUtf8();
    const std::string programmableName = programmableSlot->getOutput()->getName().toUtf8();
    const std::string meterName = meterSlot->getHeldMeter()->getName().toUtf8();

    VArchiver out;
    out.openBufferForWrite();
    ASSERT_EQ(app->writeConfiguration(out, &status), 1) << status.displayText().toUtf8();
    const std::filesystem::path path = station->dir() / "refused.cvc";
    std::ofstream(path, std::ios::binary) << out.buffer();

    // The controller refuses the hold, the output mappings and the running maximum.
    krm_test::injectStatus("ActSetHoldParms", 1061, true);
    krm_test::injectStatus("AioMapOutputs", 1061, true);
    krm_test::injectStatus("DrpRunningMax", 1083, true);
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"These parts of the configuration were reset as it was loaded:");
    const int opened = app->restoreApplication(Text::fromUtf8(path.string()), &status);
    krm_test::clearInjections();
    QCoreApplication::processEvents();
    ASSERT_EQ(opened, 1) << status.displayText().toUtf8();
    ASSERT_EQ(op.messages().size(), 1u) << "one box for the whole read";
    const std::string told = op.messages()[0].text.toUtf8();
    for (const std::string& line :
         {holdName + ": the controller refused its settings (Error in sending hold parameters); it was set to None.",
          errorName + ": it used " + holdName + ", which was reset; it no longer does.",
          readoutName + ": the controller refused its settings", programmableName + ": the controller refused its settings",
          meterName + ": the controller refused its settings (Error in allocating meter (controller error 1083)); "
                      "it was set to None."})
        EXPECT_NE(told.find(line), std::string::npos) << line << "\nin:\n" << told;

    // What the operator was told is what the configuration on screen holds.
    System* opened_ = system();
    EXPECT_STREQ(holder<SystemAction>(opened_->actionHardwareList, 5)->getHeldAction()->iam()->name(), "Action");
    EXPECT_EQ(holder<SystemOutputSignal>(opened_->outputHardwareList, 1)->getOutput()->kind, OutputSignal::KindNone);
    EXPECT_EQ(holder<SystemOutputSignal>(opened_->outputHardwareList, 3)->getOutput()->kind, OutputSignal::KindNone);
    EXPECT_EQ(holder<SystemMeter>(opened_->meterHardwareList, 1)->getHeldMeter()->kind, Meter::KindNone);
    auto* errorRead = cvCast<ErrorDetector>(
        holder<SystemControlChannel>(opened_->channelHardwareList, 1)->getHeldChannel()->errorDetector);
    EXPECT_EQ(errorRead->getAction(), opened_->fixedAction1) << "it fell back to the Disabled action";
}

} // namespace
