#pragma once
// A new configuration (915 board, standard A/D, total simulation unless the test
// starts another run mode) with the input-signal windows' managers on it, the
// scripted modal driver answering every box and dialog loop, and helpers that
// give slots a type, a name and a sensor as an operator would.

#include "tests/support/WindowCheck.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/signals/CalcConstEdit.h"
#include "editors/signals/OutputSignalEdit.h"
#include "editors/signals/SignalAdjust.h"
#include "editors/signals/SignalDisplay.h"
#include "editors/signals/SignalEdit.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowProbe.h"
#include "signals/InputSignal.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"

#include <QCoreApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace sigwin {

using Modals = windowcheck::ScriptedModals;

inline const Text kNone = Text::resource(3000);
inline const Text kAC = Text::resource(3001);
inline const Text kDC = Text::resource(3002);
inline const Text kExternal = Text::resource(3003);
inline const Text kCalculation = Text::resource(3004);

class SignalWindowsTest : public NewConfigurationTest
{
protected:
    void SetUp() override { start(KRMObject::TotalSim); }

    void TearDown() override
    {
        edit.reset();
        adjust.reset();
        display.reset();
        constants.reset();
        outputs.reset();
        QCoreApplication::processEvents();
        modals.reset();
        NewConfigurationTest::TearDown();
    }

    // A new configuration in `runMode`; the journal starts empty. `extra` holds
    // further profile sections (by default, no acceleration compensation).
    void start(int runMode, const std::string& aio = "Standard",
               const std::string& extra = "[Accel_Comp_Section]\nEnabled=0\n",
               const std::function<void()>& prepareStation = {})
    {
        edit.reset();
        adjust.reset();
        display.reset();
        constants.reset();
        outputs.reset();
        // Drivers go in the reverse order of their installing.
        modals.reset();
        system.reset();
        station.reset();
        station.emplace(TestStation::profile("915", aio, 2, extra));
        if (prepareStation)
            prepareStation();
        KRMObject::programRunMode = runMode;
        system = std::make_unique<System>();
        MStatus status;
        ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
        modals = std::make_unique<Modals>();
        krm_test::clearJournal();
    }

    // A configuration whose DC and external slots found first carry acceleration
    // compensation (the DC one with phase 1, the external one with phase 0).
    void startWithAccel(int runMode, int& dcSlot, int& extSlot)
    {
        start(runMode);
        dcSlot = firstSlotOffering(kDC);
        extSlot = firstSlotOffering(kExternal);
        ASSERT_GT(dcSlot, 0);
        ASSERT_GT(extSlot, 0);
        const std::string table =
            "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=14\nNum_Accel_Chan=2\nAccel_Channel_1=" +
            std::to_string(dcSlot) + "\nAccel_Phase_1=1\nAccel_Channel_2=" + std::to_string(extSlot) +
            "\nAccel_Phase_2=0\n";
        start(runMode, "Standard", table,
              [] { krm_test::setProperty("AccelCard", {int32_t(14)}, {int32_t(1)}); });
    }

    // The System reports the test and hydraulics states, as its events do, when they change.
    void setSystemStates(long tests, long hydraulics)
    {
        if (system->testsRunning != tests) {
            system->testsRunning = tests;
            system->notifyTestsRunning(tests);
        }
        if (system->hydraulicsOn != hydraulics) {
            system->hydraulicsOn = hydraulics;
            system->notifyHydraulicsOn(hydraulics);
        }
    }

    void makeManagers()
    {
        edit = std::make_unique<SignalEdit>(system.get(), nullptr, &font);
        adjust = std::make_unique<SignalAdjust>(system.get(), nullptr, &font);
        display = std::make_unique<SignalDisplay>(system.get(), nullptr, &font);
    }

    SystemInputSignal* slot(int number) const
    {
        return cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(number - 1));
    }
    InputSignal* input(int number) const { return slot(number)->getHeldSignal(); }

    // The number of the first slot that offers the type.
    int firstSlotOffering(const Text& type) const
    {
        for (int n = 1; n <= system->inputHardwareList->getCount(); ++n)
            if (slot(n)->getTypeList().getList()->includes(type))
                return n;
        return 0;
    }

    // Gives slot `number` the type, the name and (sensor inputs) a sensor of the
    // dimension offered first.
    InputSignal* make(int number, const Text& type, const char16_t* name, const char16_t* dimension = nullptr,
                      bool sensor = true)
    {
        EXPECT_EQ(slot(number)->getTypeList().setSelectedName(type), 1) << type.toUtf8();
        InputSignal* in = input(number);
        EXPECT_EQ(in->getNameParm().puts(Text(name)), 1);
        if (dimension) {
            MStatus status;
            EXPECT_EQ(in->dimensionList.setSelectedName(Text(dimension), &status), 1)
                << status.displayText().toUtf8();
        }
        auto* sensorInput = cvCast<SensorInputSignal>(in);
        if (sensor && sensorInput) {
            OneOfList* sensors = sensorInput->getSensorList();
            if (sensors && sensors->getCount() > 0) {
                ListItem pick(sensors->getList()->getItemNameAt(0), nullptr);
                MStatus status;
                EXPECT_EQ(sensorInput->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
            }
            sensorInput->freeSensorList();
        }
        return in;
    }

    static OrderedView* windowOf(ViewManager& m) { return dynamic_cast<OrderedView*>(m.getWindow()); }

    static std::vector<std::string> labelNames(OneOfList& choice)
    {
        std::vector<std::string> out;
        for (int i = 0; i < choice.getCount(); ++i)
            out.push_back(choice.getItemNameAt(i).toUtf8());
        return out;
    }

    static std::size_t callCount(const std::string& name) { return krm_test::calls(name).size(); }
    // The labels sent to the controller since the journal was cleared, in order.
    static std::vector<std::string> labelsSent()
    {
        std::vector<std::string> out;
        for (const auto& e : krm_test::journal()) {
            if (e.call.name != "CdSetInputLabelW")
                continue;
            const auto* text =
                e.call.args.size() > 1 ? std::get_if<std::u16string>(&e.call.args[1]) : nullptr;
            out.push_back(text ? Text(*text).toUtf8() : std::string("?"));
        }
        return out;
    }

    // Every problem an operator would see with the window in each font looked at. A
    // window whose rows need more than the test screen in a larger font (the
    // offscreen screen is 800 x 800) takes the screen and scrolls: its controls are
    // looked at in its scrolled contents.
    static void expectLooksRight(ViewManager& m, const char* name)
    {
        for (int size : windowcheck::fontSizes()) {
            const VFont f(VFont().faceName(), size);
            m.setViewFont(&f);
            if (m.getWindow())
                m.getWindow()->setViewFont(&f);
            QCoreApplication::processEvents();
            auto* w = windowOf(m);
            if (!w)
                continue;
            w->relayout();
            QCoreApplication::processEvents();
            const QRect screen = w->screen()->availableGeometry();
            for (const std::string& p : WindowProbe(w).geometryProblems(screen.size()))
                ADD_FAILURE() << name << " at " << size << " pt: " << p;
        }
    }

    VFont font;
    std::unique_ptr<Modals> modals;
    std::unique_ptr<SignalEdit> edit;
    std::unique_ptr<SignalAdjust> adjust;
    std::unique_ptr<SignalDisplay> display;
    std::unique_ptr<CalcConstEdit> constants;
    std::unique_ptr<OutputSignalEdit> outputs;
};

} // namespace sigwin
