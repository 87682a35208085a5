// A configuration made in total simulation and opened on the controller: what the
// controller does not take is reset once, with its box, and the configuration is saved
// as the next open reads it back. Open, save, open, save: the two saves are one file.
// A file the controller refuses leaves the controller as the screen shows it.

#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "editors/signals/SignalEdit.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/VFont.h"
#include "shell/ShellSlots.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"
#include "signals/CalculatedInput.h"
#include "signals/InputSignal.h"
#include "tests/shell/EveryKind.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/ArchiveSurgery.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/support/ProgramOnStation.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <vector>
#include <sstream>
#include <string>

namespace {

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where two saves first differ: the classes of the records around that byte.
std::string firstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return "none";
    // The innermost records that differ: those whose bytes differ while none inside them
    // is alone in differing, compared by their place among the records of their class.
    const ArchiveSurgery ra(a), rb(b);
    std::string out = "byte " + std::to_string(at);
    std::map<std::string, int> seenA, seenB;
    std::map<std::string, std::vector<std::string>> byClassA, byClassB;
    for (const ArchiveSurgery::Record& r : ra.records())
        byClassA[r.className].push_back(a.substr(r.start, r.end - r.start));
    for (const ArchiveSurgery::Record& r : rb.records())
        byClassB[r.className].push_back(b.substr(r.start, r.end - r.start));
    for (const auto& [cls, list] : byClassA) {
        const auto& other = byClassB[cls];
        int differ = 0;
        for (std::size_t i = 0; i < list.size() && i < other.size(); ++i)
            differ += list[i] != other[i];
        if (differ || list.size() != other.size())
            out += "\n  " + cls + ": " + std::to_string(differ) + " differ, " + std::to_string(list.size()) + " vs " +
                   std::to_string(other.size());
    }
    return out;
}

class OpenOnControllerTest : public ::testing::Test, protected ProgramOnStation
{
protected:
    void TearDown() override { endProgram(); }

    // A configuration of every kind made in total simulation, as its file holds it; the
    // scope's second channel draws Time.
    std::string madeInSimulation()
    {
        startProgram(TestStation::twoChannelStation(KRMObject::TotalSim), KRMObject::TotalSim, shellViewRoot);
        System& system = *app->getSystem();
        EXPECT_EQ(EveryKind::populate(system), "");
        MStatus status;
        if (auto* scope = cvCast<CvScope>(system.scopeList->getItemAt(0))) {
            if (ScopeChannel* second = scope->channelAt(1)) {
                second->signalList.setSelectedObject(system.timeSignal, &status);
            }
        }
        const std::filesystem::path made = station->dir() / "made.cvc";
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8(made.string()), &status), 1) << status.displayText().toUtf8();
        std::string bytes = bytesOf(made);
        endProgram();
        return bytes;
    }

    // Saves the configuration on screen to `name` in the station's folder; its bytes.
    std::string save(const char* name)
    {
        // The fault list is the stand's: a limit the stand trips between two saves (on a
        // loaded machine a calculation's limit may) is no change of the configuration.
        GenList& faults = app->getSystem()->faultList;
        while (faults.getCount() > 0)
            faults.removeItemAt(faults.getCount() - 1);
        const std::filesystem::path file = station->dir() / name;
        MStatus status;
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8(file.string()), &status), 1) << status.displayText().toUtf8();
        return bytesOf(file);
    }
    int open(const char* name, MStatus& status)
    {
        const int opened = app->restoreApplication(Text::fromUtf8((station->dir() / name).string()), &status);
        letGo();
        return opened;
    }
};

} // namespace

TEST_F(OpenOnControllerTest, AFileFromTheSimulationChangesOnceWithItsBoxAndIsSavedAsItReadsBack)
{
    const std::string made = madeInSimulation();
    ASSERT_FALSE(made.empty());
    ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
    std::ofstream(station->dir() / "made.cvc", std::ios::binary) << made;

    MStatus status;
    std::string told;
    {
        // The station's cards and sensors differ from the simulation's: what does not
        // fit is reset, and said, in one box.
        ScriptedOperator op;
        op.expect(MessageAnswer::Ok);
        ASSERT_EQ(open("made.cvc", status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(op.messages().size(), 1u);
        told = op.messages()[0].text.toUtf8();
    }
    const std::string second = save("second.cvc");
    {
        ScriptedOperator quiet; // no box: nothing more changes
        ASSERT_EQ(open("second.cvc", status), 1) << status.displayText().toUtf8();
        EXPECT_TRUE(quiet.messages().empty()) << "first box:\n" << told;
    }
    const std::string third = save("third.cvc");
    EXPECT_EQ(second.size(), third.size());
    EXPECT_TRUE(second == third) << "the second open changed the configuration again at "
                                 << firstDifference(second, third) << "; the first box said:\n" << told;
}

// The operator's windows are no part of the station: a file whose Edit Input Signals
// window looked at an input the controller's cards cannot take keeps its windows and
// its font when that input is reset on the controller. Before: the window's record
// named the input the reset had released, the whole window layout was refused as
// damaged and the windows and the operator's font were reset with it.
TEST_F(OpenOnControllerTest, AWindowLookingAtAnInputTheStationResetsKeepsTheFilesWindowsAndFont)
{
    startProgram(TestStation::twoChannelStation(KRMObject::TotalSim), KRMObject::TotalSim, shellViewRoot);
    System& simulated = *app->getSystem();
    ASSERT_EQ(EveryKind::populate(simulated), "");
    auto* views = dynamic_cast<ApplicationViewManager*>(app->getViews());
    ASSERT_NE(views, nullptr);
    const VFont large(views->getViewFont()->faceName(), 16);
    views->setViewFont(&large);
    // The inputs of the simulation, each looked at in turn; the last one looked at is
    // the one the window's record names.
    auto* edit = cvCast<SignalEdit>(views->viewModelAt(ShellSlots::SignalEdit));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->showWindow(), 1);
    std::vector<std::string> files;
    for (int number = 1; number <= 4; ++number) {
        InputSignal* input = configslots::input(simulated, number);
        if (!input || !input->isDefined())
            continue;
        ASSERT_EQ(edit->signalChoice().setSelectedObject(configslots::slot(simulated, number)), 1);
        QCoreApplication::processEvents();
        const std::string name = "looking-at-" + std::to_string(number) + ".cvc";
        MStatus status;
        ASSERT_EQ(app->archiveApplication(Text::fromUtf8((station->dir() / name).string()), &status), 1)
            << status.displayText().toUtf8();
        files.push_back(bytesOf(station->dir() / name));
    }
    ASSERT_FALSE(files.empty());
    endProgram();

    ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        std::ofstream(station->dir() / "looking.cvc", std::ios::binary | std::ios::trunc) << files[i];
        ScriptedOperator op;
        op.expect(MessageAnswer::Ok);
        MStatus status;
        ASSERT_EQ(open("looking.cvc", status), 1) << status.displayText().toUtf8();
        for (const auto& message : op.messages())
            EXPECT_EQ(message.text.str().find(u"window layout"), std::u16string::npos) << message.text.toUtf8();
        auto* opened = dynamic_cast<ApplicationViewManager*>(app->getViews());
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened->getViewFont(), nullptr);
        EXPECT_EQ(opened->getViewFont()->pointSize(), 16) << "the operator's font was reset";
    }
}

// A file refused after its configuration had set up the controller (its last marker
// damaged): the controller is put back to the configuration on screen at once, its
// inputs as the screen shows them, not as the refused file had set them.
TEST_F(OpenOnControllerTest, ARefusedFilePutsTheControllerBackToTheConfigurationOnScreen)
{
    ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
    System& other = *app->getSystem();
    ASSERT_NE(configslots::definedInput(other, 3, u"Load"), nullptr);
    ASSERT_NE(configslots::definedInput(other, 4, u"Second Load"), nullptr);
    std::string file = save("other.cvc");
    const std::u16string marker = u"done writing data";
    const auto at = file.rfind(std::string(reinterpret_cast<const char*>(marker.data()), marker.size() * 2));
    ASSERT_NE(at, std::string::npos);
    file[at] = 'X';
    std::ofstream(station->dir() / "refused.cvc", std::ios::binary) << ArchiveSurgery::resealed(file);

    // On screen: a new configuration whose input 3 is "Axial Load", input 4 none.
    MStatus status;
    ASSERT_EQ(app->newConfiguration(&status), 1) << status.displayText().toUtf8();
    letGo();
    ASSERT_NE(configslots::definedInput(*app->getSystem(), 3, u"Axial Load"), nullptr);
    const int channel3 = configslots::input(*app->getSystem(), 3)->channel;
    const int channel4 = configslots::input(*app->getSystem(), 4)->channel;
    auto controllerHolds = [&](const char* property, int channel) {
        const std::optional<CallArgs> value = krm_test::property(property, {int32_t(channel)});
        return value && !value->empty() ? ControllerCall::toText((*value)[0]) : std::u16string(u"(none)");
    };
    ASSERT_EQ(controllerHolds("InputName", channel3), u"Axial Load");

    EXPECT_EQ(open("refused.cvc", status), 0);
    EXPECT_NE(status.displayText().str().find(u"refused.cvc"), std::u16string::npos) << status.displayText().toUtf8();
    System& onScreen = *app->getSystem();
    EXPECT_EQ(configslots::input(onScreen, 3)->getName().str(), u"Axial Load");
    // Before: the controller kept the refused file's inputs until a save and an open.
    EXPECT_EQ(controllerHolds("InputName", channel3), u"Axial Load");
    EXPECT_EQ(controllerHolds("InputType", channel4), ControllerCall::toText(int32_t(configslots::input(onScreen, 4)->typeCode)));
}

// A file refused after its configuration had set up the controller, its configuration
// holding a calculation (each equation the controller runs lowers the rate it can
// process, so setting the controller up measures a lower highest rate while it
// holds the file's equation): the configuration on screen keeps the update rate it
// showed, and the controller's clock runs at it. Refused late in the model part (the
// last marker) and after the model part (its footer).
TEST_F(OpenOnControllerTest, ARefusedFileLeavesTheUpdateRateOnScreenAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
    System& made = *app->getSystem();
    ASSERT_NE(configslots::definedInput(made, 3, u"Load"), nullptr);
    save("plain.cvc");
    const int calcSlot = made.numHardwareInputs + 1;
    ASSERT_NO_FATAL_FAILURE(configslots::make(made, calcSlot, u"Calculation", u"Stress"));
    auto* stress = cvCast<CalculatedInput>(configslots::input(made, calcSlot));
    ASSERT_NE(stress, nullptr);
    MStatus status;
    ASSERT_EQ(stress->equationParm.puts(Text(u"{Load} * 2"), &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(stress->isDefined(), 1);
    const std::string file = save("calculation.cvc");
    auto damaged = [&](const std::u16string& marker) {
        std::string bytes = file;
        const auto at = bytes.rfind(std::string(reinterpret_cast<const char*>(marker.data()), marker.size() * 2));
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            bytes[at] = 'X';
        return ArchiveSurgery::resealed(bytes);
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the last marker of the model damaged", damaged(u"done writing data")},
        {"the model footer damaged", damaged(u"Corvanta 2.0 Model Class Footer")},
    };

    // On screen: the configuration without the calculation, at the highest rate.
    ASSERT_EQ(open("plain.cvc", status), 1) << status.displayText().toUtf8();
    auto clock = [] {
        int32_t rate = 0;
        int16_t st = 0;
        RtcGetRate(&rate, &st);
        return rate;
    };
    const float shown = app->getSystem()->updateRate.getValue();
    const float highest = app->getSystem()->maxRate.getValue();
    const int32_t running = clock();
    ASSERT_EQ(static_cast<int32_t>(shown), running) << "the clock runs at the rate shown";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(station->dir() / "refused.cvc", std::ios::binary | std::ios::trunc) << c.bytes;
        ScriptedOperator op; // no box: the refusal is the status File > Open shows
        EXPECT_EQ(open("refused.cvc", status), 0);
        System& onScreen = *app->getSystem();
        // Before: the rate shown and the clock followed the refused file's equation
        // (4798 Hz instead of 5000), and nothing was said.
        EXPECT_FLOAT_EQ(onScreen.updateRate.getValue(), shown);
        EXPECT_FLOAT_EQ(onScreen.maxRate.getValue(), highest);
        EXPECT_EQ(clock(), running);
    }
}
