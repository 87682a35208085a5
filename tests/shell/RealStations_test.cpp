// The main window's station rows on a new configuration built as the program builds
// one: its real control channels, once defined, each get a row showing their own
// current mode, pod state and next pod mode.
#include "ShellFixture.h"

#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/StationView.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/TestStation.h"

#include <QDir>
#include <algorithm>
#include <QTemporaryDir>

namespace {

// Builds a new System under a test station profile, defines two of its control channels through
// their choice lists, and checks the rows the main window then shows for them. SetUp has the app
// adopt the System without views, so that the channels can be defined first; the test then adopts
// the same System again, this time with views, and reads the rows from the main window. The
// station is set up before the System is initialised and is released after the app.
class RealStations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        station.emplace(TestStation::profile("915", "Standard", 2));
        auto* system = new System();
        MStatus status;
        ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
        app = std::make_unique<shelltest::ShellApp>();
        app->adopt(system, nullptr);
    }
    // Events still pending once the app is gone are handled while the station still exists.
    void TearDown() override
    {
        app.reset();
        QCoreApplication::processEvents();
        station.reset();
    }

    System* system() const { return app->system(); }
    // Channels count from 1 and the list from 0, so channel 2 is item 1. Gives null when the slot
    // or what it holds is of another class.
    ControllerCtrlChan* channel(int n) const
    {
        auto* slot = cvCast<SystemControlChannel>(system()->channelHardwareList->getItemAt(n - 1));
        return slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
    }

    // Channel n defined: a Force input on card slot `slot`, a PIDF mode under the
    // segment generator (and one under the pod) and a 371 valve.
    void defineChannel(int n, int slot, const char16_t* name)
    {
        // Card slots also count from 1: slot 3 is item 2 of the input list.
        auto* inputSlot = cvCast<SystemInputSignal>(system()->inputHardwareList->getItemAt(slot - 1));
        ASSERT_NE(inputSlot, nullptr);
        // The type is chosen before the held signal is fetched, since the checks below need the
        // slot to hold a SensorInputSignal.
        ASSERT_EQ(inputSlot->getTypeList().setSelectedName(Text(u"DC Conditioner")), 1);
        auto* input = cvCast<SensorInputSignal>(inputSlot->getHeldSignal());
        ASSERT_NE(input, nullptr);
        MStatus status;
        input->getNameParm().puts(Text(name));
        input->dimensionList.setSelectedName(Text(u"Force"), &status);
        OneOfList* sensors = input->getSensorList();
        // Entry 1, the second of the list, is picked below, so the list needs at least two.
        ASSERT_TRUE(sensors && sensors->getCount() > 1);
        ListItem pick(sensors->getList()->getItemNameAt(1), nullptr);
        ASSERT_EQ(input->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
        // Used without a null check: the caller makes sure first that channel n exists.
        ControllerCtrlChan* ch = channel(n);
        for (auto [m, source] : {std::pair{1, u"Segment Generator"}, std::pair{2, u"Pod"}}) {
            auto* modeSlot = cvCast<SystemControlMode>(ch->modeSlots->getItemAt(m - 1));
            ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
            ControlMode* mode = modeSlot->getHeldMode();
            ASSERT_EQ(mode->commandSourceChoice.setSelectedName(Text(source), &status), 1);
            // Feedback is picked by object, not by name, so the input has to be set up before the
            // modes.
            ASSERT_EQ(mode->feedbackChoice.setSelectedObject(input, &status), 1) << status.displayText().toUtf8();
        }
        ASSERT_EQ(ch->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
        ASSERT_EQ(ch->isDefined(), 1);
    }

    // Declared before the app, so that it is also destroyed after it.
    std::optional<TestStation> station;
    std::unique_ptr<shelltest::ShellApp> app;
};

Text boxText(StationView* row, int index)
{
    int n = 0;
    for (QObject* child : row->children())
        if (auto* box = dynamic_cast<TextBxView*>(child))
            if (n++ == index)
                return box->getText();
    return Text(u"<none>");
}

TEST_F(RealStations, DefinedChannelsOfANewConfigurationGetTheirRows)
{
    ASSERT_NE(channel(1), nullptr);
    ASSERT_NE(channel(2), nullptr);
    defineChannel(1, 3, u"Axial Load");
    defineChannel(2, 4, u"Torsion Load");
    // Only channel 2 is renamed, so the titles below cover both a name left as it was and a
    // changed one. "Axial Load" and "Torsion Load" name the inputs, not the channels.
    ASSERT_EQ(channel(2)->getNameParm().puts(Text(u"Torsion")), 1);
    channel(1)->setCurrentMode(1);
    app->adopt(system(), new CorvantaViews(app.get(), system()));
    OrderedAppView* main = app->root()->getMainWindow();
    ASSERT_NE(main, nullptr);
    // The stations stand in rows 1 and 2, after row 0.
    ASSERT_EQ(main->getNumRows(), 3);
    auto* first = cvCast<StationView>(main->controlAt(1, 0));
    auto* second = cvCast<StationView>(main->controlAt(2, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getChannel(), channel(1));
    EXPECT_EQ(first->groupTitle(), Text(u"Control Channel 1"));
    EXPECT_EQ(second->groupTitle(), Text(u"Torsion"));
    ASSERT_NE(first->nextModeBox(), nullptr);
    // The current mode and the pod state are the channel's own.
    std::vector<Text> shown;
    // The texts are gathered first and then searched, so the order of the boxes in the row does
    // not matter.
    for (int i = 0; i < 3; ++i)
        shown.push_back(boxText(first, i));
    EXPECT_NE(std::find(shown.begin(), shown.end(), Text(u"Control Mode 1")), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), Text(u"Off")), shown.end());

    // Stays in scope until the picture is written, as the folder may lie inside it.
    QTemporaryDir temp;
    const QString folder = windowcheck::screenshotFolder(temp);
    main->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(WindowProbe(main).savePng(folder + QStringLiteral("/shell-station-rows.png")));
}

} // namespace
