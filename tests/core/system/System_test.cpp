#include "SystemFixture.h"

#include "core/objects/InpSigVTGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "core/objects/SysGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "platform/controller/krm.h"

using sysdoubles::Held;

namespace {
// Counts the values a state list fires.
struct Listener : KRMSysObject
{
    std::vector<long> values;
    int onState(long value)
    {
        values.push_back(value);
        return 1;
    }
};
} // namespace

TEST_F(SystemTest, TheSystemMakesItsListsAndReadsTheProfile)
{
    EXPECT_NE(system->constantHardwareList, nullptr);
    EXPECT_NE(system->paneLinesList, nullptr);
    EXPECT_NE(system->inputValidList, nullptr);
    EXPECT_EQ(system->programVersion, Text(u"4.0"));
    EXPECT_EQ(system->programLanguage, Text(u"English"));
    EXPECT_EQ(system->numControlChannels, 2);
    EXPECT_EQ(system->frameType, 1);
    EXPECT_EQ(system->pumpType, 1);
    EXPECT_EQ(KRMObject::systemArchiveVersion, 2);
    EXPECT_EQ(system->readProfileSettings(), 1);
    system->deleteLists();
    EXPECT_EQ(system->constantHardwareList, nullptr);
    EXPECT_EQ(system->paneValidList, nullptr);
    system->deleteLists(); // twice is harmless
    system->createLists();

    // Without Version_Num the System still constructs; the tested keys decide the result.
    start(KRMObject::TotalSim, "[Control_Channel_Section]\nNumber_of_Channels=3\n[Hydraulic_Section]\nFrame_Type=918\n"
                               "Pump_Type=2\n[KrmWin_Section]\nLanguage=Japan\n");
    EXPECT_TRUE(system->programVersion.isEmpty());
    EXPECT_EQ(system->numControlChannels, 3);
    EXPECT_EQ(system->frameType, 0);
    EXPECT_EQ(system->readProfileSettings(), 1);
    start(KRMObject::TotalSim, "[KrmWin_Section]\nLanguage=English\n");
    EXPECT_EQ(system->readProfileSettings(), 0);
    EXPECT_EQ(system->numControlChannels, 0);
    EXPECT_EQ(system->pumpType, 0);
    EXPECT_EQ(system->frameType, 1);
}

TEST_F(SystemTest, InputsAndConstantsShareOneNameSpaceAndTimeIsReserved)
{
    fillSlots(system->inputHardwareList, 2, u"Input");
    auto* renamed = new Held(system.get(), 3, Text(u"Load"), Text(u"Input 3"));
    system->inputHardwareList->addItem(Text(u"Input 3"), new sysdoubles::Holder(renamed));
    auto constants = fillSlots(system->constantHardwareList, 1, u"Constant");
    system->constantHardwareList->addItem(Text(u"Constant 2"),
                                          new sysdoubles::Holder(new Held(system.get(), 2, Text(u"Gain"), Text(u"Constant 2"))));
    fillSlots(system->outputHardwareList, 2, u"Output");
    fillSlots(system->actionHardwareList, 2, u"Action");
    fillSlots(system->channelHardwareList, 2, u"Channel");
    system->timeSignal = new Held(system.get(), -1, Text(u"Time"), Text(u"Time"));

    struct Case
    {
        const char* what;
        int (System::*check)(short, const Text&, MStatus*);
        short except;
        const char16_t* name;
        long message; // 0: free
    };
    const Case cases[] = {
        {"another input", &System::isInputNameUsed, 1, u"input 2", 1046},
        {"own number", &System::isInputNameUsed, 2, u"Input 2", 0},
        {"a renamed input's name", &System::isInputNameUsed, 1, u"LOAD", 1046},
        {"a renamed input's default name", &System::isInputNameUsed, 1, u"input 3", 1046},
        {"the time signal", &System::isInputNameUsed, 1, u"TIME", 1046},
        {"a constant's name for an input", &System::isInputNameUsed, 1, u"gain", 1091},
        {"an input's name for a constant", &System::isConstantNameUsed, 1, u"Input 1", 1046},
        {"time for a constant", &System::isConstantNameUsed, 1, u"time", 1046},
        {"another constant", &System::isConstantNameUsed, 1, u"CONSTANT 2", 1091},
        {"a constant's own name", &System::isConstantNameUsed, 2, u"Gain", 0},
        {"one family only (-1)", &System::isInputNameUsed, -1, u"Gain", 0},
        {"a free name", &System::isConstantNameUsed, 1, u"Stroke", 0},
        {"another output's default name", &System::isOutputNameUsed, 1, u"OUTPUT 2", 1165},
        {"an output's own", &System::isOutputNameUsed, 2, u"output 2", 0},
        {"another action", &System::isActionNameUsed, 2, u"action 1", 1220},
        {"another channel", &System::isControlChannelNameUsed, 1, u"Channel 2", 1112},
    };
    for (const Case& c : cases) {
        MStatus status(9999);
        const int used = (system.get()->*c.check)(c.except, Text(c.name), &status);
        EXPECT_EQ(used, c.message ? 1 : 0) << c.what;
        EXPECT_EQ(status.getNumber(), c.message) << c.what;
    }
    (void)constants;
}

TEST_F(SystemTest, LookUpsByNameAndNumber)
{
    Held gain(system.get(), 2, Text(u"Gain"), Text(u"Constant 2"));
    Held load(system.get(), 3, Text(u"Load"), Text(u"Input 3"));
    Held time(system.get(), 0, Text(u"Time"), Text(u"Time"));
    load.channel = 12;
    load.defineAs(1);
    time.defineAs(1);
    system->registerConstant(&gain);
    system->registerInputSignal(&load);
    system->inputPlusTimeList->setPlusObject(&time);

    EXPECT_EQ(system->findConstantNamed(Text(u"gain")), &gain);
    EXPECT_EQ(system->findConstantNamed(Text(u"Stroke")), nullptr);
    EXPECT_EQ(system->findConstantByNumber(2), &gain);
    EXPECT_EQ(system->findConstantByNumber(1), nullptr);
    EXPECT_EQ(system->findSignalNamed(Text(u"Load")), &load);
    EXPECT_EQ(system->findSignalNamed(Text(u"Time")), &time);
    EXPECT_EQ(system->findSignalByChannel(3), &load);
    EXPECT_EQ(system->findSignalByNumber(12), &load);
    EXPECT_EQ(system->findSignalByNumber(3), nullptr);
    EXPECT_EQ(system->inputValidList->getCount(), 1);
    EXPECT_EQ(system->signalPlusTimeList->getIndexOfItem(&load) >= 0, true);
}

TEST_F(SystemTest, UsedEntriesLeaveAChoiceList)
{
    auto inputs = fillSlots(system->inputHardwareList, 3, u"Input");
    inputs[0]->label = Text(u"LVDT");
    inputs[0]->dimension = Text(u"Length");
    inputs[1]->label = Text(u"Cell");
    inputs[1]->dimension = Text(u"Force");
    inputs[2]->label = Text(u"Mine");
    inputs[2]->dimension = Text(u"Length");
    auto outputs = fillSlots(system->outputHardwareList, 3, u"Output");
    outputs[0]->kind = 3;
    outputs[0]->source = Text(u"Slot 1");
    outputs[1]->kind = 3;
    outputs[1]->source = Text(u"Slot 2");
    outputs[2]->kind = 3; // the third output is never an analog-bus output
    outputs[2]->source = Text(u"Slot 3");

    GenList labels;
    for (const char16_t* l : {u"LVDT", u"Cell", u"Mine", u"Spare"})
        labels.addItem(Text(l), nullptr);
    system->removeUsedSignalLabels(labels, Text(u"Length"), Text(u"Mine"));
    EXPECT_EQ(labels.getCount(), 3);
    EXPECT_FALSE(labels.includes(Text(u"LVDT")));

    GenList sources;
    for (const char16_t* l : {u"Slot 1", u"Slot 2", u"Slot 3"})
        sources.addItem(Text(l), nullptr);
    system->removeUsedBusSources(sources, 2);
    EXPECT_FALSE(sources.includes(Text(u"Slot 1")));
    EXPECT_TRUE(sources.includes(Text(u"Slot 2")));
    EXPECT_TRUE(sources.includes(Text(u"Slot 3")));
}

TEST_F(SystemTest, PodControlAndRunningTestsCountWithoutGoingBelowZero)
{
    system->initSystemEvents(nullptr);
    Listener pod, tests;
    system->conPodControlCB(System::StateCB(&pod, &Listener::onState));
    system->conTestsRunningCB(System::StateCB(&tests, &Listener::onState));
    SystemDispatch& d = *system->dispatch;

    d.dispatchEvent(47); // channel 1 on
    d.dispatchEvent(48); // channel 2 on: no second callback
    d.dispatchEvent(43); // channel 1 off: still active, no callback
    EXPECT_EQ(system->podControlCount, 1);
    EXPECT_EQ(system->podControlActive, 1);
    EXPECT_EQ(pod.values, (std::vector<long>{1}));
    d.dispatchEvent(44);
    d.dispatchEvent(44); // more "off" than "on": the count stays at 0
    EXPECT_EQ(system->podControlCount, 0);
    EXPECT_EQ(system->podControlActive, 0);
    EXPECT_EQ(pod.values, (std::vector<long>{1, 0, 0}));
    d.dispatchEvent(47);
    EXPECT_EQ(system->podControlActive, 1) << "an on after surplus offs shows pod control";

    d.dispatchEvent(20);
    d.dispatchEvent(20);
    EXPECT_EQ(system->runningTestCount, 0);
    EXPECT_EQ(system->testsRunning, 0);
    EXPECT_EQ(tests.values, (std::vector<long>{0, 0}));
    d.dispatchEvent(19);
    EXPECT_EQ(system->testsRunning, 1);
    EXPECT_EQ(system->updateRate.isLocked(), 1) << "the rate is locked while tests run";
    d.dispatchEvent(20);
    EXPECT_EQ(system->updateRate.isLocked(), 0);
    EXPECT_EQ(tests.values, (std::vector<long>{0, 0, 1, 0}));
    system->stopSystemEvents();
    EXPECT_EQ(d.getEventCallbackCount(47), 0);
}

TEST_F(SystemTest, RunStatePumpHydraulicsAndRefreshPeriods)
{
    system->buildRunStateChoices();
    system->buildHpsStateChoices();
    system->initSystemEvents(nullptr);
    Listener run, hydraulics;
    system->conRunStateCB(System::StateCB(&run, &Listener::onState));
    system->conHydraulicsOnCB(System::StateCB(&hydraulics, &Listener::onState));
    SystemDispatch& d = *system->dispatch;

    struct Case
    {
        int runEvent;
        bool pod;
        long period;
    };
    for (const Case& c : {Case{10, true, 500}, Case{11, true, 1000}, Case{12, true, 1000}, Case{10, false, 1000}}) {
        d.dispatchEvent(c.pod ? 47 : 43);
        d.dispatchEvent(c.runEvent);
        EXPECT_EQ(system->runState, c.runEvent - 10);
        EXPECT_EQ(system->runStateChoices.getSelectedIndex(), c.runEvent - 10);
        EXPECT_EQ(system->inputValidList->getTimerPeriod(), c.period) << c.runEvent << c.pod;
        EXPECT_EQ(system->paneValidList->getTimerPeriod(), c.period);
        d.dispatchEvent(43);
    }
    EXPECT_EQ(run.values, (std::vector<long>{0, 1, 2, 0}));

    d.dispatchEvent(15);
    EXPECT_EQ(system->hpsState, 2);
    EXPECT_EQ(system->hpsStateChoices.getSelectedName(), Text(u"High"));
    d.dispatchEvent(22);
    EXPECT_EQ(system->hydraulicsOn, 1);
    EXPECT_EQ(system->maxRate.isLocked(), 1);
    d.dispatchEvent(21);
    EXPECT_EQ(hydraulics.values, (std::vector<long>{1, 0}));
    system->stopSystemEvents();
}

TEST_F(SystemTest, InterlocksAddFaultTextsAndTheResetsClearThem)
{
    system->initSystemEvents(nullptr);
    SystemDispatch& d = *system->dispatch;
    for (int id : {1, 5, 6, 2, 3, 4, 7, 8, 9})
        d.dispatchEvent(id);
    std::vector<std::string> texts;
    for (int i = 0; i < system->faultList.getCount(); ++i)
        texts.push_back(system->faultList.getItemNameAt(i).toUtf8());
    EXPECT_EQ(texts, (std::vector<std::string>{"Emergency Stop InterLock", "Mechanical InterLock", "Controller InterLock",
                                               "Hydraulic Interlock", "Aio AD OverRun", "Drp OverRun"}));
    // An interlock that latches again (its reset not taken) is still one fault.
    for (int again = 0; again < 3; ++again)
        d.dispatchEvent(3);
    EXPECT_EQ(system->faultList.getCount(), 6) << "\"Controller InterLock\" listed again";

    // Detector reset: the first limit detector (one call resets every A/D limit)
    // and every channel detector.
    Held limit1(system.get(), 1, Text(u"L1"), Text(u"L1")), limit2(system.get(), 2, Text(u"L2"), Text(u"L2"));
    Held error(system.get(), 1, Text(u"E1"), Text(u"E1")), under(system.get(), 1, Text(u"U1"), Text(u"U1"));
    system->registerLimitDetector(&limit1);
    system->registerLimitDetector(&limit2);
    system->registerChannelDetector(&error);
    system->registerChannelDetector(&under);
    krm_test::clearJournal();
    d.dispatchEvent(17);
    EXPECT_EQ(limit1.resets + limit2.resets, 1);
    EXPECT_EQ(error.resets, 1);
    EXPECT_EQ(under.resets, 1);

    // Interlock reset in total simulation: no controller call; the faults go.
    d.dispatchEvent(16);
    EXPECT_TRUE(krm_test::calls().empty());
    EXPECT_EQ(system->faultList.getCount(), 0);
    system->stopSystemEvents();
}

TEST_F(SystemTest, TheInterlockResetReachesTheControllerAndEveryChannel)
{
    start(KRMObject::RealController);
    Held channel(system.get(), 1, Text(u"Channel 1"), Text(u"Channel 1"));
    channel.defineAs(1);
    system->registerControlChannel(&channel);
    system->onInterlockEvent(1);
    krm_test::clearJournal();
    system->onResetEvent(16);
    EXPECT_EQ(krm_test::calls(), (std::vector<std::string>{"IlkResetSoftFail()"}));
    EXPECT_EQ(channel.resets, 1);
    EXPECT_EQ(system->faultList.getCount(), 0);
}

TEST_F(SystemTest, ALostLinkIsAnnouncedOnceWhenItBecomesLost)
{
    Listener controller, objMgr;
    system->conControllerLostCB(System::StateCB(&controller, &Listener::onState));
    system->conObjMgrLostCB(System::StateCB(&objMgr, &Listener::onState));
    system->setControllerLost(0);
    EXPECT_TRUE(controller.values.empty()) << "a link that is not lost is not announced";
    system->setControllerLost(1);
    system->setControllerLost(1);
    EXPECT_EQ(controller.values, (std::vector<long>{1}));
    EXPECT_EQ(system->windowUpdatesEnabled, 0);
    system->setObjMgrLost(1);
    system->setObjMgrLost(1);
    EXPECT_EQ(objMgr.values, (std::vector<long>{1}));
}

namespace {
void setUpRates(System& system, float rate)
{
    system.updateRateRange.setLimits(500.0f, 5000.0f);
    system.maxRateRange.setLimits(500.0f, 5000.0f);
    system.connectRateCallbacks();
    system.maxRate.setup(5000.0f, system.maxRateRange);
    system.updateRate.setup(rate, system.updateRateRange);
}
int32_t clockRate()
{
    const auto rate = krm_test::property("Rate");
    return rate ? static_cast<int32_t>(std::get<int32_t>((*rate)[0])) : -1;
}
} // namespace

TEST_F(SystemTest, RatesAreQuantisedToTheControllerClock)
{
    struct Case
    {
        long rate, expected;
    };
    for (const Case& c : {Case{3001, 3001}, Case{3500, 3498}, Case{4999, 4995}, Case{5000, 5000}, Case{500, 500},
                          Case{4700, 4699}})
        EXPECT_EQ(System::quantiseRate(c.rate), c.expected) << c.rate;
    EXPECT_EQ(System::quantiseRate(0), 0);
    // Never above the rate asked for: the controller would not keep up.
    for (long rate = 500; rate <= 5000; ++rate)
        ASSERT_LE(System::quantiseRate(rate), rate);
}

TEST_F(SystemTest, ARefusedRateKeepsTheOldOneWithMessage1013)
{
    start(KRMObject::RealController);
    setUpRates(*system, 2000.0f);
    EXPECT_EQ(system->currentRate, 2000.0f);
    EXPECT_EQ(clockRate(), 2000);
    krm_test::injectStatus("RtcSetRate", KRM_BAD_ARGUMENT);
    MStatus status;
    EXPECT_EQ(system->updateRate.setValue(4000.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1013);
    EXPECT_EQ(status.getText().toUtf8(), "Error in setting update rate - Error# 1061");
    EXPECT_EQ(system->currentRate, 2000.0f);
    EXPECT_EQ(system->updateRate.getValue(), 2000.0f);

    // The maximum-rate button sets the rate to the range's maximum.
    EXPECT_EQ(system->applyMaxRate.fire(&status), 1);
    EXPECT_EQ(system->currentRate, 5000.0f);
}

TEST_F(SystemTest, CheckingTheRateNeverLeavesTheClockAtTheMeasuringRate)
{
    start(KRMObject::RealController);
    setUpRates(*system, 4000.0f);
    // A board whose maximum is lower than the rate in effect.
    system->maxRateRange.setMaximum(3001.0f);
    EXPECT_EQ(system->checkUpdateRate(), 1);
    EXPECT_EQ(system->maxRate.getValue(), 3001.0f);
    EXPECT_EQ(system->currentRate, 3001.0f);
    EXPECT_EQ(clockRate(), 3001) << "the clock and the shown rate agree";

    // A rate below the maximum stays; the clock returns to it after the measurement.
    setUpRates(*system, 2000.0f);
    RtcSetRate(200, nullptr); // as the pump configuration leaves it
    EXPECT_EQ(system->checkUpdateRate(), 1);
    EXPECT_EQ(system->currentRate, 2000.0f);
    EXPECT_EQ(clockRate(), 2000);

    // At its maximum the rate follows the new maximum.
    setUpRates(*system, 5000.0f);
    EXPECT_EQ(system->checkUpdateRate(), 1);
    EXPECT_EQ(system->currentRate, 5000.0f);

    // Total simulation: nothing to check.
    start(KRMObject::TotalSim);
    EXPECT_EQ(system->checkUpdateRate(), 1);
    EXPECT_TRUE(krm_test::calls().empty());
}

TEST_F(SystemTest, TheReportShowsTheRate)
{
    system->currentRate = 4999.7f;
    const auto lines = system->reportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first.toUtf8(), "Update Rate");
    EXPECT_EQ(lines[0].second.toUtf8(), "4999 Hz");
}
