#pragma once
// A fresh controller library with a profile of the test's own, a known run mode and a
// System; helpers to run the GUI thread's message loop until a condition holds, and
// small stand-ins for the slot holders and held objects of the model subsystems.

#include "core/objects/KRMObject.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/ResettableObject.h"
#include "core/system/SlotHolder.h"
#include "core/system/SlotObject.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/ControllerTesting.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace sysdoubles {

// An object held by a slot, or filed in a watching list: a named valid object with
// the numbers and texts the System reads.
class Held : public KRMValidObject, public SlotObject, public ResettableObject
{
    CV_CLASS(Held)
public:
    Held() = default;
    Held(System* owner, short number, const Text& name, const Text& defaultName)
        : KRMValidObject(owner, &name), number_(number)
    {
        setDefaultName(defaultName);
    }
    ~Held() override { setDeletingFlag(); }

    short getSlotNumber() const override { return number_; }
    short getControllerChannel() const override { return channel; }
    long isConcreteObject() const override { return concrete; }
    Text getLabelText() const override { return label; }
    Text getDimensionName() const override { return dimension; }
    long getKindCode() const override { return kind; }
    int isSensorInput() const override { return sensorInput; }
    Text getSensorName() const override { return sensor; }
    Text getSelectedSourceName() const override { return source; }
    int16_t getControllerPaneId() const override { return paneId; }
    int resetAction() override { return ++resets; }
    int resetDetector() override { return ++resets; }
    void defineAs(long defined) { setDefined(defined); }

    short channel = -1;
    long concrete = 1;
    Text label;
    Text dimension;
    long kind = 0;
    int sensorInput = 0;
    Text sensor;
    Text source;
    int16_t paneId = 0;
    int resets = 0;

private:
    short number_ = 0;
};

// A slot holder: owns its held object.
class Holder : public KRMSysObject, public SlotHolder
{
    CV_CLASS(Holder)
public:
    Holder() = default;
    explicit Holder(Held* held) : held_(held) {}
    ~Holder() override
    {
        setDeletingFlag();
        delete held_;
    }
    KRMSysObject* getHeldObject() const override { return held_; }
    Held* held() const { return held_; }

private:
    Held* held_ = nullptr;
};

} // namespace sysdoubles

class SystemTest : public ::testing::Test
{
protected:
    void SetUp() override { start(KRMObject::TotalSim); }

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

    // A profile of the test's own, the run mode, and a System with a dispatcher.
    void start(int runMode, const std::string& profileText = defaultProfile())
    {
        system.reset();
        if (dir.empty()) {
            std::random_device random;
            dir = std::filesystem::temp_directory_path() / ("cv-system-" + std::to_string(random()));
            std::filesystem::create_directories(dir);
        }
        writeFile(dir / "corvanta.ini", profileText);
        krm_test::setProfilePath(dir / "corvanta.ini");
        krm_test::setConfigDir(dir / "config");
        krm_test::setDataDir(krm_test::shippedDataDir());
        krm_test::reset();
        krm_test::recordCalls(); // the tests read the journal of calls
        KRMObject::programRunMode = runMode;
        KRMObject::languageMode = KRMObject::LanguageOther;
        system = std::make_unique<System>();
        system->dispatch = new SystemDispatch();
        krm_test::clearJournal();
    }

    static std::string defaultProfile()
    {
        return "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\nVersion_Num=4.0\nProcessor=915\nAio_Type=Standard\n"
               "Corvanta_Reset=$(CORVANTA_DATA)/firmware/corvreset.btl\n"
               "Corvanta_C04=$(CORVANTA_DATA)/firmware/corv915.c04\nCorvanta_Skip3=none\n"
               "Corvanta_915_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
               "[Control_Channel_Section]\nNumber_of_Channels=2\n"
               "[Accel_Comp_Section]\nEnabled=0\n"
               "[Hydraulic_Section]\nFrame_Type=\nPump_Type=1\n"
               "[KrmWin_Section]\nLanguage=English\n";
    }

    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Runs the GUI thread's message loop until `done` holds or the time is up.
    static bool runUntil(const std::function<bool()>& done,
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

    // Runs the message loop for a while (to see that nothing more arrives).
    static void runFor(std::chrono::milliseconds time)
    {
        runUntil([] { return false; }, time);
    }

    // Puts `count` holders into a hardware list, numbered from 1, named by format.
    std::vector<sysdoubles::Held*> fillSlots(MutexGenList* list, int count, const std::u16string& defaultPrefix)
    {
        std::vector<sysdoubles::Held*> held;
        for (int n = 1; n <= count; ++n) {
            const Text defaultName(defaultPrefix + u" " + Text::number(long(n)).str());
            auto* h = new sysdoubles::Held(system.get(), static_cast<short>(n), defaultName, defaultName);
            list->addItem(defaultName, new sysdoubles::Holder(h));
            held.push_back(h);
        }
        return held;
    }

    std::filesystem::path dir;
    std::unique_ptr<System> system;
};
