// The controller-event thread over File > Open and exit on the controller, when the
// controller refuses the thread's end message: one thread waits on the controller's
// queue whatever the controller answers, the next File > Open and the exit complete,
// the events still reach the configuration on screen, and a refused end is told.

#include "core/objects/KRMSysObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/support/ProgramOnStation.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Ends the test process when a step does not complete in a minute: a step that waits
// forever fails the test instead of hanging the suite.
class Watchdog
{
public:
    explicit Watchdog(const char* step) : step_(step), thread_([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, 60s, [this] { return done_; })) {
            std::fprintf(stderr, "FAILED: %s did not complete\n", step_);
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
    const char* step_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// The most threads seen waiting in the controller's queue over a short while (a
// thread between two waits is not counted at that moment, so it is looked at often),
// and on until `expected` were seen (a thread just started may take a while to reach
// its wait on a loaded machine; a minute at most).
int mostWaiting(int expected = 0)
{
    int most = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + 200ms, ceiling = start + 60s;
    while (std::chrono::steady_clock::now() < until ||
           (most < expected && std::chrono::steady_clock::now() < ceiling)) {
        QCoreApplication::processEvents();
        most = std::max(most, krm_test::messageWaiters());
        std::this_thread::sleep_for(1ms);
    }
    return most;
}

class EventThreadOverOpenTest : public ::testing::Test, protected ProgramOnStation
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot)); }
    void TearDown() override
    {
        krm_test::clearInjections();
        endProgram();
    }

    int open(const Text& file, MStatus& status)
    {
        const int opened = app->restoreApplication(file, &status);
        letGo();
        return opened;
    }
};

} // namespace

TEST_F(EventThreadOverOpenTest, ARefusedEndMessageLeavesOneThreadAndTheNextOpenAndTheExitComplete)
{
    const Text file = Text::fromUtf8((station->dir() / "stand.cvc").string());
    MStatus status;
    ASSERT_EQ(app->archiveApplication(file, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(mostWaiting(1), 1);

    // File > Open while the controller refuses every end message: the configuration on
    // screen lets go of the events while the file is read, and the refusal is told.
    krm_test::injectStatus("MciInsMessage", KRM_BAD_ARGUMENT, true);
    {
        ScriptedOperator op;
        op.expect(MessageAnswer::Ok, Text(u"Error in ending the controller event thread (controller error 1061)"));
        Watchdog watchdog("File > Open with the end message refused");
        ASSERT_EQ(open(file, status), 1) << status.displayText().toUtf8();
    }
    EXPECT_EQ(mostWaiting(1), 1) << "threads waiting on the controller's queue";

    // The next File > Open, the controller taking every call again.
    krm_test::clearInjections();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Watchdog watchdog("The next File > Open");
        ASSERT_EQ(open(file, status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(mostWaiting(1), 1) << "threads waiting on the controller's queue";
    }

    // The controller's events reach the configuration on screen.
    System* onScreen = app->getSystem();
    int runs = 0;
    struct Counter : KRMSysObject
    {
        int* runs = nullptr;
        int onEvent(int) { return ++*runs; }
    } counter;
    counter.runs = &runs;
    onScreen->dispatch->addEventCallback(20, SystemDispatch::EventCB(&counter, &Counter::onEvent));
    ASSERT_TRUE(krm_test::fire("Cd:2"));
    for (const auto ceiling = std::chrono::steady_clock::now() + 60s;
         runs == 0 && std::chrono::steady_clock::now() < ceiling;) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(runs, 1);
    onScreen->dispatch->removeEventCallback(20, SystemDispatch::EventCB(&counter, &Counter::onEvent));

    // Exit while the controller refuses the end message: the exit completes, and the
    // operator is told with the controller's error.
    krm_test::injectStatus("MciInsMessage", KRM_BAD_ARGUMENT, true);
    {
        ScriptedOperator op;
        op.expect(MessageAnswer::Ok, Text(u"Error in ending the controller event thread (controller error 1061)"));
        Watchdog watchdog("Exit with the end message refused");
        app->releaseConfiguration();
        app.reset();
        letGo();
    }
    EXPECT_LE(mostWaiting(), 1) << "threads waiting on the controller's queue";

    // The controller takes the end message again: the next configuration's end ends the
    // thread that waited on.
    krm_test::clearInjections();
    {
        Watchdog watchdog("The next program's start and exit");
        ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
        EXPECT_EQ(mostWaiting(1), 1);
        endProgram();
    }
    EXPECT_EQ(mostWaiting(), 0) << "a thread still waits on the controller's queue";
}
