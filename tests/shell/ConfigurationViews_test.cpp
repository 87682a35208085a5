#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "editors/control/CtrlChanEdit.h"
#include "editors/control/CtrlModeEdit.h"
#include "editors/control/ValveAdjust.h"
#include "editors/signals/CalcConstEdit.h"
#include "editors/signals/OutputSignalEdit.h"
#include "editors/signals/SignalAdjust.h"
#include "editors/signals/SignalDisplay.h"
#include "editors/signals/SignalEdit.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "shell/CorvantaViews.h"
#include "shell/FaultModel.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/ArchiveSurgery.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using ConfigurationViews = ProgramTest;

// Replaces the last occurrence of `from` (UTF-16) in the file by `to`, of the same
// length; the file's checksum is made to fit, so only the text is damaged.
bool damageLast(const std::filesystem::path& file, std::u16string_view from, std::u16string_view to)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto encode = [](std::u16string_view s) {
        std::string out;
        for (char16_t c : s) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        return out;
    };
    const std::string a = encode(from);
    const std::size_t at = bytes.rfind(a);
    if (at == std::string::npos)
        return false;
    bytes.replace(at, a.size(), encode(to));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << ArchiveSurgery::resealed(bytes);
    return true;
}

} // namespace

// A file written before the input-signal windows existed holds reserved records in
// their places (4, 13 and 18). Read now, the windows' managers take those places
// and the window state of the records (the file is kept as it was written).
TEST_F(ConfigurationViews, AFileWithReservedPlacesGivesTheInputSignalWindowsTheirState)
{
    const char* data = std::getenv("CORVANTA_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "CORVANTA_TEST_DATA is not set (run through ctest)";
    const std::filesystem::path fixture = std::filesystem::path(data) / "shell" / "reserved-places.cvc";
    const VFrame moved(130, 90, 450, 206);
    ASSERT_TRUE(std::filesystem::exists(fixture)) << fixture;
    {
        // The fixture holds reserved records in these places.
        std::ifstream in(fixture, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(bytes.find("ReservedViewManager"), std::string::npos);
    }

    MStatus status;
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(fixture.string()), &status), 1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
    EXPECT_NE(cvCast<SignalEdit>(views()->viewModelAt(ShellSlots::SignalEdit)), nullptr);
    EXPECT_NE(cvCast<SignalAdjust>(views()->viewModelAt(ShellSlots::SignalAdjust)), nullptr);
    auto* display = cvCast<SignalDisplay>(views()->viewModelAt(ShellSlots::SignalDisplay));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getFrame(), moved);
    EXPECT_TRUE(views()->isToolbarItemSelected(ShellSlots::SignalDisplay));
    // The managers work on the configuration read: the editor on its first slot.
    auto* edit = cvCast<SignalEdit>(views()->viewModelAt(ShellSlots::SignalEdit));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getSystem(), system());
    EXPECT_EQ(edit->showWindow(), 1);
    EXPECT_NE(edit->getCurrentSlot(), nullptr);
    // So do the control editors and the drive window in their places.
    auto* channels = cvCast<CtrlChanEdit>(views()->viewModelAt(ShellSlots::CtrlChanEdit));
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->getSystem(), system());
    // The bar offers the channel slots under their channels' names.
    const auto slotsOffered = [](OneOfList& choice) -> GenList* {
        auto* names = dynamic_cast<HeldNameList*>(choice.getList());
        return names ? names->followedSlots() : nullptr;
    };
    EXPECT_EQ(slotsOffered(channels->channelChoice()), system()->channelHardwareList);
    EXPECT_EQ(channels->getSelectedHolder() != nullptr, system()->channelHardwareList->getCount() > 0);
    auto* modes = cvCast<CtrlModeEdit>(views()->viewModelAt(ShellSlots::CtrlModeEdit));
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(slotsOffered(modes->channelChoice()), system()->channelHardwareList);
    auto* drive = cvCast<ValveAdjust>(views()->viewModelAt(ShellSlots::ValveAdjust));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->getSystem(), system());
    EXPECT_EQ(drive->channelChoice().getList(), system()->channelValidList);
    // So do the constant and output editors in their places.
    auto* constants = cvCast<CalcConstEdit>(views()->viewModelAt(ShellSlots::CalcConstEdit));
    ASSERT_NE(constants, nullptr);
    EXPECT_EQ(constants->showWindow(), 1);
    EXPECT_NE(constants->getCurrentSlot(), nullptr);
    auto* outputs = cvCast<OutputSignalEdit>(views()->viewModelAt(ShellSlots::OutputSignalEdit));
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(outputs->showWindow(), 1);
    // This file's System has no output slots: the editor opens and binds nothing.
    EXPECT_EQ(outputs->getCurrentSlot() != nullptr, system()->outputHardwareList->getCount() > 0);
}

TEST_F(ConfigurationViews, ModelOnlyFileAndDamagedViewFooterLoadWithDefaultViews)
{
    ASSERT_NE(views(), nullptr);
    // The fault window was open when the full file was written.
    views()->viewModelAt(ShellSlots::Fault)->showWindow();
    const std::filesystem::path full = dir / "full.cvc";
    const std::filesystem::path model = dir / "model.cvc";
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(full.string()), &status), 1)
        << status.displayText().toUtf8();
    {
        VArchiver out;
        ASSERT_TRUE(out.openForWrite(VPathString::fromUtf8(model.string())));
        ASSERT_EQ(app->writeModelOnly(out, &status), 1);
        ASSERT_TRUE(out.close());
    }

    // The full file brings the open window back.
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(full.string()), &status), 1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_NE(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);

    // A model-only file: the default views, main window up, fault window closed.
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(model.string()), &status), 1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
    EXPECT_NE(views()->getMainWindow(), nullptr);
    EXPECT_EQ(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);

    // A damaged view footer: the file's configuration with default views.
    ASSERT_TRUE(damageLast(full, u"Corvanta 4.0 Model Class Footer", u"Corvanta 4.0 Model Class Fooxer"));
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, Text(u"window layout"));
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(full.string()), &status), 1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
    EXPECT_NE(views()->getMainWindow(), nullptr);
    EXPECT_EQ(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);
}
