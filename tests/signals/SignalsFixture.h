#pragma once
// A fresh controller library with a profile of the test's own, a known run mode and a
// System with the hardware counts of a 915 board with the extended A/D (30 hardware
// inputs, 8 calculated inputs, 16 calculation constants).

#include "core/objects/KRMObject.h"
#include "core/system/Firmware.h"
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

class SignalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() / ("cv-signals-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "corvanta.ini", std::ios::binary)
            << "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n[KrmWin_Section]\nLanguage=English\n";
        krm_test::setProfilePath(dir / "corvanta.ini");
        krm_test::setConfigDir(dir / "config");
        krm_test::setDataDir(krm_test::shippedDataDir());
        start(KRMObject::TotalSim);
    }

    void TearDown() override
    {
        system.reset();
        KRMObject::systemArchiveVersion = 2;
        KRMObject::programRunMode = KRMObject::TotalSim;
        KRMObject::languageMode = KRMObject::LanguageOther;
        krm_test::reset();
        krm_test::recordCalls(false);
        krm_test::setProfilePath(std::nullopt);
        krm_test::setConfigDir(std::nullopt);
        krm_test::setDataDir(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A new System in the run mode; the journal starts empty.
    void start(int runMode)
    {
        system.reset();
        krm_test::reset();
        krm_test::recordCalls(); // the tests read the journal of calls
        KRMObject::programRunMode = runMode;
        KRMObject::languageMode = KRMObject::LanguageOther;
        system = std::make_unique<System>();
        system->dispatch = new SystemDispatch();
        if (!system->firmware)
            system->firmware = new Firmware(system.get());
        system->numHardwareInputs = 30;
        system->numCalculatedInputs = 8;
        system->numCalculatedConstants = 16;
        krm_test::clearJournal();
    }

    // An object read back from an archive, with the System read before it.
    template <class T> struct ReadBack
    {
        std::unique_ptr<System> system;
        T* object = nullptr;
        ReadBack() = default;
        ReadBack(ReadBack&& o) noexcept : system(std::move(o.system)), object(o.object) { o.object = nullptr; }
        ~ReadBack()
        {
            if (object)
                object->deleteSelf();
            system.reset();
        }
        T* operator->() const { return object; }
        T* get() const { return object; }
        explicit operator bool() const { return object != nullptr; }
    };

    std::string write(VObject* object)
    {
        VArchiver a;
        a.openBufferForWrite();
        a.putObject(system.get());
        a.putObject(object);
        EXPECT_TRUE(a.ok());
        return a.buffer();
    }

    template <class T> ReadBack<T> read(const std::string& bytes)
    {
        ReadBack<T> back;
        VArchiver r;
        EXPECT_TRUE(r.openBufferForRead(bytes));
        back.system.reset(cvCast<System>(r.getObject()));
        if (back.system) {
            // The hardware counts of the station the file is read on.
            back.system->numHardwareInputs = system->numHardwareInputs;
            back.system->numCalculatedInputs = system->numCalculatedInputs;
            back.system->numCalculatedConstants = system->numCalculatedConstants;
        }
        VObject* object = r.getObject();
        back.object = cvCast<T>(object);
        if (object && !back.object)
            object->deleteSelf();
        EXPECT_TRUE(r.ok());
        return back;
    }

    // Writes the object after the System and reads both back.
    template <class T> ReadBack<T> roundTrip(T* object) { return read<T>(write(object)); }

    std::filesystem::path dir;
    std::unique_ptr<System> system;
};
