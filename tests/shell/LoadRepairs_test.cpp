// A configuration file opened on the real controller that refuses some of its
// objects again: every object reset after the read is named with its reason, and so
// is every detector that lost the action it fired, in the one box of that read.

#include "control/CLC.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/ValidPlusGenList.h"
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

#include <algorithm>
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

// A configuration of the channel's modes that name one another and name inputs: mode 1
// the PIDF above, the channel's auto-tuning mode; mode 2 a CLC on the pod fed back by
// Load and limited by Stroke. Saved to `name` in the station's folder.
class ReplacedOnLoadTest : public LoadRepairsTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadRepairsTest::SetUp());
        ControlMode* pidf = validChannel();
        ASSERT_NE(pidf, nullptr);
        stroke = configslots::definedInput(*system(), 4, u"Stroke");
        ASSERT_NE(stroke, nullptr);
        MStatus status;
        ControllerCtrlChan* ch = channel();
        ASSERT_EQ(ch->setDefaultAutoTuneMode(pidf, &status), 1);
        ASSERT_EQ(ch->autoTuneMode, pidf);
        auto* slot2 = cvCast<SystemControlMode>(ch->modeSlots->getItemAt(1));
        ASSERT_EQ(slot2->getTypeChoice().setSelectedName(Text(u"Channel Limited Channel"), &status), 1);
        auto* clc = cvCast<CLC>(slot2->getHeldMode());
        ASSERT_NE(clc, nullptr);
        ASSERT_EQ(clc->commandSourceChoice.setSelectedName(Text(u"Pod"), &status), 1);
        ASSERT_EQ(clc->feedbackChoice.setSelectedObject(load, &status), 1);
        ASSERT_EQ(clc->getLimitChannelList().setSelectedObject(stroke, &status), 1);
        ASSERT_EQ(clc->isDefined(), 1);
        ASSERT_NO_FATAL_FAILURE(save("modes.cvc"));
    }

    ControllerCtrlChan* channel() const
    {
        return cvCast<ControllerCtrlChan>(holder<SystemControlChannel>(system()->channelHardwareList, 1)->getHeldChannel());
    }
    std::filesystem::path file(const char* name) const { return station->dir() / name; }
    void save(const char* name)
    {
        MStatus status;
        VArchiver out;
        out.openBufferForWrite();
        ASSERT_EQ(app->writeConfiguration(out, &status), 1) << status.displayText().toUtf8();
        std::ofstream(file(name), std::ios::binary) << out.buffer();
    }
    // File > Open of `name`; every box of the read (the resets it made) answered Ok.
    void open(const char* name)
    {
        struct OkToEach : OperatorMessages
        {
            OperatorMessages* previous = OperatorMessages::install(this);
            ~OkToEach() override { OperatorMessages::install(previous); }
            MessageAnswer ask(const OperatorMessage&) override { return MessageAnswer::Ok; }
        } op;
        MStatus status;
        const int opened = app->restoreApplication(Text::fromUtf8(file(name).string()), &status);
        QCoreApplication::processEvents();
        ASSERT_EQ(opened, 1) << status.displayText().toUtf8();
    }

    // Every model object the channel names is one the configuration holds: its
    // auto-tuning, current and pod modes are among its modes; every mode's feedback is
    // one of the inputs offered (or none).
    void expectOnlyLiveNames() const
    {
        ControllerCtrlChan* ch = channel();
        ASSERT_NE(ch, nullptr);
        std::vector<const VObject*> modes;
        for (int i = 0; i < ch->modeSlots->getCount(); ++i)
            modes.push_back(cvCast<SystemControlMode>(ch->modeSlots->getItemAt(i))->getHeldMode());
        modes.push_back(ch->getNoneMode());
        const auto isMode = [&](const VObject* m) { return !m || std::find(modes.begin(), modes.end(), m) != modes.end(); };
        EXPECT_TRUE(isMode(ch->autoTuneMode)) << "the auto-tuning mode is gone";
        EXPECT_TRUE(isMode(ch->currentMode)) << "the current mode is gone";
        EXPECT_TRUE(isMode(ch->podMode)) << "the pod mode is gone";
        GenList* inputs = system()->inputPlusUndefinedList;
        for (const VObject* m : modes) {
            const auto* mode = static_cast<const ControlMode*>(m);
            if (mode && mode->feedback) {
                EXPECT_GE(inputs->getIndexOfItem(mode->feedback), 0) << "a mode's feedback is gone";
            }
        }
    }

    // The saved configuration opened with `call` refused on every use, then saved and
    // opened again: each time the channel names only live objects.
    void openRefusingThenSaveAndOpen(const char* call)
    {
        SCOPED_TRACE(call);
        krm_test::injectStatus(call, 1061, true);
        ASSERT_NO_FATAL_FAILURE(open("modes.cvc"));
        krm_test::clearInjections();
        expectOnlyLiveNames();
        ASSERT_NO_FATAL_FAILURE(save("after.cvc"));
        ASSERT_NO_FATAL_FAILURE(open("after.cvc"));
        expectOnlyLiveNames();
    }

    InputSignal* stroke = nullptr;
};

// The controller refuses a mode's definition as the file is read: the mode is reset
// (a new one in its slot), and the channel no longer names the one that went; the
// configuration then saves and opens again.
TEST_F(ReplacedOnLoadTest, AModeResetAsAFileIsReadIsNamedByNothingAndTheConfigurationSavesAndOpens)
{
    for (const char* call : {"SgcAllocate", "SgcDefineMode", "SgcSetDepChans", "SgcSetErrLimitValues"})
        ASSERT_NO_FATAL_FAILURE(openRefusingThenSaveAndOpen(call));
}

// The controller refuses an input as the file is read: the input is reset, and the CLC
// mode it fed back no longer names it; the configuration then saves and opens again.
TEST_F(ReplacedOnLoadTest, AnInputResetAsAFileIsReadIsNamedByNoModeAndTheConfigurationSavesAndOpens)
{
    for (const char* call : {"MciGetChanNum", "AioSetADLimit", "AioLimitEnable"})
        ASSERT_NO_FATAL_FAILURE(openRefusingThenSaveAndOpen(call));
}

} // namespace
