/*
 * Checks that messages posted to a VMessageTarget reach its handler in posting order from the Qt
 * event loop, and that those still waiting vanish with the target. Posting only queues a message;
 * the handler runs when the test thread processes events, so the tests post and then pump.
 */
#include "platform/winkit/VMessageTarget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <memory>
#include <thread>
#include <vector>

namespace {
// Runs the message loop until `done` holds or a minute passes.
template <class Pred> bool pumpUntil(Pred done)
{
    QElapsedTimer waited;
    waited.start();
    // AllEvents does not wait for new events, so this polls; the condition is tested before each
    // pass.
    while (!done() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked again, so a condition met during the last pass counts even if the time ran out in it.
    return done();
}
} // namespace

TEST(VMessageTarget, WorkerPostsArriveInOrderOnTheGuiThread)
{
    constexpr int count = 2000;
    std::vector<std::pair<int, std::int64_t>> received;
    bool allOnGuiThread = true;
    const auto gui = std::this_thread::get_id();
    VMessageTarget target([&](int message, std::int64_t value) {
        // Accumulated with "and", so one call on a wrong thread stays recorded.
        allOnGuiThread = allOnGuiThread && std::this_thread::get_id() == gui;
        received.emplace_back(message, value);
    });
    std::thread worker([&] {
        for (int i = 0; i < count; ++i)
            target.post(1027, i + 1);
    });
    ASSERT_TRUE(pumpUntil([&] { return received.size() == count; }));
    worker.join();
    EXPECT_TRUE(allOnGuiThread);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(received[static_cast<std::size_t>(i)].first, 1027);
        ASSERT_EQ(received[static_cast<std::size_t>(i)].second, i + 1) << "message " << i;
    }
}

TEST(VMessageTarget, DeliveredInOrderInsideANestedModalLoop)
{
    // Messages already queued when the modal loop starts, and messages that come in
    // while it runs.
    for (bool postAllFirst : {true, false}) {
        std::vector<std::int64_t> received;
        QEventLoop modal;
        // The value is stored before exec, so 1 stays first. That handler call then remains open
        // until message 50 quits the modal loop, which means 2 to 50 arrive in handler calls
        // nested inside it.
        VMessageTarget target([&](int, std::int64_t value) {
            received.push_back(value);
            if (value == 1)
                modal.exec(); // a modal dialog opened by the first message
            if (value == 50)
                modal.quit();
        });
        std::thread worker([&] {
            for (int i = 1; i <= 50; ++i)
                target.post(1, i);
        });
        if (postAllFirst)
            worker.join();
        // Kept in a variable so that the worker is joined before the assertion can leave the
        // function; destroying a joinable std::thread ends the program.
        bool all = pumpUntil([&] { return received.size() == 50; });
        if (!postAllFirst)
            worker.join();
        ASSERT_TRUE(all) << (postAllFirst ? "posted before" : "posted during");
        for (std::size_t i = 0; i < received.size(); ++i)
            EXPECT_EQ(received[i], static_cast<std::int64_t>(i + 1));
    }
}

TEST(VMessageTarget, TargetDestroyedFromItsHandlerDropsTheRest)
{
    int received = 0;
    auto target = std::make_unique<VMessageTarget>();
    // Resets the target while its handler is still running, so nothing after the reset may use it.
    // Messages 2 and 3 are still waiting then.
    target->setHandler([&](int, std::int64_t) {
        ++received;
        target.reset();
    });
    target->post(1);
    target->post(2);
    target->post(3);
    pumpUntil([&] { return target == nullptr; });
    // Extra passes give the dropped messages a chance to arrive; without them a count of 1 would
    // prove little.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(received, 1);
}

TEST(VMessageTarget, PendingMessagesOfADestroyedTargetAreDropped)
{
    int received = 0;
    {
        // No events are processed in this scope, so the message is still queued when the target
        // dies.
        VMessageTarget target([&](int, std::int64_t) { ++received; });
        target.post(1);
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(received, 0);
}
