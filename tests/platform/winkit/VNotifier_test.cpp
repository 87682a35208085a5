#include "platform/winkit/VNotifier.h"
#include "platform/winkit/VTestClock.h"
#include "platform/winkit/VTimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

TEST(VNotifier, BusyCursorNestsAndComesBackOnEveryWayOut)
{
    std::vector<bool> shown;
    VNotifier::setCursorHandler([&](bool busy) { shown.push_back(busy); });
    {
        VNotifier::WaitCursor outer;
        EXPECT_TRUE(VNotifier::isWaiting());
        try {
            VNotifier::WaitCursor inner;
            throw std::runtime_error("failure inside");
        } catch (const std::exception&) {
        }
        EXPECT_TRUE(VNotifier::isWaiting());
    }
    EXPECT_FALSE(VNotifier::isWaiting());
    VNotifier::endWait(); // unmatched: ignored
    EXPECT_FALSE(VNotifier::isWaiting());
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    VNotifier::setCursorHandler({});
}

TEST(VNotifier, MessageLoopRunsUntilQuit)
{
    VTimer timer([] { VNotifier::quit(7); });
    timer.start(1);
    EXPECT_EQ(VNotifier::start(), 7);
}

TEST(VNotifier, PauseKeepsTheLoopGoing)
{
    // Real time: timers and posted work go on while the GUI thread waits.
    int ticks = 0;
    VTimer tick;
    tick.setClient([&] {
        ++ticks;
        tick.start(2);
    });
    tick.start(2);
    VNotifier::pause(60);
    tick.stop();
    EXPECT_GE(ticks, 3);

    // A test clock: the pause moves the clock on, firing what falls due, also when
    // the pause is made from inside a timer that the clock fired.
    VTestClock clock;
    std::vector<std::int64_t> fired;
    VTimer inner([&] { fired.push_back(clock.now()); });
    VTimer outer([&] {
        inner.start(50);
        VNotifier::pause(200);
        fired.push_back(clock.now());
    });
    outer.start(10);
    clock.advance(20);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{60, 210}));
    EXPECT_EQ(clock.now(), 210) << "the clock does not go back after a nested pause";
}
