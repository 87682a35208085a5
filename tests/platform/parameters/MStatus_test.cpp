/*
 * Checks how a status number gets its text and reaches a caller or the operator, and how the two
 * semaphores report waits. In most message tests a ScriptedOperator stands in for the person at
 * the screen: a test queues answers with expect, runs the code, then reads back the recorded
 * messages. The semaphore tests run a second thread against the first and compare return values, 1
 * for success and 0 for a wait that ran out.
 */
#include "platform/parameters/EventSem.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/MutexSem.h"
#include "platform/parameters/ViewsErrorManager.h"
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MStatus, NumbersLoadTheirTextAndNumberOneCarriesALiteral)
{
    MStatus s(1026);
    EXPECT_EQ(s.getNumber(), 1026);
    EXPECT_EQ(s.getSeverity(), 4);
    EXPECT_EQ(s.getText(), Text(u"Name too short"));
    EXPECT_FALSE(s.isOk());
    MStatus literal(1);
    literal << u"Invalid version of object " << Text(u"Meter") << u".";
    EXPECT_EQ(literal.getText(), Text(u"Invalid version of object Meter."));
    // Assigning a plain number replaces number and text together: after 0 nothing of the streamed
    // literal remains, and 1027 brings its own text.
    literal = 0;
    EXPECT_TRUE(literal.isOk());
    EXPECT_TRUE(literal.getText().isEmpty());
    literal = 1027;
    EXPECT_EQ(literal.getText(), Text(u"Name too long"));
}

TEST(MStatus, HandleItCopiesIntoTheTargetOrTellsTheOperator)
{
    MStatus out;
    MStatus::handleIt(MStatus(1027), &out);
    EXPECT_EQ(out.getNumber(), 1027);
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Name too long");
    // With no target the status becomes an operator message, so the answer has to be queued before
    // this call.
    MStatus::handleIt(MStatus(1027), nullptr);
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0].number, 1027);
    EXPECT_EQ(op.messages()[0].kind, MessageKind::Error);
}

TEST(ScriptedOperator, AnswersFromItsScriptAndRecords)
{
    ScriptedOperator op;
    // Answers are used up in the order queued: the first question takes Yes and must contain
    // "Save", while the second entry asks for no particular text.
    op.expect(MessageAnswer::Yes, u"Save").expect(MessageAnswer::Cancel);
    EXPECT_EQ(
        OperatorMessages::show(Text(u"Exit"), Text(u"Save the configuration?"), MessageKind::YesNoCancel),
        MessageAnswer::Yes);
    EXPECT_EQ(OperatorMessages::show(Text(u"Exit"), Text(u"Really?"), MessageKind::YesNoCancel),
              MessageAnswer::Cancel);
    EXPECT_EQ(op.messages().size(), 2u);
    EXPECT_EQ(op.pending(), 0u);
}

// The library opens no window of its own: with a Qt application running (the test main
// has one) and nothing installed, a message still gets the cautious answer at once.
TEST(OperatorMessages, TheDefaultAnswersCautiouslyWithoutAWindow)
{
    // The installed handler is shared by the whole process, so the previous one is kept here and
    // put back at the end for later tests.
    OperatorMessages* previous = OperatorMessages::install(nullptr);
    struct Case { MessageKind kind; MessageAnswer answer; };
    for (const Case& c : {Case{MessageKind::Error, MessageAnswer::Ok}, Case{MessageKind::Information, MessageAnswer::Ok},
                          Case{MessageKind::YesNo, MessageAnswer::No},
                          Case{MessageKind::YesNoCancel, MessageAnswer::Cancel}}) {
        EXPECT_EQ(OperatorMessages::show(Text(u"Corvanta"), Text(u"Hydraulics are on."), c.kind), c.answer)
            << int(c.kind);
    }
    OperatorMessages::install(previous);
}

// Nothing is queued, so the question raises a failure yet still returns No. The inner EXPECT_EQ
// must pass, because EXPECT_NONFATAL_FAILURE wants exactly one failure.
void askUnexpected()
{
    ScriptedOperator inner;
    EXPECT_EQ(OperatorMessages::show(Text(u"C"), Text(u"Hydraulics on?"), MessageKind::YesNo),
              MessageAnswer::No);
}

TEST(ScriptedOperator, UnexpectedMessageFailsTheTestWithoutBlocking)
{
    EXPECT_NONFATAL_FAILURE(askUnexpected(), "Unexpected operator message");
}

TEST(ViewsErrorManager, ShowsTheStatusThroughTheOperatorMessages)
{
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Lost communication");
    ViewsErrorManager::displayWinModal(nullptr, MStatus(1011));
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0].text,
              Text(u"Lost communication to the Corvanta controller box, closing system"));
}

TEST(MutexSem, IsRecursiveAndTimesOutForOthers)
{
    MutexSem mutex;
    EXPECT_EQ(mutex.request(), 1);
    EXPECT_EQ(mutex.request(-1), 1);
    // Starts at -1, which no request here returns, so a later 0 proves that the thread's request
    // came back.
    std::atomic<int> other{-1};
    std::thread t([&] { other = mutex.request(20); });
    t.join();
    EXPECT_EQ(other.load(), 0);
    // The two requests by this thread need two releases before another thread can get the mutex.
    mutex.release();
    mutex.release();
    std::thread t2([&] {
        other = mutex.request(1000);
        if (other)
            mutex.release();
    });
    t2.join();
    EXPECT_EQ(other.load(), 1);
}

TEST(EventSem, PostWakesAWaiterAndResetClears)
{
    EventSem event;
    EXPECT_EQ(event.wait(10), 0);
    std::thread t([&] { event.post(); });
    EXPECT_EQ(event.winWait(60000), 1);
    t.join();
    // A successful wait does not use up the post; only resetSem makes the next wait run out.
    EXPECT_EQ(event.isPosted(), 1);
    event.resetSem();
    EXPECT_EQ(event.winWait(20), 0);
}

} // namespace
