// An object that another names goes in the operator's normal flow: the channel's
// auto-tuning mode typed to None in Edit Control Modes, then File > Save and File > Open
// of the saved file. The channel then names its None mode, and the file reads back.
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/viewutil/VWindow.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

ControllerCtrlChan* firstChannel(OperatorSession& s)
{
    auto* slot = cvCast<SystemControlChannel>(s.system()->channelHardwareList->getItemAt(0));
    return slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
}

void autoTuningModeTypedToNoneThenSavedAndOpened(OperatorSession& s)
{
    ControllerCtrlChan* channel = firstChannel(s);
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->autoTuneMode, channel->getNoneMode()) << "the PIDF mode is the auto-tuning mode";

    VWindow* modes = s.open({Text::resource(2506), Text::resource(2528)}, Text::resource(7414));
    ASSERT_NE(modes, nullptr);
    // The mode selector shows the modes by the names the operator gave them.
    const Text tuned = channel->autoTuneMode->getName();
    ASSERT_NO_FATAL_FAILURE(workflow::pickLabelled(s, modes, Text::resource(7403), tuned));
    ASSERT_NO_FATAL_FAILURE(workflow::pickLabelled(s, modes, Text(u"Mode Type:"), Text(u"None")));
    EXPECT_EQ(channel->autoTuneMode, channel->getNoneMode()) << "auto tuning falls back to the None mode";

    const std::filesystem::path file = s.folder() / "typed-to-none.cvc";
    s.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(file.string()));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2502)}));
    s.settle();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(s.application()->isChanged()) << "the save took";

    ASSERT_NO_FATAL_FAILURE(s.openThroughMenu(file));
    channel = firstChannel(s);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->autoTuneMode, channel->getNoneMode());
    EXPECT_EQ(channel->getName(), Text(u"Axial")) << "the saved configuration is on screen";
}

} // namespace

TEST(NamedObjectsGo, TheAutoTuningModeTypedToNoneSavesAndOpensInEveryRunMode)
{
    for (int runMode : {KRMObject::TotalSim, KRMObject::RealController}) {
        SCOPED_TRACE(runMode);
        OperatorSession session(runMode);
        EXPECT_EQ(session.play({workflow::editControlChannels, autoTuningModeTypedToNoneThenSavedAndOpened,
                                workflow::exitWithoutSaving}),
                  1);
    }
}
