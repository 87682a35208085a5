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
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
    // The program on the controller (run mode 3), at the two-channel station the
    // controller tests share.
    void startOnController(CorvantaAppClass::ViewRootMaker viewRoot = nullptr)
    {
        startProgram(TestStation::twoChannelStation(KRMObject::RealController), KRMObject::RealController,
                     viewRoot);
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

    // The configuration on screen saved to a file of the station and opened from it
    // twice over. Each time the file's configuration takes over, and the one it
    // replaces goes from the event loop without a controller call and without taking a
    // handle along; then `check` looks at the configuration read.
    void saveAndOpenTwice(const std::function<void(System& loaded)>& check)
    {
        const Text file = Text::fromUtf8((station->dir() / "stand.cvc").string());
        MStatus status;
        ASSERT_EQ(app->archiveApplication(file, &status), 1) << status.displayText().toUtf8();
        for (int open = 0; open < 2; ++open) {
            SCOPED_TRACE(open);
            System* replaced = app->getSystem();
            ASSERT_EQ(app->restoreApplication(file, &status), 1) << status.displayText().toUtf8();
            System& loaded = *app->getSystem();
            ASSERT_NE(&loaded, replaced);
            const int handles = krm_test::liveHandles();
            krm_test::clearJournal();
            runLoop(); // the replaced configuration is released
            EXPECT_TRUE(krm_test::calls().empty()) << "calls after the swap:" << listed(krm_test::calls());
            EXPECT_EQ(krm_test::liveHandles(), handles);
            check(loaded);
        }
    }

    // Runs the GUI thread's loop for a while: a replaced configuration is released
    // from there (what is posted and deferred runs in any case, however little of the
    // while a loaded machine gives this thread).
    static void runLoop()
    {
        letGo();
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
