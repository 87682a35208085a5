#pragma once
// A new configuration (total simulation, 14 hardware inputs, six outputs) with the
// helpers the output tests share: the output slots and their outputs, inputs on
// conditioner cards with a sensor assigned (defined signals with a card that can feed
// an analog bus), and the run mode switched with the journal emptied.

#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "outputs/OutputSignal.h"
#include "outputs/SystemOutputSignal.h"
#include "platform/controller/ControllerTesting.h"
#include "signals/CondInputSignal.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class OutputsTest : public NewConfigurationTest
{
protected:
    void TearDown() override
    {
        KRMObject::programRunMode = KRMObject::TotalSim;
        NewConfigurationTest::TearDown();
    }

    static SystemOutputSignal* slot(System& s, int number)
    {
        return cvCast<SystemOutputSignal>(s.outputHardwareList->getItemAt(number - 1));
    }
    SystemOutputSignal* slot(int number) const { return slot(*system, number); }
    OutputSignal* output(int number) const { return slot(number)->getOutput(); }

    // Gives output `number` the type (by its name) and returns the new output as T.
    template <class T> T* make(int number, const char16_t* type)
    {
        MStatus status;
        EXPECT_EQ(slot(number)->getTypeList().setSelectedName(Text(type), &status), 1) << status.displayText().toUtf8();
        return cvCast<T>(output(number));
    }

    // Input `number` on a conditioner card of the type ("AC Conditioner", "DC
    // Conditioner") with the first sensor of the dimension assigned: a defined signal.
    CondInputSignal* conditionedInput(int number, const char16_t* type, const char16_t* name,
                                      const char16_t* dimension)
    {
        auto* holder = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(number - 1));
        EXPECT_EQ(holder->getTypeList().setSelectedName(Text(type)), 1);
        auto* in = cvCast<CondInputSignal>(holder->getHeldSignal());
        EXPECT_NE(in, nullptr);
        if (!in)
            return nullptr;
        MStatus status;
        EXPECT_EQ(in->getNameParm().puts(Text(name)), 1);
        EXPECT_EQ(in->dimensionList.setSelectedName(Text(dimension), &status), 1) << status.displayText().toUtf8();
        OneOfList* sensors = in->getSensorList();
        EXPECT_TRUE(sensors && sensors->getCount() > 1) << "no sensor offered";
        if (!sensors || sensors->getCount() < 2)
            return in;
        ListItem pick(sensors->getList()->getItemNameAt(1), nullptr);
        EXPECT_EQ(in->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(in->isDefined(), 1);
        return in;
    }

    // The sensors an input offers are listed afresh whenever the assignment dialog
    // opens; inputs read back compare equal once both have listed them.
    static void listSensors(System& s)
    {
        for (int i = 0; i < s.inputHardwareList->getCount(); ++i)
            if (auto* holder = cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(i)))
                if (auto* sensorInput = cvCast<SensorInputSignal>(holder->getHeldSignal()))
                    sensorInput->getSensorList();
    }

    // An output made for a test alone leaves the System's valid list, so that it is
    // written after the System and not with it.
    void detach(OutputSignal* out) const
    {
        system->outputValidList->unwatchObject(out);
        system->outputValidList->removeObject(out);
    }

    static void runMode(int mode)
    {
        KRMObject::programRunMode = mode;
        krm_test::clearJournal();
    }

    // The journal's calls to the output's controller functions.
    static std::vector<std::string> outputCalls()
    {
        std::vector<std::string> out;
        for (const std::string& call : krm_test::calls())
            if (call.starts_with("CdSetOutput") || call.starts_with("AioSetDAScale") ||
                call.starts_with("AioMapOutputs") || call.starts_with("MciGetChanNum"))
                out.push_back(call);
        return out;
    }
};

// An object written after its System and read back with it; the object goes first.
// The journal is emptied after the System was read.
template <class T> struct ReadBack
{
    std::unique_ptr<System> system;
    T* object = nullptr;
    // An object the System holds itself (written with it) goes with the System.
    bool owned = false;
    ReadBack() = default;
    ReadBack(ReadBack&& o) noexcept : system(std::move(o.system)), object(o.object), owned(o.owned)
    {
        o.object = nullptr;
    }
    ~ReadBack()
    {
        if (object && owned) {
            KRMObject::releaseCharge(object);
            object->deleteSelf();
        }
        // The read System goes as a configuration of the simulation.
        KRMObject::programRunMode = KRMObject::TotalSim;
        system.reset();
    }
    T* operator->() const { return object; }
};

inline std::string writeWithSystem(System& system, VObject* object)
{
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(&system);
    out.putObject(object);
    EXPECT_TRUE(out.ok());
    return out.buffer();
}

// The object is read in the run mode given (the System in the present one).
template <class T> ReadBack<T> readWithSystem(const std::string& bytes, int objectRunMode = 0)
{
    ReadBack<T> back;
    VArchiver in;
    EXPECT_TRUE(in.openBufferForRead(bytes));
    back.system.reset(cvCast<System>(in.getObject()));
    // The journal holds the object's own calls only.
    if (objectRunMode)
        KRMObject::programRunMode = objectRunMode;
    krm_test::clearJournal();
    VObject* object = in.getObject();
    back.object = cvCast<T>(object);
    back.owned = object && KRMObject::takeCharge(object);
    if (object && !back.object && back.owned) {
        KRMObject::releaseCharge(object);
        object->deleteSelf();
    }
    return back;
}
