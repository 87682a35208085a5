/*
 * Works the controller's message queue from both ends. Events are bound to ids, then fired by
 * name, inserted from the test's thread or raised by the simulated controller itself, and the ids
 * are read back in the order they were queued. The read blocks while the queue is empty, so a test
 * waits only for a message it has caused; where nothing should arrive it looks at the queue's
 * count or leaves the wait to a second thread with a time limit.
 */
#include "ControllerFixture.h"

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {
struct Message
{
    // Both start at -1, so a wait that returned without writing them cannot pass for id 0 or
    // status 0.
    int16_t id = -1;
    int16_t messageStatus = -1;
};

Message waitMessage()
{
    Message m;
    MciGetMessage(&m.id, &m.messageStatus, nullptr);
    return m;
}
} // namespace

class EventTest : public ControllerFixture
{
};

TEST_F(EventTest, EveryConnectCallBindsItsSourceAndFiringQueuesTheId)
{
    int16_t status = 0;
    int16_t sgc = 0;
    SgcAllocate(&sgc, 2, 1, &status);
    ASSERT_EQ(status, 0);
    struct Case
    {
        std::function<void()> bind;
        std::string source;
        int16_t id;
    };
    // The calls that take two ids bind one per side: SgcSetErrLimitEvents gets 60 and 64, and side
    // 0 queues 60; SgcFeedbackIntlkEvents gets 52 and 56, and side 1 queues 56. The segment
    // generator's sources carry its channel, 2, and not the handle number.
    const Case cases[] = {
        {[&] { HioConnectEvent(17, 1, &status); }, "Hio:17", 1},
        {[&] { AioEventConnect(0, 3, 7, &status); }, "Aio:0:3", 7},
        {[&] { PodConnectKeyEvent(14, 10, &status); }, "PodKey:14", 10},
        {[&] { CdEventConnect(1, 19, &status); }, "Cd:1", 19},
        {[&] { CdInputEventConnect(3, 1, 191, &status); }, "CdInput:3:1", 191},
        {[&] { SgcFeedbackIntlkEvents(sgc, 52, 56, &status); }, "SgcFeedback:2:1", 56},
        {[&] { SgcSetErrLimitEvents(sgc, 60, 64, &status); }, "SgcErrLimit:2:0", 60},
        {[&] { SgcGainConnectEvents(sgc, 3, 300, &status); }, "SgcGain:2:3", 300},
        {[&] { DrpConnectUnderPeakEvents(2, 68, 72, &status); }, "DrpUnderPeak:2:1", 72},
        {[&] { PaneConnectEvent(1, 8, 271, &status); }, "Pane:1:8", 271},
    };
    for (const auto& c : cases) {
        c.bind();
        EXPECT_EQ(status, 0) << c.source;
        EXPECT_TRUE(krm_test::fire(c.source)) << c.source;
    }
    // Read only after all ten have been fired, so this also checks that the queue keeps the order
    // of firing.
    for (const auto& c : cases) {
        const Message m = waitMessage();
        EXPECT_EQ(m.id, c.id) << c.source;
        EXPECT_EQ(m.messageStatus, 0);
    }
    // Id 0 unbinds; an unbound source queues nothing.
    HioConnectEvent(17, 0, &status);
    EXPECT_FALSE(krm_test::fire("Hio:17"));
    EXPECT_FALSE(krm_test::fire("Hio:99"));
    // Checked by count, because a wait on the empty queue would block the test.
    EXPECT_EQ(krm_test::queuedMessages(), 0u);
}

TEST_F(EventTest, MessageWaitBlocksUntilAMessageIsInsertedAndKeepsOrder)
{
    // A future from std::async joins its thread when destroyed, so all three messages must be
    // inserted for this test to end.
    auto receiver = std::async(std::launch::async, [] {
        std::vector<int16_t> ids;
        for (int i = 0; i < 3; ++i)
            ids.push_back(waitMessage().id);
        return ids;
    });
    EXPECT_EQ(receiver.wait_for(100ms), std::future_status::timeout) << "nothing queued yet";
    int16_t status = -1;
    MciInsMessage(278, &status);
    EXPECT_EQ(status, 0);
    MciInsMessage(19, nullptr);
    MciInsMessage(405, nullptr);
    ASSERT_EQ(receiver.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(receiver.get(), (std::vector<int16_t>{278, 19, 405}));
}

TEST_F(EventTest, LostLinkWakesTheWaitWithTheStatusButQueuedMessagesStillArrive)
{
    auto receiver = std::async(std::launch::async, waitMessage);
    // The link goes while the receiver waits.
    const auto ceiling = std::chrono::steady_clock::now() + 60s;
    // Without this poll the link could go before the receiver waits, and the test would pass
    // without a blocked wait ever being woken.
    while (krm_test::messageWaiters() == 0 && std::chrono::steady_clock::now() < ceiling)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(krm_test::messageWaiters(), 1) << "the receiver never waited";
    krm_test::loseLink(KRM_OBJMGR_LOST);
    ASSERT_EQ(receiver.wait_for(60s), std::future_status::ready);
    const Message lost = receiver.get();
    EXPECT_EQ(lost.id, 0);
    EXPECT_EQ(lost.messageStatus, KRM_OBJMGR_LOST);

    // The end request still reaches a thread that waits after the loss, and the wait
    // does not return at once (a loop on it does not spin).
    MciInsMessage(405, nullptr);
    // The link is still lost here: a queued message goes ahead of the loss status.
    EXPECT_EQ(waitMessage().id, 405);
    const auto start = std::chrono::steady_clock::now();
    // The queue is empty again, so this wait can only report the loss, and it must take at least
    // 50 ms to do so.
    EXPECT_EQ(waitMessage().messageStatus, KRM_OBJMGR_LOST);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST_F(EventTest, ControllerEffectsRaiseTheirEvents)
{
    int16_t status = 0;
    CdInputEventConnect(2, 1, 190, &status);
    CdInputAutoZero(2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(waitMessage().id, 190) << "the auto zero reports the new offset";

    int16_t buffer = 0, drp = 0;
    float* samples = nullptr;
    BufAllocate(&buffer, 0, 16, 275, &status);
    BufConnect(buffer, 3, &samples, &status);
    DrpTimed(&drp, buffer, 0.001f, 16, 277, &status);
    // One start raises both events: the buffer's id from its allocation first, then the
    // reduction's own.
    DrpStart(drp, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(waitMessage().id, 275);
    EXPECT_EQ(waitMessage().id, 277);
}

TEST_F(EventTest, ReadingBeyondAnArmedLimitTripsItOnceUntilTheLimitsAreReset)
{
    int16_t status = 0;
    AioEventConnect(2, 0, 76, &status);
    AioEventConnect(2, 1, 114, &status);
    // The simulated reading swings within +-2.5 at scale 1: always above an upper limit of -3.
    AioSetADLimit(2, 1, -3.0f, &status);
    // -4 lies under the whole swing, so the lower side stays quiet and only id 114 can arrive.
    AioSetADLimit(2, 0, -4.0f, &status);
    float values[KRM_AD_VALUE_COUNT] = {};
    AioADReadAllPlusSgc(values, &status);
    EXPECT_EQ(krm_test::queuedMessages(), 0u) << "not armed before its limit actions are given";

    ActSetType(3, 1, &status); // the upper side indicates; action 1 does nothing
    AioLimitEnable(2, 1, 3, &status);
    ASSERT_EQ(status, 0);
    // All three readings lie above -3, yet only the first queues a message.
    for (int i = 0; i < 3; ++i)
        AioADReadAllPlusSgc(values, &status);
    ASSERT_EQ(krm_test::queuedMessages(), 1u);
    EXPECT_EQ(waitMessage().id, 114);

    AioResetADLimits(&status);
    AioADReadAllPlusSgc(values, &status);
    // The count is 1 and not 2 because the earlier message was taken from the queue above.
    EXPECT_EQ(krm_test::queuedMessages(), 1u) << "armed again by the reset";
}
