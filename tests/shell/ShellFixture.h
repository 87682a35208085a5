/*
 * Builds a fresh program around each test and takes it down again. SetUp writes a profile into a
 * temporary folder, resets the krm_test state, then makes the System and hands it to the
 * application object before the view root is built on both. Tests reach the pair through system()
 * and views(), which ask the application object at each call; after a file has been read they
 * return the new objects, so a pointer taken earlier may no longer be the current one. TearDown
 * frees the application's objects while the profile and journal settings still stand, and undoes
 * those afterwards.
 */
#pragma once
// A System in total simulation with a profile of the test's own, an application
// object whose configuration file is the System and the view root, and the
// scripted modal driver that answers every box, dialog and question.

#include "tests/support/WindowCheck.h"
#include "core/objects/KRMObject.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CorvantaViews.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace shelltest {

using ScriptedModals = windowcheck::ScriptedModals;

// The configuration file of the tests: a header text, the System's test stand
// state, the view root. Reading makes a new System and view root.
class ShellApp : public ApplicationClass
{
public:
    ShellApp() { ApplicationViewManager::setAppClass(this); }
    ~ShellApp() override
    {
        // The registration is withdrawn only if it is still this object's, so another application
        // object registered meanwhile keeps its place.
        releaseAll();
        if (ApplicationViewManager::getAppClass() == this)
            ApplicationViewManager::setAppClass(nullptr);
    }
    void releaseAll()
    {
        // The view root goes first because it was built on the System. Both pointers are cleared,
        // so a second call deletes nothing.
        delete views;
        views = nullptr;
        delete model;
        model = nullptr;
    }
    void adopt(System* system, CorvantaViews* root)
    {
        // Takes ownership without freeing what was held before, which lets SetUp adopt the same
        // System twice.
        model = system;
        views = root;
    }
    System* system() const { return static_cast<System*>(model); }
    CorvantaViews* root() const { return static_cast<CorvantaViews*>(views); }

    int writeConfiguration(VArchiver& a, MStatus* status) override
    {
        // A test sets failWrite to have saving refused before anything reaches the archive.
        if (failWrite) {
            *status = 1324;
            return 0;
        }
        // readConfiguration takes the three objects back in this same order, so a change here
        // needs the same change there.
        Text header(u"Shell Test Header");
        a.putObject(&header, 1);
        a.putObject(model, 1);
        a.putObject(views, 1);
        ++writes;
        return 1;
    }
    int readConfiguration(VArchiver& a, MStatus* status) override
    {
        std::unique_ptr<VObject> header(a.getObject());
        auto* h = cvCast<Text>(header.get());
        if (!h || !(*h == Text(u"Shell Test Header"))) {
            *status = 1320;
            return 0;
        }
        // Both objects stay in owning pointers until every check has passed: a refused file frees
        // them, the view root before the System, and leaves model and views as they were.
        std::unique_ptr<VObject> m(a.getObject());
        std::unique_ptr<VObject> v(a.getObject());
        if (!a.ok() || !cvCast<System>(m.get()) || !cvCast<CorvantaViews>(v.get())) {
            *status = 1320;
            return 0;
        }
        model = m.release();
        views = static_cast<ApplicationViewManager*>(v.release());
        return 1;
    }
    void systemShutdown() override { ++shutdowns; }

    bool failWrite = false;
    int writes = 0;
    int shutdowns = 0;
};

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        // A random number in the name keeps test processes running side by side out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() / ("cv-shell-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the profile is complete on
        // disk before its path is set.
        std::ofstream(dir / "corvanta.ini", std::ios::binary)
            << "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\nVersion_Num=4.0\nProcessor=915\n"
               "Aio_Type=Standard\n[Control_Channel_Section]\nNumber_of_Channels=2\n"
               "[Hydraulic_Section]\nFrame_Type=\nPump_Type=1\n[KrmWin_Section]\nLanguage="
            << profileLanguage() << "\n";
        krm_test::setProfilePath(dir / "corvanta.ini");
        krm_test::setConfigDir(dir / "config");
        krm_test::reset();
        krm_test::recordCalls(); // the tests read the journal of calls
        KRMObject::programRunMode = KRMObject::TotalSim;
        auto* system = new System();
        system->buildRunStateChoices();
        system->buildHpsStateChoices();
        // The update rate as a new configuration has it: 500 Hz to 5000 Hz.
        for (Range* range : {&system->updateRateRange, &system->maxRateRange}) {
            range->setMaximum(5000.0f);
            range->setMinimum(500.0f);
        }
        system->currentRate = 5000.0f;
        // The ranges are set above because the parameters are set up against them.
        system->updateRate.setup(5000.0f, system->updateRateRange);
        system->maxRate.setup(5000.0f, system->maxRateRange);
        system->applyMaxRate.setParmName(Text::resource(2054));
        system->connectRateCallbacks();
        app = std::make_unique<ShellApp>();
        // The System is adopted alone first, so that app->system() already answers while the view
        // root is being constructed.
        app->adopt(system, nullptr);
        app->adopt(system, new CorvantaViews(app.get(), system));
    }

    void TearDown() override
    {
        app.reset();
        QCoreApplication::processEvents();
        krm_test::reset();
        krm_test::recordCalls(false);
        krm_test::setProfilePath(std::nullopt);
        krm_test::setConfigDir(std::nullopt);
        // With an error code, a file that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The profile's language (KrmWin_Section / Language).
    virtual const char* profileLanguage() const { return "English"; }

    System* system() const { return app->system(); }
    CorvantaViews* views() const { return app->root(); }
    Text file(const char* name) const { return Text::fromUtf8((dir / name).string()); }

    std::filesystem::path dir;
    std::unique_ptr<ShellApp> app;
};

} // namespace shelltest
