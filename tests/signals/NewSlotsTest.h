#pragma once
// A new configuration whose input slots a test gives types, names and sensors, as the
// operator does in the signal editor.

#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/NewConfigurationTest.h"

class NewSlotsTest : public NewConfigurationTest
{
protected:
    static SystemInputSignal* slot(System& s, int number) { return configslots::slot(s, number); }
    static InputSignal* input(System& s, int number) { return configslots::input(s, number); }
    static CalculatedConstant* constant(System& s, int number) { return configslots::constant(s, number); }

    // Gives slot `number` the type and, for a sensor input, the first sensor offered.
    void make(int number, const char16_t* type, const char16_t* name, const char16_t* dimension = nullptr)
    {
        configslots::make(*system, number, type, name, dimension);
    }
};
