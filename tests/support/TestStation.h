#pragma once
// TestStation: a station of a test's own: a fresh folder with a profile, the
// controller library pointed at it (profile, configuration folder, the shipped
// data) and reset, total simulation. Everything is put back when it goes.
//
//   TestStation station(TestStation::profile("915", "Standard"));
//   System system; system.initNewSystem(&status);

#include "core/objects/KRMObject.h"
#include "platform/controller/ControllerTesting.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TestStation
{
public:
    explicit TestStation(const std::string& profileText)
    {
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() / ("cv-station-" + std::to_string(random()));
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "corvanta.ini", std::ios::binary) << profileText;
        krm_test::setProfilePath(dir_ / "corvanta.ini");
        krm_test::setConfigDir(dir_ / "config");
        krm_test::setDataDir(krm_test::shippedDataDir());
        krm_test::reset();
        krm_test::recordCalls(); // the tests read the journal of calls
        KRMObject::programRunMode = KRMObject::TotalSim;
        KRMObject::languageMode = KRMObject::LanguageOther;
    }
    ~TestStation()
    {
        KRMObject::systemArchiveVersion = 2;
        KRMObject::programRunMode = KRMObject::TotalSim;
        krm_test::reset();
        krm_test::recordCalls(false);
        krm_test::setProfilePath(std::nullopt);
        krm_test::setConfigDir(std::nullopt);
        krm_test::setDataDir(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestStation(const TestStation&) = delete;
    TestStation& operator=(const TestStation&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // A total-simulation profile of the board (processor "915" or "910", A/D
    // "Standard" or "Extended") with the shipped firmware stand-ins; `extra` is
    // appended (further sections).
    static std::string profile(const std::string& processor, const std::string& aio, int channels = 2,
                               const std::string& extra = "[Accel_Comp_Section]\nEnabled=0\n")
    {
        return "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\nVersion_Num=4.0\nProcessor=" + processor +
               "\nAio_Type=" + aio +
               "\nCorvanta_Reset=$(CORVANTA_DATA)/firmware/corvreset.btl\n"
               "Corvanta_C04=$(CORVANTA_DATA)/firmware/corv915.c04\n"
               "Corvanta_Ext_C04=$(CORVANTA_DATA)/firmware/corv915.c04\nCorvanta_Skip3=none\n"
               "Corvanta_915_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
               "Corvanta_910_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
               "Corvanta_Ext_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
               "[Control_Channel_Section]\nNumber_of_Channels=" +
               std::to_string(channels) + "\n[Hydraulic_Section]\nFrame_Type=\nPump_Type=1\n" +
               "[KrmWin_Section]\nLanguage=English\n" + extra;
    }

    // The profile with the run mode's value (a KRMObject run mode) in place of total
    // simulation.
    static std::string inRunMode(std::string profileText, int runMode)
    {
        if (runMode == KRMObject::TotalSim)
            return profileText;
        const std::string from = "Program_Run_Mode=Total_Sim";
        const std::size_t at = profileText.find(from);
        if (at != std::string::npos)
            profileText.replace(at, from.size(),
                                runMode == KRMObject::RealController ? "Program_Run_Mode=Real"
                                                                     : "Program_Run_Mode=Controller_Def_Sim");
        return profileText;
    }

    // The profile with valve cards (371 boards) for channels 1 to `cards` in card slots
    // 11, 12, ..., and `channelKeys` as further keys of the channel section.
    static std::string withValveCards(std::string profileText, int cards, const std::string& channelKeys = {})
    {
        const std::string key = "Number_of_Channels=";
        const std::size_t at = profileText.find(key);
        if (at == std::string::npos)
            return profileText;
        std::string valveKeys;
        for (int n = 1; n <= cards; ++n)
            valveKeys += "Valve_Slot_" + std::to_string(n) + "=" + std::to_string(10 + n) + "\n";
        profileText.insert(profileText.find('\n', at) + 1, valveKeys + channelKeys);
        return profileText;
    }

    // The station the controller tests share: two channels, each with its valve card,
    // in the run mode (a KRMObject run mode).
    static std::string twoChannelStation(int runMode)
    {
        return inRunMode(withValveCards(profile("915", "Standard", 2), 2), runMode);
    }

private:
    std::filesystem::path dir_;
};
