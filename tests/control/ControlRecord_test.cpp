// Control channels and modes in the configuration file: a configuration written and
// read back holds equal channels and modes; older records read into the same state;
// a record of a version this program does not read leaves an object that the
// post-load check replaces.
#include "tests/control/ControlFixture.h"

#include "core/objects/ValidGenList.h"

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
        ASSERT_EQ(channel(1)->getNameParm().puts(Text(u"Axial")), 1);
        channel(1)->setLabel(Text(u"AX"), nullptr);
        ASSERT_EQ(channelSlot(2)->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    }

    // The sensors a sensor input offers are listed afresh whenever the assignment
    // dialog opens: both feedback inputs list theirs before they are compared.
    void listSensorsOfLoad(System& back)
    {
        cvCast<SensorInputSignal>(load)->getSensorList();
        auto* slot = cvCast<SystemInputSignal>(back.inputHardwareList->getItemAt(2));
        cvCast<SensorInputSignal>(slot->getHeldSignal())->getSensorList();
    }

    InputSignal* load = nullptr;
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
        EXPECT_TRUE(modeSlot(channel(*back, n), 4)->isEqual(modeSlot(n, 4)));
    }
    EXPECT_TRUE(channel(*back, 2)->isEqual(channel(2)));
}

} // namespace
