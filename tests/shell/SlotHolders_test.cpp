// Every slot holder of a configuration on the real controller, one table: picking the
// type a slot has already keeps its object with its settings, and an object replaced
// (another type and back, or the reset after a load) leaves nothing pointing at the
// old one: the System's fixed actions, each channel's interlock action, the detectors,
// meters, panes and scope channels follow or let go, and the configuration still
// saves and prints.

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/RepairNotice.h"
#include "core/system/SlotHolder.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/PaneModel.h"
#include "displays/PeakValleyMeter.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "outputs/OutputSignal.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CVConfigPreview.h"
#include "signals/CalculatedConstant.h"
#include "signals/InputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>

#include <functional>
#include <string>
#include <vector>

namespace {

class SlotHoldersTest : public NewConfigurationTest
{
protected:
    std::string profileText() const override
    {
        return TestStation::twoChannelStation(runMode());
    }
    int runMode() const override { return KRMObject::RealController; }

    void SetUp() override
    {
        NewConfigurationTest::SetUp();
        // Input 3 (a DC card) a defined Load, channel 1 valid with a PIDF mode on it.
        load = definedInput(3, u"Load");
        ASSERT_NE(load, nullptr);
        MStatus status;
        auto* modeSlot = cvCast<SystemControlMode>(channel(1)->modeSlots->getItemAt(0));
        ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
        mode1 = modeSlot->getHeldMode();
        ASSERT_EQ(mode1->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
        ASSERT_EQ(mode1->feedbackChoice.setSelectedObject(load, &status), 1);
        ASSERT_EQ(channel(1)->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
        ASSERT_EQ(channel(1)->isDefined(), 1);
        // The first pane shows Load, the first scope channel draws it.
        pane = cvCast<PaneModel>(system->paneList->getItemAt(0));
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->linesList.selectObject(load, &status), 1) << status.displayText().toUtf8();
        auto* scope = cvCast<CvScope>(system->scopeList->getItemAt(0));
        ASSERT_NE(scope, nullptr);
        ASSERT_EQ(scope->channelAt(0)->signalList.setSelectedObject(load, &status), 1);
    }

    template <class H> H* holder(MutexGenList* list, int n) const { return cvCast<H>(list->getItemAt(n - 1)); }
    ControlChannel* channel(int n) const
    {
        return holder<SystemControlChannel>(system->channelHardwareList, n)->getHeldChannel();
    }
    Action* action(int n) const { return holder<SystemAction>(system->actionHardwareList, n)->getHeldAction(); }

    // Input slot n (a DC card) made a defined Force input with the first sensor offered.
    InputSignal* definedInput(int n, const char16_t* name)
    {
        return configslots::definedInput(*system, n, name);
    }

    // Nothing the System or a channel holds points at an object its slot no longer holds.
    void expectFollowed() const
    {
        EXPECT_EQ(system->fixedAction1, action(1));
        EXPECT_EQ(system->fixedAction2, action(3));
        EXPECT_EQ(system->fixedAction3, action(4));
        for (int n = 1; n <= system->channelHardwareList->getCount(); ++n)
            EXPECT_EQ(channel(n)->interlockAction, action(4)) << "channel " << n;
    }

    // The configuration saved and read back, and its whole report printed.
    void saveAndPrint()
    {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(system.get());
        ASSERT_TRUE(out.ok());
        VArchiver in;
        ASSERT_TRUE(in.openBufferForRead(out.buffer()));
        std::unique_ptr<System> back(cvCast<System>(in.getObject()));
        ASSERT_NE(back, nullptr);
        back.reset();
        CVConfigPreview preview(system.get(), nullptr, nullptr);
        for (int i = 0; i < CVConfigPreview::kSections; ++i)
            preview.setSectionEnabled(i, 1);
        KRMPort port;
        EXPECT_EQ(preview.printReport(port), 1);
    }

    // One kind of slot holder: its slot, the type it is given with its settings, and
    // another type it can take (none when its type is fixed).
    struct Row
    {
        const char* kind;
        std::function<SlotHolder*()> slot;
        std::function<OneOfList*()> choice;
        const char16_t* type;
        std::function<void(KRMSysObject*)> configure;
        std::function<void(KRMSysObject*)> expectKept;
        const char16_t* other;
    };

    std::vector<Row> rows()
    {
        auto named = [](const char16_t* name) {
            return [name](KRMSysObject* object) { ASSERT_EQ(object->getNameParm().puts(Text(name)), 1); };
        };
        auto keepsName = [](const char16_t* name) {
            return [name](KRMSysObject* object) { EXPECT_EQ(object->getName(), Text(name)); };
        };
        // The fixed kinds, each renamed after its kind ("Stop Disabled", ...).
        auto actionRow = [&](const char* kind, int n, const char16_t* type, const char16_t* name) {
            return Row{kind,
                       [this, n] { return holder<SystemAction>(system->actionHardwareList, n); },
                       [this, n] { return &holder<SystemAction>(system->actionHardwareList, n)->getTypeList(); },
                       type, named(name), keepsName(name), nullptr};
        };
        return {
            {"calculation constant", [this] { return holder<SystemCalculatedConstant>(system->constantHardwareList, 1); },
             [] { return nullptr; }, nullptr,
             [](KRMSysObject* o) {
                 MStatus status;
                 ASSERT_EQ(cvCast<CalculatedConstant>(o)->valueNumber.setValue(2.5f, &status), 1);
             },
             [](KRMSysObject* o) { EXPECT_FLOAT_EQ(cvCast<CalculatedConstant>(o)->valueNumber.getValue(), 2.5f); },
             nullptr},
            {"output", [this] { return holder<SystemOutputSignal>(system->outputHardwareList, 1); },
             [this] { return &holder<SystemOutputSignal>(system->outputHardwareList, 1)->getTypeList(); },
             u"Readout", named(u"Recorder"), keepsName(u"Recorder"), u"None"},
            {"hold action", [this] { return holder<SystemAction>(system->actionHardwareList, 5); },
             [this] { return &holder<SystemAction>(system->actionHardwareList, 5)->getTypeList(); }, u"Hold",
             [this](KRMSysObject* o) {
                 MStatus status;
                 ASSERT_EQ(cvCast<ActionHold>(o)->getModeChoice().setSelectedObject(mode1, &status), 1);
             },
             [this](KRMSysObject* o) { EXPECT_EQ(cvCast<ActionHold>(o)->entry(0).mode, mode1); },
             u"None"},
            actionRow("Disabled action", 1, u"Disabled", u"Stop Disabled"),
            actionRow("Indicate action", 2, u"Indicate", u"Stop Indicate"),
            actionRow("Hydraulics Off action", 3, u"Hydraulics Off", u"Stop Hydraulics Off"),
            actionRow("Interlock action", 4, u"Interlock", u"Stop Interlock"),
            {"meter", [this] { return holder<SystemMeter>(system->meterHardwareList, 1); },
             [this] { return &holder<SystemMeter>(system->meterHardwareList, 1)->getTypeList(); }, u"Peak/Valley",
             [this](KRMSysObject* o) {
                 auto* meter = cvCast<PeakValleyMeter>(o);
                 MStatus status;
                 ASSERT_EQ(meter->getNameParm().puts(Text(u"Peaks")), 1);
                 ASSERT_EQ(meter->signalList.setSelectedObject(load, &status), 1);
                 ASSERT_EQ(meter->sensitivity.setValue(0.5f, &status), 1) << status.displayText().toUtf8();
             },
             [this](KRMSysObject* o) {
                 auto* meter = cvCast<PeakValleyMeter>(o);
                 EXPECT_EQ(meter->getName(), Text(u"Peaks"));
                 EXPECT_EQ(meter->signal, load);
                 EXPECT_FLOAT_EQ(meter->sensitivityValue, 0.5f);
             },
             u"None"},
            {"control channel", [this] { return holder<SystemControlChannel>(system->channelHardwareList, 2); },
             [this] { return &holder<SystemControlChannel>(system->channelHardwareList, 2)->getTypeChoice(); },
             u"Controller", named(u"Torsion"),
             [](KRMSysObject* o) {
                 EXPECT_EQ(o->getName(), Text(u"Torsion"));
                 EXPECT_EQ(cvCast<ControllerCtrlChan>(o)->driveTypeChoice.getSelectedName(), Text(u"371 Valve"));
             },
             u"None"},
            {"control mode", [this] { return cvCast<SystemControlMode>(channel(1)->modeSlots->getItemAt(1)); },
             [this] { return &cvCast<SystemControlMode>(channel(1)->modeSlots->getItemAt(1))->getTypeChoice(); },
             u"PIDF",
             [this](KRMSysObject* o) {
                 MStatus status;
                 auto* mode = cvCast<ControlMode>(o);
                 ASSERT_EQ(mode->getNameParm().puts(Text(u"Force Pod")), 1);
                 ASSERT_EQ(mode->commandSourceChoice.setSelectedName(Text(u"Pod"), &status), 1);
             },
             [](KRMSysObject* o) {
                 EXPECT_EQ(o->getName(), Text(u"Force Pod"));
                 EXPECT_EQ(cvCast<ControlMode>(o)->commandSourceChoice.getSelectedName(), Text(u"Pod"));
             },
             u"None"},
            // Last: the mode, the meter and the hold above read it.
            {"input", [this] { return holder<SystemInputSignal>(system->inputHardwareList, 3); },
             [this] { return &holder<SystemInputSignal>(system->inputHardwareList, 3)->getTypeList(); },
             u"DC Conditioner",
             [](KRMSysObject* o) { ASSERT_EQ(o->getNameParm().puts(Text(u"Force")), 1); },
             [this](KRMSysObject* o) {
                 EXPECT_EQ(o->getName(), Text(u"Force"));
                 EXPECT_EQ(cvCast<KRMValidObject>(o)->isDefined(), 1) << "its sensor stays";
                 EXPECT_EQ(mode1->feedback, o) << "the mode it feeds back keeps it";
             },
             u"None"},
        };
    }

    // Gives the row's slot its type (unless fixed) and its settings; the object.
    KRMSysObject* prepare(const Row& row)
    {
        MStatus status;
        if (row.type && row.choice()->getSelectedName() != Text(row.type)) {
            EXPECT_EQ(row.choice()->setSelectedName(Text(row.type), &status), 1) << status.displayText().toUtf8();
        }
        if (row.kind == std::string("control channel")) {
            EXPECT_EQ(cvCast<ControllerCtrlChan>(row.slot()->getHeldObject())
                          ->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status),
                      1);
        }
        KRMSysObject* object = row.slot()->getHeldObject();
        row.configure(object);
        return object;
    }

    InputSignal* load = nullptr;
    ControlMode* mode1 = nullptr;
    PaneModel* pane = nullptr;
};

TEST_F(SlotHoldersTest, PickingTheTypeASlotHasKeepsItsObjectAndSettings)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.kind);
        KRMSysObject* object = prepare(row);
        if (HasFatalFailure())
            return;
        if (OneOfList* choice = row.choice()) {
            MStatus status;
            EXPECT_EQ(choice->setSelectedName(choice->getSelectedName(), &status), 1);
            EXPECT_EQ(choice->getSelectedName(), Text(row.type));
        } else {
            EXPECT_TRUE(row.slot()->getHeldTypeName().isEmpty()) << "a slot without a type choice";
        }
        EXPECT_EQ(row.slot()->getHeldObject(), object);
        row.expectKept(object);
    }
    expectFollowed();
    saveAndPrint();
}

TEST_F(SlotHoldersTest, AReplacedObjectLeavesNothingPointingAtTheOldOne)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.kind);
        KRMSysObject* object = prepare(row);
        if (HasFatalFailure())
            return;
        MStatus status;
        if (row.other) {
            // Another type and back: a new object of the slot's type.
            ASSERT_EQ(row.choice()->setSelectedName(Text(row.other), &status), 1) << status.displayText().toUtf8();
            ASSERT_EQ(row.choice()->setSelectedName(Text(row.type), &status), 1) << status.displayText().toUtf8();
            // The new object may take the freed one's address: what counts is that nothing
            // kept a pointer to the old one (the save and print below, under AddressSanitizer).
            EXPECT_EQ(row.choice()->getSelectedName(), Text(row.type));
        } else if (row.type) {
            // A fixed type: the reset after a load gives the slot a fresh action.
            const std::string name = object->getName().toUtf8();
            cvCast<KRMObject>(object)->setInError(MStatus(1221));
            ASSERT_EQ(dynamic_cast<KRMObject*>(row.slot())->getErrorStatus(&status), 1);
            // (The fresh action may take the old one's address; the notice tells the reset.)
            EXPECT_NE(RepairNotice::take().toUtf8().find(name + ": the controller refused"),
                      std::string::npos);
        }
        EXPECT_EQ(row.choice() ? row.choice()->getSelectedName() : Text(), row.type ? Text(row.type) : Text());
        expectFollowed();
        saveAndPrint();
    }
    // The new input's limit detector and every detector still find the Disabled action.
    InputSignal* stroke = definedInput(4, u"Stroke");
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(cvCast<LimitDetector>(stroke->limitDetector)->getAction(), action(1));
    // Whatever the error detector fires is an action that a slot holds.
    Action* fired = cvCast<ErrorDetector>(channel(1)->errorDetector)->getAction();
    bool held = false;
    for (int n = 1; n <= system->actionHardwareList->getCount(); ++n)
        held = held || fired == action(n);
    EXPECT_TRUE(held);
    saveAndPrint();
}

} // namespace
