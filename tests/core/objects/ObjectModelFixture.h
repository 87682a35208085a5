#pragma once
// A fresh controller library with a profile of the test's own, the process-wide values
// of the object model set to a known run mode, a scripted operator and a System.

#include "core/objects/KRMObject.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/winkit/VArchiver.h"
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

class ObjectModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() / ("cv-objects-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        writeProfile("[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n[KrmWin_Section]\nLanguage=English\n");
        krm_test::setProfilePath(dir / "corvanta.ini");
        krm_test::setConfigDir(dir / "config");
        krm_test::setDataDir(dir);
        krm_test::reset();
        krm_test::recordCalls(); // the tests read the journal of calls
        KRMObject::programRunMode = KRMObject::TotalSim;
        KRMObject::languageMode = KRMObject::LanguageOther;
        system = std::make_unique<System>();
        if (!system->dispatch)
            system->dispatch = new SystemDispatch();
    }

    void TearDown() override
    {
        system.reset();
        KRMObject::systemArchiveVersion = 2;
        KRMObject::programRunMode = KRMObject::TotalSim;
        krm_test::reset();
        krm_test::recordCalls(false);
        krm_test::setProfilePath(std::nullopt);
        krm_test::setConfigDir(std::nullopt);
        krm_test::setDataDir(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void writeProfile(const std::string& text) const { writeFile(dir / "corvanta.ini", text); }
    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    // What an archive written with the System first and then `objects` reads back.
    struct ReadBack
    {
        std::unique_ptr<System> system;
        std::vector<VObject*> objects;
        ~ReadBack()
        {
            for (auto it = objects.rbegin(); it != objects.rend(); ++it)
                if (*it)
                    (*it)->deleteSelf();
        }
        template <class T> T* at(std::size_t i) const { return cvCast<T>(objects.at(i)); }
    };

    std::string write(std::initializer_list<VObject*> objects)
    {
        VArchiver a;
        a.openBufferForWrite();
        a.putObject(system.get());
        for (VObject* o : objects)
            a.putObject(o);
        EXPECT_TRUE(a.ok());
        return a.buffer();
    }

    // Reads the System, then `count` objects as a file of format `format` holds them.
    std::unique_ptr<ReadBack> read(const std::string& bytes, std::size_t count, int format = 2)
    {
        auto r = std::make_unique<ReadBack>();
        VArchiver a;
        EXPECT_TRUE(a.openBufferForRead(bytes));
        r->system.reset(cvCast<System>(a.getObject()));
        KRMObject::systemArchiveVersion = format;
        for (std::size_t i = 0; i < count; ++i)
            r->objects.push_back(a.getObject());
        EXPECT_TRUE(a.ok());
        KRMObject::systemArchiveVersion = 2;
        return r;
    }

    std::filesystem::path dir;
    std::unique_ptr<System> system;
    ScriptedOperator op;
};
