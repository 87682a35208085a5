#pragma once
// A new configuration built as the program builds it, in the run mode the test gives,
// with helpers for the action slots and the inputs of the configuration.

#include "core/objects/MutexGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/SystemAction.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

class ActionsConfigurationTest : public NewConfigurationTest
{
protected:
    void SetUp() override { start(KRMObject::TotalSim); }

    void start(int runMode)
    {
        startOnStation(TestStation::profile("915", "Standard"), runMode);
        krm_test::clearJournal();
    }

    SystemAction* actionSlot(int number) const
    {
        return cvCast<SystemAction>(system->actionHardwareList->getItemAt(number - 1));
    }
    Action* action(int number) const { return actionSlot(number)->getHeldAction(); }

    InputSignal* input(int number) const
    {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(number - 1));
        return slot ? slot->getHeldSignal() : nullptr;
    }
    // Gives input slot `number` the type and the name.
    InputSignal* makeInput(int number, const char16_t* type, const char16_t* name)
    {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(number - 1));
        EXPECT_EQ(slot->getTypeList().setSelectedName(Text(type)), 1);
        InputSignal* in = slot->getHeldSignal();
        EXPECT_EQ(in->getNameParm().puts(Text(name)), 1);
        return in;
    }

    // Runs the GUI thread's loop until `done`, or a minute (a generous ceiling for a
    // loaded machine) has passed.
    template <class Done> static bool runUntil(Done&& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents();
        return done();
    }
};
