#pragma once
// A fresh controller library for each test, with its own profile (a copy of the shipped
// default) and configuration folder in a temporary folder, and the shipped data.

#include "platform/controller/ControllerTesting.h"
#include "platform/controller/ProfileStore.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() / ("cv-controller-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        profile = dir / "corvanta.ini";
        writeText(profile, ProfileStore::defaultProfileText());
        krm_test::setProfilePath(profile);
        krm_test::setConfigDir(dir / "config");
        krm_test::setDataDir(krm_test::shippedDataDir());
        krm_test::reset();
        krm_test::recordCalls(); // the tests read the journal of calls
    }

    void TearDown() override
    {
        krm_test::reset();
        krm_test::recordCalls(false);
        krm_test::setProfilePath(std::nullopt);
        krm_test::setConfigDir(std::nullopt);
        krm_test::setDataDir(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void writeText(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string readText(const std::filesystem::path& path)
    {
        return ProfileStore::readFile(path).value_or("<missing>");
    }

    static std::string utf8(const char16_t* text) { return utf16::toUtf8(utf16::view(text)); }

    // The items of a list the library handed out, in order.
    static std::vector<std::string> names(KrmList* list)
    {
        std::vector<std::string> out;
        ListIteratorInit(list);
        while (const char16_t* item = ListIteratorNext(list))
            out.push_back(utf16::toUtf8(item));
        return out;
    }

    std::filesystem::path dir;
    std::filesystem::path profile;
};

// The same station with the stand in stepped time, reset to its start: a test moves
// the stand's clock itself.
class SteppedControllerFixture : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        krm_test::useSteppedTime(true);
        krm_test::reset();
    }

    void TearDown() override
    {
        krm_test::useSteppedTime(false);
        ControllerFixture::TearDown();
    }
};
