// The station rows of the main window on the program's own configuration: a real
// controller channel gets its row once it has a drive and a defined mode, showing
// its name and current mode, and loses it when the mode goes again.
#include "ProgramFixture.h"

#include "control/ControlChannel.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/StationView.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/WindowCheck.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class ScreenshotsOfTheProgram : public ProgramTest
{
protected:
    ControlChannel* channel(int n) const
    {
        auto* slot = cvCast<SystemControlChannel>(system()->channelHardwareList->getItemAt(n - 1));
        return slot ? slot->getHeldChannel() : nullptr;
    }

    // Input slot n (a DC card) made a defined Force input with the first sensor offered.
    InputSignal* definedInput(int n, const char16_t* name)
    {
        return configslots::definedInput(*system(), n, name);
    }

    std::vector<StationView*> rows() const
    {
        return WindowProbe(views()->getMainWindow()).all<StationView>();
    }
};

} // namespace

TEST_F(ScreenshotsOfTheProgram, AControllerChannelWithADriveAndADefinedModeGetsItsStationRow)
{
    QWidget* window = views()->getMainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    QCoreApplication::processEvents();
    ControlChannel* axial = channel(1);
    ASSERT_NE(axial, nullptr);
    EXPECT_TRUE(rows().empty()) << "a new configuration's channels have no defined mode";

    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    auto* modeSlot = cvCast<SystemControlMode>(axial->modeSlots->getItemAt(0));
    ASSERT_NE(modeSlot, nullptr);
    MStatus status;
    ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
    auto* pidf = cvCast<PIDF>(modeSlot->getHeldMode());
    ASSERT_NE(pidf, nullptr);
    ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
    ASSERT_EQ(pidf->feedbackChoice.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(axial->getNameParm().puts(Text(u"Axial")), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rows().empty()) << "a channel without a drive does not run";
    ASSERT_EQ(axial->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();

    std::vector<StationView*> shown = rows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->getChannel(), axial);
    WindowProbe probe(window);
    EXPECT_NE(probe.byParameter(&axial->currentModeChoice), nullptr);
    EXPECT_NE(probe.byParameter(&axial->podModeChoice), nullptr);
    for (const std::string& problem : probe.geometryProblems())
        ADD_FAILURE() << problem;

    QTemporaryDir temp;
    const QString folder = windowcheck::screenshotFolder(temp);
    EXPECT_TRUE(probe.savePng(folder + QStringLiteral("/shell-main-window-channel.png")));

    // The mode made None again: the channel has nothing to run and its row goes.
    ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rows().empty());
}
