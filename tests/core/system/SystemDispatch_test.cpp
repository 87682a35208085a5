#include "SystemFixture.h"

#include "core/objects/MutexGenList.h"
#include "core/system/SystemDispatchWindow.h"
#include "platform/controller/krm.h"

#include <QThread>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Records the events it receives and the thread they arrive on.
class Recorder : public KRMSysObject
{
public:
    int onEvent(int id)
    {
        ids.push_back(id);
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        if (chain)
            chain(id);
        return 1;
    }
    std::vector<int> ids;
    bool onGuiThread = true;
    std::function<void(int)> chain;
};

using EventCB = SystemDispatch::EventCB;

int countPrefix(const std::vector<std::string>& calls, const std::string& prefix)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.starts_with(prefix); }));
}

} // namespace

class SystemDispatchTest : public SystemTest
{
protected:
    SystemDispatch& dispatch() { return *system->dispatch; }
    Recorder recorder;
};

TEST_F(SystemDispatchTest, IdsOutsideTheLayoutAreRefusedAndDispatchWalksOneList)
{
    const EventCB cb(&recorder, &Recorder::onEvent);
    for (int id : {-1, 406, 1000}) {
        EXPECT_EQ(dispatch().addEventCallback(id, cb), nullptr) << id;
        dispatch().removeEventCallback(id, cb); // no effect, no crash
        dispatch().dispatchEvent(id);
    }
    EXPECT_TRUE(recorder.ids.empty());

    // An equal callback is added once; an id without callbacks does nothing.
    Callback* first = dispatch().addEventCallback(17, cb);
    EXPECT_EQ(dispatch().addEventCallback(17, cb), first);
    EXPECT_EQ(dispatch().getEventCallbackCount(17), 1);
    dispatch().dispatchEvent(16);
    dispatch().dispatchEvent(17);
    EXPECT_EQ(recorder.ids, (std::vector<int>{17}));

    // A callback added during a dispatch to the same id is called in that dispatch.
    Recorder second;
    recorder.chain = [&](int id) { dispatch().addEventCallback(id, EventCB(&second, &Recorder::onEvent)); };
    dispatch().dispatchEvent(17);
    EXPECT_EQ(second.ids, (std::vector<int>{17}));
    recorder.chain = nullptr;

    dispatch().removeEventCallback(17, cb);
    dispatch().removeEventCallback(17, EventCB(&second, &Recorder::onEvent));
    EXPECT_EQ(dispatch().getEventCallbackCount(17), 0);
}

TEST_F(SystemDispatchTest, BindingFollowsTheRunMode)
{
    // Total simulation and controller-definition simulation.
    start(KRMObject::TotalSim);
    system->numControlChannels = 2;
    dispatch().connectEvents(system.get());
    EXPECT_TRUE(krm_test::calls().empty());
    dispatch().disconnectEvents(system.get());
    EXPECT_TRUE(krm_test::calls().empty());

    start(KRMObject::ControllerDefSim);
    dispatch().disconnectEvents(system.get()); // never connected: no call
    EXPECT_TRUE(krm_test::calls().empty());
    dispatch().connectEvents(system.get());
    EXPECT_EQ(krm_test::calls(), (std::vector<std::string>{"CdEventConnect(1, 19)", "CdEventConnect(2, 20)"}));
    krm_test::clearJournal();
    dispatch().disconnectEvents(system.get());
    EXPECT_EQ(krm_test::calls(), (std::vector<std::string>{"CdEventConnect(1, 0)", "CdEventConnect(2, 0)"}));
    EXPECT_EQ(dispatch().areEventsConnected(), 0);
}

TEST_F(SystemDispatchTest, TheRealControllerBindsEverySourceOfTheLayout)
{
    start(KRMObject::RealController);
    system->numCalculatedConstants = 2;
    system->numHardwareInputs = 2;
    system->numCalculatedInputs = 1;
    system->numControlChannels = 2;
    system->numModesPerChannel = 3;
    auto* pane1 = new sysdoubles::Held(system.get(), 1, Text(u"Pane 1"), Text(u"Pane 1"));
    auto* pane2 = new sysdoubles::Held(system.get(), 2, Text(u"Pane 2"), Text(u"Pane 2"));
    pane1->paneId = 7;
    pane2->paneId = 9;
    system->paneList->addItem(Text(u"Pane 1"), pane1);
    system->paneList->addItem(Text(u"Pane 2"), pane2);
    krm_test::clearJournal();

    dispatch().connectEvents(system.get());
    const auto calls = krm_test::calls();
    const std::vector<std::string> head(calls.begin(), calls.begin() + 14);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "CdEventConnect(1, 19)", "CdEventConnect(2, 20)", "HioConnectEvent(17, 1)",
                        "HioConnectEvent(21, 2)", "HioConnectEvent(23, 3)", "HioConnectEvent(19, 4)",
                        "HioConnectEvent(25, 5)", "HioConnectEvent(26, 6)", "AioEventConnect(0, 3, 7)",
                        "PodConnectKeyEvent(14, 10)", "PodConnectKeyEvent(15, 11)", "PodConnectKeyEvent(16, 12)",
                        "PodEvents(1)", "HioConnectEvent(0, 13)"}));
    auto has = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    for (const char* call : {"AioEventConnect(2, 5, 228)", "CdInputEventConnect(3, 1, 191)",
                             "HioConnectEvent(8, 32)", "PodConnectKeyEvent(9, 40)", "PodConnectKeyEvent(19, 48)",
                             "PodConnectKeyEvent(20, 44)", "DrpConnectUnderPeakEvents(2, 68, 72)",
                             "PaneConnectEvent(7, 1, 259)", "PaneConnectEvent(9, 1, 260)",
                             "PaneConnectEvent(7, 8, 271)", "PaneConnectEvent(9, 9, 274)"})
        EXPECT_TRUE(has(call)) << call;
    EXPECT_EQ(countPrefix(calls, "SgcGainConnectEvents("), 6);
    EXPECT_EQ(countPrefix(calls, "AioEventConnect("), 1 + 2 + 3 * 2);
    EXPECT_EQ(countPrefix(calls, "PaneConnectEvent("), 16);
    // The gain ids of channel 2 follow those of channel 1.
    EXPECT_EQ(krm_test::boundId("SgcGain:2:1"), 287);
    EXPECT_EQ(krm_test::boundId("SgcGain:1:3"), 286);
    // Firing a bound source queues its id.
    EXPECT_TRUE(krm_test::fire("Hio:33"));

    krm_test::clearJournal();
    dispatch().disconnectEvents(system.get());
    const auto unbound = krm_test::calls();
    EXPECT_EQ(unbound.size(), calls.size());
    EXPECT_EQ(krm_test::boundId("Hio:17"), 0);
    EXPECT_EQ(krm_test::boundId("SgcGain:2:1"), 0);
}

TEST_F(SystemDispatchTest, ConnectAndDisconnectCyclesGiveEveryGeneratorBack)
{
    start(KRMObject::RealController);
    system->numHardwareInputs = 2;
    system->numControlChannels = 2;
    system->numModesPerChannel = 3;
    const int before = krm_test::liveHandles();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        krm_test::clearJournal();
        dispatch().connectEvents(system.get());
        // Bound: the channels' generators stay open, one per channel.
        EXPECT_EQ(krm_test::liveHandles(), before + 2);
        const auto allocated = krm_test::calls("SgcAllocate");
        const auto bound = krm_test::calls("SgcFeedbackIntlkEvents");
        krm_test::clearJournal();
        dispatch().disconnectEvents(system.get());
        EXPECT_EQ(krm_test::liveHandles(), before);
        // Unbound through the generator each channel was bound through, then closed.
        EXPECT_TRUE(krm_test::calls("SgcAllocate").empty());
        const auto unbound = krm_test::calls("SgcFeedbackIntlkEvents");
        ASSERT_EQ(bound.size(), 2u);
        ASSERT_EQ(unbound.size(), 2u);
        for (std::size_t p = 0; p < 2; ++p) {
            const std::string handle = bound[p].substr(0, bound[p].find(','));
            EXPECT_EQ(unbound[p], handle + ", 0, 0)");
        }
        EXPECT_EQ(krm_test::calls("SgcClose").size(), 2u);
    }

    // A channel whose generator could not be made when binding gets one to unbind.
    krm_test::injectStatus("SgcAllocate", KRM_NO_SEGMENT_GEN);
    dispatch().connectEvents(system.get());
    EXPECT_EQ(krm_test::liveHandles(), before + 1);
    krm_test::clearJournal();
    dispatch().disconnectEvents(system.get());
    EXPECT_EQ(krm_test::calls("SgcAllocate").size(), 1u);
    EXPECT_EQ(krm_test::liveHandles(), before);

    // Connected at the end: the dispatcher gives the generators back as it goes.
    dispatch().connectEvents(system.get());
    EXPECT_EQ(krm_test::liveHandles(), before + 2);
    system.reset();
    EXPECT_EQ(krm_test::liveHandles(), before);
}

TEST_F(SystemDispatchTest, CountsBeyondTheLayoutAreRefused)
{
    struct Case
    {
        short channels, inputs, calculated, constants, panes, scopes, modes;
        bool fits;
    };
    const Case cases[] = {
        {4, 30, 8, 32, 2, 2, 30, true}, {5, 14, 8, 16, 2, 1, 15, false}, {2, 31, 8, 16, 2, 1, 15, false},
        {2, 14, 8, 33, 2, 1, 15, false}, {2, 14, 8, 16, 3, 1, 15, false}, {2, 14, 8, 16, 2, 3, 15, false},
        {4, 14, 8, 16, 2, 1, 31, false},
    };
    for (const Case& c : cases) {
        system->numControlChannels = c.channels;
        system->numHardwareInputs = c.inputs;
        system->numCalculatedInputs = c.calculated;
        system->numCalculatedConstants = c.constants;
        system->numPanes = c.panes;
        system->numScopes = c.scopes;
        system->numModesPerChannel = c.modes;
        MStatus status;
        EXPECT_EQ(SystemDispatch::checkLayout(*system, &status), c.fits ? 1 : 0);
        EXPECT_EQ(status.isOk(), c.fits ? 1 : 0) << status.getText();
    }
}

TEST_F(SystemDispatchTest, EventsArriveInOrderOnTheGuiThread)
{
    start(KRMObject::RealController);
    system->numControlChannels = 1;
    system->numModesPerChannel = 2;
    const EventCB cb(&recorder, &Recorder::onEvent);
    for (int id : {1, 13, 16, 17, 19, 278})
        dispatch().addEventCallback(id, cb);
    ASSERT_EQ(dispatch().startEventThread(), 1);
    dispatch().connectEvents(system.get());

    ASSERT_TRUE(krm_test::fire("Hio:17"));
    ASSERT_TRUE(krm_test::fire("Hio:0"));
    ASSERT_TRUE(krm_test::fire("Cd:1"));
    dispatch().injectEvent(278);
    ASSERT_TRUE(krm_test::fire("Hio:32"));
    ASSERT_TRUE(krm_test::fire("Hio:33"));
    // Ids the thread ignores: none of them is dispatched.
    int16_t status = 0;
    MciInsMessage(0, &status);
    MciInsMessage(406, &status);
    MciInsMessage(-3, &status);
    EXPECT_EQ(dispatch().injectEvent(406), 0);
    ASSERT_TRUE(runUntil([&] { return recorder.ids.size() >= 6; }));
    runFor(50ms);
    EXPECT_EQ(recorder.ids, (std::vector<int>{1, 13, 19, 278, 16, 17}));
    EXPECT_TRUE(recorder.onGuiThread);

    // 405 ends the thread without a dispatch; it is joined before stop returns.
    krm_test::clearJournal();
    dispatch().addEventCallback(405, cb);
    EXPECT_EQ(dispatch().stopEventThread(), 1);
    EXPECT_EQ(dispatch().isEventThreadRunning(), 0);
    EXPECT_EQ(krm_test::calls("MciInsMessage"), (std::vector<std::string>{"MciInsMessage(405)"}));
    EXPECT_EQ(krm_test::queuedMessages(), 0u);
    runFor(50ms);
    EXPECT_EQ(recorder.ids.size(), 6u);

    // A new thread serves the next events (no end message is left behind).
    ASSERT_EQ(dispatch().startEventThread(), 1);
    dispatch().injectEvent(1);
    ASSERT_TRUE(runUntil([&] { return recorder.ids.size() == 7; }));
    dispatch().stopEventThread();
}

TEST_F(SystemDispatchTest, EndingOneOfTwoThreadsOnTheSameQueueEndsThatOneAndLeavesTheOther)
{
    // While a file is read, the configuration on screen and the one read each have
    // an event thread waiting on the one queue. Ending either must end that one
    // (not hang in its join because the other took the end message), and the other
    // must go on serving events.
    start(KRMObject::RealController);
    const EventCB cb(&recorder, &Recorder::onEvent);
    dispatch().addEventCallback(20, cb);
    ASSERT_EQ(dispatch().startEventThread(), 1);
    for (int round = 0; round < 20; ++round) {
        SystemDispatch other;
        ASSERT_EQ(other.startEventThread(), 1);
        runFor(2ms);
        EXPECT_EQ(other.stopEventThread(), 1);
        EXPECT_EQ(other.isEventThreadRunning(), 0);
    }
    EXPECT_EQ(dispatch().isEventThreadRunning(), 1);
    dispatch().injectEvent(20);
    ASSERT_TRUE(runUntil([&] { return recorder.ids.size() == 1; }));
    EXPECT_EQ(dispatch().stopEventThread(), 1);
    EXPECT_EQ(krm_test::queuedMessages(), 0u);
}

TEST_F(SystemDispatchTest, ThePostingFlagIsTakenWhenTheThreadStarts)
{
    start(KRMObject::ControllerDefSim);
    const EventCB cb(&recorder, &Recorder::onEvent);
    dispatch().addEventCallback(20, cb);

    dispatch().setPostEnabled(0);
    ASSERT_EQ(dispatch().startEventThread(), 1);
    dispatch().injectEvent(20);
    runFor(150ms);
    EXPECT_TRUE(recorder.ids.empty()) << "a thread started with posting off never posts";
    dispatch().setPostEnabled(1);
    dispatch().injectEvent(20);
    runFor(150ms);
    EXPECT_TRUE(recorder.ids.empty());
    dispatch().stopEventThread();

    ASSERT_EQ(dispatch().startEventThread(), 1);
    dispatch().setPostEnabled(0); // a running thread keeps posting
    dispatch().injectEvent(20);
    ASSERT_TRUE(runUntil([&] { return recorder.ids.size() == 1; }));
    dispatch().stopEventThread();
}

TEST_F(SystemDispatchTest, AFailedWaitIsReportedOnceAndOnlyALostLinkEndsTheRun)
{
    struct Case
    {
        int16_t status;
        bool controllerLost, objMgrLost;
    };
    const Case cases[] = {
        {KRM_BOX_LOST, true, false},       {KRM_OBJMGR_LOST, false, true}, {KRM_OBJMGR_LOST_2, false, true},
        {KRM_OBJMGR_LOST_3, false, true},  {KRM_NO_RESPONSE, false, false}, {KRM_BAD_ARGUMENT, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        start(KRMObject::RealController);
        int lostCalls = 0;
        struct Listener : KRMSysObject
        {
            int* calls;
            int onLost(long) { return ++*calls; }
        } listener;
        listener.calls = &lostCalls;
        system->conControllerLostCB(System::StateCB(&listener, &Listener::onLost));
        system->conObjMgrLostCB(System::StateCB(&listener, &Listener::onLost));
        const EventCB cb(&recorder, &Recorder::onEvent);
        dispatch().addEventCallback(1, cb);
        recorder.ids.clear();
        ASSERT_EQ(dispatch().startEventThread(), 1);
        dispatch().connectEvents(system.get());

        // Every wait fails with the status for a while: the thread waits between its
        // tries and tells of the failure once.
        krm_test::injectStatus("MciGetMessage", c.status, true);
        const bool lost = c.controllerLost || c.objMgrLost;
        if (lost) {
            ASSERT_TRUE(runUntil([&] { return lostCalls > 0; }));
        }
        else {
            ASSERT_TRUE(runUntil([&] { return !krm_test::logLines().empty(); }));
        }
        runFor(400ms);
        EXPECT_EQ(lostCalls, lost ? 1 : 0);
        EXPECT_EQ(system->controllerLost, c.controllerLost ? 1 : 0);
        EXPECT_EQ(system->objMgrLost, c.objMgrLost ? 1 : 0);
        const auto log = krm_test::logLines();
        EXPECT_EQ(log.size(), lost ? 0u : 1u);
        if (!lost && !log.empty()) {
            EXPECT_NE(log.front().find("Error# " + std::to_string(c.status)), std::string::npos) << log.front();
        }

        // The failure passes: the thread goes on and delivers the next events.
        krm_test::clearInjections();
        ASSERT_TRUE(krm_test::fire("Hio:17"));
        ASSERT_TRUE(runUntil([&] { return recorder.ids.size() == 1; }));
        EXPECT_EQ(dispatch().stopEventThread(), 1);
        EXPECT_EQ(dispatch().isEventThreadRunning(), 0);
        system->disconControllerLostCB(System::StateCB(&listener, &Listener::onLost));
        system->disconObjMgrLostCB(System::StateCB(&listener, &Listener::onLost));
    }
}

TEST_F(SystemDispatchTest, ALostLinkIsReportedOnceAndTheThreadStillEnds)
{
    start(KRMObject::RealController);
    int lostCalls = 0;
    struct Listener : KRMSysObject
    {
        int* calls;
        int onLost(long) { return ++*calls; }
    } listener;
    listener.calls = &lostCalls;
    system->conControllerLostCB(System::StateCB(&listener, &Listener::onLost));
    ASSERT_EQ(dispatch().startEventThread(), 1);
    dispatch().connectEvents(system.get());
    krm_test::loseLink(KRM_BOX_LOST);
    ASSERT_TRUE(runUntil([&] { return lostCalls > 0; }));
    runFor(400ms);
    EXPECT_EQ(lostCalls, 1);
    EXPECT_EQ(system->controllerLost, 1);
    EXPECT_EQ(system->objMgrLost, 0);
    EXPECT_EQ(dispatch().stopEventThread(), 1);
    EXPECT_EQ(dispatch().isEventThreadRunning(), 0);
    krm_test::restoreLink();
}

TEST_F(SystemDispatchTest, AThreadWhoseEndMessageIsRefusedIsLetGoSafely)
{
    start(KRMObject::ControllerDefSim);
    const EventCB cb(&recorder, &Recorder::onEvent);
    dispatch().addEventCallback(20, cb);
    ASSERT_EQ(dispatch().startEventThread(), 1);
    krm_test::injectStatus("MciInsMessage", KRM_BAD_ARGUMENT, true);
    MStatus status;
    EXPECT_EQ(dispatch().stopEventThread(&status), 0);
    EXPECT_EQ(status.displayText(), Text(u"Error in ending the controller event thread (controller error 1061)"));
    EXPECT_EQ(dispatch().isEventThreadRunning(), 0);
    krm_test::clearInjections();
    // The thread that waits on posts nothing to this dispatcher.
    dispatch().injectEvent(20);
    runFor(150ms);
    EXPECT_TRUE(recorder.ids.empty());
    // Started again, the dispatcher takes up that thread (no second one waits), and
    // its end ends it.
    ASSERT_EQ(dispatch().startEventThread(), 1);
    dispatch().injectEvent(20);
    ASSERT_TRUE(runUntil([&] { return recorder.ids.size() == 1; }));
    EXPECT_LE(krm_test::messageWaiters(), 1);
    EXPECT_EQ(dispatch().stopEventThread(&status), 1);
    EXPECT_EQ(krm_test::messageWaiters(), 0);
}

TEST_F(SystemDispatchTest, TheWindowHandsOnlyItsOwnMessagesToTheDispatcher)
{
    const EventCB cb(&recorder, &Recorder::onEvent);
    dispatch().addEventCallback(12, cb);
    SystemDispatchWindow* window = dispatch().getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->onMessage(SystemDispatchWindow::kEventMessage, 12), 1);
    EXPECT_EQ(window->onMessage(1026, 12), 0);
    EXPECT_EQ(recorder.ids, (std::vector<int>{12}));
    SystemDispatchWindow ownerless;
    EXPECT_EQ(ownerless.onMessage(SystemDispatchWindow::kEventMessage, 12), 1);
}
