// A controller that refuses an operator's change: every change below is made as the
// windows make it (the model's set path, or the station's reset) on the real
// controller, with the simulated controller refusing the calls the change needs. Each
// is told with the controller's error, and afterwards the choice the window shows, the
// model and the controller's stored settings agree on what the controller holds.

#include "control/Compensator.h"
#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/ErrorCtrlMode.h"
#include "control/PacCompensator.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "control/valves/ValveDriver.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "displays/Meter.h"
#include "displays/PaneModel.h"
#include "displays/SystemMeter.h"
#include "outputs/AnalogBus.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/ActionRamp.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/StationControls.h"
#include "platform/controller/krm.h"
#include "platform/parameters/OperatorMessages.h"
#include "signals/CalculatedInput.h"
#include "signals/CondInputSignal.h"
#include "signals/Conditioner.h"
#include "tests/outputs/ChannelActionsFixture.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/RecordedMessages.h"
#include "tests/support/TestStation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int16_t kRefusal = 1061;

class ControllerRefusalsTest : public ChannelActionsTest
{
public:
    using NewConfigurationTest::system;
    // The two-channel station's helpers, for the rows.
    using ChannelActionsTest::action;
    using ChannelActionsTest::actionSlot;
    using ChannelActionsTest::channel;
    using ChannelActionsTest::definedInput;
    using ChannelActionsTest::runUntil;
    using ChannelActionsTest::sgMode;
    using ChannelActionsTest::startWithChannels;
    using ChannelActionsTest::validChannel;
    // Each row builds its own configuration (startWithChannels, on the real controller).
    void SetUp() override {}
    void TearDown() override
    {
        NewConfigurationTest::TearDown();
        KRMObject::programRunMode = KRMObject::TotalSim;
    }

    UnderPeakDetector* underPeak(int n) const { return cvCast<UnderPeakDetector>(channel(n)->underPeakDetector); }
    Compensator* compensator(int n, int number) const
    {
        return cvCast<Compensator>(channel(n)->compensators->getItemAt(number - 1));
    }
    OutputSignal* makeOutput(int number, const char16_t* type) const
    {
        auto* slot = cvCast<SystemOutputSignal>(system->outputHardwareList->getItemAt(number - 1));
        MStatus status;
        EXPECT_EQ(slot->getTypeList().setSelectedName(Text(type), &status), 1) << status.displayText().toUtf8();
        return slot->getOutput();
    }
    // The first input slot that offers the calculation type, made a calculation.
    CalculatedInput* makeCalculation() const
    {
        for (int i = 0; i < system->inputHardwareList->getCount(); ++i) {
            auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(i));
            GenList* types = slot ? slot->getTypeList().getList() : nullptr;
            if (types && types->getIndexOfName(Text(u"Calculation")) >= 0) {
                EXPECT_EQ(slot->getTypeList().setSelectedName(Text(u"Calculation")), 1);
                return cvCast<CalculatedInput>(slot->getHeldSignal());
            }
        }
        return nullptr;
    }

    // A stored controller setting's first value, none when the controller holds none.
    static std::optional<int> storedInt(const std::string& name, const CallArgs& keys, std::size_t at = 0)
    {
        auto values = krm_test::property(name, keys);
        if (!values || values->size() <= at)
            return std::nullopt;
        return ControllerCall::toInt((*values)[at]);
    }
    static std::optional<float> storedFloat(const std::string& name, const CallArgs& keys, std::size_t at = 0)
    {
        auto values = krm_test::property(name, keys);
        if (!values || values->size() <= at)
            return std::nullopt;
        return ControllerCall::toFloat((*values)[at]);
    }

    // Channel slot 1's channel, whatever its type.
    ControlChannel* heldChannel() const
    {
        return cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(0))->getHeldChannel();
    }
    static std::string number(float value) { return std::to_string(value); }

    // Pane n of the hand-held display; its display as the pane editor shows it (and as
    // its defined flag has it) and as the pod holds it.
    PaneModel* pane(int n) const { return cvCast<PaneModel>(system->paneList->getItemAt(n - 1)); }
    std::string paneShown(int n) const
    {
        return "display " + std::to_string(pane(n)->displayList.getState()) + " defined " +
               std::to_string(pane(n)->isDefined());
    }
    std::string paneHeld(int n) const
    {
        const int on = storedInt("PaneEnabled", {int32_t(pane(n)->paneHandle)}).value_or(0);
        return "display " + std::to_string(on) + " defined " + std::to_string(on);
    }
    // Once the configuration goes, every handle the controller gave out is back, but
    // for those whose close it refused.
    void expectHandlesBackOnRelease()
    {
        int refusedCloses = 0;
        for (const JournalEntry& entry : krm_test::journal())
            if (entry.status != 0 && (entry.call.name == "SgcClose" || entry.call.name == "DrpClose" ||
                                      entry.call.name == "BufClose" || entry.call.name == "PaneDestroy"))
                ++refusedCloses;
        system.reset();
        EXPECT_LE(krm_test::liveHandles(), refusedCloses) << "handles left once the configuration went";
    }

    // Everything channel 1 shows that the controller keeps for it, in the words of
    // channelHeld: type, valid and enabled state; every mode's type, valid flag, loop
    // and feedback; both detectors' actions (and the levels the underpeak detector
    // watches while it acts); the compensators' valid flags, values and the channel's
    // compensation; and the controller's handles since the arrangement.
    std::string channelShown() const
    {
        ControlChannel* ch = heldChannel();
        std::string out = "type " + std::to_string(ch->channelType == ControlChannel::TypeController ? 2 : 0) +
                          " valid " + std::to_string(ch->isDefined()) + " enabled " + std::to_string(ch->isDefined());
        for (int n = 1; n <= ch->modeSlots->getCount(); ++n) {
            const ControlMode* m = ch->modeAt(n);
            const bool defined = m->isDefined() != 0;
            out += " | mode " + std::to_string(n) + " type " + std::to_string(m->typeCode) + " valid " +
                   std::to_string(defined) + " loop " + std::to_string(defined) + " feedback " +
                   std::to_string(defined && m->feedback ? m->feedback->index : 0);
        }
        auto* error = cvCast<ErrorDetector>(ch->errorDetector);
        out += " | error " + std::to_string(error->getAction()->getActionNumber()) + " " +
               std::to_string(error->getMaxAction()->getActionNumber());
        auto* under = cvCast<UnderPeakDetector>(ch->underPeakDetector);
        const short acts = under->getAction()->getActionNumber();
        out += " | underpeak " + std::to_string(acts);
        if (acts != 1)
            out += " input " + std::to_string(under->getInputSignal()->channel) + " " +
                   number(under->getMinimumValue()) + " " + number(under->getMaximumValue());
        long code = 0;
        for (int c = 1; c <= 3; ++c)
            if (heldCompensator(c)->isDefined())
                code = std::max(code, heldCompensator(c)->sgcCompCode);
        out += " | compensation " + std::to_string(code);
        auto* pv = cvCast<CompensatorValues>(heldCompensator(2));
        auto* pac = cvCast<PacCompensator>(heldCompensator(3));
        out += " | pv valid " + std::to_string(pv->isDefined()) + " rate " + number(pv->getRate());
        out += " | pac valid " + std::to_string(pac->isDefined()) + " rate " + number(pac->getRate()) + " limit " +
               number(pac->getLimit());
        return out + " | handles +0";
    }
    std::string channelHeld() const
    {
        const int32_t c = 1;
        std::string out = "type " + std::to_string(storedInt("CtrlType", {c}).value_or(0)) + " valid " +
                          std::to_string(storedInt("CtrlValid", {c}).value_or(0)) + " enabled " +
                          std::to_string(storedInt("SgcEnabled", {c}).value_or(0));
        for (int n = 1; n <= heldChannel()->modeSlots->getCount(); ++n) {
            const CallArgs keys{c, int32_t(n)};
            const std::optional<CallArgs> loop = krm_test::property("SgcModeDefinition", keys);
            out += " | mode " + std::to_string(n) + " type " + std::to_string(storedInt("CtrlModeType", keys).value_or(0)) +
                   " valid " + std::to_string(storedInt("CtrlModeStateValid", keys).value_or(0)) + " loop " +
                   (loop && !loop->empty() && ControllerCall::toInt((*loop)[0]) >= 0 ? "1" : "0") + " feedback " +
                   std::to_string(storedInt("CtrlModeFdbk", keys).value_or(0));
        }
        out += " | error " + std::to_string(storedInt("SgcErrorActions", {c}).value_or(0)) + " " +
               std::to_string(storedInt("SgcErrorActions", {c}, 1).value_or(0));
        const int acts = storedInt("UnderPeakActions", {c}).value_or(0);
        out += " | underpeak " + std::to_string(acts);
        if (acts != 1)
            out += " input " + std::to_string(storedInt("UnderPeakValues", {c}).value_or(0)) + " " +
                   number(storedFloat("UnderPeakValues", {c}, 1).value_or(0.0f)) + " " +
                   number(storedFloat("UnderPeakValues", {c}, 2).value_or(0.0f));
        out += " | compensation " + std::to_string(storedInt("SgcCompType", {c}).value_or(0));
        out += " | pv valid " + std::to_string(storedInt("CtrlCompStateValid", {c, int32_t(2)}).value_or(0)) +
               " rate " + number(storedFloat("CompCRate", {c, int32_t(2)}).value_or(0.0f));
        out += " | pac valid " + std::to_string(storedInt("CtrlCompStateValid", {c, int32_t(3)}).value_or(0)) +
               " rate " + number(storedFloat("CompCRate", {c, int32_t(3)}).value_or(0.0f)) + " limit " +
               number(storedFloat("CompMax", {c, int32_t(3)}).value_or(0.0f));
        // A handle the controller would not close is its refusal, not one the program forgot.
        int refusedCloses = 0;
        for (const JournalEntry& entry : krm_test::journal())
            if (entry.call.name == "SgcClose" && entry.status != 0)
                ++refusedCloses;
        const int handles = krm_test::liveHandles() - handlesArranged - refusedCloses;
        return out + " | handles " + (handles >= 0 ? "+" : "") + std::to_string(handles);
    }
    // Channel 1 set up beyond its defaults, as its windows set it: valid on the load
    // (unless it is to stay of type None), the error detector armed with Interlock and
    // Indicate, the underpeak detector watching the load with Interlock, the peak/valley
    // rate at 0.8, the PAC rate at 1.5 and its limit at 150.
    void arrangeWholeChannel(bool typeNone = false)
    {
        load = definedInput(3, u"Load");
        MStatus status;
        if (typeNone) {
            auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(0));
            ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
        } else {
            validChannel(1, load);
        }
        ControlChannel* ch = heldChannel();
        auto* error = cvCast<ErrorDetector>(ch->errorDetector);
        ASSERT_EQ(error->getActionChoice().setSelectedObject(action(4), &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(error->getMaxActionChoice().setSelectedObject(action(2), &status), 1);
        auto* under = cvCast<UnderPeakDetector>(ch->underPeakDetector);
        ASSERT_EQ(under->getInputChoice().setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(under->getActionChoice().setSelectedObject(action(4), &status), 1);
        ASSERT_EQ(cvCast<CompensatorValues>(heldCompensator(2))->convergenceRate.setValue(0.8f, &status), 1);
        auto* pac = cvCast<PacCompensator>(heldCompensator(3));
        ASSERT_EQ(pac->convergenceRate.setValue(1.5f, &status), 1);
        ASSERT_EQ(pac->limit.setValue(150.0f, &status), 1) << status.displayText().toUtf8();
        handlesArranged = krm_test::liveHandles();
        arrangedShown = channelShown();
    }
    ErrorDetector* heldErrorDetector() const { return cvCast<ErrorDetector>(heldChannel()->errorDetector); }
    Compensator* heldCompensator(int number) const
    {
        return cvCast<Compensator>(heldChannel()->compensators->getItemAt(number - 1));
    }

    // What the rows share between arranging and checking.
    int handlesArranged = 0;
    std::string arrangedShown;
    InputSignal* load = nullptr;
    InputSignal* other = nullptr;
    ControlMode* mode = nullptr;
    CalculatedInput* calculation = nullptr;
    Readout* readout = nullptr;
    AnalogBus* bus = nullptr;
    Conditioner* card = nullptr;
    Meter* meter = nullptr;
    float before = 0.0f;
    std::optional<CallArgs> scaleBefore;
};

struct Row
{
    const char* what;
    std::vector<const char*> refused;                            // refused on every call during the change
    std::function<void(ControllerRefusalsTest&)> arrange;          // accepted set-up before
    std::function<int(ControllerRefusalsTest&, MStatus*)> change;  // the operator's change
    int answer;                                                    // 0 refused; 1 taken with a part refused
    const char16_t* message;                                       // what the operator reads
    std::function<void(ControllerRefusalsTest&)> agree;            // window, model and controller
};

// Channel 1 set up whole, then typed None with the call refused: the channel stays as
// it was arranged, and the controller holds all of it.
Row channelTypeRefused(const char* what, const char* call)
{
    using T = ControllerRefusalsTest;
    return {what, {call}, [](T& t) { t.arrangeWholeChannel(); },
            [](T& t, MStatus* s) {
                auto* slot = cvCast<SystemControlChannel>(t.system->channelHardwareList->getItemAt(0));
                return slot->getTypeChoice().setSelectedName(Text(u"None"), s);
            },
            0, u"Error in sending the controller definition",
            [](T& t) {
                EXPECT_EQ(t.channelShown(), t.arrangedShown);
                EXPECT_EQ(t.channelShown(), t.channelHeld());
            }};
}

TEST_F(ControllerRefusalsTest, ARefusedChangeIsToldAndTheScreenShowsWhatTheControllerHolds)
{
    using T = ControllerRefusalsTest;
    const Row rows[] = {
        {"action type", {"ActSetType"}, nullptr,
         [](T& t, MStatus* s) { return t.actionSlot(5)->getTypeList().setSelectedName(Text(u"Hold"), s); }, 0,
         u"Error in setting the action type",
         [](T& t) {
             EXPECT_EQ(t.action(5)->getKind(), Action::KindNone);
             EXPECT_EQ(t.actionSlot(5)->getTypeList().getSelectedName(), Text(u"None"));
             EXPECT_EQ(storedInt("ActType", {5}).value_or(0), 0);
         }},
        {"underpeak input", {"DrpSetUnderPeakValues"}, [](T& t) { t.load = t.definedInput(3, u"Load"); },
         [](T& t, MStatus* s) { return t.underPeak(1)->getInputChoice().setSelectedObject(t.load, s); }, 0,
         u"Error in setting underpeak value",
         [](T& t) {
             UnderPeakDetector* detector = t.underPeak(1);
             EXPECT_NE(detector->getInputSignal(), t.load);
             EXPECT_EQ(detector->getInputChoice().getSelectedObject(), detector->getInputSignal());
             EXPECT_NE(storedInt("UnderPeakValues", {1}), std::optional<int>(t.load->channel));
         }},
        {"valve selection", {"ValValveSelect"}, nullptr,
         [](T& t, MStatus* s) { return t.channel(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), s); }, 0,
         u"Error in selecting the valve",
         [](T& t) {
             EXPECT_EQ(t.channel(1)->driveType, ControllerCtrlChan::DriveNone);
             EXPECT_EQ(t.channel(1)->valveDriver->getDriveType(), ValveDriver::DriveNone);
             EXPECT_EQ(t.channel(1)->driveTypeChoice.getSelectedIndex(), 0);
             // No drive scale of a valve the card does not drive.
             EXPECT_EQ(storedFloat("DAScale", {ValveDriver::daOutputOf(11)}).value_or(0.0f), 0.0f);
         }},
        {"valve D/A scale", {"AioSetDAScale"}, nullptr,
         [](T& t, MStatus* s) { return t.channel(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), s); }, 0,
         u"Error in selecting the valve",
         [](T& t) {
             EXPECT_EQ(t.channel(1)->driveType, ControllerCtrlChan::DriveNone);
             EXPECT_EQ(t.channel(1)->driveTypeChoice.getSelectedIndex(), 0);
             EXPECT_EQ(storedInt("ValValveSelect", {11}).value_or(0), 0);
         }},
        {"valve balance unread", {"ValGetBalA"},
         [](T&) { krm_test::setProperty("ValBalA", {int32_t(11)}, {0.3f}); },
         [](T& t, MStatus* s) { return t.channel(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), s); }, 0,
         u"Error in selecting the valve",
         [](T& t) {
             // The driver would show a balance the valve does not hold: it is not made,
             // and the card drives no valve.
             EXPECT_EQ(t.channel(1)->driveType, ControllerCtrlChan::DriveNone);
             EXPECT_EQ(t.channel(1)->driveTypeChoice.getSelectedIndex(), 0);
             EXPECT_EQ(storedFloat("DAScale", {ValveDriver::daOutputOf(11)}).value_or(0.0f), 0.0f);
             EXPECT_FLOAT_EQ(storedFloat("ValBalA", {11}).value_or(0.0f), 0.3f);
         }},
        {"channel enable", {"SgcEnableSgc"}, [](T& t) { t.sgMode(1, 1, t.definedInput(3, u"Load")); },
         [](T& t, MStatus* s) { return t.channel(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), s); }, 1,
         u"Error in enabling the control channel",
         [](T& t) {
             // The valve is the controller's; the channel is not, and says so.
             EXPECT_EQ(storedInt("ValValveSelect", {11}), std::optional<int>(1));
             EXPECT_EQ(t.channel(1)->driveType, ControllerCtrlChan::Drive371);
             EXPECT_EQ(t.channel(1)->isDefined(), 0);
             EXPECT_EQ(storedInt("SgcEnabled", {1}).value_or(0), 0);
         }},
        {"error thresholds", {"SgcSetErrLimitValues"},
         [](T& t) {
             t.load = t.definedInput(3, u"Load");
             t.other = t.definedInput(4, u"Small Load");
             ASSERT_NE(t.other, nullptr);
             // A feedback with a tenth of the first one's full scale.
             t.other->fullScaleMax = t.load->fullScaleMax / 10.0f;
             t.mode = t.sgMode(1, 1, t.load);
         },
         [](T& t, MStatus* s) { return t.mode->feedbackChoice.setSelectedObject(t.other, s); }, 1,
         u"Error in setting error detector values",
         [](T& t) {
             auto* mode = cvCast<ErrorCtrlMode>(t.mode);
             ASSERT_NE(mode, nullptr);
             const auto held = krm_test::property("ErrLimitValues", {int32_t(1), int32_t(mode->modeNumber)});
             ASSERT_TRUE(held.has_value());
             EXPECT_FLOAT_EQ(mode->minError, ControllerCall::toFloat((*held)[0]));
             EXPECT_FLOAT_EQ(mode->maxError, ControllerCall::toFloat((*held)[1]));
             EXPECT_FLOAT_EQ(mode->minErrorParm.getValue(), mode->minError);
             EXPECT_FLOAT_EQ(mode->maxErrorParm.getValue(), mode->maxError);
             EXPECT_GE(mode->errorRange.getMaximum(), mode->maxError);
         }},
        {"compensator enable", {"AioSetSgcCompType"}, nullptr,
         [](T& t, MStatus* s) {
             return t.compensator(1, 2)->enableState.setSelectedName(Text(u"Disabled"), s);
         },
         0, u"Error in enabling/disabling the compensator",
         [](T& t) {
             Compensator* pv = t.compensator(1, 2);
             EXPECT_EQ(pv->isEnabled(), 1);
             EXPECT_EQ(pv->isDefined(), 1);
             EXPECT_EQ(pv->enableState.getSelectedName(), Text(u"Enabled"));
             EXPECT_EQ(storedInt("SgcCompType", {1}), std::optional<int>(pv->sgcCompCode));
         }},
        {"error detector reset", {"SgcResetErrCheck"},
         [](T&) { krm_test::setProperty("ErrTripped", {int32_t(1), int32_t(0)}, {int32_t(1)}); },
         [](T&, MStatus*) {
             EXPECT_TRUE(krm_test::fire("Hio:33"));
             return T::runUntil([] { return !krm_test::calls("SgcResetErrCheck").empty(); }) ? 1 : -1;
         },
         1, u"Error in resetting the detectors",
         [](T&) { EXPECT_TRUE(krm_test::property("ErrTripped", {int32_t(1), int32_t(0)}).has_value()); }},
        {"underpeak reset", {"DrpResetUnderPeaks"},
         [](T&) { krm_test::setProperty("UnderPeakTripped", {int32_t(1), int32_t(1)}, {int32_t(1)}); },
         [](T&, MStatus*) {
             EXPECT_TRUE(krm_test::fire("Hio:33"));
             return T::runUntil([] { return !krm_test::calls("DrpResetUnderPeaks").empty(); }) ? 1 : -1;
         },
         1, u"Error in resetting the detectors",
         [](T&) { EXPECT_TRUE(krm_test::property("UnderPeakTripped", {int32_t(1), int32_t(1)}).has_value()); }},
        {"input limit reset", {"AioResetADLimits"},
         [](T& t) {
             t.load = t.definedInput(3, u"Load");
             krm_test::setProperty("ADTripped", {int32_t(t.load->channel), int32_t(1)}, {int32_t(1)});
         },
         [](T&, MStatus*) {
             EXPECT_TRUE(krm_test::fire("Hio:33"));
             return T::runUntil([] { return !krm_test::calls("AioResetADLimits").empty(); }) ? 1 : -1;
         },
         1, u"Error in resetting the detectors",
         [](T& t) {
             EXPECT_TRUE(krm_test::property("ADTripped", {int32_t(t.load->channel), int32_t(1)}).has_value());
         }},
        {"calculation maximum", {"AioSetADScale"},
         [](T& t) {
             t.calculation = t.makeCalculation();
             ASSERT_NE(t.calculation, nullptr);
             t.before = t.calculation->fullScaleMax;
             t.scaleBefore = krm_test::property("ADScale", {int32_t(t.calculation->channel)});
         },
         [](T& t, MStatus* s) { return t.calculation->maximumNumber.setValue(t.before / 2.0f, s); }, 0,
         u"Error in setting the maximum value of the calculated input signal",
         [](T& t) {
             EXPECT_FLOAT_EQ(t.calculation->fullScaleMax, t.before);
             EXPECT_FLOAT_EQ(t.calculation->maximumNumber.getValue(), t.before);
             EXPECT_FLOAT_EQ(t.calculation->fullScaleRange.getMaximum(), t.before);
             EXPECT_EQ(krm_test::property("ADScale", {int32_t(t.calculation->channel)}), t.scaleBefore);
             EXPECT_FLOAT_EQ(storedFloat("CalculationMax", {t.calculation->calculationNumber()}).value_or(t.before),
                             t.before);
         }},
        {"readout switched off", {"AioSetDAScale"},
         [](T& t) {
             t.load = t.definedInput(3, u"Load");
             t.readout = cvCast<Readout>(t.makeOutput(3, u"Readout"));
             ASSERT_NE(t.readout, nullptr);
             MStatus status;
             ASSERT_EQ(t.readout->signalChoice.setSelectedObject(t.load, &status), 1) << status.displayText().toUtf8();
         },
         [](T& t, MStatus* s) { return t.readout->signalChoice.setSelectedObject(t.system->undefinedSignal, s); }, 0,
         u"Error in setting the readout output signal",
         [](T& t) {
             EXPECT_EQ(t.readout->signal, t.load);
             EXPECT_EQ(t.readout->isDefined(), 1);
             EXPECT_EQ(t.readout->signalChoice.getSelectedObject(), t.load);
             EXPECT_EQ(storedInt("OutputSource", {int32_t(t.readout->getSlotNumber())}),
                       std::optional<int>(t.load->channel));
         }},
        {"analog bus detach", {"CondSetReadout"},
         [](T& t) {
             auto* in = cvCast<CondInputSignal>(t.definedInput(3, u"Load"));
             ASSERT_NE(in, nullptr);
             t.card = in->getConditioner();
             t.bus = cvCast<AnalogBus>(t.makeOutput(1, u"Analog Bus"));
             ASSERT_NE(t.bus, nullptr);
             MStatus status;
             ASSERT_EQ(t.bus->getDeviceList()->setSelectedObject(t.card, &status), 1) << status.displayText().toUtf8();
             ASSERT_EQ(t.bus->getSignalList()->setSelectedIndex(0, &status), 1) << status.displayText().toUtf8();
         },
         [](T& t, MStatus* s) { return t.bus->getDeviceList()->setSelectedObject(t.system->disconnectSlot, s); }, 0,
         u"Error in disconnecting the analog bus",
         [](T& t) {
             EXPECT_EQ(t.bus->getDevice(), t.card);
             EXPECT_EQ(t.bus->getDeviceList()->getSelectedObject(), t.card);
             EXPECT_EQ(t.card->isBusInUse(), 1);
             EXPECT_EQ(t.card->getBusNumber(), t.bus->getSlotNumber());
             EXPECT_TRUE(krm_test::calls("AioSetBusOut").empty());
         }},
        {"meter allocation", {"DrpTimed"},
         [](T& t) {
             t.load = t.definedInput(3, u"Load");
             auto* slot = cvCast<SystemMeter>(t.system->meterHardwareList->getItemAt(0));
             MStatus status;
             ASSERT_EQ(slot->getTypeList().setSelectedName(Text(u"Timed"), &status), 1);
             t.meter = slot->getHeldMeter();
         },
         [](T& t, MStatus* s) { return t.meter->signalList.setSelectedObject(t.load, s); }, 0,
         u"Error in allocating meter",
         [](T& t) {
             // The meter reads nothing, as the controller holds it, and its choice says so.
             EXPECT_EQ(t.meter->isDefined(), 0);
             EXPECT_EQ(t.meter->handle, 0);
             EXPECT_EQ(t.meter->signalList.getSelectedObject(), t.meter->signal);
             EXPECT_NE(t.meter->signal, t.load);
             EXPECT_FALSE(t.load->hasUser(t.meter));
         }},
        {"pane display", {"PaneSetEnabled"}, nullptr,
         [](T& t, MStatus* s) { return t.pane(1)->displayList.setState(1, s); }, 0,
         u"Error in enabling/disabling pane",
         [](T& t) {
             EXPECT_EQ(t.pane(1)->displayList.getState(), 0);
             EXPECT_EQ(t.paneShown(1), t.paneHeld(1));
         }},
        // The new channel's own records and those of the parts it makes: any refused
        // keeps the old channel as it was, on screen and on the controller.
        channelTypeRefused("channel type, CdSetCtrlType refused", "CdSetCtrlType"),
        channelTypeRefused("channel type, AioSetSgcCompType refused", "AioSetSgcCompType"),
        channelTypeRefused("channel type, AioSetSgcOptions refused", "AioSetSgcOptions"),
        channelTypeRefused("channel type, SgcFeedbackIntlkValues refused", "SgcFeedbackIntlkValues"),
        channelTypeRefused("channel type, CdSetCtrlNameW refused", "CdSetCtrlNameW"),
        channelTypeRefused("channel type, CdSetCtrlModeType refused", "CdSetCtrlModeType"),
        channelTypeRefused("channel type, SgcErrorEnable refused", "SgcErrorEnable"),
        channelTypeRefused("channel type, DrpUnderPeakEnable refused", "DrpUnderPeakEnable"),
        channelTypeRefused("channel type, SgcSetCompCRate refused", "SgcSetCompCRate"),
        channelTypeRefused("channel type, SgcSetCompMax refused", "SgcSetCompMax"),
        channelTypeRefused("channel type, CdSetCtrlCompStateValid refused", "CdSetCtrlCompStateValid"),
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        startWithChannels(KRMObject::RealController);
        if (row.arrange)
            row.arrange(*this);
        ASSERT_FALSE(HasFatalFailure());
        krm_test::clearJournal();
        RecordedMessages shown;
        for (const char* call : row.refused)
            krm_test::injectStatus(call, kRefusal, true);
        MStatus status;
        const int answer = row.change(*this, &status);
        krm_test::clearInjections();
        EXPECT_EQ(answer, row.answer);
        // Told once, with what was refused and the controller's error, in the status the
        // window shows or in a box.
        std::vector<Text> told = shown.texts;
        if (!status.isOk())
            told.push_back(status.displayText());
        EXPECT_EQ(told.size(), 1u);
        const std::string text = told.empty() ? std::string() : told[0].toUtf8();
        EXPECT_NE(text.find(Text(row.message).toUtf8()), std::string::npos) << text;
        EXPECT_NE(text.find("(controller error " + std::to_string(kRefusal) + ")"), std::string::npos) << text;
        row.agree(*this);
        expectHandlesBackOnRelease();
    }
}

// One operator's change of the sweep: its set-up, the change as the window makes it,
// and what the window shows of every setting the change touches beside what the
// controller's store holds of them, in the same words.
struct Change
{
    const char* what;
    std::function<void(ControllerRefusalsTest&)> arrange;
    std::function<int(ControllerRefusalsTest&, MStatus*)> change;
    std::function<std::string(ControllerRefusalsTest&)> shown;
    std::function<std::string(ControllerRefusalsTest&)> held;
};

// Every controller call an operator's change makes, refused in turn on every use: the
// change is recorded once as the controller takes it, then made again once per
// distinct call with that call refused. Afterwards the window shows what the
// controller holds, and the operator was told unless the change came out as it does
// when nothing is refused.
TEST_F(ControllerRefusalsTest, EveryCallOfAnOperatorsChangeRefusedInTurnLeavesTheScreenAsTheControllerHoldsIt)
{
    using T = ControllerRefusalsTest;
    // The readout's source as shown (the input's channel, 0 for none) and as mapped.
    auto readoutShown = [](T& t) {
        const bool reads = t.readout->isDefined() && t.readout->signal && t.readout->signal != t.system->undefinedSignal;
        return "source " + std::to_string(reads ? t.readout->signal->channel : 0);
    };
    auto readoutHeld = [](T& t) {
        return "source " + std::to_string(storedInt("OutputSource", {int32_t(t.readout->getSlotNumber())}).value_or(0));
    };
    auto holdOf = [](T& t) { return cvCast<ActionHold>(t.action(5)); };
    auto arrangeHold = [holdOf](T& t) {
        t.mode = t.validChannel(1, t.definedInput(3, u"Load"));
        MStatus status;
        ASSERT_EQ(t.actionSlot(5)->getTypeList().setSelectedName(Text(u"Hold"), &status), 1);
        ASSERT_EQ(holdOf(t)->getModeChoice().setSelectedObject(t.mode, &status), 1) << status.displayText().toUtf8();
    };
    auto holdShown = [holdOf](T& t) {
        ActionHold* hold = holdOf(t);
        if (!hold)
            return std::string("hold mode none");
        const ControlMode* mode = hold->entry(0).mode;
        const bool none = !mode || mode == t.channel(1)->getNoneMode();
        return "hold mode " + (none ? std::string("none") : std::to_string(mode->modeNumber));
    };
    auto holdHeld = [](T&) {
        const std::optional<int> mode = storedInt("ActHold", {int32_t(5), int32_t(1)});
        const bool none = !mode || *mode < 0 || storedInt("ActType", {5}).value_or(0) == 0;
        return "hold mode " + (none ? std::string("none") : std::to_string(*mode));
    };

    // Mode 1 of channel 1 as the mode editor shows it (its type, valid flag, feedback
    // input and whether its loop is defined) and as the object manager and the
    // controller hold it.
    auto modeSlot = [](T& t) { return cvCast<SystemControlMode>(t.channel(1)->modeSlots->getItemAt(0)); };
    auto modeShown = [modeSlot](T& t) {
        ControlMode* m = modeSlot(t)->getHeldMode();
        const bool defined = m->isDefined() != 0;
        return "type " + std::to_string(m->typeCode) + " valid " + std::to_string(defined ? 1 : 0) + " feedback " +
               std::to_string(defined && m->feedback ? m->feedback->index : 0) + " loop " + (defined ? "1" : "0");
    };
    auto modeHeld = [](T& t) {
        const CallArgs keys{int32_t(1), int32_t(1)};
        const std::optional<CallArgs> loop =
            krm_test::property("SgcModeDefinition", {int32_t(t.channel(1)->channelNumber), int32_t(1)});
        const bool defined = loop && !loop->empty() && ControllerCall::toInt((*loop)[0]) >= 0;
        return "type " + std::to_string(storedInt("CtrlModeType", keys).value_or(0)) + " valid " +
               std::to_string(storedInt("CtrlModeStateValid", keys).value_or(0)) + " feedback " +
               std::to_string(storedInt("CtrlModeFdbk", keys).value_or(0)) + " loop " + (defined ? "1" : "0");
    };
    auto arrangeMode = [](T& t) {
        t.load = t.definedInput(3, u"Load");
        t.mode = t.sgMode(1, 1, t.load);
    };
    // Channel 1's drive and defined state, as its editor shows them and as the valve
    // card (its drive scale), the segment generator and the object manager hold them.
    auto channelShown = [](T& t) {
        ControllerCtrlChan* ch = t.channel(1);
        return "valve " + std::to_string(ch->driveType != ControllerCtrlChan::DriveNone ? 1 : 0) + " enabled " +
               std::to_string(ch->isDefined()) + " valid " + std::to_string(ch->isDefined());
    };
    auto channelHeld = [](T& t) {
        const int32_t n = t.channel(1)->channelNumber;
        const float scale = storedFloat("DAScale", {ValveDriver::daOutputOf(11)}).value_or(0.0f);
        return "valve " + std::to_string(scale != 0.0f ? 1 : 0) + " enabled " +
               std::to_string(storedInt("SgcEnabled", {n}).value_or(0)) + " valid " +
               std::to_string(storedInt("CtrlValid", {n}).value_or(0));
    };
    // Pod control of channel 1, with a pod mode 2 on the load.
    auto arrangePod = [](T& t) {
        t.load = t.definedInput(3, u"Load");
        t.validChannel(1, t.load);
        auto* slot = cvCast<SystemControlMode>(t.channel(1)->modeSlots->getItemAt(1));
        MStatus status;
        ASSERT_EQ(slot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
        ControlMode* pod = slot->getHeldMode();
        ASSERT_EQ(pod->commandSourceChoice.setSelectedName(Text(u"Pod"), &status), 1);
        ASSERT_EQ(pod->feedbackChoice.setSelectedObject(t.load, &status), 1) << status.displayText().toUtf8();
    };
    // Whether the pod drives the channel, and the mode the channel runs.
    auto podShown = [](T& t) {
        return "pod " + std::to_string(t.channel(1)->podActive) + " mode " +
               std::to_string(t.channel(1)->currentModeNumber);
    };
    auto podHeld = [](T& t) {
        const int32_t n = t.channel(1)->channelNumber;
        return "pod " + std::to_string(storedInt("PodApc", {n}).value_or(0)) + " mode " +
               std::to_string(storedInt("SgcMode", {n}).value_or(0));
    };
    // The pod key: engages pod control, or releases it while engaged.
    auto podKey = [](T& t, MStatus*) { return t.channel(1)->setPodMode(35); };
    // A timed meter of the load; its run state as the meter display shows it, and as
    // the controller's reduction runs (its last start or stop the controller took).
    auto arrangeMeter = [](T& t) {
        t.load = t.definedInput(3, u"Load");
        auto* slot = cvCast<SystemMeter>(t.system->meterHardwareList->getItemAt(0));
        MStatus status;
        ASSERT_EQ(slot->getTypeList().setSelectedName(Text(u"Timed"), &status), 1);
        t.meter = slot->getHeldMeter();
        ASSERT_EQ(t.meter->signalList.setSelectedObject(t.load, &status), 1) << status.displayText().toUtf8();
    };
    auto meterShown = [](T& t) { return "running " + std::to_string(t.meter->runState == Meter::Running ? 1 : 0); };
    auto meterHeld = [](bool runningBefore) {
        return [runningBefore](T&) {
            bool running = runningBefore;
            for (const JournalEntry& entry : krm_test::journal())
                if (entry.status == 0 && (entry.call.name == "DrpStart" || entry.call.name == "DrpStop"))
                    running = entry.call.name == "DrpStart";
            return "running " + std::to_string(running ? 1 : 0);
        };
    };
    // The meter display's Run and Stop: a meter the controller did not start or stop
    // is a refused result the display shows.
    auto meterRun = [](bool run) {
        return [run](T& t, MStatus* s) {
            const int done = run ? t.meter->start() : t.meter->stop();
            if (!done && t.meter->getStatus() != 0)
                *s = ControllerRefusal::status(run ? 1429 : 1430, t.meter->getStatus());
            return done;
        };
    };

    // An output slot's type, its connection and its valid flag, as the output editor
    // shows them and as the object manager and the analog I/O hold them.
    auto outputShown = [](int number) {
        return [number](T& t) {
            OutputSignal* out =
                cvCast<SystemOutputSignal>(t.system->outputHardwareList->getItemAt(number - 1))->getOutput();
            bool connected = false;
            if (auto* programmable = dynamic_cast<Programmable*>(out))
                connected = programmable->isDefined() && programmable->sourceNumber > 0;
            if (auto* analogBus = dynamic_cast<AnalogBus*>(out))
                connected = analogBus->getDevice() != nullptr;
            return "type " + std::to_string(out->kind) + " connected " + std::to_string(connected ? 1 : 0) +
                   " valid " + std::to_string(out->isDefined());
        };
    };
    auto outputHeld = [](int number, const char* connection) {
        return [number, connection](T&) {
            const std::string link = connection;
            const int routed = storedInt(link, {int32_t(number)}).value_or(0);
            return "type " + std::to_string(storedInt("OutputType", {int32_t(number)}).value_or(0)) + " connected " +
                   std::to_string(routed != 0 ? 1 : 0) + " valid " +
                   std::to_string(storedInt("OutputValid", {int32_t(number)}).value_or(0));
        };
    };
    auto outputToNone = [](int number) {
        return [number](T& t, MStatus* s) {
            auto* slot = cvCast<SystemOutputSignal>(t.system->outputHardwareList->getItemAt(number - 1));
            return slot->getTypeList().setSelectedName(Text(u"None"), s);
        };
    };
    // A stored text of the object manager, empty when it holds none.
    auto storedText = [](const std::string& name, const CallArgs& keys) {
        const std::optional<CallArgs> values = krm_test::property(name, keys);
        return values && !values->empty() ? Text(ControllerCall::toText((*values)[0])).toUtf8() : std::string();
    };
    auto modeLabels = [storedText](T& t) -> std::pair<std::string, std::string> {
        return {"label " + t.mode->label.toUtf8() + " name " + t.mode->getName().toUtf8(),
                "label " + storedText("CtrlModeLabel", {int32_t(1), int32_t(1)}) + " name " +
                    storedText("CtrlModeName", {int32_t(1), int32_t(1)})};
    };

    // A ramp of action 5 on channel 1: defined with the time it shows, as the controller
    // holds it.
    auto rampOf = [](T& t) { return cvCast<ActionRamp>(t.action(5)); };
    auto rampShown = [rampOf](T& t) {
        ActionRamp* ramp = rampOf(t);
        const bool defined = ramp && ramp->isDefined();
        return "ramp time " + (defined ? std::to_string(ramp->getRampTimeValue()) : std::string("none"));
    };
    auto rampHeld = [](T&) {
        const std::optional<float> time = storedFloat("ActRampTime", {5});
        return "ramp time " + (time ? std::to_string(*time) : std::string("none"));
    };

    // Channel 1's slot, and everything of its channel the controller keeps (the
    // fixture's channelShown and channelHeld).
    auto channelSlot = [](T& t) {
        return cvCast<SystemControlChannel>(t.system->channelHardwareList->getItemAt(0));
    };
    auto wholeShown = [](T& t) { return t.channelShown(); };
    auto wholeHeld = [](T& t) { return t.channelHeld(); };
    // The names the objects show beside the names the object manager holds.
    auto channelNames = [storedText](T& t) -> std::pair<std::string, std::string> {
        return {"name " + t.channel(1)->getName().toUtf8(), "name " + storedText("CtrlName", {1})};
    };
    auto outputOf = [](T& t, int number) {
        return cvCast<SystemOutputSignal>(t.system->outputHardwareList->getItemAt(number - 1))->getOutput();
    };
    auto outputNames = [storedText, outputOf](T& t) -> std::pair<std::string, std::string> {
        return {"name " + outputOf(t, 2)->getName().toUtf8(), "name " + storedText("OutputName", {2})};
    };
    auto arrangeProgrammable = [](T& t) {
        auto* out = cvCast<Programmable>(t.makeOutput(2, u"Programmable"));
        ASSERT_NE(out, nullptr);
        MStatus status;
        ASSERT_EQ(out->setLabel(Programmable::labelOf(1), &status), 1) << status.displayText().toUtf8();
    };
    // A programmable output's label and the source it drives, as its editor shows them
    // and as the object manager and the analog I/O hold them.
    auto programmableShown = [outputOf](T& t) {
        auto* out = cvCast<Programmable>(outputOf(t, 2));
        const bool connected = out && out->isDefined() && out->sourceNumber > 0;
        return "label " + (connected ? out->label.toUtf8() : std::string()) + " source " +
               std::to_string(connected ? MciGetChanNum(6, out->sourceNumber) : 0) + " valid " +
               std::to_string(out ? out->isDefined() : 0);
    };
    auto programmableHeld = [storedText](T&) {
        return "label " + storedText("OutputPrgmLabel", {2}) + " source " +
               std::to_string(storedInt("OutputSource", {2}).value_or(0)) + " valid " +
               std::to_string(storedInt("OutputValid", {2}).value_or(0));
    };
    // The peak/valley compensator of channel 1: enabled and valid as its window shows
    // them, and as the channel's compensation and the object manager hold them.
    auto compensatorShown = [](T& t) {
        Compensator* pv = t.compensator(1, 2);
        return "enabled " + std::to_string(pv->isEnabled()) + " valid " + std::to_string(pv->isDefined());
    };
    auto compensatorHeld = [](T& t) {
        const int code = storedInt("SgcCompType", {1}).value_or(0);
        return "enabled " + std::to_string(code == t.compensator(1, 2)->sgcCompCode ? 1 : 0) + " valid " +
               std::to_string(storedInt("CtrlCompStateValid", {int32_t(1), int32_t(2)}).value_or(0));
    };
    auto compensatorTo = [](const char16_t* state) {
        return [state](T& t, MStatus* s) {
            return t.compensator(1, 2)->enableState.setSelectedName(Text(state), s);
        };
    };

    // Pane 1's display switched on or off in the pane editor.
    auto paneTo = [](int state) {
        return [state](T& t, MStatus* s) { return t.pane(1)->displayList.setState(state, s); };
    };
    auto paneShown = [](T& t) { return t.paneShown(1); };
    auto paneHeld = [](T& t) { return t.paneHeld(1); };

    // A fired detector action latched the interlock on a defined channel; the fault
    // window lists the interlock. The station panel's Reset Interlocks raises the
    // interlock reset.
    auto arrangeInterlock = [](T& t) {
        t.validChannel(1, t.definedInput(3, u"Load"));
        krm_test::setProperty("ActFired", {}, {1});
        ASSERT_TRUE(krm_test::fire("Hio:21"));
        ASSERT_TRUE(T::runUntil([&t] { return t.system->faultList.getCount() > 0; }));
        krm_test::clearProperty("ResetAction", {int32_t(t.channel(1)->sgcHandle)});
    };
    auto resetInterlocks = [](T&, MStatus*) {
        StationControls::simulated()->resetInterlocks();
        return T::runUntil([] { return !krm_test::calls("IlkResetSoftFail").empty(); }) ? 1 : -1;
    };
    auto interlockShown = [](T& t) {
        return std::string("interlock ") + (t.system->faultList.getCount() > 0 ? "held" : "reset");
    };
    auto interlockHeld = [](T& t) {
        const bool fired = storedInt("ActFired", {}).value_or(0) != 0;
        const bool channelReset =
            krm_test::property("ResetAction", {int32_t(t.channel(1)->sgcHandle)}).has_value();
        return std::string("interlock ") + (fired || !channelReset ? "held" : "reset");
    };

    const Change changes[] = {
        {"ramp becomes defined",
         [](T& t) {
             t.mode = t.validChannel(1, t.definedInput(3, u"Load"));
             MStatus status;
             ASSERT_EQ(t.actionSlot(5)->getTypeList().setSelectedName(Text(u"Ramp"), &status), 1);
         },
         [rampOf](T& t, MStatus* s) { return rampOf(t)->getModeChoice().setSelectedObject(t.mode, s); },
         rampShown, rampHeld},
        {"Programmable to None",
         [](T& t) {
             auto* out = cvCast<Programmable>(t.makeOutput(2, u"Programmable"));
             ASSERT_NE(out, nullptr);
             MStatus status;
             ASSERT_EQ(out->setLabel(Programmable::labelOf(1), &status), 1) << status.displayText().toUtf8();
         },
         outputToNone(2), outputShown(2), outputHeld(2, "OutputSource")},
        {"Analog Bus to None",
         [](T& t) {
             auto* in = cvCast<CondInputSignal>(t.definedInput(3, u"Load"));
             ASSERT_NE(in, nullptr);
             t.bus = cvCast<AnalogBus>(t.makeOutput(1, u"Analog Bus"));
             ASSERT_NE(t.bus, nullptr);
             MStatus status;
             ASSERT_EQ(t.bus->getDeviceList()->setSelectedObject(in->getConditioner(), &status), 1);
             ASSERT_EQ(t.bus->getSignalList()->setSelectedIndex(0, &status), 1);
         },
         outputToNone(1), outputShown(1), outputHeld(1, "BusOut")},
        {"mode label", arrangeMode,
         [](T& t, MStatus* s) { return t.mode->setLabel(ListItem(Text(u"Force A"), nullptr), s); },
         [modeLabels](T& t) { return modeLabels(t).first; },
         [modeLabels](T& t) { return modeLabels(t).second; }},
        {"mode name", arrangeMode,
         [](T& t, MStatus* s) {
             Text name(u"Force Loop");
             return t.mode->getNameParm().setText(name, s);
         },
         [modeLabels](T& t) { return modeLabels(t).first; },
         [modeLabels](T& t) { return modeLabels(t).second; }},
        {"mode feedback to Undefined", arrangeMode,
         [](T& t, MStatus* s) { return t.mode->feedbackChoice.setSelectedIndex(0, s); }, modeShown, modeHeld},
        {"mode command source to None", arrangeMode,
         [](T& t, MStatus* s) { return t.mode->commandSourceChoice.setSelectedName(Text(u"None"), s); },
         modeShown, modeHeld},
        {"mode type to None", arrangeMode,
         [modeSlot](T& t, MStatus* s) {
             return modeSlot(t)->getTypeChoice().setSelectedName(Text(u"None"), s);
         },
         modeShown, modeHeld},
        {"mode feedback to another input",
         [arrangeMode](T& t) {
             arrangeMode(t);
             t.other = t.definedInput(4, u"Other Load");
         },
         [](T& t, MStatus* s) { return t.mode->feedbackChoice.setSelectedObject(t.other, s); }, modeShown,
         modeHeld},
        {"drive to None", [](T& t) { t.validChannel(1, t.definedInput(3, u"Load")); },
         [](T& t, MStatus* s) { return t.channel(1)->driveTypeChoice.setSelectedName(Text(u"None"), s); },
         channelShown, channelHeld},
        {"pod engaged", arrangePod, podKey, podShown, podHeld},
        {"pod released",
         [arrangePod](T& t) {
             arrangePod(t);
             ASSERT_EQ(t.channel(1)->setPodMode(35), 1);
             ASSERT_EQ(t.channel(1)->podActive, 1);
         },
         podKey, podShown, podHeld},
        {"meter run", arrangeMeter, meterRun(true), meterShown, meterHeld(false)},
        {"meter stop",
         [arrangeMeter](T& t) {
             arrangeMeter(t);
             ASSERT_EQ(t.meter->start(), 1);
         },
         meterRun(false), meterShown, meterHeld(true)},
        {"readout switched off",
         [](T& t) {
             t.load = t.definedInput(3, u"Load");
             t.readout = cvCast<Readout>(t.makeOutput(3, u"Readout"));
             ASSERT_NE(t.readout, nullptr);
             MStatus status;
             ASSERT_EQ(t.readout->signalChoice.setSelectedObject(t.load, &status), 1);
         },
         [](T& t, MStatus* s) {
             return t.readout->signalChoice.setSelectedObject(t.system->undefinedSignal, s);
         },
         readoutShown, readoutHeld},
        {"readout to another input",
         [](T& t) {
             t.load = t.definedInput(3, u"Load");
             t.other = t.definedInput(4, u"Other Load");
             t.readout = cvCast<Readout>(t.makeOutput(3, u"Readout"));
             ASSERT_NE(t.readout, nullptr);
             MStatus status;
             ASSERT_EQ(t.readout->signalChoice.setSelectedObject(t.load, &status), 1);
         },
         [](T& t, MStatus* s) { return t.readout->signalChoice.setSelectedObject(t.other, s); }, readoutShown,
         readoutHeld},
        {"channel type to None", [](T& t) { t.arrangeWholeChannel(); },
         [channelSlot](T& t, MStatus* s) {
             return channelSlot(t)->getTypeChoice().setSelectedName(Text(u"None"), s);
         },
         wholeShown, wholeHeld},
        {"channel type to Controller", [](T& t) { t.arrangeWholeChannel(true); },
         [channelSlot](T& t, MStatus* s) {
             return channelSlot(t)->getTypeChoice().setSelectedName(Text(u"Controller"), s);
         },
         wholeShown, wholeHeld},
        {"channel name", [](T& t) { t.validChannel(1, t.definedInput(3, u"Load")); },
         [](T& t, MStatus* s) {
             Text name(u"Axial");
             return t.channel(1)->getNameParm().setText(name, s);
         },
         [channelNames](T& t) { return channelNames(t).first; },
         [channelNames](T& t) { return channelNames(t).second; }},
        {"channel label", [](T& t) { t.validChannel(1, t.definedInput(3, u"Load")); },
         [](T& t, MStatus* s) { return t.channel(1)->setLabel(Text(u"Force Axis"), s); },
         [](T& t) { return "label " + t.channel(1)->channelLabel.toUtf8(); },
         [storedText](T&) { return "label " + storedText("CtrlLabel", {1}); }},
        {"output name", arrangeProgrammable,
         [outputOf](T& t, MStatus* s) {
             Text name(u"Test Drive");
             return outputOf(t, 2)->getNameParm().setText(name, s);
         },
         [outputNames](T& t) { return outputNames(t).first; },
         [outputNames](T& t) { return outputNames(t).second; }},
        {"Programmable to Readout", arrangeProgrammable,
         [](T& t, MStatus* s) {
             auto* slot = cvCast<SystemOutputSignal>(t.system->outputHardwareList->getItemAt(1));
             return slot->getTypeList().setSelectedName(Text(u"Readout"), s);
         },
         [outputShown, programmableShown](T& t) { return outputShown(2)(t) + " | " + programmableShown(t); },
         [outputHeld, programmableHeld](T& t) {
             return outputHeld(2, "OutputSource")(t) + " | " + programmableHeld(t);
         }},
        {"output type from None", [](T&) {},
         [](T& t, MStatus* s) {
             auto* slot = cvCast<SystemOutputSignal>(t.system->outputHardwareList->getItemAt(1));
             return slot->getTypeList().setSelectedName(Text(u"Programmable"), s);
         },
         outputShown(2), outputHeld(2, "OutputSource")},
        {"programmable label", arrangeProgrammable,
         [outputOf](T& t, MStatus* s) {
             return cvCast<Programmable>(outputOf(t, 2))->setLabel(Programmable::labelOf(2), s);
         },
         programmableShown, programmableHeld},
        {"compensator disabled", [](T&) {}, compensatorTo(u"Disabled"), compensatorShown, compensatorHeld},
        {"compensator enabled again",
         [compensatorTo](T& t) {
             MStatus status;
             ASSERT_EQ(compensatorTo(u"Disabled")(t, &status), 1) << status.displayText().toUtf8();
         },
         compensatorTo(u"Enabled"), compensatorShown, compensatorHeld},
        {"interlock reset", arrangeInterlock, resetInterlocks, interlockShown, interlockHeld},
        {"pane display enabled", [](T&) {}, paneTo(1), paneShown, paneHeld},
        {"pane display disabled",
         [paneTo](T& t) {
             MStatus status;
             ASSERT_EQ(paneTo(1)(t, &status), 1) << status.displayText().toUtf8();
         },
         paneTo(0), paneShown, paneHeld},
        {"hold entry to None", arrangeHold,
         [holdOf](T& t, MStatus* s) {
             return holdOf(t)->getModeChoice().setSelectedObject(t.channel(1)->getNoneMode(), s);
         },
         holdShown, holdHeld},
        {"hold to another mode",
         [arrangeHold](T& t) {
             arrangeHold(t);
             t.other = t.definedInput(4, u"Other Load");
             t.sgMode(1, 2, t.other);
         },
         [holdOf](T& t, MStatus* s) {
             auto* slot = cvCast<SystemControlMode>(t.channel(1)->modeSlots->getItemAt(1));
             return holdOf(t)->getModeChoice().setSelectedObject(slot->getHeldMode(), s);
         },
         holdShown, holdHeld},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // As the controller takes it: the calls it makes.
        startWithChannels(KRMObject::RealController);
        c.arrange(*this);
        ASSERT_FALSE(HasFatalFailure());
        krm_test::clearJournal();
        std::string accepted;
        std::vector<std::string> made;
        {
            RecordedMessages shown;
            MStatus status;
            EXPECT_EQ(c.change(*this, &status), 1) << status.displayText().toUtf8();
            EXPECT_TRUE(shown.texts.empty());
            for (const JournalEntry& entry : krm_test::journal())
                if (std::find(made.begin(), made.end(), entry.call.name) == made.end())
                    made.push_back(entry.call.name);
            accepted = c.shown(*this);
            EXPECT_EQ(accepted, c.held(*this)) << "as the controller takes it";
        }
        EXPECT_FALSE(made.empty()) << "the change makes no controller call";
        for (const std::string& call : made) {
            SCOPED_TRACE(call + " refused");
            startWithChannels(KRMObject::RealController);
            c.arrange(*this);
            ASSERT_FALSE(HasFatalFailure());
            RecordedMessages shown;
            krm_test::injectStatus(call, kRefusal, true);
            MStatus status;
            c.change(*this, &status);
            krm_test::clearInjections();
            const std::string now = c.shown(*this);
            EXPECT_EQ(now, c.held(*this)) << "the window and the controller disagree";
            const bool told = !shown.texts.empty() || !status.isOk();
            if (now != accepted) {
                EXPECT_TRUE(told) << "the change came out otherwise (" << now << ") and nobody was told";
            }
            expectHandlesBackOnRelease();
        }
    }
}

} // namespace

namespace {

// The controller lost a detector's action behind the screen's back (it holds the
// Disabled action where the window shows another one): picking the shown action again
// in its choice arms it on the controller again.
TEST_F(ControllerRefusalsTest, PickingTheShownActionAgainArmsItOnTheController)
{
    struct Repick
    {
        const char* what;
        std::function<OneOfList&(ControllerRefusalsTest&)> choice;
        const char* held;
        std::size_t side;
    };
    const Repick rows[] = {
        {"minimum error", [](ControllerRefusalsTest& t) -> OneOfList& { return t.heldErrorDetector()->getActionChoice(); },
         "SgcErrorActions", 0},
        {"maximum error",
         [](ControllerRefusalsTest& t) -> OneOfList& { return t.heldErrorDetector()->getMaxActionChoice(); },
         "SgcErrorActions", 1},
        {"underpeak",
         [](ControllerRefusalsTest& t) -> OneOfList& {
             return cvCast<UnderPeakDetector>(t.heldChannel()->underPeakDetector)->getActionChoice();
         },
         "UnderPeakActions", 0},
    };
    for (const Repick& row : rows) {
        SCOPED_TRACE(row.what);
        startWithChannels(KRMObject::RealController);
        arrangeWholeChannel();
        ASSERT_FALSE(HasFatalFailure());
        const std::optional<int> armed = storedInt(row.held, {1}, row.side);
        ASSERT_TRUE(armed.has_value());
        ASSERT_NE(*armed, 1);
        krm_test::setProperty(row.held, {int32_t(1)}, {int32_t(1), int32_t(1)});
        OneOfList& choice = row.choice(*this);
        MStatus status;
        EXPECT_EQ(choice.setSelectedIndex(choice.getSelectedIndex(), &status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(storedInt(row.held, {1}, row.side), armed);
        EXPECT_EQ(channelShown(), channelHeld());
    }
}

} // namespace
