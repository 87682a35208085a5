// The CLC mode: a new mode, the definition of its loop when the limit channel is
// chosen, the limits and their order check, the gains read back, the limit choice,
// and the limits kept by a load but reset by a new definition.
#include "tests/control/ControlFixture.h"

#include "control/CLC.h"

namespace {

// Drives one CLC mode in slot 1 of channel 1 and checks the controller calls it makes, the limits
// it holds and the edits it refuses. The feedback comes first and unlocks the limit choice;
// choosing a limit channel then defines the loop and sends the gains together with both limits.
// Once defined, limit edits pass an order check and must be accepted by the controller before they
// are kept. Other tests feed values back through the gain event, write and read the configuration,
// or inject controller errors.
class CLCTest : public LoopModeTest
{
protected:
    void SetUp() override { setUpIn(KRMObject::RealController); }
    // A test may call this again to rebuild in another run mode. The mode and the handle are then
    // replaced, so pointers taken before the call must not be used after it.
    void setUpIn(int runMode)
    {
        ASSERT_NO_FATAL_FAILURE(buildWithInputs(runMode));
        krm_test::clearJournal();
        clc = makeClc(1, 1);
        ASSERT_NE(clc, nullptr);
        handle = std::to_string(channel(1)->sgcHandle);
    }

    // The status of the choice is not looked at here; a choice that was not taken gives null,
    // which the caller checks.
    CLC* makeClc(int n, int m)
    {
        MStatus status;
        modeSlot(n, m)->getTypeChoice().setSelectedName(Text(u"Channel Limited Channel"), &status);
        return cvCast<CLC>(modeSlot(n, m)->getHeldMode());
    }

    // Pod, feedback Stroke, limit channel Load.
    void defineLoop()
    {
        MStatus status;
        // The feedback must come before the limit channel: the limit choice is locked without it,
        // and a later change of feedback would reset the limit channel.
        ASSERT_EQ(define(clc, u"Pod", stroke, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(clc->getLimitChannelList().setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(clc->isDefined(), 1);
    }

    // Formats a number as the journal does, so that range ends can be compared as text.
    static std::string num(float v) { return ControllerCall::argText(v); }

    CLC* clc = nullptr;
};

TEST_F(CLCTest, ANewModeIsUndefinedWithItsDefaults)
{
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeType").back(), "CdSetCtrlModeType(1, 1, 2)");
    // Making the mode sends its type to the CdSetCtrlMode side only; the Sgc side hears of it when
    // the loop is defined.
    EXPECT_TRUE(krm_test::calls("Sgc").empty());
    EXPECT_EQ(clc->isDefined(), 0);
    EXPECT_EQ(clc->commandSourceIndex, 0);
    EXPECT_EQ(clc->commandSourceChoice.getCount(), 2);
    EXPECT_EQ(clc->commandSourceChoice.getItemNameAt(1), Text(u"Pod"));
    EXPECT_EQ(clc->getLimitChannelList().isLocked(), 1);
    EXPECT_EQ(clc->getLimitChannelList().getCount(), 1);
    EXPECT_FLOAT_EQ(clc->gains.parm(CLC::MasterP).getValue(), 1.0f);
    EXPECT_FLOAT_EQ(clc->gains.parm(CLC::LimitP).getValue(), 1.0f);
    EXPECT_FLOAT_EQ(clc->gains.subRange(CLC::LimitP).getMaximum(), 10.0f);
    // With no limit channel there is no range to take limits from, so both sides start at
    // kNoLimit, one of them negative.
    EXPECT_FLOAT_EQ(clc->upperLimit(), CLC::kNoLimit);
    EXPECT_FLOAT_EQ(clc->lowerLimit(), -CLC::kNoLimit);
    EXPECT_EQ(clc->typeName, Text(u"Channel Limited Channel"));
}

TEST_F(CLCTest, ChoosingTheLimitChannelDefinesTheLoopInItsOrder)
{
    MStatus status;
    ASSERT_EQ(define(clc, u"Pod", stroke, &status), 1);
    EXPECT_EQ(clc->isDefined(), 0);
    // The type call made in the setup is still in the journal, so only the calls of a definition
    // are looked for.
    EXPECT_TRUE(callsOf({"Sgc", "CdSetCtrlModeFdbk"}).empty()) << "choosing the feedback sends nothing";
    // The limit choice offers the undefined input and every other valid input.
    OneOfList& limits = clc->getLimitChannelList();
    EXPECT_EQ(limits.isLocked(), 0);
    // The undefined input sits at index 0, which is why Load has to be found at 1 or later and the
    // feedback itself not at all.
    EXPECT_EQ(limits.getItemAt(0), system->undefinedInputSignal);
    EXPECT_EQ(limits.getList()->getIndexOfItem(stroke), -1);
    EXPECT_GE(limits.getList()->getIndexOfItem(load), 1);

    krm_test::clearJournal();
    ASSERT_EQ(limits.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
    // As channels for the Sgc calls; the CdSetCtrlMode calls further down take the inputs' indexes
    // instead.
    const std::string fb = std::to_string(stroke->channel), lim = std::to_string(load->channel);
    const Range& range = load->fullScaleRange;
    // The whole sequence in order, with the gains last, after the mode is marked valid. The limits
    // at the end of the gain call are the limit channel's full range, taken over by the new
    // definition.
    const std::vector<std::string> expected = {
        "SgcDefineMode(" + handle + ", 1, 1, " + std::to_string(MciGetChanNum(1, 1)) + ", " + fb + ", " + lim + ")",
        "CdSetCtrlModeCmdSrc(1, 1, 3)",
        "SgcSetDepChans(" + handle + ", 1, \"" + fb + "," + lim + ",\")",
        "CdSetCtrlModeFdbk(1, 1, " + std::to_string(stroke->index) + ")",
        "CdSetCtrlModeAddlFdbks(1, 1, 2, " + std::to_string(load->index) + ")",
        "CdSetCtrlModeStateValid(1, 1, 1)",
        "SgcSetClcGains(" + handle + ", 1, 1, 1, 0.1, " + num(range.getMinimum()) + ", " + num(range.getMaximum()) +
            ")",
    };
    EXPECT_EQ(callsOf({"Sgc", "CdSetCtrlMode"}), expected);
    EXPECT_EQ(clc->feedbackDimension, stroke->dimensionName + Text(u"/") + load->dimensionName);
    EXPECT_EQ(load->hasUser(clc), 1);
    EXPECT_EQ(stroke->hasUser(clc), 1);
    EXPECT_EQ(clc->commandAbbreviation, Text(u"Pod"));

    // A new feedback resets the limit channel first: the loop is undefined.
    krm_test::clearJournal();
    // Load is the limit channel at this moment and becomes the feedback, so it must leave the
    // limit choice as well.
    ASSERT_EQ(clc->feedbackChoice.setSelectedObject(load, &status), 1);
    EXPECT_EQ(clc->isDefined(), 0);
    // Exactly one call: the loop is undefined and not defined again, because the new feedback has
    // no limit channel yet.
    EXPECT_EQ(krm_test::calls("SgcDefineMode"), std::vector<std::string>{"SgcDefineMode(" + handle + ", 1, -1, 0, 0, 0)"});
    EXPECT_EQ(clc->getLimitChannel(), system->undefinedInputSignal);
    EXPECT_EQ(limits.getList()->getIndexOfItem(load), -1);
}

TEST_F(CLCTest, TheLimitsMayNotCrossExceptAtTheRangeEnds)
{
    defineLoop();
    const float low = load->fullScaleRange.getMinimum();
    const float high = load->fullScaleRange.getMaximum();
    // Fractions of the range rather than fixed numbers, so the cases hold for any full scale. A
    // range of -100 to 100 gives mid 0, quarter -50 and eighth -75.
    const float mid = low + (high - low) / 2;
    const float quarter = low + (high - low) / 4;
    const float eighth = low + (high - low) / 8;
    // The cases build on each other: every one starts from the limits the one before has left, so
    // they cannot be reordered or removed singly. Both limits are checked after each, since a
    // refused edit may change neither.
    struct Case
    {
        bool upper;
        float value;
        bool withStatus;
        int accepted;
        long message;
        float expectUpper, expectLower;
    } cases[] = {
        {true, mid, true, 1, 0, mid, low},
        {false, mid, true, 0, 1245, mid, low},         // not below the upper limit
        {false, quarter, true, 1, 0, mid, quarter},
        {true, quarter, true, 0, 1244, mid, quarter},  // not above the lower limit
        {true, eighth, true, 0, 1244, mid, quarter},
        {true, high, true, 1, 0, high, quarter},       // the range's maximum always passes
        {false, low, false, 1, 0, high, low},          // a range end without a status passes
        {true, low, false, 1, 0, low, low},            // ... even across the other limit
        {false, high, true, 0, 1245, low, low},        // but not with a status
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.upper ? " upper" : " lower"));
        Number& parm = c.upper ? clc->upperLimitParm : clc->lowerLimitParm;
        MStatus status;
        // A null status marks an edit made without one, for which a range end is accepted even
        // when the limits then meet or cross.
        EXPECT_EQ(parm.setValue(c.value, c.withStatus ? &status : nullptr), c.accepted);
        if (!c.accepted) {
            // A refusal names the side edited: 1244 for the upper limit, 1245 for the lower. Equal
            // limits count as crossed, so a quarter over a quarter is refused.
            EXPECT_EQ(status.getNumber(), c.message);
        }
        EXPECT_FLOAT_EQ(clc->upperLimit(), c.expectUpper);
        EXPECT_FLOAT_EQ(clc->lowerLimit(), c.expectLower);
    }
    // Sent with the gains: master P, limit P, 0.1, lower, upper.
    krm_test::clearJournal();
    MStatus status;
    // The last case left both limits at the low end, so mid is above the lower limit and passes
    // the order check.
    ASSERT_EQ(clc->upperLimitParm.setValue(mid, &status), 1);
    EXPECT_EQ(krm_test::calls("SgcSetClcGains"),
              std::vector<std::string>{"SgcSetClcGains(" + handle + ", 1, 1, 1, 0.1, " + num(low) + ", " + num(mid) +
                                       ")"});
    // A refusal of the controller keeps the old limit.
    krm_test::injectStatus("SgcSetClcGains", 1061);
    // A quarter lies below the upper limit at mid, so the order check lets it through and the
    // refusal can only come from the controller.
    EXPECT_EQ(clc->lowerLimitParm.setValue(quarter, &status), 0);
    EXPECT_EQ(status.getNumber(), 1281);
    EXPECT_FLOAT_EQ(clc->lowerLimit(), low);
}

TEST_F(CLCTest, WithoutALimitChannelAnyLimitIsTaken)
{
    MStatus status;
    EXPECT_EQ(clc->lowerLimitParm.setValue(50.0f, &status), 1);
    // The upper limit of 10 ends up below the lower limit of 50: with no limit channel the order
    // is not checked, and nothing is sent while the mode is undefined.
    EXPECT_EQ(clc->upperLimitParm.setValue(10.0f, &status), 1);
    EXPECT_FLOAT_EQ(clc->upperLimit(), 10.0f);
    EXPECT_TRUE(krm_test::calls("SgcSetClcGains").empty());
}

TEST_F(CLCTest, GainsReadBackIgnoreTheThirdValueAndKeepTheLimitRanges)
{
    defineLoop();
    const float high = load->fullScaleRange.getMaximum();
    // In the order of the sent call: master P, limit P, the value that is sent as 0.1, lower
    // limit, upper limit. The 7 differs from 0.1 on purpose and must have no effect.
    krm_test::setProperty("ClcGains", {int32_t(1), int32_t(1)}, {12.0f, 0.5f, 7.0f, -1.0f, high / 2});
    krm_test::clearJournal();
    system->dispatch->dispatchEvent(clc->gainEventId());
    EXPECT_TRUE(krm_test::calls("SgcSetClcGains").empty());
    EXPECT_FLOAT_EQ(clc->gains.stored(CLC::MasterP), 12.0f);
    // The gain's sub range grows to hold the 12 read back.
    EXPECT_FLOAT_EQ(clc->gains.subRange(CLC::MasterP).getMaximum(), 12.0f);
    EXPECT_FLOAT_EQ(clc->gains.stored(CLC::LimitP), 0.5f);
    EXPECT_FLOAT_EQ(clc->lowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(clc->upperLimit(), high / 2);
    // The limits behave differently from the gains: their range stays that of the limit channel
    // and does not shrink to the value read.
    EXPECT_FLOAT_EQ(clc->upperLimitParm.getRange()->getMaximum(), high);
    // And the gains still go out on the next edit.
    MStatus status;
    ASSERT_EQ(clc->gains.parm(CLC::LimitP).setValue(2.0f, &status), 1);
    // Reading back sends nothing, but that must not last: the next edit sends again, and once.
    EXPECT_EQ(krm_test::calls("SgcSetClcGains").size(), 1u);
}

TEST_F(CLCTest, LimitsReadBackBeyondTheLimitChannelsRangeAreNeitherShownNorStored)
{
    defineLoop();
    const float high = load->fullScaleRange.getMaximum();
    MStatus status;
    // Limits inside the range come first, so that there are known values to fall back on.
    ASSERT_EQ(clc->upperLimitParm.setValue(high / 2, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(clc->lowerLimitParm.setValue(-high / 2, &status), 1) << status.displayText().toUtf8();
    // Another client of the controller sets limits that the limit channel cannot hold,
    // once on one side and once on both.
    const float beyond[][2] = {{-high / 4, 2 * high}, {-2 * high, 2 * high}};
    // Each pair is lower, then upper. In the first only the upper is out of range, yet the lower
    // is dropped with it: for a high of 100 the pair -25 and 200 leaves the old -50 and 50.
    for (const auto& limits : beyond) {
        SCOPED_TRACE(limits[1]);
        krm_test::setProperty("ClcGains", {int32_t(1), int32_t(1)}, {3.0f, 0.5f, 0.1f, limits[0], limits[1]});
        system->dispatch->dispatchEvent(clc->gainEventId());
        // What the tuning rows show is what the mode holds: the limits it had.
        for (Number* limit : {&clc->lowerLimitParm, &clc->upperLimitParm})
            EXPECT_FLOAT_EQ(limit->getShownValue(), limit->getValue());
        EXPECT_FLOAT_EQ(clc->upperLimit(), high / 2);
        EXPECT_FLOAT_EQ(clc->lowerLimit(), -high / 2);
        // Only the limits are refused; the gains of the same reading are taken.
        EXPECT_FLOAT_EQ(clc->gains.stored(CLC::MasterP), 3.0f) << "the gains are taken";
        // The next gain edit sends the limits shown.
        krm_test::clearJournal();
        // The reading has put this gain to 0.5, so 2 is a real change in both passes. The call it
        // causes carries the mode's own limits and so replaces the ones set by the other client.
        ASSERT_EQ(clc->gains.parm(CLC::LimitP).setValue(2.0f, &status), 1);
        EXPECT_EQ(krm_test::calls("SgcSetClcGains"),
                  std::vector<std::string>{"SgcSetClcGains(" + handle + ", 1, " + num(3.0f) + ", " + num(2.0f) +
                                           ", " + num(0.1f) + ", " + num(-high / 2) + ", " + num(high / 2) + ")"});
    }
}

// (Written and read in total simulation: two configurations on one controller link
// share its event queue.)
TEST_F(CLCTest, ALoadKeepsTheLimitsAndANewDefinitionResetsThem)
{
    // Replaces the system that SetUp built for the real controller.
    setUpIn(KRMObject::TotalSim);
    defineLoop();
    MStatus status;
    const float high = load->fullScaleRange.getMaximum();
    // Both limits are moved away from the range ends, so that a load which reset them would be
    // noticed.
    ASSERT_EQ(clc->upperLimitParm.setValue(high / 2, &status), 1);
    ASSERT_EQ(clc->lowerLimitParm.setValue(high / 4, &status), 1);
    krm_test::clearJournal();
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();
    auto* theirs = cvCast<CLC>(channel(*back, 1)->modeAt(1));
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->isDefined(), 1);
    EXPECT_FLOAT_EQ(theirs->upperLimit(), high / 2);
    EXPECT_FLOAT_EQ(theirs->lowerLimit(), high / 4);
    // The number shown to the operator is checked besides the stored limit, as the two could
    // differ after a load.
    EXPECT_FLOAT_EQ(theirs->upperLimitParm.getValue(), high / 2);
    // The order check holds after the load.
    EXPECT_EQ(theirs->upperLimitParm.setValue(high / 8, &status), 0);
    // An eighth of the range's top is not above the lower limit at a quarter of it, so the edit
    // gets the message for the upper limit.
    EXPECT_EQ(status.getNumber(), 1244);

    // A new limit channel: the limits at the ends of its range.
    auto* theirLoad = cvCast<InputSignal>(theirs->getLimitChannel());
    // Taken before the choice is cleared below, after which the mode no longer names it. It
    // belongs to the system read back, whose lists do not hold the fixture's own Load.
    ASSERT_NE(theirLoad, nullptr);
    auto* theirStroke = cvCast<InputSignal>(theirs->feedback);
    // Passing through the undefined input undefines the loop, so that choosing the same limit
    // channel again is a new definition.
    ASSERT_EQ(theirs->getLimitChannelList().setSelectedIndex(0, &status), 1);
    ASSERT_EQ(theirs->getLimitChannelList().setSelectedObject(theirLoad, &status), 1);
    EXPECT_FLOAT_EQ(theirs->upperLimit(), theirLoad->fullScaleRange.getMaximum());
    EXPECT_FLOAT_EQ(theirs->lowerLimit(), theirLoad->fullScaleRange.getMinimum());
    EXPECT_EQ(theirs->feedback, theirStroke);
}

TEST_F(CLCTest, DefineFailuresAreRefusedAndTakenBack)
{
    MStatus status;
    ASSERT_EQ(define(clc, u"Pod", stroke, &status), 1);
    krm_test::clearJournal();
    // This call comes after SgcDefineMode in the sequence, so the controller already holds the new
    // loop when the error arrives and has to be told to drop it with a type of -1.
    krm_test::injectStatus("CdSetCtrlModeCmdSrc", 1061);
    EXPECT_EQ(clc->getLimitChannelList().setSelectedObject(load, &status), 0);
    EXPECT_EQ(status.getNumber(), 1105);
    EXPECT_EQ(krm_test::calls("SgcDefineMode").back(), "SgcDefineMode(" + handle + ", 1, -1, 0, 0, 0)");
    EXPECT_EQ(clc->isDefined(), 0);
    EXPECT_NE(clc->getLimitChannel(), load);

    // A gains refusal inside a define is shown and the controller's gains read back.
    krm_test::injectStatus("SgcSetClcGains", 1061);
    krm_test::setProperty("ClcGains", {int32_t(1), int32_t(1)}, {3.0f, 2.0f, 0.1f, -5.0f, 5.0f});
    ScriptedOperator op;
    // The message must be expected before the choice is made, since it appears while the choice is
    // being carried out.
    op.expect(MessageAnswer::Ok, Text::resource(1281));
    ASSERT_EQ(clc->getLimitChannelList().setSelectedObject(load, &status), 1);
    EXPECT_EQ(clc->isDefined(), 1);
    // The mode's own value was 1; the 3 shows that it took over what the controller holds.
    EXPECT_FLOAT_EQ(clc->gains.stored(CLC::MasterP), 3.0f);
}

TEST_F(CLCTest, TheDefinitionSimulationSendsOnlyDefinitions)
{
    // In this run mode the Sgc calls are left out, while the CdSetCtrlMode calls of the same
    // definition are still made.
    setUpIn(KRMObject::ControllerDefSim);
    defineLoop();
    EXPECT_TRUE(krm_test::calls("Sgc").empty());
    EXPECT_EQ(krm_test::calls("CdSetCtrlModeAddlFdbks").back(),
              "CdSetCtrlModeAddlFdbks(1, 1, 2, " + std::to_string(load->index) + ")");
}

} // namespace
