// The meter and scope windows in the view root: their places, table values and menu
// items, the state of a reserved record of an older file, and a record the reader
// refuses, after which the manager still works on the configuration read.

#include "tests/support/WindowCheck.h"
#include "core/system/CorvantaAppClass.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "tests/shell/ProgramFixture.h"

#include "core/objects/MeterVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "displays/CvScope.h"
#include "monitors/MeterDisplay.h"
#include "monitors/MeterEdit.h"
#include "monitors/ScopeDisplay.h"
#include "monitors/ScopeEdit.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"

#include <cstdlib>
#include <functional>

namespace {
using ScriptedModals = windowcheck::ScriptedModals;

// Stored under the meter display's class name: a record of a version no reader knows.
class FutureMeterDisplay : public MeterDisplay
{
public:
    using MeterDisplay::MeterDisplay;
    void putTo(VArchiver& a) override
    {
        ViewManager::putTo(a);
        a.putLong(3);
        a.putObject(getSystem());
        a.putLong(1);
        a.putString(u"a field of a later version");
    }
};
} // namespace

using MonitorWindows = ProgramTest;

TEST_F(MonitorWindows, MonitorWindowsTakeTheirPlacesWithTheTablesValues)
{
    const std::pair<int, const VClass*> places[] = {{ShellSlots::MeterEdit, &MeterEdit::classInfo()},
                                                    {ShellSlots::ScopeEdit, &ScopeEdit::classInfo()},
                                                    {ShellSlots::MeterDisplay, &MeterDisplay::classInfo()},
                                                    {ShellSlots::ScopeDisplay, &ScopeDisplay::classInfo()}};
    for (auto [index, cls] : places) {
        ViewManager* m = views()->viewModelAt(index);
        ASSERT_NE(m, nullptr) << index;
        EXPECT_EQ(m->iam(), cls) << index;
        // The values the table gives the place are the window's own.
        ReservedViewManager reserved(views(), index);
        EXPECT_EQ(m->getCaption(), reserved.getCaption()) << index;
        EXPECT_EQ(m->getMenuText(), reserved.getMenuText()) << index;
        EXPECT_EQ(m->getHelpId(), reserved.getHelpId()) << index;
        EXPECT_EQ(m->getBitmapNames(), reserved.getBitmapNames()) << index;
        EXPECT_EQ(m->getStatusText(), reserved.getCaption()) << index;
        if (index != ShellSlots::ScopeDisplay) {
            EXPECT_EQ(m->getFrame(), reserved.getFrame()) << index;
        }
        ASSERT_NE(m->getMenuItem(), nullptr) << index;
        EXPECT_EQ(m->getMenuItem()->label(), m->getMenuText()) << index;
    }
    // The meter editor opens; the displays wait for a defined meter or scope.
    EXPECT_TRUE(views()->viewModelAt(ShellSlots::MeterEdit)->getMenuItem()->isEnabled());
    EXPECT_FALSE(views()->viewModelAt(ShellSlots::MeterDisplay)->getMenuItem()->isEnabled());
    EXPECT_FALSE(views()->viewModelAt(ShellSlots::ScopeDisplay)->getMenuItem()->isEnabled());
    ASSERT_EQ(views()->viewModelAt(ShellSlots::MeterEdit)->showWindow(), 1);
}

TEST_F(MonitorWindows, ARefusedMeterDisplayRecordLeavesAWorkingManager)
{
    auto* future = new FutureMeterDisplay(system(), views(), views()->viewFont());
    views()->replaceViewManager(ShellSlots::MeterDisplay, future);
    const std::filesystem::path path = dir / "future.cvc";
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1)
        << status.displayText().toUtf8();
    {
        ScriptedModals modals;
        modals.answerMessage(MessageBoxResult::Ok);
        ASSERT_EQ(app->restoreApplication(Text::fromUtf8(path.string()), &status), 1)
            << status.displayText().toUtf8();
        QCoreApplication::processEvents();
        ASSERT_EQ(modals.records().size(), 1u);
        EXPECT_NE(modals.records()[0].text.toUtf8().find("Invalid version of object MeterDisplay."),
                  std::string::npos)
            << modals.records()[0].text;
    }
    auto* d = cvCast<MeterDisplay>(views()->viewModelAt(ShellSlots::MeterDisplay));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getSystem(), system());
    EXPECT_EQ(d->getMeterList(), static_cast<GenList*>(system()->meterValidList));
}

TEST_F(MonitorWindows, AReservedRecordOfAnOlderFileGivesTheMonitorWindowsTheirState)
{
    const char* data = std::getenv("CORVANTA_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "CORVANTA_TEST_DATA is not set (run through ctest)";
    const std::filesystem::path fixture = std::filesystem::path(data) / "shell" / "reserved-places.cvc";
    ASSERT_TRUE(std::filesystem::exists(fixture)) << fixture;
    MStatus status;
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(fixture.string()), &status), 1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    auto* edit = cvCast<MeterEdit>(views()->viewModelAt(ShellSlots::MeterEdit));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getSystem(), system());
    // The file was written before the meter slots and scopes came: the editors bind
    // what the configuration holds and are valid only with something to edit.
    EXPECT_EQ(edit->getMeterChoice().getList(), static_cast<GenList*>(system()->meterHardwareList));
    EXPECT_EQ(edit->isViewValid(), system()->meterHardwareList->getCount() > 0 ? 1 : 0);
    auto* scopes = cvCast<ScopeEdit>(views()->viewModelAt(ShellSlots::ScopeEdit));
    ASSERT_NE(scopes, nullptr);
    EXPECT_EQ(scopes->getSystem(), system());
    EXPECT_EQ(scopes->isViewValid(), system()->scopeList->getCount() > 0 ? 1 : 0);
    EXPECT_NE(cvCast<MeterDisplay>(views()->viewModelAt(ShellSlots::MeterDisplay)), nullptr);
    EXPECT_NE(cvCast<ScopeDisplay>(views()->viewModelAt(ShellSlots::ScopeDisplay)), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
}
