// File > Open of a file whose windows are the ones open keeps the rows of "Display
// Input Signals" and "Display Meters" on the screen: every row control is the widget
// that stood there, bound to the file's object, and where the file shows what the
// screen showed nothing is painted again; a value the file changed shows in its kept
// control, and the operator's edits through the kept rows reach the file's objects.
// Built on the program's application object and view root, in total simulation, on a
// configuration with inputs and meters of every kind.

#include "control/ControlChannel.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/Meter.h"
#include "editors/signals/PanelCalculationView.h"
#include "editors/signals/PanelExternalView.h"
#include "editors/signals/PanelInputSignalView.h"
#include "editors/signals/PanelTitleView.h"
#include "monitors/MeterDispView.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VMenuItem.h"
#include "shell/CorvantaViews.h"
#include "shell/HydState.h"
#include "shell/ShellSlots.h"
#include "shell/StationView.h"
#include "signals/CondInputSignal.h"
#include "signals/ExternalInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/shell/PaintCounter.h"
#include "tests/shell/ShellViewRoot.h"

#include <QComboBox>
#include <QResizeEvent>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class KeptDisplayRowsTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startProgram(TestStation::profile("915", "Standard"), KRMObject::TotalSim, shellViewRoot));
        // Input 8 is a load washer: its row has a zero button.
        krm_test::setProperty("LoadWasher", {int32_t(8)}, {int32_t(1)});
        ASSERT_EQ(EveryKind::populate(system()), "");
        // The external inputs are defined with a sensor of their dimension.
        for (auto [n, dimension] : {std::pair{7, u"Length"}, std::pair{8, u"Force"}})
            ASSERT_NO_FATAL_FAILURE(giveSensor(n, dimension));
        for (int slot : {ShellSlots::SignalDisplay, ShellSlots::MeterDisplay})
            ASSERT_NO_FATAL_FAILURE(showFromMenu<OrderedView>(slot));
        save("every.cvc");
        openFromFileMenu("every.cvc");
        letGo();
    }
    void TearDown() override { endProgram(); }

    // The controls of the rows of both windows, row by row.
    std::vector<QPointer<VWindow>> rowControls()
    {
        std::vector<QPointer<VWindow>> out;
        for (int slot : {ShellSlots::SignalDisplay, ShellSlots::MeterDisplay})
            if (OrderedView* w = window(slot))
                for (int r = 0; r < w->getNumRows(); ++r)
                    for (int c = 0; c < w->getNumControls(r); ++c)
                        out.push_back(w->controlAt(r, c));
        return out;
    }
    std::vector<PanelCalculationView*> signalRows()
    {
        std::vector<PanelCalculationView*> out;
        OrderedView* w = window(ShellSlots::SignalDisplay);
        for (int r = 0; w && r < w->getNumRows(); ++r)
            if (auto* row = dynamic_cast<PanelCalculationView*>(w->controlAt(r, 0)))
                out.push_back(row);
        return out;
    }
    std::vector<MeterDispView*> meterViews()
    {
        std::vector<MeterDispView*> out;
        OrderedView* w = window(ShellSlots::MeterDisplay);
        for (int r = 0; w && r < w->getNumRows(); ++r)
            for (int c = 0; c < w->getNumControls(r); ++c)
                if (auto* view = dynamic_cast<MeterDispView*>(w->controlAt(r, c)))
                    out.push_back(view);
        return out;
    }
    PanelCalculationView* rowNamed(const char* name)
    {
        for (PanelCalculationView* row : signalRows())
            if (row->nameButton()->getButtonText() == Text::fromUtf8(name))
                return row;
        return nullptr;
    }
    // The held input of hardware slot `n` of the configuration on screen.
    InputSignal* input(int n)
    {
        return cvCast<SystemInputSignal>(system().inputHardwareList->getItemAt(n - 1))->getHeldSignal();
    }

    void giveSensor(int n, const char16_t* dimension)
    {
        auto* in = cvCast<SensorInputSignal>(input(n));
        ASSERT_NE(in, nullptr);
        MStatus status;
        ASSERT_EQ(in->dimensionList.setSelectedName(Text(dimension), &status), 1) << status.displayText().toUtf8();
        OneOfList* sensors = in->getSensorList();
        ASSERT_TRUE(sensors && sensors->getCount() > 0);
        ListItem pick(sensors->getList()->getItemNameAt(0), nullptr);
        ASSERT_EQ(in->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
        in->freeSensorList();
        ASSERT_EQ(in->isDefined(), 1);
    }

    // What the rows show: the name buttons, and the meters' titles and labels.
    std::vector<std::string> namesShown()
    {
        std::vector<std::string> out;
        for (PanelCalculationView* row : signalRows())
            out.push_back(row->nameButton()->getButtonText().toUtf8());
        return out;
    }
    std::vector<std::string> metersShown()
    {
        std::vector<std::string> out;
        for (MeterDispView* view : meterViews()) {
            std::string shown = view->groupTitle().toUtf8();
            if (auto* label = dynamic_cast<TextBxView*>(view->labelControl(0)))
                shown += ": " + label->getText().toUtf8();
            out.push_back(shown);
        }
        return out;
    }
    // Every row and control of the windows is bound to the configuration on screen.
    void expectBoundToTheConfigurationOnScreen()
    {
        std::set<const VObject*> inputs, meters;
        for (int i = 0; i < system().inputValidList->getCount(); ++i)
            inputs.insert(system().inputValidList->getItemAt(i));
        for (int i = 0; i < system().meterValidList->getCount(); ++i)
            meters.insert(system().meterValidList->getItemAt(i));
        for (PanelCalculationView* row : signalRows()) {
            InputSignal* signal = row->getSignal();
            ASSERT_TRUE(inputs.count(signal)) << row->nameButton()->getButtonText().toUtf8();
            EXPECT_EQ(row->nameButton()->getParameter(), &signal->nameTrigger);
            EXPECT_EQ(row->valueBox()->getParameter(), &signal->valueNumber);
            EXPECT_EQ(row->unitBox()->getParameter(), &signal->unitList);
            if (auto* conditioned = dynamic_cast<PanelInputSignalView*>(row)) {
                auto* c = cvCast<CondInputSignal>(signal);
                EXPECT_EQ(conditioned->zeroButton()->getParameter(), &c->autoZeroTrigger);
                EXPECT_EQ(conditioned->rangeChoice()->getParameter(), &c->rangeList);
            }
            if (auto* external = dynamic_cast<PanelExternalView*>(row)) {
                auto* e = cvCast<ExternalInput>(signal);
                EXPECT_EQ(external->rangeChoice()->getParameter(), &e->rangeList);
                if (external->zeroButton()) {
                    EXPECT_EQ(external->zeroButton()->getParameter(), &e->getAutoZeroTrigger());
                }
            }
        }
        for (MeterDispView* view : meterViews()) {
            ASSERT_TRUE(meters.count(view->getMeter()));
            EXPECT_EQ(view->valueBox(0)->getParameter(), &view->getMeter()->value1Number);
            EXPECT_EQ(view->unitBox(1)->getParameter(), &view->getMeter()->value2Number);
        }
    }

    // The names EveryKind gives the inputs, in the order they were defined, and its
    // meters' titles and first labels.
    const std::vector<std::string> names{"Stroke", "Load", "Accel Load", "Stress", "Temperature", "Washer"};
    const std::vector<std::string> meterTexts{"Timed: Load", "Load", "Stroke", "Stroke"};
};

} // namespace

TEST_F(KeptDisplayRowsTest, TheSameFileKeepsEveryRowControlUnpaintedAndBindsItToTheFileObjects)
{
    const std::vector<QPointer<VWindow>> before = rowControls();
    // The title strip, a row per input, a view per meter.
    ASSERT_EQ(before.size(), 1u + names.size() + meterTexts.size());
    ASSERT_EQ(namesShown(), names);
    ASSERT_EQ(metersShown(), meterTexts);
    System* replaced = &system();
    // Every row control of both windows: the meter display's menu bar and toolbar are
    // filled again in place, and its rows do not move.
    const PaintCounter counter(before);
    openFromFileMenu("every.cvc");
    letGo();
    ASSERT_NE(&system(), replaced);
    const std::vector<QPointer<VWindow>> after = rowControls();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(before[i].isNull());
        EXPECT_EQ(after[i], before[i]);
        EXPECT_TRUE(after[i]->isVisible());
    }
    EXPECT_EQ(counter.painted.size(), 0u);
    EXPECT_EQ(namesShown(), names);
    EXPECT_EQ(metersShown(), meterTexts);
    ASSERT_NO_FATAL_FAILURE(expectBoundToTheConfigurationOnScreen());

    // The operator's zero and range pick in a kept row go to the file's input, and a
    // rename of it reaches the row's name button.
    auto* load = cvCast<CondInputSignal>(input(2));
    ASSERT_NE(load, nullptr);
    // (Each may redefine the input, and the rows are then built anew: the row is
    // looked for again.)
    auto loadRow = [this](const char* name) { return dynamic_cast<PanelInputSignalView*>(rowNamed(name)); };
    ASSERT_NE(loadRow("Load"), nullptr);
    ASSERT_NE(load->zeroOffsetNumber.getValue(), 80.0f);
    EXPECT_EQ(loadRow("Load")->zeroButton()->press(), 1);
    EXPECT_EQ(load->zeroOffsetNumber.getValue(), 80.0f) << "the simulation's zero";
    const int other = load->rangeList.getSelectedIndex() == 0 ? 1 : 0;
    ASSERT_GT(load->rangeList.getCount(), 1);
    ASSERT_NE(loadRow("Load"), nullptr);
    ASSERT_EQ(loadRow("Load")->rangeChoice()->choose(other), 1);
    EXPECT_EQ(load->rangeList.getSelectedIndex(), other);
    ASSERT_EQ(load->getNameParm().puts(Text(u"Main Load")), 1);
    EXPECT_NE(loadRow("Main Load"), nullptr);
}

TEST_F(KeptDisplayRowsTest, AValueTheFileChangedShowsInItsKeptControl)
{
    // Another file: Load renamed, the span/mean meter on Load in place of Stroke.
    ASSERT_EQ(input(2)->getNameParm().puts(Text(u"Main Load")), 1);
    auto* spanMean = cvCast<Meter>(system().meterValidList->getItemAt(2));
    ASSERT_NE(spanMean, nullptr);
    MStatus status;
    ASSERT_EQ(spanMean->signalList.setSelectedObject(input(2), &status), 1) << status.displayText().toUtf8();
    save("renamed.cvc");
    openFromFileMenu("every.cvc");
    letGo();
    ASSERT_EQ(namesShown(), names);
    const std::vector<QPointer<VWindow>> before = rowControls();
    const PaintCounter counter(before);

    openFromFileMenu("renamed.cvc");
    letGo();
    const std::vector<QPointer<VWindow>> after = rowControls();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    std::vector<std::string> renamed = names;
    renamed[1] = "Main Load";
    EXPECT_EQ(namesShown(), renamed);
    EXPECT_EQ(metersShown(), (std::vector<std::string>{"Timed: Main Load", "Main Load", "Main Load", "Stroke"}));
    EXPECT_TRUE(counter.painted.count(rowNamed("Main Load")->nameButton()->pushButton()));
    ASSERT_NO_FATAL_FAILURE(expectBoundToTheConfigurationOnScreen());
}

// A file refused leaves each window to the configuration on screen: the kept rows are
// bound again to the very objects they showed, and still work on them.
TEST_F(KeptDisplayRowsTest, AFileThatDoesNotLoadLeavesTheRowsWorkingOnTheConfigurationOnScreen)
{
    const std::vector<QPointer<VWindow>> before = rowControls();
    System* onScreen = &system();
    ASSERT_NO_FATAL_FAILURE(openRefusedCopy("every.cvc"));
    ASSERT_EQ(&system(), onScreen);
    const std::vector<QPointer<VWindow>> after = rowControls();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(namesShown(), names);
    EXPECT_EQ(metersShown(), meterTexts);
    ASSERT_NO_FATAL_FAILURE(expectBoundToTheConfigurationOnScreen());
    ASSERT_EQ(input(1)->getNameParm().puts(Text(u"Long Stroke")), 1);
    EXPECT_EQ(signalRows().front()->nameButton()->getButtonText(), Text(u"Long Stroke"));
    EXPECT_EQ(meterViews()[2]->groupTitle(), Text(u"Long Stroke"));
}

// The main window's rows (the supply and run state, a row per channel) are kept over
// File > Open and show the file's System and channels: the state boxes follow the
// file's choices, a channel's next-mode pick goes to the file's channel.
TEST_F(KeptDisplayRowsTest, TheMainWindowsStationRowsAreKeptAndShowTheFileObjects)
{
    auto stationRows = [this] {
        std::vector<QPointer<VWindow>> rows;
        auto* main = dynamic_cast<OrderedView*>(views().getWindow());
        for (int r = 0; main && r < main->getNumRows(); ++r)
            rows.emplace_back(main->controlAt(r, 0));
        return rows;
    };
    ASSERT_NO_FATAL_FAILURE(save("main.cvc"));
    const std::vector<QPointer<VWindow>> before = stationRows();
    ASSERT_EQ(before.size(), 1u + static_cast<size_t>(system().channelValidList->getCount()))
        << "the state row and a row per channel";
    ASSERT_GT(before.size(), 1u);
    System* replaced = &system();
    openFromFileMenu("main.cvc");
    letGo();
    ASSERT_NE(&system(), replaced);
    const std::vector<QPointer<VWindow>> after = stationRows();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(before[i].isNull());
        EXPECT_EQ(after[i], before[i]);
    }
    auto* state = dynamic_cast<HydState*>(after[0].data());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->supplyBox()->getParameter(), &system().hpsStateChoices);
    EXPECT_EQ(state->stateBox()->getParameter(), &system().runStateChoices);
    for (size_t i = 1; i < after.size(); ++i) {
        auto* row = dynamic_cast<StationView*>(after[i].data());
        ASSERT_NE(row, nullptr);
        auto* channel = dynamic_cast<ControlChannel*>(system().channelValidList->getItemAt(static_cast<int>(i) - 1));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(row->getChannel(), channel);
        EXPECT_EQ(row->nextModeBox()->getParameter(), &channel->podModeChoice);
    }
}

namespace {

// The picture buttons of a window's toolbar, in order.
std::vector<QPointer<CvPicButton>> toolButtons(OrderedView* window)
{
    std::vector<QPointer<CvPicButton>> out;
    CVToolBar* bar = window ? window->getToolBar() : nullptr;
    for (int i = 0; bar && i < bar->getNumControls(); ++i)
        out.emplace_back(dynamic_cast<CvPicButton*>(bar->controlAt(i)));
    return out;
}

} // namespace

// The buttons of the main window's toolbar and of "Display Meters" stay on the screen
// over File > Open as the same widgets, and serve the file's managers: pressed once
// the replaced configuration is gone, each opens the window of the manager it now
// serves. A button the old manager held is not cleared or disabled by it as it goes.
TEST_F(KeptDisplayRowsTest, TheToolbarButtonsAreKeptAndServeTheFilesManagers)
{
    OrderedView* main = dynamic_cast<OrderedView*>(views().getWindow());
    ASSERT_NE(main, nullptr);
    const auto mainButtons = toolButtons(main);
    const auto meterButtons = toolButtons(window(ShellSlots::MeterDisplay));
    ASSERT_FALSE(mainButtons.empty());
    ASSERT_EQ(meterButtons.size(), 4u);
    ViewManager* oldMeterEdit = manager(ShellSlots::MeterEdit);

    // The main window's buttons show what they showed: none is painted again (the meter
    // window's run buttons follow its meters, which stop as the configuration goes).
    PaintCounter counter;
    for (const auto& b : mainButtons)
        counter.watch(b);
    openFromFileMenu("every.cvc");
    letGo();
    letGo(); // the replaced configuration and its managers are gone
    ASSERT_NE(manager(ShellSlots::MeterEdit), oldMeterEdit) << "the file's managers are new";
    EXPECT_EQ(toolButtons(main), mainButtons);
    EXPECT_EQ(toolButtons(window(ShellSlots::MeterDisplay)), meterButtons);
    for (const auto& [widget, paints] : counter.painted)
        EXPECT_EQ(paints, 0) << "a kept button was painted again: "
                             << qobject_cast<QWidget*>(widget)->toolTip().toStdString();

    // Every main toolbar button is its manager's, enabled as that manager says.
    int served = 0;
    for (int slot = 0; slot < ShellSlots::Count; ++slot)
        if (ViewManager* m = manager(slot); m && m->getButton()) {
            EXPECT_NE(std::find(mainButtons.begin(), mainButtons.end(), m->getButton()), mainButtons.end()) << slot;
            EXPECT_EQ(m->getButton()->isEnabled(), m->isViewValid() != 0) << slot;
            ++served;
        }
    EXPECT_EQ(served, static_cast<int>(mainButtons.size()));
    // Pressed, a main toolbar button of a window not open opens the file's window.
    ViewManager* shown = nullptr;
    for (int slot = 0; slot < ShellSlots::Count && !shown; ++slot)
        if (ViewManager* m = manager(slot); m && m->getButton() && m->isViewValid() && !m->getWindow() &&
                                            slot != ShellSlots::MeterEdit && slot != ShellSlots::FileOpen &&
                                            slot != ShellSlots::FileSave && slot != ShellSlots::FontSelect &&
                                            slot != ShellSlots::ConfigPreview)
            shown = m;
    ASSERT_NE(shown, nullptr) << "no toolbar button of a window to open";
    shown->getButton()->press();
    letGo();
    EXPECT_NE(shown->getWindow(), nullptr) << "the kept button did not reach the file's manager";
    // The meter window's first button edits the file's meters.
    ASSERT_EQ(manager(ShellSlots::MeterEdit)->getWindow(), nullptr);
    meterButtons.front()->press();
    letGo();
    EXPECT_NE(manager(ShellSlots::MeterEdit)->getWindow(), nullptr);
}

namespace {
// Counts the resizes of one widget while it lives.
class ResizeCounter : public QObject
{
public:
    explicit ResizeCounter(QWidget* w) : watched_(w) { w->installEventFilter(this); }
    ~ResizeCounter() override
    {
        if (watched_)
            watched_->removeEventFilter(this);
    }
    std::vector<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes.push_back(static_cast<QResizeEvent*>(event)->size());
        return false;
    }

private:
    QPointer<QWidget> watched_;
};
} // namespace

// A window of rows takes the size of its rows, whatever size the file saved it at: a
// kept window opened from a file saved at another size is not resized to the saved size
// and straight back to its rows (each resize paints the whole window on a real screen).
TEST_F(KeptDisplayRowsTest, AKeptWindowSavedAtAnotherSizeStaysAtItsRowsSizeWithoutAResize)
{
    OrderedView* w = window(ShellSlots::SignalDisplay);
    ASSERT_NE(w, nullptr);
    const QSize fitted = w->size();
    // The operator made the window smaller, saved, and opened a file that fits it again.
    w->resize(fitted - QSize(60, 80));
    letGo();
    save("smaller.cvc");
    openFromFileMenu("every.cvc");
    letGo();
    ASSERT_EQ(window(ShellSlots::SignalDisplay), w);
    ASSERT_EQ(w->size(), fitted);

    const ResizeCounter resizes(w);
    openFromFileMenu("smaller.cvc");
    letGo();
    ASSERT_EQ(window(ShellSlots::SignalDisplay), w) << "the window is kept";
    EXPECT_EQ(w->size(), fitted) << "the rows decide the size";
    EXPECT_TRUE(resizes.sizes.empty()) << "resized " << resizes.sizes.size() << " times, first to "
                                       << resizes.sizes.front().width() << "x" << resizes.sizes.front().height();
}
