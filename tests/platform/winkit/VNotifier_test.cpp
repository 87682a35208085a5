#include "platform/winkit/VNotifier.h"
#include "platform/winkit/VTimer.h"

#include <gtest/gtest.h>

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
