#pragma once
// ProgramOnStation: the program's application object with a new configuration, on a
// station of the test's own in a run mode; a process end fails the test. Given a view
// root maker (the shell's), the application builds the program's windows as well.
// A fixture takes it beside its test base:
//
//   class StandTest : public ::testing::Test, protected ProgramOnStation
//   {
//       void SetUp() override { ASSERT_NO_FATAL_FAILURE(startProgram(profile, runMode)); }
//       void TearDown() override { endProgram(); }
//   };

#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class ProgramOnStation
{
protected:
    // The station of the profile, the program's run mode (a KRMObject run mode) and
    // the application with a new configuration.
    void startProgram(const std::string& profileText, int runMode,
                      CorvantaAppClass::ViewRootMaker viewRoot = nullptr)
    {
        station.emplace(profileText);
        KRMObject::programRunMode = runMode;
        handlesAtStart = krm_test::liveHandles();
        CorvantaAppClass::setViewRootMaker(viewRoot);
        CorvantaAppClass::setProcessExit([](int) { FAIL() << "the process was ended"; });
        app = std::make_unique<CorvantaAppClass>();
        MStatus status;
        ASSERT_EQ(app->newConfiguration(&status), 1) << status.displayText().toUtf8();
    }

    // The configuration released (its windows, then the System), what the windows left
    // to the event loop done, and the station put back.
    void endProgram()
    {
        if (app) {
            app->releaseConfiguration();
            app.reset();
        }
        letGo();
        CorvantaAppClass::setProcessExit(nullptr);
        CorvantaAppClass::setViewRootMaker(nullptr);
        station.reset();
    }

    // The posted events and deferred deletions run, as the event loop runs them.
    static void letGo()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Runs the GUI thread's loop for a while: a replaced configuration is released
    // from there.
    static void runLoop()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents();
    }

    // The journal's calls, one a line, for a failure message.
    static std::string listed(const std::vector<std::string>& calls)
    {
        std::ostringstream out;
        for (const std::string& call : calls)
            out << "\n  " << call;
        return out.str();
    }

    std::optional<TestStation> station;
    std::unique_ptr<CorvantaAppClass> app;
    int handlesAtStart = 0; // the controller handles alive before the program began
};
