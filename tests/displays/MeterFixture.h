#pragma once
// A new configuration with two defined DC inputs (slots 3 and 4, full scale -10..+10)
// that meters can read; the real-controller mode answered by the simulated controller.

#include "core/objects/MutexGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/System.h"
#include "displays/Meter.h"
#include "platform/controller/ControllerTesting.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/ScriptedOperator.h"

#include <algorithm>
#include <string>
#include <vector>

class MeterTest : public NewConfigurationTest
{
protected:
    void SetUp() override
    {
        NewConfigurationTest::SetUp();
        axial = defineInput(2, u"Axial");
        torque = defineInput(3, u"Torque");
        krm_test::clearJournal();
    }

    void TearDown() override
    {
        KRMObject::programRunMode = KRMObject::TotalSim;
        NewConfigurationTest::TearDown();
    }

    // The held signal of an input slot, made a defined DC input of that name.
    InputSignal* defineInput(int at, const char16_t* name)
    {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(at));
        EXPECT_NE(slot, nullptr);
        MStatus status;
        EXPECT_EQ(slot->getTypeList().setSelectedName(Text::resource(3000 + SystemInputSignal::TypeDC), &status), 1)
            << status.displayText().toUtf8();
        InputSignal* in = slot->getHeldSignal();
        Text n(name);
        in->getNameParm().puts(n);
        in->fullScaleRange.setLimits(-10.0f, 10.0f);
        in->setDefined(1);
        return in;
    }

    static void hold(Signal* signal, float reading)
    {
        krm_test::setProperty("Reading", {int32_t(signal->channel)}, {reading});
    }

    // The journal's calls of a family, e.g. "Drp" or "Buf".
    static std::vector<std::string> calls(const std::string& prefix) { return krm_test::calls(prefix); }

    static int countOf(const std::vector<std::string>& calls, const std::string& start)
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const std::string& c) { return c.rfind(start, 0) == 0; }));
    }

    // Chooses a signal in a choice as the operator does.
    static int choose(OneOfList& list, Signal* signal, MStatus* status = nullptr)
    {
        MStatus local;
        return list.setSelectedObject(signal, status ? status : &local);
    }

    void realController() { KRMObject::programRunMode = KRMObject::RealController; }

    InputSignal* axial = nullptr;
    InputSignal* torque = nullptr;
};
