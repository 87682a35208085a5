#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "shell/CorvantaViews.h"
#include "shell/FaultModel.h"
#include "shell/ReservedViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ViewManager.h"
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

// A window that a later part of the program puts at a place reserved today.
class LaterWindow : public ViewManager
{
    CV_CLASS(LaterWindow)
public:
    LaterWindow() = default;
    LaterWindow(System*, CorvantaViews* views, const VFont* font) : ViewManager(views)
    {
        storeViewFont(font);
        ShellSlots::initialize(*this, ShellSlots::SignalDisplay);
        setFrame(VFrame(0, 0, 60, 40));
    }
    int createWindow() override
    {
        auto* window = new OrderedView(this, getFrame(), 0, getViewFont());
        setWindow(window);
        initWindowParms();
        window->show();
        return 1;
    }
};
CV_REGISTER(LaterWindow, ViewManager)

} // namespace

// A file written by this version holds reserved records where the windows still
// to come will be. Read once such a window exists, its manager takes the place and
// the window state of the record (the file is kept as written today).
TEST_F(ConfigurationViews, AFileWithReservedPlacesGivesALaterWindowItsState)
{
    const char* data = std::getenv("CORVANTA_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "CORVANTA_TEST_DATA is not set (run through ctest)";
    const std::filesystem::path fixture = std::filesystem::path(data) / "shell" / "reserved-places.cvc";
    const VFrame moved(130, 90, 450, 206);
    MStatus status;
    if (std::getenv("CORVANTA_WRITE_FIXTURES")) {
        // How the fixture was made: a new configuration, its input display's place
        // given a frame of its own.
        ViewManager* reserved = views()->viewModelAt(ShellSlots::SignalDisplay);
        ASSERT_NE(cvCast<ReservedViewManager>(reserved), nullptr);
        ViewManager::WindowState state = reserved->windowState();
        state.frame = moved;
        reserved->setWindowState(state);
        std::filesystem::create_directories(fixture.parent_path());
        ASSERT_EQ(app->archiveApplication(Text::fromUtf8(fixture.string()), &status), 1);
    }
    ASSERT_TRUE(std::filesystem::exists(fixture)) << fixture;

    // Today: the place stays reserved, with the record's state.
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(fixture.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(cvCast<ReservedViewManager>(views()->viewModelAt(ShellSlots::SignalDisplay)), nullptr);
    EXPECT_EQ(views()->viewModelAt(ShellSlots::SignalDisplay)->getFrame(), moved);

    // Later: the window's manager takes the place and its state.
    ShellSlots::setMaker(ShellSlots::SignalDisplay, [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* {
        return new LaterWindow(s, v, f);
    });
    const int restored = app->restoreApplication(Text::fromUtf8(fixture.string()), &status);
    QCoreApplication::processEvents();
    auto* later = cvCast<LaterWindow>(views()->viewModelAt(ShellSlots::SignalDisplay));
    const VFrame frame = later ? later->getFrame() : VFrame();
    const bool onToolbar = views()->isToolbarItemSelected(ShellSlots::SignalDisplay);
    const int shown = later ? later->showWindow() : 0;
    ShellSlots::setMaker(ShellSlots::SignalDisplay, nullptr);
    ASSERT_EQ(restored, 1) << status.displayText().toUtf8();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(frame, moved);
    EXPECT_TRUE(onToolbar);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
}

TEST_F(ConfigurationViews, ModelOnlyFileAndDamagedViewFooterLoadWithDefaultViews)
{
    ASSERT_NE(views(), nullptr);
    // The fault window was open when the full file was written.
    views()->viewModelAt(ShellSlots::Fault)->showWindow();
    const std::filesystem::path full = dir / "full.cvc";
    const std::filesystem::path model = dir / "model.cvc";
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(full.string()), &status), 1) << status.displayText().toUtf8();
    {
        VArchiver out;
        ASSERT_TRUE(out.openForWrite(VPathString::fromUtf8(model.string())));
        ASSERT_EQ(app->writeModelOnly(out, &status), 1);
        ASSERT_TRUE(out.close());
    }

    // The full file brings the open window back.
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(full.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_NE(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);

    // A model-only file: the default views, main window up, fault window closed.
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(model.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
    EXPECT_NE(views()->getMainWindow(), nullptr);
    EXPECT_EQ(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);

    // A damaged view footer: the file's configuration with default views.
    ASSERT_TRUE(damageLast(full, u"Corvanta 4.0 Model Class Footer", u"Corvanta 4.0 Model Class Fooxer"));
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, Text(u"window layout"));
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(full.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
    EXPECT_NE(views()->getMainWindow(), nullptr);
    EXPECT_EQ(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);
}
