// The Controller channel: its defined state with the segment generator switched on
// and off, the drive types its valve board allows, the auto-tuning mode and the
// report section.
#include "core/system/RepairNotice.h"
#include "tests/control/ControlFixture.h"

#include "core/objects/ValidGenList.h"
#include "core/system/Firmware.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/winkit/VArchiver.h"
#include "tests/support/ScriptedOperator.h"

#include <fstream>
#include <iterator>

namespace {

// Drives one control channel of a built system and checks both its own state and the journal of
// controller calls it caused. Board properties are set before build, because the drive types
// offered follow the boards found at start-up. Changes go in mainly through the choices and come
// out as selected modes, list contents, calls and notices. The journal is cleared before the step
// whose calls are compared, and a refusal or an expected operator answer is set up before the call
// that meets it.
class ControllerCtrlChanTest : public ControlTest
{
protected:
    // Keeps list order, so one comparison with a vector checks the texts, their order and their
    // count.
    static std::vector<Text> names(const OneOfList& choice)
    {
        std::vector<Text> out;
        for (int i = 0; i < choice.getCount(); ++i)
            out.push_back(choice.getItemNameAt(i));
        return out;
    }
};

TEST_F(ControllerCtrlChanTest, DefinedWithADriveTypeAndADefinedModeTheSegmentGeneratorRuns)
{
    build(KRMObject::RealController);
    InputSignal* load = definedInput(3, u"Load");
    ControllerCtrlChan* ch = controller(1);
    // The journal holds arguments as text. The Sgc calls name the channel by this handle, the Aio
    // and Cd calls by its number, 1.
    const std::string h = std::to_string(ch->sgcHandle);
    MStatus status;
    PIDF* pidf = makePidf(1, 1);
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    EXPECT_EQ(ch->isDefined(), 0) << "drive type None";

    krm_test::clearJournal();
    // The defined mode was not enough; the drive type supplies the other half. With the journal
    // just emptied, the calls compared below come from this choice alone.
    ASSERT_EQ(ch->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
    EXPECT_EQ(ch->isDefined(), 1);
    EXPECT_EQ(callsOf({"SgcEnableSgc", "AioSetSgcEnabled", "CdSetCtrlStateValid"}),
              (std::vector<std::string>{"SgcEnableSgc(" + h + ", 1)", "AioSetSgcEnabled(1, 1)",
                                        "CdSetCtrlStateValid(1, 1)"}));
    EXPECT_FALSE(krm_test::calls("AioGetProcessRate").empty()) << "the process rate is measured";
    EXPECT_GE(system->channelValidList->getIndexOfItem(ch), 0);

    // The last defined mode goes: the channel is undefined and its generator off.
    krm_test::clearJournal();
    // The drive type stays 371 Valve, so losing the mode is enough by itself to undefine the
    // channel. The same three calls follow in the same order, with 0 in place of 1.
    ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"None"), &status), 1);
    EXPECT_EQ(ch->isDefined(), 0);
    EXPECT_EQ(callsOf({"SgcEnableSgc", "AioSetSgcEnabled", "CdSetCtrlStateValid"}),
              (std::vector<std::string>{"SgcEnableSgc(" + h + ", 0)", "AioSetSgcEnabled(1, 0)",
                                        "CdSetCtrlStateValid(1, 0)"}));
    EXPECT_LT(system->channelValidList->getIndexOfItem(ch), 0);
}

TEST_F(ControllerCtrlChanTest, ARefusedEnableLeavesTheChannelUndefined)
{
    build(KRMObject::RealController);
    InputSignal* load = definedInput(3, u"Load");
    ControllerCtrlChan* ch = controller(1);
    MStatus status;
    ASSERT_EQ(define(makePidf(1, 1), u"Segment Generator", load, &status), 1);
    krm_test::clearJournal();
    krm_test::injectStatus("SgcEnableSgc", 1061);
    // The valve is taken; the refused enable is told.
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Error in enabling the control channel (controller error 1061)");
    // Returns 1 although the enable is refused: the failure reaches the operator as a message, not
    // as a failed selection, and the calls that would follow the enable are left out.
    ASSERT_EQ(ch->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
    EXPECT_EQ(ch->isDefined(), 0);
    EXPECT_TRUE(krm_test::calls("AioSetSgcEnabled").empty());
    EXPECT_TRUE(krm_test::calls("Rtc").empty()) << "no rate step after a refused enable";
    EXPECT_TRUE(krm_test::calls("CdSetCtrlStateValid").empty());
}

TEST_F(ControllerCtrlChanTest, DriveTypesFollowTheBoardInTheValveSlot)
{
    struct Case
    {
        int runMode;
        std::string keys;
        std::vector<Text> offered;
    } cases[] = {
        {KRMObject::TotalSim, "", {u"None", u"371 Valve", u"Dual 371 Valve", u"375/376 Valve"}},
        // Slot 11 holds a type-7 valve card (board kind 3).
        {KRMObject::RealController, "", {u"None", u"371 Valve", u"Dual 371 Valve"}},
        // Slot 13 holds another valve card (board kind 4).
        {KRMObject::RealController, "Valve_Slot_3=13\n", {u"None", u"371 Valve", u"Dual 371 Valve", u"375/376 Valve"}},
        // A slot outside 11-14 routes no drive.
        {KRMObject::RealController, "Valve_Slot_3=4\n", {u"None"}},
    };
    beforeBuild = [] { krm_test::setProperty("ValveType", {int32_t(13)}, {int32_t(5)}); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        build(c.runMode, 3, {}, c.keys);
        // Cases without a key look at channel 1; cases with one look at channel 3, the channel
        // that Valve_Slot_3 names. So "Valve_Slot_3=4" gives n = 3 and a list of None alone.
        const int n = c.keys.empty() ? 1 : 3;
        EXPECT_EQ(names(controller(n)->driveTypeChoice), c.offered);
    }
    // Without a Valve_Slot key: only None.
    build(KRMObject::RealController, 3);
    EXPECT_EQ(names(controller(3)->driveTypeChoice), std::vector<Text>{u"None"});
}

TEST_F(ControllerCtrlChanTest, A375DriveOnAKind3BoardIsDowngradedByThePostLoadCheck)
{
    beforeBuild = [] { krm_test::setProperty("ValveType", {int32_t(13)}, {int32_t(5)}); };
    build(KRMObject::RealController, 3, {}, "Valve_Slot_3=13\n");
    ControllerCtrlChan* ch = controller(3);
    MStatus status;
    ASSERT_EQ(ch->driveTypeChoice.setSelectedName(Text(u"375/376 Valve"), &status), 1);
    ASSERT_EQ(ch->driveType, ControllerCtrlChan::Drive375);
    // The board found at start-up is now a type-7 card.
    system->firmware->slotKinds[12] = Firmware::SlotValve7;
    // The check repairs what it finds and still returns 1; the loss is told through RepairNotice.
    // It also rebuilds the offered list, which no longer holds the 375/376 Valve.
    ASSERT_EQ(ch->getErrorStatus(&status), 1);
    EXPECT_EQ(ch->driveType, ControllerCtrlChan::DriveNone);
    EXPECT_EQ(ch->driveTypeChoice.getSelectedName(), Text(u"None"));
    EXPECT_EQ(names(ch->driveTypeChoice), (std::vector<Text>{u"None", u"371 Valve", u"Dual 371 Valve"}));
    // The downgrade is told, naming the channel and the drive it lost.
    EXPECT_EQ(RepairNotice::takeLines(),
              (std::vector<Text>{Text(u"Control Channel 3: the controller does not report a valve card that takes a "
                                      u"375/376 Valve in its valve slot; its drive type was set to None.")}));
}

TEST_F(ControllerCtrlChanTest, TheAutoTuningModeIsTheNoneModeOrAPIDF)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    ControllerCtrlChan* ch = controller(1);
    EXPECT_EQ(ch->autoTuneMode, ch->getNoneMode());
    MStatus status;
    // Mode 5 has not been made a PIDF, so it is refused with 1408 and the None mode stays
    // selected.
    ListItem plain(Text(u"Control Mode 5"), ch->modeAt(5));
    EXPECT_EQ(ch->setAutoTuneMode(plain, &status), 0);
    EXPECT_EQ(status.getNumber(), 1408);
    EXPECT_EQ(ch->autoTuneMode, ch->getNoneMode());

    PIDF* pidf = makePidf(1, 2);
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
    ASSERT_EQ(ch->autoTuneModeChoice.getCount(), 2) << "the None mode and the segment-generator mode";
    // Takes the given mode only while the None mode is selected: this call sets pidf, and the
    // later one with other leaves it in place.
    ASSERT_EQ(ch->setDefaultAutoTuneMode(pidf, &status), 1);
    EXPECT_EQ(ch->autoTuneMode, pidf);
    // A chosen mode stays.
    PIDF* other = makePidf(1, 3);
    ASSERT_EQ(define(other, u"Segment Generator", load, &status), 1);
    ch->setDefaultAutoTuneMode(other, &status);
    EXPECT_EQ(ch->autoTuneMode, pidf);
}

// The auto-tuning mode is a segment-generator PIDF: given another command source (or
// none) it leaves the modes auto tuning offers, and the choice goes back to the None mode
// with the mode it names, so that the configuration is saved as the next open reads it.
TEST_F(ControllerCtrlChanTest, AnAutoTuningModeThatLeavesTheSegmentGeneratorGivesWayToTheNoneMode)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    ControllerCtrlChan* ch = controller(1);
    PIDF* pidf = makePidf(1, 2);
    ASSERT_NE(pidf, nullptr);
    for (const char16_t* source : {u"Pod", u"None"}) {
        SCOPED_TRACE(Text(source).toUtf8());
        MStatus status;
        // The second pass has to start from the segment generator again, since the first left the
        // mode on Pod.
        ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1);
        ASSERT_EQ(ch->setDefaultAutoTuneMode(pidf, &status), 1);
        ASSERT_EQ(ch->autoTuneMode, pidf);
        ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(source), &status), 1);
        // Entry 0 is the None mode. The choice and autoTuneMode are checked together because they
        // have to name the same mode.
        EXPECT_EQ(ch->autoTuneModeChoice.getSelectedIndex(), 0);
        EXPECT_EQ(ch->autoTuneMode, ch->getNoneMode());
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(system.get());
        ASSERT_TRUE(out.ok());
        VArchiver in;
        ASSERT_TRUE(in.openBufferForRead(out.buffer()));
        // The object read back belongs to the test and is freed at the end of the pass. A null
        // pointer fails the check, and so does an archive error alongside a returned object.
        std::unique_ptr<System> back(cvCast<System>(in.getObject()));
        EXPECT_TRUE(back && in.ok()) << "the configuration does not read back: " << Text(in.error().text).toUtf8();
    }
}

TEST_F(ControllerCtrlChanTest, TheReportSectionListsTheChannelAndItsDefinedModes)
{
    build(KRMObject::TotalSim);
    InputSignal* load = definedInput(3, u"Load");
    MStatus status;
    ASSERT_EQ(define(makePidf(1, 1), u"Segment Generator", load, &status), 1);
    ASSERT_EQ(controller(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
    const std::filesystem::path path = station->dir() / "report.txt";
    {
        KRMFile file;
        ASSERT_TRUE(file.open(Text::fromUtf8(path.string())));
        controller(1)->printToFile(file);
        file.close();
    }
    std::ifstream in(path);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each text is searched for on its own, so the test fixes what the report contains but not its
    // order or layout.
    for (const char* expected : {"Control Channel 1", "Drive Type", "371 Valve", "Control Modes", "Mode Type",
                                 "PIDF", "Segment Generator", "Load", "Error Detectors", "Compensators"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

} // namespace
