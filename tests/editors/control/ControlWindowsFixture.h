#pragma once
// A new configuration (915 board, standard A/D) whose channels 1 and 2 have 371 valve
// cards in slots 11 and 12 and channel 3 a card in slot 13 that also takes a 375/376
// valve, in the run mode the test asks for; the control editors' and the drive
// window's managers on it; the scripted modal driver answering every box; and helpers
// that make channels, modes and inputs as an operator would.

#include "tests/support/WindowCheck.h"
#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "control/valves/ValveDriver.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/control/CtrlChanEdit.h"
#include "editors/control/CtrlModeEdit.h"
#include "editors/control/ValveAdjust.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowProbe.h"
#include "signals/InputSignal.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ctrledit {

using Modals = windowcheck::ScriptedModals;

class ControlWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override { start(KRMObject::TotalSim); }

    void TearDown() override
    {
        dropManagers();
        modals.reset();
        system.reset();
        station.reset();
    }

    void dropManagers()
    {
        chanEdit.reset();
        modeEdit.reset();
        valve.reset();
        QCoreApplication::processEvents();
    }

    // A new configuration with `channels` control channels in `runMode`; the journal
    // starts empty.
    void start(int runMode, int channels = 3)
    {
        dropManagers();
        modals.reset();
        system.reset();
        station.reset();
        station.emplace(TestStation::inRunMode(
            TestStation::withValveCards(TestStation::profile("915", "Standard", channels),
                                        std::min(channels, 3)),
            runMode));
        krm_test::setProperty("ValveType", {int32_t(13)}, {int32_t(5)});
        KRMObject::programRunMode = runMode;
        system = std::make_unique<System>();
        MStatus status;
        ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
        modals = std::make_unique<Modals>();
        krm_test::clearJournal();
    }

    void makeManagers()
    {
        chanEdit = std::make_unique<CtrlChanEdit>(system.get(), nullptr, &font);
        modeEdit = std::make_unique<CtrlModeEdit>(system.get(), nullptr, &font);
        valve = std::make_unique<ValveAdjust>(system.get(), nullptr, &font);
    }

    SystemControlChannel* channelSlot(int n) const
    {
        return cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(n - 1));
    }
    ControlChannel* channel(int n) const { return channelSlot(n)->getHeldChannel(); }
    ControllerCtrlChan* controller(int n) const { return cvCast<ControllerCtrlChan>(channel(n)); }
    SystemControlMode* modeSlot(int n, int m) const
    {
        return cvCast<SystemControlMode>(channel(n)->modeSlots->getItemAt(m - 1));
    }
    ControlMode* mode(int n, int m) const { return modeSlot(n, m)->getHeldMode(); }

    // Channel n made a Controller channel as the editor makes it.
    ControllerCtrlChan* makeController(int n)
    {
        MStatus status;
        EXPECT_EQ(channelSlot(n)->getTypeChoice().setSelectedName(Text::resource(7001), &status), 1)
            << status.displayText().toUtf8();
        return controller(n);
    }
    // Mode slot m of channel n given a type (string 7020 + type).
    ControlMode* makeMode(int n, int m, int type)
    {
        MStatus status;
        EXPECT_EQ(modeSlot(n, m)->getTypeChoice().setSelectedName(Text::resource(7020 + type), &status), 1)
            << status.displayText().toUtf8();
        return mode(n, m);
    }
    // Channel n's drive type chosen by name.
    ValveDriver* chooseDrive(int n, int type)
    {
        MStatus status;
        EXPECT_EQ(controller(n)->driveTypeChoice.setSelectedName(Text::resource(8000 + type), &status), 1)
            << status.displayText().toUtf8();
        return controller(n)->valveDriver;
    }

    // Input slot n (a DC card) made a defined Force input with the first sensor offered.
    InputSignal* definedInput(int n, const char16_t* name)
    {
        return configslots::definedInput(*system, n, name);
    }
    // A PIDF mode fed back by `feedback` with the segment generator as its source.
    static void define(ControlMode* m, InputSignal* feedback)
    {
        MStatus status;
        EXPECT_EQ(m->commandSourceChoice.setSelectedName(Text::resource(7046), &status), 1)
            << status.displayText().toUtf8();
        EXPECT_EQ(m->feedbackChoice.setSelectedObject(feedback, &status), 1) << status.displayText().toUtf8();
    }

    // Channel n made a defined Controller channel: the drive type (8000 + type) and a
    // PIDF mode in slot 1 fed back by a Force input of its own (input slot 2 + n).
    ControllerCtrlChan* makeDefined(int n, int driveType = 1)
    {
        makeController(n);
        chooseDrive(n, driveType);
        InputSignal* in = definedInput(2 + n, (u"Load " + std::u16string(1, char16_t(u'0' + n))).c_str());
        EXPECT_NE(in, nullptr);
        ControlMode* m = makeMode(n, 1, ControlMode::TypePIDF);
        if (in)
            define(m, in);
        EXPECT_GE(system->channelValidList->getIndexOfItem(controller(n)), 0)
            << "channel " << n << " not defined";
        return controller(n);
    }

    void hydraulics(bool on) { system->onHydraulicsEvent(on ? 22 : 21); }
    void testsRunning(bool on) { system->onTestApplicationEvent(on ? 19 : 20); }
    // The test and hydraulics states as given, each event sent only when its state changes.
    void setStates(bool tests, bool hydraulicsOn)
    {
        if (system->testsRunning != (tests ? 1 : 0))
            testsRunning(tests);
        if (system->hydraulicsOn != (hydraulicsOn ? 1 : 0))
            hydraulics(hydraulicsOn);
    }

    static OrderedView* windowOf(ViewManager& m) { return dynamic_cast<OrderedView*>(m.getWindow()); }
    template <class T> static T* rowOf(ViewManager& m, int row)
    {
        OrderedView* w = windowOf(m);
        return w && w->getNumRows() > row ? cvCast<T>(w->controlAt(row, 0)) : nullptr;
    }
    static int rowsOf(ViewManager& m) { return windowOf(m) ? windowOf(m)->getNumRows() : 0; }

    static std::vector<std::string> names(const OneOfList& choice)
    {
        std::vector<std::string> out;
        for (int i = 0; i < choice.getCount(); ++i)
            out.push_back(choice.getItemNameAt(i).toUtf8());
        return out;
    }
    static std::size_t callCount(const std::string& name) { return krm_test::calls(name).size(); }

    // Every problem an operator would see with the window in each font looked at.
    static void expectLooksRight(ViewManager& m, const std::string& name)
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
            w->setMaxSize();
            w->relayout();
            QCoreApplication::processEvents();
            const QRect screen = w->screen()->availableGeometry();
            for (const std::string& p : WindowProbe(w).geometryProblems(screen.size()))
                ADD_FAILURE() << name << " at " << size << " pt: " << p;
        }
        const VFont standard;
        m.setViewFont(&standard);
        if (m.getWindow())
            m.getWindow()->setViewFont(&standard);
    }

    VFont font;
    std::optional<TestStation> station;
    std::unique_ptr<System> system;
    std::unique_ptr<Modals> modals;
    std::unique_ptr<CtrlChanEdit> chanEdit;
    std::unique_ptr<CtrlModeEdit> modeEdit;
    std::unique_ptr<ValveAdjust> valve;
};

} // namespace ctrledit
