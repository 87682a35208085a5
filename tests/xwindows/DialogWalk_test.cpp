// The station's panel stands for the station's hardware: whatever dialogs of the program
// are open, nested or gone, the operator's click on its Emergency Stop, on a real X server
// with a window manager, stops the stand, and Reset Interlocks and the panel's pages
// answer. The program runs in run mode 3 with the simulated controller and its panel; its
// dialogs and boxes are Qt's own, shown and answered through the X server.

#include "core/objects/KRMObject.h"
#include "platform/controller/StationControls.h"
#include "platform/parameters/Text.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/QtModalDriver.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"
#include "tests/xwindows/DialogWalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

namespace {

// Plays `walk` with the program's own dialogs (not the tests' scripted answers), the
// hydraulics on, the Adjust Tuning window open.
OperatorSession::Step withRealDialogs(std::function<void(OperatorSession&, DialogWalk&)> script, uint32_t seed = 0,
                                      int drawnSteps = 0)
{
    return [script, seed, drawnSteps](OperatorSession& session) {
        ASSERT_TRUE(session.panel().hydraulicsOn());
        ASSERT_NE(session.open({Text::resource(2516), Text::resource(2518)}, Text::resource(7431)), nullptr);
        QtModalDriver real;
        ModalDriver* scripted = ModalDriver::install(&real);
        DialogWalk walk(session);
        script(session, walk);
        const std::string trace = walk.play(seed, drawnSteps);
        ModalDriver::install(scripted);
        if (walk.failed())
            std::printf("the walk's acts:\n%s", trace.c_str());
        // The stand left at rest for the program's exit.
        if (StationControls* station = StationControls::simulated())
            station->resetInterlocks();
        const StationHands hands = session.panel();
        EXPECT_TRUE(hands.hydraulicsOff());
        hands.setPump(StationControls::Off);
        EXPECT_TRUE(session.awaitStation([] {
            StationControls* station = StationControls::simulated();
            return station && station->pump() == StationControls::Off;
        }));
        session.settle();
    };
}

void play(OperatorSession::Step walk)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, walk, workflow::exitWithoutSaving}), 1);
}

// The sequences an operator meets every day, where an inner box closed left the panel
// blocked under the dialog it was raised from.
TEST(DialogSequences, AfterABoxOfTheAutoTuningDialogClosed)
{
    play(withRealDialogs([](OperatorSession&, DialogWalk& walk) {
        // Equal end levels: refused, the box closed with Escape.
        walk.openAutoTuning();
        walk.clickButton("Start Auto Tuning");
        walk.expectOnTop("End Levels cannot be equal");
        walk.pressKey("Escape");
        walk.expectOnTop("Auto Tuning");
        walk.checkPanel();
        walk.checkPanel();
        // The specimen question cancelled, its "cancelled" box answered Ok: the dialog stays.
        walk.typeEndLevels("-0.5", "0.5");
        walk.clickButton("Start Auto Tuning");
        walk.expectOnTop("pecimen");
        walk.clickButton("Cancel");
        walk.expectOnTop("Auto Tuning Cancelled");
        walk.clickButton("Ok");
        walk.expectOnTop("Auto Tuning");
        walk.checkPanel();
        walk.clickButton("Cancel");
        walk.expectNoModal();
        walk.checkPanel();
    }));
}

TEST(DialogSequences, AfterTheHydraulicsBoxOfAutoTuningUnderALatchedStop)
{
    play(withRealDialogs([](OperatorSession&, DialogWalk& walk) {
        walk.latchEmergencyStop();
        walk.openAutoTuning();
        walk.typeEndLevels("-0.5", "0.5");
        walk.clickButton("Start Auto Tuning");
        walk.expectOnTop("pecimen");
        walk.clickButton("Ok");
        walk.expectOnTop("must be on");
        walk.pressKey("Return");
        walk.checkPanel();
        walk.clickButton("Cancel");
        walk.expectNoModal();
    }));
}

TEST(DialogSequences, AfterTheReplaceQuestionOfFileSaveAnsweredNo)
{
    OperatorSession session(KRMObject::RealController);
    const std::string existing = (session.folder() / "existing.cvc").string();
    std::ofstream(existing) << "kept";
    EXPECT_EQ(session.play({workflow::editControlChannels,
                            withRealDialogs([existing](OperatorSession&, DialogWalk& walk) {
                                walk.chooseMenu({Text::resource(2500), Text::resource(2502)}, "File > Save...");
                                walk.expectOnTop("Save");
                                walk.chooseFile(existing);
                                walk.clickButton("Save");
                                walk.expectOnTop("already exists");
                                walk.clickButton("No");
                                walk.checkPanel();
                                walk.checkPanel();
                                walk.clickButton("Cancel");
                                walk.expectNoModal();
                                walk.checkPanel();
                            }),
                            workflow::exitWithoutSaving}),
              1);
}

// Walks drawn over the program's dialogs and the boxes they raise; a seed that once
// failed stays here as a case (20261218: the first; 2462321069: a help window opened over
// the Auto Tuning dialog hid the button the walk aimed at).
class KeptDialogWalks : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(KeptDialogWalks, EachSeed)
{
    std::printf("walk seed %u\n", GetParam());
    play(withRealDialogs([](OperatorSession&, DialogWalk&) {}, GetParam(), 12));
}

INSTANTIATE_TEST_SUITE_P(Sweep, KeptDialogWalks, ::testing::Values(20261218u, 2462321069u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

TEST(DrawnDialogWalk, OfTwelveSteps)
{
    const uint32_t seed = std::random_device{}();
    std::printf("walk seed %u (kept in KeptDialogWalks if it fails)\n", seed);
    play(withRealDialogs([](OperatorSession&, DialogWalk&) {}, seed, 12));
}

} // namespace
