/*
 * Defines three Controller channels with different drive types, then leads the channel editor, the
 * mode editor and the drive window in turn through a series of selections. At each stop
 * pictureWindow saves the window as a PNG and checks its geometry. The steps build on each other:
 * channel 2 loses its Controller type after the first picture and channel 3 changes its drive near
 * the end, so the order of the pictures matters.
 */
#include "ControlWindowsFixture.h"

#include "platform/viewutil/TrigButton.h"

#include <QDir>
#include <QTemporaryDir>

using namespace ctrledit;

// Writes pictures of the control editors and the drive window into the folder named by
// CORVANTA_SCREENSHOTS (scripts/screenshots); without it, into a temporary folder. Each
// window pictured is checked as an operator would look at it at 8, 12 and 16 points.
class ScreenshotsOfControlEditors : public ControlWindowsTest
{
protected:
    void SetUp() override
    {
        ControlWindowsTest::SetUp();
        folder = windowcheck::screenshotFolder(temp);
    }

    // Sets the standard font and full size first, so the picture does not depend on what was shown
    // before. Events are processed before the probe looks, because Qt delivers show and layout
    // work through its event loop. expectLooksRight comes last since it changes the font; it ends
    // on the standard one.
    void pictureWindow(ViewManager& m, const std::string& name)
    {
        const VFont standard;
        m.setViewFont(&standard);
        if (m.getWindow())
            m.getWindow()->setViewFont(&standard);
        auto* w = windowOf(m);
        ASSERT_NE(w, nullptr) << name;
        w->setMaxSize();
        w->show();
        QCoreApplication::processEvents();
        WindowProbe probe(w);
        EXPECT_TRUE(probe.savePng(folder + QStringLiteral("/control-") + QString::fromStdString(name) +
                                  QStringLiteral(".png")))
            << name;
        for (const std::string& p : probe.geometryProblems())
            ADD_FAILURE() << name << ": " << p;
        expectLooksRight(m, name);
    }

    QTemporaryDir temp;
    QString folder;
};

TEST_F(ScreenshotsOfControlEditors, ControlEditorsAndDriveWindow)
{
    makeDefined(1, 1);
    makeDefined(2, 2);
    makeDefined(3, 3);
    makeManagers();

    ASSERT_EQ(chanEdit->showWindow(), 1);
    ASSERT_EQ(chanEdit->channelChoice().setSelectedObject(channelSlot(1)), 1);
    pictureWindow(*chanEdit, "channel-editor-controller");
    ASSERT_EQ(channelSlot(2)->getTypeChoice().setSelectedName(Text::resource(7000)), 1);
    ASSERT_EQ(chanEdit->channelChoice().setSelectedObject(channelSlot(2)), 1);
    pictureWindow(*chanEdit, "channel-editor-none");

    ASSERT_EQ(modeEdit->showWindow(), 1);
    ASSERT_EQ(modeEdit->channelChoice().setSelectedObject(channelSlot(1)), 1);
    makeMode(1, 2, ControlMode::TypeCASC);
    makeMode(1, 3, ControlMode::TypeCLC);
    // Slot 1 holds the PIDF mode from makeDefined, slots 2 and 3 were filled just above, and slot
    // 4 was never given a type.
    const std::pair<int, const char*> modes[] = {{1, "mode-editor-pidf"}, {2, "mode-editor-casc"},
                                                 {3, "mode-editor-clc"}, {4, "mode-editor-none"}};
    for (auto [slot, name] : modes) {
        ASSERT_EQ(modeEdit->modeChoice().setSelectedObject(modeSlot(1, slot)), 1);
        pictureWindow(*modeEdit, name);
    }

    ASSERT_EQ(valve->showWindow(), 1);
    const std::pair<int, const char*> drives[] = {{1, "drive-371"}, {3, "drive-375"}};
    for (auto [channelNumber, name] : drives) {
        ASSERT_EQ(valve->channelChoice().setSelectedObject(controller(channelNumber)), 1);
        pictureWindow(*valve, name);
        auto buttons = WindowProbe(windowOf(*valve)).all<TrigButton>();
        ASSERT_EQ(buttons.size(), 1u);
        buttons[0]->press();
        pictureWindow(*valve, std::string(name) + "-setup");
    }
    ASSERT_EQ(valve->channelChoice().setSelectedObject(controller(3)), 1);
    // Channel 2 had this drive type but is no longer a Controller channel, so channel 3 takes it
    // while the window shows it.
    chooseDrive(3, 2);
    pictureWindow(*valve, "drive-dual-371");
    WindowProbe(windowOf(*valve)).all<TrigButton>()[0]->press();
    pictureWindow(*valve, "drive-dual-371-setup");
}
