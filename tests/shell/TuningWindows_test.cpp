// The tuning and compensator adjust windows in the view root: their places, menu
// values and System, their records in the configuration file, reserved places of
// older files giving way to them, and a record of another version.
#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "editors/control/CompensatorAdjust.h"
#include "editors/control/CtrlChanAdjust.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CorvantaViews.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

namespace {

using TuningWindows = ProgramTest;

// A tuning window whose record carries version 2 (it writes under its base's name).
class VersionTwoTuning : public CtrlChanAdjust
{
public:
    using CtrlChanAdjust::CtrlChanAdjust;
    // Calls ViewManager::putTo directly, passing over what the classes in between would write, so
    // that the version in the record is the 2 written here. The second long comes after the
    // version, so a reader meets the version first.
    void putTo(VArchiver& a) override
    {
        ViewManager::putTo(a);
        a.putLong(2);
        a.putLong(7);
    }
};

TEST_F(TuningWindows, TheViewRootMakesBothWindowsInTheirPlaces)
{
    ASSERT_NE(views(), nullptr);
    const struct
    {
        int index;
        const char* cls;
        const char16_t* caption;
        const char16_t* menu;
        int help;
    } cases[] = {
        {ShellSlots::CtrlChanAdjust, "CtrlChanAdjust", u"Adjust Tuning", u"&Tuning", 409},
        {ShellSlots::CompensatorAdjust, "CompensatorAdjust", u"Adjust Compensators", u"&Compensators", 418}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        // The cast to the common base lets one loop check both windows; the class name compared
        // below tells which of the two stands at the place.
        auto* m = cvCast<ChannelAdjustWindow>(views()->viewModelAt(c.index));
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->iam()->name(), c.cls);
        EXPECT_EQ(m->getCaption(), Text(c.caption));
        EXPECT_EQ(m->getMenuText(), Text(c.menu));
        EXPECT_EQ(m->getHelpId(), c.help);
        EXPECT_EQ(m->getSystem(), system());
        // The list must be there even with no channel to offer, as the choice is tied to the
        // System's list and not to its contents.
        EXPECT_EQ(m->channelChoice().getList() != nullptr, true);
        // No defined channel in a new configuration: nothing to show.
        EXPECT_EQ(m->isViewValid(), 0);
    }
}

TEST_F(TuningWindows, RecordsComeBackAndReservedPlacesGiveWayKeepingTheirState)
{
    const VFrame moved(120, 80, 300, 200);
    {
        auto* reserved = new ReservedViewManager(views(), ShellSlots::CtrlChanAdjust);
        // The state is read, changed and set back as a whole, so only the frame differs from what
        // the reserved place had.
        ViewManager::WindowState state = reserved->windowState();
        state.frame = moved;
        reserved->setWindowState(state);
        // The swap has to come before fileBytes(), so that the file carries the reserved place's
        // record and not that of the real window.
        views()->replaceViewManager(ShellSlots::CtrlChanAdjust, reserved);
    }
    MStatus status;
    ASSERT_EQ(open(writeFile("reserved.cvc", fileBytes()), status), 1) << status.displayText().toUtf8();
    // Looked up after open(), which brings in the System and windows of the file; a pointer taken
    // earlier must not be used here.
    auto* tuning = cvCast<CtrlChanAdjust>(views()->viewModelAt(ShellSlots::CtrlChanAdjust));
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->getFrame(), moved);
    EXPECT_EQ(tuning->getSystem(), system());
    EXPECT_EQ(tuning->getCaption(), Text(u"Adjust Tuning"));

    // Written again with the real managers, both come back with the new System.
    ASSERT_EQ(open(writeFile("again.cvc", fileBytes()), status), 1) << status.displayText().toUtf8();
    for (int index : {ShellSlots::CtrlChanAdjust, ShellSlots::CompensatorAdjust}) {
        auto* m = cvCast<ChannelAdjustWindow>(views()->viewModelAt(index));
        ASSERT_NE(m, nullptr) << index;
        EXPECT_EQ(m->getSystem(), system()) << index;
        EXPECT_EQ(m->channelChoice().getList() != nullptr, true) << index;
        EXPECT_EQ(m->getMenuText().isEmpty(), false) << index;
    }
    // In the first file the frame stood in the reserved place's record; this time it has passed
    // through the tuning window's own record.
    EXPECT_EQ(cvCast<CtrlChanAdjust>(views()->viewModelAt(ShellSlots::CtrlChanAdjust))->getFrame(), moved);
}

TEST_F(TuningWindows, ARecordOfAnotherVersionLeavesAWorkingManager)
{
    views()->replaceViewManager(ShellSlots::CtrlChanAdjust, new VersionTwoTuning(system(), views(), nullptr));
    // The bytes are taken while the version 2 window stands in its place. The message is expected
    // only from the open() that follows.
    const std::string bytes = fileBytes();
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, Text(u"Invalid version of object CtrlChanAdjust."));
    MStatus status;
    // The result is left unchecked on purpose of scope: the test is about the message and the
    // manager that stands there afterwards.
    open(writeFile("version2.cvc", bytes), status);
    ASSERT_NE(views(), nullptr);
    auto* tuning = cvCast<CtrlChanAdjust>(views()->viewModelAt(ShellSlots::CtrlChanAdjust));
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->getSystem(), system()) << "the System of the view root";
    // The cast gives both sides the same pointer type. An equal pointer means the choice works on
    // the current System's channels.
    EXPECT_EQ(tuning->channelChoice().getList(), static_cast<GenList*>(system()->channelValidList));
    EXPECT_EQ(tuning->getCaption(), Text(u"Adjust Tuning"));
}

} // namespace

namespace {

// A defined controller channel: a DC input on slot 3 feeding a PIDF mode on the
// segment generator, and a 371 drive.
ControlChannel* definedChannel(System& s)
{
    // Slots count from 0 here, so item 2 is slot 3. The signal exists only once a type has been
    // chosen, so the type comes before getHeldSignal().
    auto* inputSlot = cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(2));
    if (!inputSlot || !inputSlot->getTypeList().setSelectedName(Text(u"DC Conditioner")))
        return nullptr;
    auto* load = cvCast<SensorInputSignal>(inputSlot->getHeldSignal());
    MStatus status;
    load->dimensionList.setSelectedName(Text(u"Force"), &status);
    // Takes the name at index 1, the second entry counting from 0. The item carries that name and
    // a null object, so the sensor is picked by name.
    ListItem sensor(load->getSensorList()->getList()->getItemNameAt(1), nullptr);
    load->selectSensor(&sensor, &status);
    ControlChannel* channel =
        cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(0))->getHeldChannel();
    auto* modeSlot = cvCast<SystemControlMode>(channel->modeSlots->getItemAt(0));
    // The type comes first, because the held mode fetched on the next line is the one this choice
    // puts in the slot; its source and feedback can be set only after that.
    modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status);
    ControlMode* pidf = modeSlot->getHeldMode();
    pidf->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status);
    pidf->feedbackChoice.setSelectedObject(load, &status);
    channel->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status);
    // The statuses of the steps above are not looked at one by one. A channel that did not end up
    // defined gives null, which the caller's ASSERT reports.
    return channel->isDefined() ? channel : nullptr;
}

} // namespace

TEST_F(TuningWindows, AnOpenTuningWindowOpensAgainWithItsConfiguration)
{
    // Without a defined channel the window has nothing to show and its view is not valid, so the
    // channel must be set up before showWindow().
    ASSERT_NE(definedChannel(*system()), nullptr);
    ViewManager* tuning = views()->viewModelAt(ShellSlots::CtrlChanAdjust);
    ASSERT_EQ(tuning->showWindow(), 1);
    MStatus status;
    // The file is written while the window is open, so its record carries that state. The old
    // pointer belongs to the windows before open(), hence the new lookup below.
    ASSERT_EQ(open(writeFile("tuning.cvc", fileBytes()), status), 1) << status.displayText().toUtf8();
    auto* again = cvCast<CtrlChanAdjust>(views()->viewModelAt(ShellSlots::CtrlChanAdjust));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getWindow(), nullptr) << "the tuning window was open when the file was written";
}
