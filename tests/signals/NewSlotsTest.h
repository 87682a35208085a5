#pragma once
// A new configuration whose input slots a test gives types, names and sensors, as the
// operator does in the signal editor.

#include "signals/CalculatedConstant.h"
#include "signals/InputSignal.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"

class NewSlotsTest : public NewConfigurationTest
{
protected:
    static SystemInputSignal* slot(System& s, int number)
    {
        return cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(number - 1));
    }
    static InputSignal* input(System& s, int number) { return slot(s, number)->getHeldSignal(); }
    static CalculatedConstant* constant(System& s, int number)
    {
        auto* holder = cvCast<SystemCalculatedConstant>(s.constantHardwareList->getItemAt(number - 1));
        return holder ? cvCast<CalculatedConstant>(holder->getHeldObject()) : nullptr;
    }

    // Gives slot `number` the type and, for a sensor input, the first sensor offered.
    void make(int number, const char16_t* type, const char16_t* name, const char16_t* dimension = nullptr)
    {
        SCOPED_TRACE(Text(type).toUtf8());
        ASSERT_EQ(slot(*system, number)->getTypeList().setSelectedName(Text(type)), 1);
        InputSignal* in = input(*system, number);
        ASSERT_EQ(in->getNameParm().puts(Text(name)), 1);
        if (dimension) {
            MStatus status;
            ASSERT_EQ(in->dimensionList.setSelectedName(Text(dimension), &status), 1) << status.displayText().toUtf8();
        }
        auto* sensorInput = cvCast<SensorInputSignal>(in);
        if (!sensorInput)
            return;
        OneOfList* sensors = sensorInput->getSensorList();
        ASSERT_NE(sensors, nullptr);
        ASSERT_GT(sensors->getCount(), 1) << "no sensor offered";
        // As the sensor-assignment dialog assigns the operator's pick.
        ListItem pick(sensors->getList()->getItemNameAt(1), nullptr);
        MStatus status;
        ASSERT_EQ(sensorInput->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
        ASSERT_FALSE(sensorInput->sensorName.isEmpty());
    }
};
