#pragma once
// NewConfigurationTest: a test on a new configuration built on a station of its own
// (total simulation unless the suite asks for another run mode, the shipped firmware
// stand-ins). A test suite gives its own profile by overriding `profileText`.

#include "core/system/System.h"
#include "platform/winkit/VArchiver.h"
#include "tests/support/TestStation.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class NewConfigurationTest : public ::testing::Test
{
protected:
    virtual std::string profileText() const { return TestStation::profile("915", "Standard"); }
    // The run mode the configuration is built in.
    virtual int runMode() const { return KRMObject::TotalSim; }

    void SetUp() override { startOnStation(profileText(), runMode()); }

    // A new configuration in the run mode on a fresh station of the profile, in place
    // of the test's configuration and station.
    void startOnStation(const std::string& profile, int mode)
    {
        system.reset();
        station.reset();
        station.emplace(profile);
        KRMObject::programRunMode = mode;
        system = std::make_unique<System>();
        MStatus status;
        ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
    }

    void TearDown() override
    {
        system.reset();
        station.reset();
    }

    // The configuration written to a stream and read back as a new one; none when the
    // write or the read failed.
    static std::unique_ptr<System> writtenAndRead(System& written)
    {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(&written);
        if (!out.ok())
            return nullptr;
        VArchiver in;
        if (!in.openBufferForRead(out.buffer()))
            return nullptr;
        return std::unique_ptr<System>(cvCast<System>(in.getObject()));
    }

    std::optional<TestStation> station;
    std::unique_ptr<System> system;
};
