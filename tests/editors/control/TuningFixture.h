#pragma once
// A new configuration of a station of the test's own, in the run mode the test asks
// for, with defined controller channels and modes made as the editors make them;
// the modals of the test answered by a scripted driver (an unexpected one fails the
// test); a view root for the window managers; and the window check an operator's
// eye would make, at the fonts the operator may choose.

#include "tests/support/WindowCheck.h"
#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControlChannel.h"
#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/HydSM.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "editors/control/ControlEditorViews.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/TestStation.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tunetest {

// The test's modals, answered from its script; anything unexpected fails the test.
using ScriptedModals = windowcheck::ScriptedModals;

// Runs the event loop until `done` (false when it did not come within the limit).
inline bool runUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class TuningTest : public ::testing::Test
{
protected:
    void SetUp() override { ControlEditorViews::registerAll(); }
    void TearDown() override
    {
        views.reset();
        system.reset();
        station.reset();
    }

    void build(int runMode, int channels = 2)
    {
        views.reset();
        system.reset();
        station.reset();
        station.emplace(TestStation::inRunMode(
            TestStation::withValveCards(
                TestStation::profile("915", "Standard", channels, "[Accel_Comp_Section]\nEnabled=0\n"), 2),
            runMode));
        KRMObject::programRunMode = runMode;
        system = std::make_unique<System>();
        MStatus status;
        ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
        views = std::make_unique<ApplicationViewManager>();
        load_ = nullptr;
        stroke_ = nullptr;
        krm_test::clearJournal();
    }

    ControlChannel* channel(int n)
    {
        auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(n - 1));
        return slot ? slot->getHeldChannel() : nullptr;
    }
    ControllerCtrlChan* controller(int n) { return cvCast<ControllerCtrlChan>(channel(n)); }
    SystemControlMode* modeSlot(int n, int m)
    {
        ControlChannel* ch = channel(n);
        return ch ? cvCast<SystemControlMode>(ch->modeSlots->getItemAt(m - 1)) : nullptr;
    }
    // Mode slot m of channel n made of the type ("PIDF", "CASC", "Channel Limited Channel").
    template <class M> M* makeMode(int n, int m, const char16_t* type)
    {
        SystemControlMode* slot = modeSlot(n, m);
        if (!slot)
            return nullptr;
        MStatus status;
        slot->getTypeChoice().setSelectedName(Text(type), &status);
        return cvCast<M>(slot->getHeldMode());
    }

    // Input slot n (a DC card) made a defined Force input with the first sensor offered.
    InputSignal* definedInput(int n, const char16_t* name)
    {
        return configslots::definedInput(*system, n, name);
    }
    InputSignal* load()
    {
        if (!load_)
            load_ = definedInput(3, u"Load");
        return load_;
    }

    InputSignal* stroke()
    {
        if (!stroke_)
            stroke_ = definedInput(4, u"Stroke");
        return stroke_;
    }
    // A defined CASC mode (inner loop on Stroke) and a defined CLC mode (limited by
    // Stroke) in slot m of channel n, the channel with a drive.
    CASC* definedCasc(int n, int m)
    {
        CASC* casc = makeMode<CASC>(n, m, u"CASC");
        EXPECT_NE(casc, nullptr);
        if (!casc)
            return nullptr;
        EXPECT_EQ(define(casc, u"Segment Generator", load()), 1);
        MStatus status;
        EXPECT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke(), &status), 1);
        giveDrive(n);
        return casc;
    }
    CLC* definedClc(int n, int m)
    {
        CLC* clc = makeMode<CLC>(n, m, u"Channel Limited Channel");
        EXPECT_NE(clc, nullptr);
        if (!clc)
            return nullptr;
        EXPECT_EQ(define(clc, u"Pod", load()), 1);
        MStatus status;
        EXPECT_EQ(clc->getLimitChannelList().setSelectedObject(stroke(), &status), 1);
        giveDrive(n);
        return clc;
    }

    // A defined mode of each kind in slots 1-4 of channel 1: PIDF on the segment
    // generator, PIDF on the pod, CASC, CLC.
    struct FourModes
    {
        PIDF* sg = nullptr;
        PIDF* pod = nullptr;
        CASC* casc = nullptr;
        CLC* clc = nullptr;
        bool ok() const { return sg && pod && casc && clc; }
    };
    FourModes defineFourModes()
    {
        FourModes modes;
        modes.sg = definedPidf(1, 1);
        modes.pod = definedPidf(1, 2, u"Pod");
        modes.casc = definedCasc(1, 3);
        modes.clc = definedClc(1, 4);
        return modes;
    }

    // The System and a window manager written to one stream and read back as a new
    // System and manager (none where a read failed).
    template <class Manager> struct ReadBack
    {
        std::unique_ptr<System> system;
        std::unique_ptr<Manager> manager;
    };
    template <class Manager> ReadBack<Manager> writtenAndRead(ViewManager& written)
    {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(system.get());
        out.putObject(&written);
        ReadBack<Manager> back;
        VArchiver in;
        if (!out.ok() || !in.openBufferForRead(out.buffer()))
            return back;
        back.system.reset(cvCast<System>(in.getObject()));
        back.manager.reset(cvCast<Manager>(in.getObject()));
        return back;
    }

    static int define(ControlMode* mode, const char16_t* source, InputSignal* feedback)
    {
        MStatus status;
        if (!mode->commandSourceChoice.setSelectedName(Text(source), &status))
            return 0;
        return mode->feedbackChoice.setSelectedObject(feedback, &status);
    }
    // A defined PIDF mode in slot m of channel n, commanded from `source`; the channel
    // gets a drive, so that it is defined too.
    PIDF* definedPidf(int n, int m, const char16_t* source = u"Segment Generator")
    {
        PIDF* pidf = makeMode<PIDF>(n, m, u"PIDF");
        EXPECT_NE(pidf, nullptr);
        if (!pidf)
            return nullptr;
        EXPECT_EQ(define(pidf, source, load()), 1);
        giveDrive(n);
        return pidf;
    }
    void giveDrive(int n)
    {
        MStatus status;
        controller(n)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status);
    }
    void setManifold(int n, long state)
    {
        MStatus status;
        ASSERT_EQ(
            controller(n)->getHydSM()->getStateChoice().setSelectedIndex(static_cast<int>(state), &status),
            1);
    }

    // The window's problems an operator would see, in each font looked at.
    static void checkGeometry(ViewManager& manager, const char* what)
    {
        for (int size : windowcheck::fontSizes()) {
            VFont font = VFont::fromQFont(QApplication::font());
            font.setPointSize(size);
            manager.setViewFont(&font);
            VWindow* window = manager.getWindow();
            ASSERT_NE(window, nullptr) << what;
            window->show();
            QCoreApplication::processEvents();
            for (const std::string& p : WindowProbe(window).geometryProblems())
                ADD_FAILURE() << what << " at " << size << " points: " << p;
        }
    }
    static void checkDialog(QWidget* dialog, const char* what)
    {
        dialog->show();
        QCoreApplication::processEvents();
        for (const std::string& p : WindowProbe(dialog).geometryProblems())
            ADD_FAILURE() << what << ": " << p;
    }

    std::optional<TestStation> station;
    std::unique_ptr<System> system;
    std::unique_ptr<ApplicationViewManager> views;
    InputSignal* load_ = nullptr;
    InputSignal* stroke_ = nullptr;
};

} // namespace tunetest
