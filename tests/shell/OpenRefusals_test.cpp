// File > Open on the controller with one of the calls the open makes refused on every
// use. The file is the fullest configuration, saved by the program; the calls are the
// ones the journal of one clean open of it holds, each refused in turn. Whatever the
// controller refused is told (an object the read reset is named), and afterwards the
// screen shows what the controller holds, told or not: the channels' segment
// generators and valid records, the valves, the modes, the detectors' actions, the
// compensators' values, the panes' displays; and once the configuration is released
// every handle the controller gave out has been given back.

#include "control/Compensator.h"
#include "control/CompensatorValues.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/PacCompensator.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "control/valves/ValveDriver.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/PaneModel.h"
#include "outputs/actions/Action.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/OperatorMessages.h"
#include "signals/InputSignal.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/support/ProgramOnStation.h"
#include "tests/support/RecordedMessages.h"
#include "tests/support/SweepParts.h"
#include "tests/support/TestStation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int16_t kRefusal = 1061;


// The controller's stored setting as whole numbers (none when it keeps none).
std::vector<int> stored(const std::string& name, const CallArgs& keys)
{
    std::vector<int> out;
    if (const std::optional<CallArgs> values = krm_test::property(name, keys))
        for (const auto& value : *values)
            out.push_back(ControllerCall::toInt(value));
    return out;
}
std::optional<float> storedFloat(const std::string& name, const CallArgs& keys)
{
    const std::optional<CallArgs> values = krm_test::property(name, keys);
    if (!values || values->empty())
        return std::nullopt;
    return ControllerCall::toFloat((*values)[0]);
}
int storedFlag(const std::string& name, const CallArgs& keys)
{
    const std::vector<int> values = stored(name, keys);
    return values.empty() ? 0 : values[0];
}

std::string listed(const std::vector<int>& values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
}

std::vector<ControllerCtrlChan*> channelsOf(System& system)
{
    std::vector<ControllerCtrlChan*> out;
    for (int i = 0; system.channelHardwareList && i < system.channelHardwareList->getCount(); ++i)
        if (auto* slot = cvCast<SystemControlChannel>(system.channelHardwareList->getItemAt(i)))
            if (auto* channel = cvCast<ControllerCtrlChan>(slot->getHeldChannel()))
                out.push_back(channel);
    return out;
}

// The channels that hold a segment generator: a channel without one (never given one,
// or whose generator a reset box gave up) holds no loop, compensator or error detector
// settings on the controller; it sends those it shows once it has one.
std::vector<ControllerCtrlChan*> withGenerator(System& system)
{
    std::vector<ControllerCtrlChan*> out = channelsOf(system);
    std::erase_if(out, [](const ControllerCtrlChan* channel) { return channel->sgcHandle <= 0; });
    return out;
}

// The action number a detector's side shows (the Disabled action when none).
int shownAction(const Action* action)
{
    return action ? action->getActionNumber() : 1;
}

// What the screen shows of one kind of object against what the controller stores for
// it: one line per difference.
struct Agreement
{
    const char* what;
    std::function<void(System&, std::vector<std::string>&)> differences;
};

// Each pane's display as its editor shows it against the pod's: a pane without a
// handle is on no pod and must show its display off.
void paneDifferences(System& s, std::vector<std::string>& out)
{
    for (int i = 0; s.paneList && i < s.paneList->getCount(); ++i) {
        auto* pane = cvCast<PaneModel>(s.paneList->getItemAt(i));
        if (!pane)
            continue;
        const int shown = pane->displayList.getState();
        const int held = pane->paneHandle == -1 ? 0 : storedFlag("PaneEnabled", {int32_t(pane->paneHandle)});
        if (shown != held || pane->isDefined() != shown)
            out.push_back(pane->getName().toUtf8() + " shows display " + std::to_string(shown) + " (defined " +
                          std::to_string(pane->isDefined()) + "), the pod " + std::to_string(held));
    }
}

const Agreement kAgreements[] = {
    {"segment generator",
     [](System& s, std::vector<std::string>& out) {
         for (ControllerCtrlChan* ch : channelsOf(s)) {
             const int32_t n = ch->channelNumber;
             const int defined = ch->isDefined() ? 1 : 0;
             if (storedFlag("SgcEnabled", {n}) != defined)
                 out.push_back(ch->getName().toUtf8() + " shows defined " + std::to_string(defined) +
                               ", its segment generator enabled " + std::to_string(storedFlag("SgcEnabled", {n})));
             if (storedFlag("CtrlValid", {n}) != defined)
                 out.push_back(ch->getName().toUtf8() + " shows defined " + std::to_string(defined) +
                               ", the controller's valid record " + std::to_string(storedFlag("CtrlValid", {n})));
         }
     }},
    {"valve",
     [](System& s, std::vector<std::string>& out) {
         for (ControllerCtrlChan* ch : channelsOf(s)) {
             const ValveDriver* valve = ch->valveDriver;
             if (!valve || valve->getSlotNumber() <= 0)
                 continue;
             const int32_t slot = valve->getSlotNumber();
             const float scale = storedFloat("DAScale", {int32_t(ValveDriver::daOutputOf(valve->getSlotNumber()))})
                                     .value_or(0.0f);
             const std::string name = ch->getName().toUtf8() + " (" + ch->driveTypeChoice.getSelectedName().toUtf8() + ")";
             if (ch->driveType == ControllerCtrlChan::DriveNone) {
                 if (scale != 0.0f)
                     out.push_back(name + ": no valve shown, the card drives one at scale " + std::to_string(scale));
                 continue;
             }
             if (scale != 1.0f)
                 out.push_back(name + ": the card's drive scale is " + std::to_string(scale));
             const int code = ch->driveType == ControllerCtrlChan::Drive371        ? 1
                              : ch->driveType == ControllerCtrlChan::DriveDual371 ? 2
                                                                                   : 0;
             if (storedFlag("ValValveSelect", {slot}) != code)
                 out.push_back(name + ": the card has valve " + std::to_string(storedFlag("ValValveSelect", {slot})));
             if (storedFlag("ValValvePhase", {slot}) != valve->getPolarity())
                 out.push_back(name + ": polarity " + std::to_string(valve->getPolarity()) + " shown, " +
                               std::to_string(storedFlag("ValValvePhase", {slot})) + " on the card");
         }
     }},
    {"modes",
     [](System& s, std::vector<std::string>& out) {
         for (ControllerCtrlChan* ch : withGenerator(s))
             for (int m = 1; ch->modeSlots && m <= ch->modeSlots->getCount(); ++m) {
                 const ControlMode* mode = ch->modeAt(m);
                 const std::vector<int> definition = stored("SgcModeDefinition", {int32_t(ch->channelNumber), int32_t(m)});
                 const bool onController = !definition.empty() && definition[0] >= 0;
                 if (mode && (mode->isDefined() != 0) != onController)
                     out.push_back(mode->getName().toUtf8() + " shows defined " + std::to_string(mode->isDefined()) +
                                   ", the controller's definition " + listed(definition));
             }
     }},
    {"detector actions",
     [](System& s, std::vector<std::string>& out) {
         for (int i = 0; s.limitDetectorList && i < s.limitDetectorList->getCount(); ++i) {
             auto* limits = cvCast<LimitDetector>(s.limitDetectorList->getItemAt(i));
             if (!limits || !limits->getSignal() || !limits->getSignal()->isDefined())
                 continue;
             const std::vector<int> shown{shownAction(limits->getLowerAction()), shownAction(limits->getAction())};
             const std::vector<int> held = stored("LimitActions", {int32_t(limits->getSignal()->channel)});
             if (held != shown)
                 out.push_back(limits->getName().toUtf8() + " shows " + listed(shown) + ", the controller " + listed(held));
         }
         for (ControllerCtrlChan* ch : withGenerator(s)) {
             const int32_t n = ch->channelNumber;
             if (auto* error = cvCast<ErrorDetector>(ch->errorDetector)) {
                 const std::vector<int> shown{shownAction(error->getAction()), shownAction(error->getMaxAction())};
                 // A reset box's error check holds the Disabled pair.
                 std::vector<int> held = stored("SgcErrorActions", {n});
                 if (held.empty())
                     held = {1, 1};
                 if (held != shown)
                     out.push_back(error->getName().toUtf8() + " shows " + listed(shown) + ", the controller " +
                                   listed(held));
             }
             if (auto* under = cvCast<UnderPeakDetector>(ch->underPeakDetector)) {
                 const int action = shownAction(under->getAction());
                 const std::vector<int> shown{action, action};
                 if (stored("UnderPeakActions", {n}) != shown)
                     out.push_back(under->getName().toUtf8() + " shows " + listed(shown) + ", the controller " +
                                   listed(stored("UnderPeakActions", {n})));
             }
         }
     }},
    {"compensator values",
     [](System& s, std::vector<std::string>& out) {
         for (ControllerCtrlChan* ch : withGenerator(s))
             for (int i = 0; ch->compensators && i < ch->compensators->getCount(); ++i) {
                 const CallArgs keys{int32_t(ch->channelNumber), int32_t(i + 1)};
                 if (auto* values = cvCast<CompensatorValues>(ch->compensators->getItemAt(i))) {
                     const std::optional<float> rate = storedFloat("CompCRate", keys);
                     if (rate != values->getRate())
                         out.push_back(values->getName().toUtf8() + " shows rate " + std::to_string(values->getRate()) +
                                       ", the controller " + (rate ? std::to_string(*rate) : "none"));
                 }
                 if (auto* pac = cvCast<PacCompensator>(ch->compensators->getItemAt(i))) {
                     const std::optional<float> limit = storedFloat("CompMax", keys);
                     if (limit != pac->getLimit())
                         out.push_back(pac->getName().toUtf8() + " shows limit " + std::to_string(pac->getLimit()) +
                                       ", the controller " + (limit ? std::to_string(*limit) : "none"));
                 }
             }
     }},
    {"panes", paneDifferences},
};

std::vector<std::string> differencesOf(System& system)
{
    std::vector<std::string> out;
    for (const Agreement& agreement : kAgreements) {
        std::vector<std::string> found;
        agreement.differences(system, found);
        for (const std::string& line : found)
            out.push_back(std::string(agreement.what) + ": " + line);
    }
    return out;
}

// What the screen shows of the objects a read may reset: the kind each slot holds, each
// channel's drive type and defined state, each pane's display and lines.
std::vector<std::string> shownKinds(System& system)
{
    std::vector<std::string> out = EveryKind::heldKinds(system);
    for (ControllerCtrlChan* ch : channelsOf(system))
        out.push_back(ch->getName().toUtf8() + ": drive " + ch->driveTypeChoice.getSelectedName().toUtf8() +
                      ", defined " + std::to_string(ch->isDefined()));
    for (int i = 0; system.paneList && i < system.paneList->getCount(); ++i)
        if (auto* pane = cvCast<PaneModel>(system.paneList->getItemAt(i)))
            out.push_back(pane->getName().toUtf8() + ": display " + std::to_string(pane->isDefined()) + ", " +
                          std::to_string(pane->linesList.getSelectedCount()) + " lines");
    return out;
}

std::vector<std::string> changed(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<std::string> out;
    for (const std::string& line : after)
        if (std::find(before.begin(), before.end(), line) == before.end())
            out.push_back(line);
    return out;
}

std::string lines(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += "\n  " + text;
    return out.empty() ? " (none)" : out;
}

class OpenRefusalsTest : public ::testing::Test, protected ProgramOnStation
{
protected:
    void TearDown() override
    {
        krm_test::clearInjections();
        krm_test::recordCalls(false);
        endProgram();
    }

    std::filesystem::path file() const { return station->dir() / "full.cvc"; }
    int open(MStatus& status)
    {
        const int opened = app->restoreApplication(Text::fromUtf8(file().string()), &status);
        letGo();
        return opened;
    }
};

// The calls run in parts side by side: together the parts refuse every call once.
class OpenRefusalsSweep : public OpenRefusalsTest, public ::testing::WithParamInterface<SweepPart>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Sweep, OpenRefusalsSweep, ::testing::ValuesIn(SweepPart::all(3)), SweepPart::Name());

TEST_P(OpenRefusalsSweep, EveryCallOfFileOpenRefusedIsToldAndTheScreenShowsWhatTheControllerHolds)
{
    // The fullest configuration, made in total simulation on the station's cards, opened
    // on the controller (what its cards do not take is reset) and saved there.
    MStatus status;
    ASSERT_NO_FATAL_FAILURE(
        startProgram(TestStation::twoChannelStation(KRMObject::TotalSim), KRMObject::TotalSim, shellViewRoot));
    ASSERT_EQ(EveryKind::populate(*app->getSystem()), "");
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(file().string()), &status), 1) << status.displayText().toUtf8();
    const std::string made = [&] {
        std::ifstream in(file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    endProgram();
    ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << made;
    {
        RecordedMessages resets;
        ASSERT_EQ(open(status), 1) << status.displayText().toUtf8();
    }
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(file().string()), &status), 1) << status.displayText().toUtf8();
    const std::string saved = [&] {
        std::ifstream in(file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();

    // The calls of one clean open: each is a row.
    std::set<std::string> calls;
    {
        RecordedMessages quiet;
        krm_test::recordCalls(true);
        krm_test::clearJournal();
        ASSERT_EQ(open(status), 1) << status.displayText().toUtf8();
        for (const JournalEntry& entry : krm_test::journal())
            calls.insert(entry.call.name);
        krm_test::recordCalls(false);
        ASSERT_TRUE(quiet.texts.empty()) << "a clean open said:" << lines(quiet.utf8());
        ASSERT_EQ(differencesOf(*app->getSystem()), std::vector<std::string>{}) << "after a clean open";
    }
    endProgram();
    ASSERT_GT(calls.size(), 100u) << "the open makes the calls of every kind of object";

    ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
    std::size_t row = 0;
    for (const std::string& call : calls) {
        if (!GetParam().takes(row++))
            continue;
        SCOPED_TRACE(call);
        // The controller holds the file's configuration, as the operator opens it again.
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << saved;
        {
            RecordedMessages quiet;
            ASSERT_EQ(open(status), 1) << status.displayText().toUtf8();
        }
        const std::vector<std::string> asSaved = shownKinds(*app->getSystem());
        std::vector<std::string> differences;
        RecordedMessages op;
        krm_test::injectStatus(call, kRefusal, true);
        MStatus opened;
        open(opened);
        krm_test::clearInjections();
        letGo();
        if (!opened.isOk())
            op.texts.push_back(opened.displayText());
        differences = differencesOf(*app->getSystem());
        // The refusal leaves no difference between screen and controller, told or not;
        // every object the read reset is told.
        const std::string told = lines(op.utf8());
        EXPECT_EQ(differences, std::vector<std::string>{})
            << (op.texts.empty() ? "silent" : "told") << ", with differences:" << lines(differences) << "\ntold:" << told;
        const std::vector<std::string> reset = changed(asSaved, shownKinds(*app->getSystem()));
        EXPECT_TRUE(reset.empty() || !op.texts.empty()) << "reset silently:" << lines(reset);
        // What the operator is told to do brings the configuration on screen back whole
        // once the controller takes the calls again: save it, open that file.
        if (told.find("open that file before running a test") != std::string::npos) {
            const std::filesystem::path kept = station->dir() / "kept.cvc";
            RecordedMessages again;
            MStatus saved;
            EXPECT_EQ(app->archiveApplication(Text::fromUtf8(kept.string()), &saved), 1)
                << saved.displayText().toUtf8();
            MStatus reopened;
            EXPECT_EQ(app->restoreApplication(Text::fromUtf8(kept.string()), &reopened), 1)
                << reopened.displayText().toUtf8();
            letGo();
            EXPECT_EQ(changed(asSaved, shownKinds(*app->getSystem())), std::vector<std::string>{})
                << "not whole again after save and open; said:" << lines(again.utf8());
            EXPECT_EQ(differencesOf(*app->getSystem()), std::vector<std::string>{}) << "after save and open";
        }
        // Every handle the controller gave out comes back as the configuration goes.
        app->releaseConfiguration();
        letGo();
        EXPECT_EQ(krm_test::liveHandles(), handlesAtStart) << "handles left; told:" << lines(op.utf8());
        ASSERT_EQ(app->newConfiguration(&status), 1) << status.displayText().toUtf8();
        letGo();
    }
}
