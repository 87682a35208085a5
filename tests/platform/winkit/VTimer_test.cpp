#include "platform/winkit/VTestClock.h"
#include "platform/winkit/VTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

TEST(VTimer, EachStartFiresOnceAfterItsPeriod)
{
    VTestClock clock;
    int fired = 0;
    VTimer timer([&] { ++fired; });
    timer.start(100);
    EXPECT_TRUE(timer.isRunning());
    clock.advance(99);
    EXPECT_EQ(fired, 0);
    clock.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isRunning());
    clock.advance(1000);
    EXPECT_EQ(fired, 1) << "one-shot";
    timer.start(10);
    timer.start(50); // a restart replaces the pending start
    clock.advance(1000);
    EXPECT_EQ(fired, 2);
}

TEST(VTimer, StopAndDestroyPreventFiring)
{
    VTestClock clock;
    int fired = 0;
    VTimer stopped([&] { ++fired; });
    stopped.start(10);
    stopped.stop();
    {
        VTimer destroyed([&] { ++fired; });
        destroyed.start(10);
    }
    clock.advance(100);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.pending(), 0);
}

TEST(VTimer, ClientMayRestartStopOrDestroyItsOwnTimer)
{
    VTestClock clock;
    // A polling client restarts its timer every tick.
    int ticks = 0;
    VTimer poll;
    poll.setClient([&] {
        if (++ticks < 5)
            poll.start(1000);
    });
    poll.start(1000);
    clock.advance(10000);
    EXPECT_EQ(ticks, 5);

    // A client that destroys its own timer, and one that stops another due at the same time.
    auto selfDeleting = std::make_unique<VTimer>();
    int deleted = 0;
    selfDeleting->setClient([&] {
        selfDeleting.reset();
        ++deleted;
    });
    VTimer victim;
    int victimFired = 0;
    victim.setClient([&] { ++victimFired; });
    VTimer killer([&] { victim.stop(); });
    killer.start(20);
    victim.start(20);
    selfDeleting->start(10);
    clock.advance(100);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(selfDeleting, nullptr);
    EXPECT_EQ(victimFired, 0);
}

TEST(VTimer, TimersFallDueInOrder)
{
    VTestClock clock;
    std::string order;
    VTimer a([&] { order += 'a'; }), b([&] { order += 'b'; }), c([&] { order += 'c'; }),
        d([&] { order += 'd'; });
    c.start(30);
    a.start(10);
    b.start(20);
    d.start(20); // due with b, started after it
    clock.advance(25);
    EXPECT_EQ(order, "abd");
    EXPECT_EQ(clock.now(), 25);
    clock.advance(5);
    EXPECT_EQ(order, "abdc");
}

TEST(VTimer, MemberOperationAsClient)
{
    struct Poller
    {
        int count = 0;
        int onTimer()
        {
            ++count;
            return 1;
        }
    } poller;
    VTestClock clock;
    VTimer timer;
    timer.setClient(&poller, &Poller::onTimer);
    timer.start(10);
    clock.advance(10);
    EXPECT_EQ(poller.count, 1);
}

// The real clock: the timer fires from the message loop, once per start.
TEST(VTimer, FiresFromTheMessageLoop)
{
    int fired = 0;
    auto timer = std::make_unique<VTimer>();
    timer->setClient([&] {
        ++fired;
        timer.reset(); // destroyed from inside its own client
    });
    timer->start(1);
    QElapsedTimer waited;
    waited.start();
    while (fired == 0 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer, nullptr);
    waited.restart();
    while (waited.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, 1);
}

// A clock handed to real time: the timers waiting on it go on from the message loop,
// the clock no longer moves them, and its end stops none of them.
TEST(VTimer, AClockHandedToRealTimeLeavesItsTimersRunning)
{
    int fired = 0;
    VTimer poll([&] { ++fired; });
    VTimer stopped([&] { fired += 100; });
    {
        VTestClock clock;
        poll.start(5);
        stopped.start(5);
        stopped.stop();
        clock.handToRealTime();
        EXPECT_EQ(VTestClock::current(), nullptr);
        EXPECT_EQ(clock.pending(), 0);
        clock.advance(1000);
        EXPECT_EQ(fired, 0) << "the clock moves no timer after the hand-over";
    }
    EXPECT_TRUE(poll.isRunning());
    EXPECT_FALSE(stopped.isRunning());
    QElapsedTimer waited;
    waited.start();
    while (fired == 0 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(poll.isRunning());
}
