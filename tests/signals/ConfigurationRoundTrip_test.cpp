// A configuration with inputs of every kind, sensors assigned, constants set and a
// calculated input naming them: written to a file and read back as it was.

#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "platform/winkit/VArchiver.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/NewSlotsTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Supplies only the station profile. The test fills slots of one System, writes it, reads it into
// a second one and compares the two slot by slot while both are alive.
class ConfigurationRoundTripTest : public NewSlotsTest
{
protected:
    // Inputs 3 and 8 are on the acceleration-compensation card.
    std::string profileText() const override
    {
        return TestStation::profile("915", "Extended", 2,
                                    "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=14\nNum_Accel_Chan=2\n"
                                    "Accel_Channel_1=3\nAccel_Phase_1=1\nAccel_Channel_2=8\nAccel_Phase_2=0\n");
    }
};

} // namespace

TEST_F(ConfigurationRoundTripTest, EveryInputKindComesBackAsItWasWritten)
{
    struct Kind
    {
        int slot;
        const char16_t* type;
        const char16_t* name;
        const char16_t* dimension;
        // The expected class follows from the type and the slot together: "DC Conditioner" gives
        // DCInput in slot 2 but AccelCompDCInput in slot 3, and "External" gives ExternalInput in
        // slot 7 but AccelCompExtInput in slot 8.
        const char* className;
    } kinds[] = {
        {1, u"AC Conditioner", u"Stroke", u"Length", "ACInput"},
        {2, u"DC Conditioner", u"Load", u"Force", "DCInput"},
        {3, u"DC Conditioner", u"Accel Load", u"Force", "AccelCompDCInput"},
        {7, u"External", u"Temperature", u"Temperature", "ExternalInput"},
        {8, u"External", u"Washer", u"Force", "AccelCompExtInput"},
    };
    for (const Kind& k : kinds)
        make(k.slot, k.type, k.name, k.dimension);
    // Checked against the table before anything is written: the later comparison only sets one
    // side against the other and would pass if both held the same wrong class.
    for (const Kind& k : kinds)
        EXPECT_EQ(std::string(input(*system, k.slot)->iam()->name()), k.className);

    MStatus status;
    CalculatedConstant* gain = constant(*system, 1);
    ASSERT_NE(gain, nullptr);
    ASSERT_EQ(gain->getNameParm().puts(Text(u"Gain")), 1);
    ASSERT_EQ(gain->valueNumber.setValue(2.5f, &status), 1);
    // Slot numbers start at 1, so this is the first slot after the hardware inputs. Load and Gain
    // already have their names when the equation below refers to them.
    const int calcSlot = system->numHardwareInputs + 1;
    make(calcSlot, u"Calculation", u"Stress");
    auto* stress = cvCast<CalculatedInput>(input(*system, calcSlot));
    ASSERT_NE(stress, nullptr);
    stress->equationParm.puts(Text(u"{Load} * {Gain}"), &status);
    ASSERT_EQ(stress->isDefined(), 1) << status.displayText().toUtf8();

    // The copy is a separate System owned here; the original stays in place as the reference for
    // every comparison below.
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();

    // Fatal on a mismatch, because the loop takes its bound from the original and uses the same
    // numbers in the copy.
    ASSERT_EQ(back->inputHardwareList->getCount(), system->inputHardwareList->getCount());
    // Runs over every slot, so those the test left alone are compared as well as the six it
    // filled.
    for (int n = 1; n <= system->inputHardwareList->getCount(); ++n) {
        SCOPED_TRACE(n);
        InputSignal* mine = input(*system, n);
        InputSignal* theirs = input(*back, n);
        ASSERT_NE(theirs, nullptr);
        EXPECT_STREQ(theirs->iam()->name(), mine->iam()->name());
        // The sensors offered are listed afresh whenever the assignment dialog opens.
        if (auto* sensor = cvCast<SensorInputSignal>(mine)) {
            // Done on both sides before isEqual, so that neither input goes into the comparison
            // with a list the other has not had refreshed.
            sensor->getSensorList();
            cvCast<SensorInputSignal>(theirs)->getSensorList();
        }
        // isEqual gives a single yes or no; the separate checks after it show which value differs.
        EXPECT_TRUE(theirs->isEqual(mine));

        EXPECT_EQ(theirs->getName(), mine->getName());
        EXPECT_EQ(theirs->typeName, mine->typeName);
        // The type list belongs to the slot's holder, not to the held input, so it is compared
        // through slot().
        EXPECT_EQ(slot(*back, n)->getTypeList().getSelectedName(), slot(*system, n)->getTypeList().getSelectedName());
        EXPECT_FLOAT_EQ(theirs->fullScaleMax, mine->fullScaleMax);
        EXPECT_FLOAT_EQ(theirs->fullScaleMin, mine->fullScaleMin);
        if (auto* sensor = cvCast<SensorInputSignal>(mine)) {
            auto* read = cvCast<SensorInputSignal>(theirs);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->sensorName, sensor->sensorName);
            EXPECT_EQ(read->currentRangeNumber, sensor->currentRangeNumber);
            EXPECT_EQ(read->rangeList.getCount(), sensor->rangeList.getCount());
            EXPECT_EQ(read->rangeList.getSelectedName(), sensor->rangeList.getSelectedName());
        }
    }
    auto* readStress = cvCast<CalculatedInput>(input(*back, calcSlot));
    ASSERT_NE(readStress, nullptr);
    EXPECT_EQ(readStress->displayText, stress->displayText);
    EXPECT_EQ(readStress->isDefined(), 1);
    ASSERT_NE(constant(*back, 1), nullptr);
    // Compared with the literals set above, not with the original constant, so a value altered on
    // both sides would also show.
    EXPECT_FLOAT_EQ(constant(*back, 1)->value, 2.5f);
    EXPECT_EQ(constant(*back, 1)->getName(), Text(u"Gain"));
    // The read configuration is whole: its inputs stand in the valid lists.
    EXPECT_EQ(back->inputValidList->getCount(), system->inputValidList->getCount());
}
