// Control modes and their slots: the None mode, the type choices a channel's type
// offers, the gain-change event of a mode, the order of the controller calls of a
// type change and the refusals while hydraulics are on.
#include "tests/control/ControlFixture.h"

#include "core/system/SystemDispatch.h"

namespace {

class ControlModeTest : public ControlTest
{
};

TEST_F(ControlModeTest, TheChannelsNoneModeSendsNothingAndHasNoChoices)
{
    build(KRMObject::ControllerDefSim);
    ControlMode* none = channel(1)->getNoneMode();
    EXPECT_EQ(none->getName(), Text(u"Undefined"));
    EXPECT_EQ(none->getNoneObject(), none);
    EXPECT_EQ(none->commandSourceChoice.getCount(), 0);
    EXPECT_EQ(none->feedbackChoice.getCount(), 0);
    EXPECT_EQ(system->dispatch->getEventCallbackCount(283), 0);
    // Made on its own, it sends no definition call.
    krm_test::clearJournal();
    auto* another = new ControlMode(system.get(), channel(1), 0, nullptr, nullptr);
    another->deleteSelf();
    EXPECT_TRUE(krm_test::calls("CdSetCtrlMode").empty());
}

TEST_F(ControlModeTest, SlotTypeChoicesFollowTheChannelType)
{
    build(KRMObject::TotalSim);
    auto names = [](OneOfList& choice) {
        std::vector<Text> out;
        for (int i = 0; i < choice.getCount(); ++i)
            out.push_back(choice.getItemNameAt(i));
        return out;
    };
    EXPECT_EQ(names(modeSlot(1, 1)->getTypeChoice()),
              (std::vector<Text>{u"None", u"PIDF", u"Channel Limited Channel", u"CASC"}));
    ASSERT_EQ(channelSlot(1)->getTypeChoice().setSelectedName(Text(u"None")), 1);
    EXPECT_EQ(names(modeSlot(1, 1)->getTypeChoice()), std::vector<Text>{u"None"});

    // A Commander channel is never offered, but its slots offer "Command", which is a
    // plain mode of type code 0 named "None".
    auto* commander = new ControlChannel(system.get(), 3, ControlChannel::TypeCommander, nullptr, nullptr);
    SystemControlMode* slot = modeSlot(commander, 1);
    EXPECT_EQ(names(slot->getTypeChoice()), (std::vector<Text>{u"None", u"Command"}));
    ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"Command")), 1);
    EXPECT_STREQ(slot->getHeldMode()->iam()->name(), "ControlMode");
    EXPECT_EQ(slot->getHeldMode()->typeCode, 0);
    EXPECT_EQ(slot->getHeldMode()->typeName, Text(u"None"));
    EXPECT_EQ(slot->getHeldMode()->commandSourceChoice.getCount(), 1);
    commander->deleteSelf();
}

TEST_F(ControlModeTest, EachModeListensToItsOwnGainChangeEvent)
{
    build(KRMObject::TotalSim);
    struct Case
    {
        int channel;
        int mode;
        int id;
    } cases[] = {{1, 1, 284}, {2, 1, 299}, {2, 3, 301}, {2, 15, 313}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PIDF* pidf = makePidf(c.channel, c.mode);
        ASSERT_NE(pidf, nullptr);
        EXPECT_EQ(pidf->gainEventId(), c.id);
        EXPECT_GE(system->dispatch->getEventCallbackCount(c.id), 1);
    }
}

TEST_F(ControlModeTest, ATypeChangeSendsTheNewModesCallsBeforeTheOldModesUndefine)
{
    build(KRMObject::RealController);
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    PIDF* pidf = makePidf(1, 4);
    MStatus status;
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(pidf->getNameParm().puts(Text(u"Force Loop")), 1);
    pidf->setLabel(ListItem(Text(u"Force A SG"), nullptr), nullptr);

    SystemControlMode* slot = modeSlot(1, 4);
    std::vector<ControlMode*> replaced;
    struct Recorder
    {
        std::vector<ControlMode*>* seen;
        int onReplaced(ControlMode* mode)
        {
            seen->push_back(mode);
            return 1;
        }
    } recorder{&replaced};
    slot->conModeReplacedCB(SystemControlMode::ModeReplacedCB(&recorder, &Recorder::onReplaced));
    krm_test::clearJournal();
    ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    ControlMode* now = slot->getHeldMode();
    EXPECT_EQ(replaced, std::vector<ControlMode*>{now});
    EXPECT_EQ(now->modeNumber, 4);
    EXPECT_EQ(now->getName(), Text(u"Force Loop"));
    EXPECT_TRUE(now->label.isEmpty());

    const std::string h = std::to_string(channel(1)->sgcHandle);
    const std::vector<std::string> calls = callsOf({"CdSetCtrlMode", "SgcDefineMode"});
    const std::vector<std::string> expected = {
        "CdSetCtrlModeType(1, 4, 0)",        "CdSetCtrlModeNameW(1, 4, \"Force Loop\")",
        "CdSetCtrlModeStateValid(1, 4, 0)",  "SgcDefineMode(" + h + ", 4, -1, 0, 0, 0)",
        "CdSetCtrlModeCmdSrc(1, 4, 0)",      "CdSetCtrlModeFdbk(1, 4, 0)",
        "CdSetCtrlModeExtCmdSrc(1, 4, 0)",   "CdSetCtrlModeStateValid(1, 4, 0)",
    };
    EXPECT_EQ(calls, expected);
    slot->disconModeReplacedCB(SystemControlMode::ModeReplacedCB(&recorder, &Recorder::onReplaced));

    // The type the mode has: it stays, with its definition.
    PIDF* again = makePidf(1, 4);
    ASSERT_EQ(define(again, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
    EXPECT_EQ(slot->getHeldMode(), again);
    EXPECT_EQ(again->isDefined(), 1);
}

TEST_F(ControlModeTest, WithHydraulicsOnOnlyTheCurrentModeIsHeld)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    InputSignal* stroke = definedInput(4, u"Stroke");
    ASSERT_NE(stroke, nullptr);
    PIDF* current = makePidf(1, 1);
    PIDF* other = makePidf(1, 2);
    MStatus status;
    ASSERT_EQ(define(current, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(define(other, u"Segment Generator", load, &status), 1);
    channel(1)->setCurrentMode(1);
    system->hydraulicsOn = 1;

    EXPECT_EQ(modeSlot(1, 1)->getTypeChoice().setSelectedName(Text(u"None"), &status), 0);
    EXPECT_EQ(status.getNumber(), 1285);
    EXPECT_EQ(modeSlot(1, 1)->getHeldMode(), current);
    EXPECT_EQ(modeSlot(1, 1)->getTypeChoice().getSelectedName(), Text(u"PIDF"));
    // The loop of the current mode cannot be changed; its gains can.
    EXPECT_EQ(current->feedbackChoice.setSelectedObject(stroke, &status), 0);
    EXPECT_EQ(status.getNumber(), 1286);
    EXPECT_EQ(current->commandSourceChoice.setSelectedName(Text(u"Pod"), &status), 0);
    EXPECT_EQ(status.getNumber(), 1286);
    EXPECT_EQ(current->gainParm(PIDF::GainP).setValue(2.0f, &status), 1);

    // Another mode of the channel may go.
    EXPECT_EQ(modeSlot(1, 2)->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    system->hydraulicsOn = 0;
}

TEST_F(ControlModeTest, ModeNamesAreUniqueWithinTheirChannel)
{
    build(KRMObject::TotalSim);
    ASSERT_EQ(channel(1)->modeAt(1)->getNameParm().puts(Text(u"Load Loop")), 1);
    MStatus status;
    EXPECT_EQ(channel(1)->isModeNameUsed(2, Text(u"load loop"), &status), 1);
    EXPECT_EQ(status.getNumber(), 1280);
    EXPECT_EQ(channel(1)->isModeNameUsed(2, Text(u"control mode 3"), &status), 1) << "a default name too";
    EXPECT_EQ(channel(1)->isModeNameUsed(1, Text(u"Load Loop"), &status), 0) << "its own name";
    EXPECT_EQ(channel(2)->modeAt(1)->getNameParm().puts(Text(u"Load Loop")), 1) << "another channel's";
}

TEST_F(ControlModeTest, LabelsInUseAreTakenOutOfTheCandidates)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    MStatus status;
    PIDF* a = makePidf(1, 1);
    PIDF* b = makePidf(1, 2);
    ASSERT_EQ(define(a, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(define(b, u"Segment Generator", load, &status), 1);
    a->setLabel(ListItem(Text(u"Force A SG"), nullptr), nullptr);
    b->setLabel(ListItem(Text(u"Force B SG"), nullptr), nullptr);
    GenList candidates;
    for (const char16_t* l : {u"Force A SG", u"Force B SG", u"Force C SG"})
        candidates.addItem(Text(l), nullptr);
    channel(1)->removeUsedModeLabels(candidates, Text(u"Force B SG"));
    EXPECT_EQ(candidates.getCount(), 2);
    EXPECT_LT(candidates.getIndexOfName(Text(u"Force A SG")), 0);
    EXPECT_GE(candidates.getIndexOfName(Text(u"Force B SG")), 0);
}

} // namespace
