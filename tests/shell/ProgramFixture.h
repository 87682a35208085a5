#pragma once
// ProgramTest: the program's own application object with the shell's view root and
// a new configuration, on a station of the test's own in total simulation; every
// message box goes to the test's scripted operator. Helpers give the configuration
// on screen as bytes, fill it with inputs of every kind, and write files.

#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/parameters/OperatorMessages.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CorvantaViews.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/support/ProgramOnStation.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Answers every message with its cautious answer and keeps them, per read.
class RecordingOperator : public OperatorMessages
{
public:
    RecordingOperator() : previous_(OperatorMessages::install(this)) {}
    ~RecordingOperator() override { OperatorMessages::install(previous_); }
    MessageAnswer ask(const OperatorMessage& message) override
    {
        messages.push_back(message);
        return DefaultOperatorMessages::cautiousAnswer(message.kind);
    }
    std::vector<OperatorMessage> messages;

private:
    OperatorMessages* previous_;
};

class ProgramTest : public ::testing::Test, protected ProgramOnStation
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startProgram(TestStation::profile("915", "Standard"), KRMObject::TotalSim, shellViewRoot));
        dir = station->dir();
    }
    void TearDown() override { endProgram(); }

    CorvantaViews* views() const { return dynamic_cast<CorvantaViews*>(app->getViews()); }
    System* system() const { return app->getSystem(); }

    // The configuration on screen as a whole file (or its model part) of the memory
    // format, which has no checksum, so a test can damage its records.
    std::string fileBytes(bool modelOnly = false) const
    {
        VArchiver out;
        out.openBufferForWrite();
        MStatus status;
        const int written = modelOnly ? app->writeModelOnly(out, &status) : app->writeConfiguration(out, &status);
        EXPECT_EQ(written, 1) << status.displayText().toUtf8();
        return out.buffer();
    }
    // The configuration's settings, as the change check sees them: the model without the
    // stand's readings, which move on while a slow test runs.
    std::string settingsBytes() const
    {
        VArchiver out;
        out.openBufferForWrite();
        out.markImage();
        MStatus status;
        EXPECT_EQ(app->writeModelOnly(out, &status), 1) << status.displayText().toUtf8();
        return out.buffer();
    }
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    int open(const std::filesystem::path& path, MStatus& status)
    {
        const int opened = app->restoreApplication(Text::fromUtf8(path.string()), &status);
        QCoreApplication::processEvents();
        return opened;
    }

    // Inputs of every kind, a constant, and a calculated input naming the constant.
    void populate()
    {
        System& s = *system();
        auto make = [&](int number, const char16_t* type, const char16_t* name) {
            auto* holder = cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(number - 1));
            ASSERT_NE(holder, nullptr);
            ASSERT_EQ(holder->getTypeList().setSelectedName(Text(type)), 1);
            InputSignal* in = holder->getHeldSignal();
            ASSERT_EQ(in->getNameParm().puts(Text(name)), 1);
            // A sensor when the station's database offers one.
            if (auto* sensorInput = cvCast<SensorInputSignal>(in)) {
                OneOfList* sensors = sensorInput->getSensorList();
                if (!sensors || sensors->getCount() < 2)
                    return;
                ListItem pick(sensors->getList()->getItemNameAt(1), nullptr);
                MStatus status;
                ASSERT_EQ(sensorInput->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
            }
        };
        make(1, u"AC Conditioner", u"Stroke");
        make(2, u"DC Conditioner", u"Load");
        make(7, u"External", u"Temperature");
        auto* holder = cvCast<SystemCalculatedConstant>(s.constantHardwareList->getItemAt(0));
        ASSERT_NE(holder, nullptr);
        auto* gain = cvCast<CalculatedConstant>(holder->getHeldObject());
        ASSERT_NE(gain, nullptr);
        ASSERT_EQ(gain->getNameParm().puts(Text(u"Gain")), 1);
        MStatus status;
        ASSERT_EQ(gain->valueNumber.setValue(2.5f, &status), 1);
        const int calc = s.numHardwareInputs + 1;
        make(calc, u"Calculation", u"Stress");
        auto* stress = cvCast<CalculatedInput>(
            cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(calc - 1))->getHeldSignal());
        ASSERT_NE(stress, nullptr);
        stress->equationParm.puts(Text(u"{Gain} * 2"), &status);
        ASSERT_EQ(stress->isDefined(), 1) << status.displayText().toUtf8();
    }

    std::filesystem::path dir; // the station's folder, for the test's files
};
