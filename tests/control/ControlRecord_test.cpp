// Control channels and modes in the configuration file: a configuration written and
// read back holds equal channels and modes; older records read into the same state;
// a record of a version this program does not read leaves an object that the
// post-load check replaces.
#include "tests/control/ControlFixture.h"

#include "control/CASC.h"
#include "control/CLC.h"
#include "core/objects/NonCLCValidGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/RepairNotice.h"
#include "tests/support/ArchiveSurgery.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

class ControlRecordTest : public ControlTest
{
protected:
    // Channel 1: a defined segment-generator PIDF, a defined pod PIDF, an undefined
    // PIDF with its own gains and thresholds; channel 2 of type None.
    void buildConfiguration()
    {
        build(KRMObject::TotalSim);
        load = definedInput(3, u"Load");
        ASSERT_NE(load, nullptr);
        MStatus status;
        PIDF* sg = makePidf(1, 1);
        ASSERT_EQ(define(sg, u"Segment Generator", load, &status), 1);
        sg->setLabel(ListItem(Text(u"Force A SG"), nullptr), nullptr);
        ASSERT_EQ(define(makePidf(1, 2), u"Pod", load, &status), 1);
        PIDF* loose = makePidf(1, 3);
        ASSERT_EQ(loose->gainParm(PIDF::GainI).setValue(0.75f, &status), 1);
        ASSERT_EQ(loose->minErrorParm.setValue(100.0f, &status), 1);
        // A cascade loop (Load outside, Stroke inside) and a limited loop (Stroke limited
        // by Load, with limits of its own).
        stroke = definedInput(4, u"Stroke");
        ASSERT_NE(stroke, nullptr);
        auto* casc = cvCast<CASC>(makeMode(1, 4, u"CASC"));
        ASSERT_EQ(define(casc, u"Segment Generator", load, &status), 1);
        ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1);
        ASSERT_EQ(casc->gains.parm(CASC::InnerI).setValue(0.25f, &status), 1);
        auto* clc = cvCast<CLC>(makeMode(1, 5, u"Channel Limited Channel"));
        ASSERT_EQ(define(clc, u"Pod", stroke, &status), 1);
        ASSERT_EQ(clc->getLimitChannelList().setSelectedObject(load, &status), 1);
        ASSERT_EQ(clc->upperLimitParm.setValue(load->fullScaleRange.getMaximum() / 2, &status), 1);
        ASSERT_EQ(channel(1)->getNameParm().puts(Text(u"Axial")), 1);
        channel(1)->setLabel(Text(u"AX"), nullptr);
        ASSERT_EQ(channelSlot(2)->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    }

    // The sensors a sensor input offers are listed afresh whenever the assignment
    // dialog opens: both feedback inputs list theirs before they are compared.
    void listSensorsOfLoad(System& back)
    {
        for (int n : {3, 4}) {
            if (auto* mine = cvCast<SensorInputSignal>(input(n)))
                mine->getSensorList();
            auto* slot = cvCast<SystemInputSignal>(back.inputHardwareList->getItemAt(n - 1));
            if (auto* theirs = cvCast<SensorInputSignal>(slot->getHeldSignal()))
                theirs->getSensorList();
        }
    }

    ControlMode* makeMode(int n, int m, const char16_t* type)
    {
        MStatus status;
        modeSlot(n, m)->getTypeChoice().setSelectedName(Text(type), &status);
        return modeSlot(n, m)->getHeldMode();
    }

    InputSignal* load = nullptr;
    InputSignal* stroke = nullptr;
};

TEST_F(ControlRecordTest, AConfigurationWithEveryModeKindComesBackEqual)
{
    buildConfiguration();
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    MStatus status;
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();
    back->migrateToHardware(&status);
    listSensorsOfLoad(*back);
    ASSERT_EQ(back->channelHardwareList->getCount(), 2);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ControlChannel* mine = channel(n);
        ControlChannel* theirs = channel(*back, n);
        ASSERT_NE(theirs, nullptr);
        EXPECT_STREQ(theirs->iam()->name(), mine->iam()->name());
        EXPECT_EQ(theirs->getName(), mine->getName());
        EXPECT_EQ(theirs->channelLabel, mine->channelLabel);
        EXPECT_EQ(theirs->validModes->getCount(), mine->validModes->getCount());
        EXPECT_EQ(channelSlot(*back, n)->getTypeChoice().getSelectedName(),
                  channelSlot(n)->getTypeChoice().getSelectedName());
        for (int m = 1; m <= system->numModesPerChannel; ++m) {
            SCOPED_TRACE(m);
            ControlMode* a = mine->modeAt(m);
            ControlMode* b = theirs->modeAt(m);
            ASSERT_NE(b, nullptr);
            EXPECT_STREQ(b->iam()->name(), a->iam()->name());
            EXPECT_EQ(b->channel, theirs);
            EXPECT_TRUE(b->isEqual(a)) << "mode records differ";
            EXPECT_EQ(b->isDefined(), a->isDefined());
            EXPECT_EQ(b->label, a->label);
            EXPECT_EQ(b->commandSourceIndex, a->commandSourceIndex);
            EXPECT_EQ(b->commandSourceChoice.getSelectedName(), a->commandSourceChoice.getSelectedName());
            EXPECT_EQ(b->feedbackChoice.getSelectedName(), a->feedbackChoice.getSelectedName());
            if (auto* pa = cvCast<PIDF>(a)) {
                auto* pb = cvCast<PIDF>(b);
                ASSERT_NE(pb, nullptr);
                for (int g = 0; g < 4; ++g)
                    EXPECT_FLOAT_EQ(pb->gain(g), pa->gain(g));
                EXPECT_FLOAT_EQ(pb->minError, pa->minError);
                EXPECT_FLOAT_EQ(pb->maxError, pa->maxError);
                if (pa->feedback) {
                    ASSERT_NE(pb->feedback, nullptr);
                    EXPECT_EQ(pb->feedback->getName(), pa->feedback->getName());
                    EXPECT_EQ(pb->feedback->hasUser(pb), 1) << "the loop follows its feedback again";
                }
            }
            if (auto* ca = cvCast<CASC>(a)) {
                auto* cb = cvCast<CASC>(b);
                ASSERT_NE(cb, nullptr);
                for (int g = 0; g < 4; ++g)
                    EXPECT_FLOAT_EQ(cb->gains.stored(g), ca->gains.stored(g));
                ASSERT_NE(cb->getInnerFeedback(), nullptr);
                EXPECT_EQ(cb->getInnerFeedback()->getName(), ca->getInnerFeedback()->getName());
                EXPECT_EQ(cb->getInnerFeedback()->hasUser(cb), 1);
                EXPECT_FLOAT_EQ(cb->maxError, ca->maxError);
            }
            if (auto* la = cvCast<CLC>(a)) {
                auto* lb = cvCast<CLC>(b);
                ASSERT_NE(lb, nullptr);
                EXPECT_FLOAT_EQ(lb->upperLimit(), la->upperLimit());
                EXPECT_FLOAT_EQ(lb->lowerLimit(), la->lowerLimit());
                ASSERT_NE(lb->getLimitChannel(), nullptr);
                EXPECT_EQ(lb->getLimitChannel()->getName(), la->getLimitChannel()->getName());
                EXPECT_EQ(lb->feedbackDimension, la->feedbackDimension);
            }
        }
    }
    // The first poll after reading always takes effect.
    EXPECT_EQ(channel(*back, 1)->currentModeNumber, -1);
    EXPECT_EQ(cvCast<ControllerCtrlChan>(channel(*back, 1))->getHydSM() != nullptr, true);
}

TEST_F(ControlRecordTest, ChannelAndModeSlotsOfAConfigurationAreEqualAfterReading)
{
    buildConfiguration();
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    listSensorsOfLoad(*back);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        for (int m : {3, 4, 5, 6})
            EXPECT_TRUE(modeSlot(channel(*back, n), m)->isEqual(modeSlot(n, m))) << m;
    }
    EXPECT_TRUE(channel(*back, 2)->isEqual(channel(2)));
}

} // namespace

namespace {

// A mode that writes the record of the version it is told (1 has one more text and
// one more long after the abbreviation). Its class word is ControlMode's.
class VersionedMode : public ControlMode
{
public:
    using ControlMode::ControlMode;
    long version = 2;
    void putTo(VArchiver& archiver) override
    {
        if (version == 2) {
            ControlMode::putTo(archiver);
            return;
        }
        archiver.putLong(version);
        KRMValidObject::putTo(archiver);
        if (version != 1)
            return; // a version nobody reads: the rest is skipped
        archiver.putObject(channel);
        archiver.putLong(modeNumber);
        archiver.putObject(&label);
        archiver.putObject(&feedbackDimension);
        archiver.putObject(&commandAbbreviation);
        Text dropped(u"dropped");
        archiver.putObject(&dropped, 1);
        archiver.putLong(7);
        archiver.putLong(static_cast<int16_t>(commandSourceIndex));
        archiver.putObject(&commandSourceChoice);
        archiver.putObject(inputList);
        archiver.putObject(feedback);
        archiver.putObject(&feedbackChoice);
        archiver.putObject(externalSource);
        archiver.putObject(externalSourceList);
        archiver.putObject(&externalSourceChoice);
        archiver.putObject(&dependencies);
        archiver.putObject(&name_);
    }
};

// A slot that writes the record of the version it is told (1 adds its type choice).
class VersionedSlot : public SystemControlMode
{
public:
    using SystemControlMode::SystemControlMode;
    long version = 2;
    void putTo(VArchiver& archiver) override
    {
        if (version == 2) {
            SystemControlMode::putTo(archiver);
            return;
        }
        archiver.putLong(version);
        KRMSysObject::putTo(archiver);
        archiver.putObject(getChannel());
        archiver.putObject(getHeldMode());
        archiver.putObject(&getTypeChoice());
    }
};

// A channel whose record has a version this program does not read.
class UnreadableChannel : public ControlChannel
{
public:
    using ControlChannel::ControlChannel;
    void putTo(VArchiver& archiver) override
    {
        archiver.putLong(9);
        KRMValidObject::putTo(archiver);
    }
};

// The configuration, then the objects made after it was written (so that nothing of
// the configuration refers to them); gives the objects read after the configuration.
std::vector<VObject*> readAfter(System& system, const std::vector<std::function<VObject*()>>& makers,
                                std::unique_ptr<System>& back)
{
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(&system);
    std::vector<VObject*> written;
    for (const auto& make : makers) {
        written.push_back(make());
        out.putObject(written.back());
    }
    VArchiver in;
    EXPECT_TRUE(in.openBufferForRead(out.buffer()));
    back.reset(cvCast<System>(in.getObject()));
    std::vector<VObject*> read;
    for (std::size_t i = 0; i < makers.size(); ++i)
        read.push_back(in.getObject());
    for (VObject* object : written)
        object->deleteSelf();
    return read;
}

} // namespace

TEST_F(ControlRecordTest, OlderModeAndSlotRecordsReadIntoTheSameState)
{
    buildConfiguration();
    ControlChannel* ch = channel(1);
    auto versionedMode = [ch, this](long version) {
        return [ch, version, this]() -> VObject* {
            auto* mode = new VersionedMode(system.get(), ch, 6, nullptr, nullptr);
            mode->setLabel(ListItem(Text(u"Force C SG"), nullptr), nullptr);
            mode->version = version;
            return mode;
        };
    };
    auto versionedSlot = [ch, this](long version) {
        return [ch, version, this]() -> VObject* {
            auto* slot = new VersionedSlot(system.get(), ch, ControlMode::TypePIDF, 7, nullptr, nullptr);
            slot->version = version;
            return slot;
        };
    };
    std::unique_ptr<System> back;
    const std::vector<VObject*> read =
        readAfter(*system, {versionedMode(1), versionedMode(2), versionedSlot(1), versionedSlot(2)}, back);
    ASSERT_EQ(read.size(), 4u);
    auto* mode1 = cvCast<ControlMode>(read[0]);
    auto* mode2 = cvCast<ControlMode>(read[1]);
    ASSERT_NE(mode1, nullptr);
    ASSERT_NE(mode2, nullptr);
    EXPECT_EQ(mode1->label, Text(u"Force C SG"));
    EXPECT_EQ(mode1->modeNumber, 6);
    EXPECT_EQ(mode1->getName(), mode2->getName());
    EXPECT_EQ(mode1->commandSourceChoice.getSelectedName(), mode2->commandSourceChoice.getSelectedName());
    EXPECT_EQ(mode1->feedbackChoice.isEqual(&mode2->feedbackChoice), 1);
    auto* slot1 = cvCast<SystemControlMode>(read[2]);
    auto* slot2 = cvCast<SystemControlMode>(read[3]);
    ASSERT_NE(slot1, nullptr);
    ASSERT_NE(slot2, nullptr);
    ASSERT_NE(slot1->getHeldMode(), nullptr);
    EXPECT_STREQ(slot1->getHeldMode()->iam()->name(), "PIDF");
    EXPECT_EQ(slot1->getTypeChoice().getSelectedName(), Text(u"PIDF"));
    EXPECT_EQ(slot1->getTypeChoice().getCount(), slot2->getTypeChoice().getCount());
    for (VObject* object : read)
        object->deleteSelf();
}

TEST_F(ControlRecordTest, AChannelOfAnUnreadableVersionIsReplacedAfterLoading)
{
    buildConfiguration();
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, Text(u"Invalid version of object ControlChannel."));
    std::unique_ptr<System> back;
    const std::vector<VObject*> read = readAfter(
        *system,
        {[this]() -> VObject* { return new UnreadableChannel(system.get(), 3, ControlChannel::TypeNone, nullptr, nullptr); }},
        back);
    auto* channelRead = cvCast<ControlChannel>(read.at(0));
    ASSERT_NE(channelRead, nullptr);
    MStatus status;
    // It is in error, saying why, and nothing of it is missing that its users reach.
    EXPECT_EQ(channelRead->getErrorStatus(&status), 0);
    EXPECT_EQ(status.displayText().toUtf8(), "Invalid version of object ControlChannel.");
    EXPECT_NE(channelRead->modeSlots, nullptr);
    EXPECT_NE(channelRead->nonClcModes, nullptr);
    channelRead->deleteSelf();

    // Held by a slot, such a channel is replaced by a fresh one of the slot's type.
    SystemControlChannel* slot = channelSlot(*back, 1);
    ControlChannel* held = slot->getHeldChannel();
    held->setInError(status);
    ASSERT_EQ(slot->getErrorStatus(&status), 1);
    ASSERT_NE(slot->getHeldChannel(), held);
    EXPECT_NE(cvCast<ControllerCtrlChan>(slot->getHeldChannel()), nullptr);
    EXPECT_EQ(slot->getHeldChannel()->getName(), Text(u"Axial"));
    EXPECT_EQ(slot->getHeldChannel()->channelNumber, 1);
    EXPECT_NE(RepairNotice::take().toUtf8().find(
                  "Axial: its settings were refused (Invalid version of object ControlChannel.)"),
              std::string::npos);
}

// A loop's error limits read in the unit its feedback shows, before a save and after
// the file is read again: Load shown in lbf, the limits too (the test's own factor).
TEST_F(ControlRecordTest, ErrorLimitsReadInTheFeedbacksUnitAfterReading)
{
    build(KRMObject::TotalSim);
    load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    MStatus status;
    PIDF* pidf = makePidf(1, 1);
    ASSERT_EQ(define(pidf, u"Segment Generator", load, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(load->unitList.setSelectedName(Text(u"lbf"), &status), 1) << status.displayText().toUtf8();
    const float limit = pidf->maxError / 4;
    ASSERT_EQ(pidf->minErrorParm.setValue(limit / 2, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(pidf->maxErrorParm.setValue(limit, &status), 1) << status.displayText().toUtf8();
    constexpr double kLbfPerKN = 224.8089431;
    for (const bool reread : {false, true}) {
        SCOPED_TRACE(reread ? "read again" : "as made");
        std::unique_ptr<System> back = reread ? writtenAndRead(*system) : nullptr;
        ASSERT_TRUE(!reread || back);
        PIDF* shown = reread ? cvCast<PIDF>(modeSlot(channel(*back, 1), 1)->getHeldMode()) : pidf;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->maxErrorParm.getUnit(), Text(u"lbf"));
        EXPECT_NEAR(shown->maxErrorParm.getDisplayValue(), limit * kLbfPerKN, 1e-4 * limit * kLbfPerKN);
    }
}

TEST_F(ControlRecordTest, APidfTheControllerRefusesToDefineAgainAfterALoadBecomesNone)
{
    build(KRMObject::RealController);
    load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    MStatus status;
    ASSERT_EQ(define(makePidf(1, 1), u"Segment Generator", load, &status), 1);
    ASSERT_EQ(define(makePidf(1, 2), u"Pod", load, &status), 1);

    // The controller refuses every mode definition while the file is read.
    krm_test::injectStatus("SgcDefineMode", 1063, true);
    ScriptedOperator op;
    std::unique_ptr<System> back = writtenAndRead(*system);
    krm_test::clearInjections();
    ASSERT_NE(back, nullptr);
    // The check after loading, as the program makes it.
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();
    back->migrateToHardware(&status);
    ControlChannel* channelRead = channel(*back, 1);
    ASSERT_NE(channelRead, nullptr);
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        SystemControlMode* slot = modeSlot(channelRead, m);
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->getHeldMode(), nullptr);
        EXPECT_STREQ(slot->getHeldMode()->iam()->name(), "ControlMode");
        EXPECT_EQ(slot->getTypeChoice().getSelectedName(), Text(u"None"));
    }
    const std::string told = RepairNotice::take().toUtf8();
    for (const char* mode : {"Control Mode 1: the controller refused", "Control Mode 2: the controller refused"})
        EXPECT_NE(told.find(mode), std::string::npos) << told;
    // The configuration read goes (its event thread with it) while this one runs on.
    back.reset();
    EXPECT_EQ(system->dispatch->isEventThreadRunning(), 1);
}

TEST_F(ControlRecordTest, AModeWhoseRecordCannotBeReadLeavesItsSlotANoneModeOfItsNumber)
{
    build(KRMObject::RealController);
    load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    MStatus status;
    ASSERT_EQ(define(makePidf(1, 1), u"Segment Generator", load, &status), 1);
    ASSERT_NE(makePidf(1, 3), nullptr);
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(system.get());
    ASSERT_TRUE(out.ok());

    // The second PIDF record held by a mode slot (mode 3) gets a version no reader knows.
    ArchiveSurgery surgery(out.buffer());
    ASSERT_TRUE(surgery.ok());
    std::string bytes = surgery.bytes();
    int pidfs = 0;
    for (const auto& r : surgery.records())
        if (r.className == "PIDF" && r.parent >= 0 &&
            surgery.records()[static_cast<std::size_t>(r.parent)].className == "SystemControlMode" && ++pidfs == 2) {
            ASSERT_EQ(bytes[r.lengthAt + 4], 'L');
            bytes[r.lengthAt + 5] = 9;
        }
    ASSERT_EQ(pidfs, 2);

    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Invalid version of object PIDF.");
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(bytes));
    std::unique_ptr<System> back(cvCast<System>(in.getObject()));
    ASSERT_NE(back, nullptr);
    // The checks after loading, as the program makes them.
    ASSERT_EQ(back->getErrorStatus(&status), 1);
    back->migrateToHardware(&status);
    // The operator learns which mode was reset.
    const std::string told = RepairNotice::take().toUtf8();
    EXPECT_NE(told.find("Control Mode 3: its record could not be read; it was set to None."), std::string::npos)
        << told;

    SystemControlMode* slot = modeSlot(channel(*back, 1), 3);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->getHeldMode()->iam()->name(), "ControlMode");
    EXPECT_EQ(slot->getHeldMode()->modeNumber, 3);
    EXPECT_EQ(slot->getHeldMode()->getName(), Text(u"Control Mode 3"));
    // The slot can be defined again: a PIDF of mode 3, declared to the controller as such.
    krm_test::clearJournal();
    ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
    ControlMode* again = slot->getHeldMode();
    EXPECT_EQ(again->modeNumber, 3);
    auto* loadRead = cvCast<SystemInputSignal>(back->inputHardwareList->getItemAt(2))->getHeldSignal();
    ASSERT_EQ(define(again, u"Pod", loadRead, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(again->isDefined(), 1);
    const auto typed = krm_test::calls("CdSetCtrlModeType");
    EXPECT_NE(std::find_if(typed.begin(), typed.end(),
                           [](const std::string& c) { return c.rfind("CdSetCtrlModeType(1, 3, ", 0) == 0; }),
              typed.end())
        << ::testing::PrintToString(typed);
    back.reset();
}

// A configuration read and saved again, before any poll, is the same file: the current
// mode number the record held is kept until a poll learns the channel's own.
TEST_F(ControlRecordTest, AConfigurationReadAndSavedAgainIsTheSameFile)
{
    buildConfiguration();
    auto bytesOf = [](System& s) {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(&s);
        EXPECT_TRUE(out.ok());
        return out.buffer();
    };
    const std::string first = bytesOf(*system);
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    const std::string second = bytesOf(*back);
    ASSERT_EQ(first.size(), second.size());
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_EQ(differ.first, first.end()) << "first difference at byte " << (differ.first - first.begin());
}
