#pragma once
// The slots of a configuration as a test fills them: the held input or constant of
// slot n, a slot given a type, a name and, for a sensor input, the first sensor the
// assignment dialog offers, and a DC card's slot made a defined Force input. The
// test folders of the layers above signals share these.

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "signals/CalculatedConstant.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"

#include <gtest/gtest.h>

namespace configslots {

inline SystemInputSignal* slot(System& s, int number)
{
    return cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(number - 1));
}

inline InputSignal* input(System& s, int number)
{
    return slot(s, number)->getHeldSignal();
}

inline CalculatedConstant* constant(System& s, int number)
{
    auto* holder = cvCast<SystemCalculatedConstant>(s.constantHardwareList->getItemAt(number - 1));
    return holder ? cvCast<CalculatedConstant>(holder->getHeldObject()) : nullptr;
}

// Gives slot `number` the type and, for a sensor input, the first sensor offered.
inline void make(System& s, int number, const char16_t* type, const char16_t* name,
                 const char16_t* dimension = nullptr)
{
    SCOPED_TRACE(Text(type).toUtf8());
    ASSERT_NE(slot(s, number), nullptr) << "no input slot " << number;
    ASSERT_EQ(slot(s, number)->getTypeList().setSelectedName(Text(type)), 1);
    InputSignal* in = input(s, number);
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

// Slot `number` (a DC card) made a defined Force input named `name` with the first
// sensor offered, as the input editor and its sensor-assignment dialog make one (the
// dialog lets its list go as it closes); nullptr, the failure reported, when it is
// not defined.
inline InputSignal* definedInput(System& s, int number, const char16_t* name)
{
    make(s, number, u"DC Conditioner", name, u"Force");
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    InputSignal* in = input(s, number);
    if (auto* sensorInput = cvCast<SensorInputSignal>(in))
        sensorInput->freeSensorList();
    EXPECT_EQ(in->isDefined(), 1) << "input " << number << " is not defined";
    return in->isDefined() ? in : nullptr;
}

} // namespace configslots
