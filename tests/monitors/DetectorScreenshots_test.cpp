// Pictures of the monitoring windows for scripts/screenshots, each checked as an
// operator would look at it (every control visible with a size, inside its window,
// its text not clipped) at 8, 12 and 16 points.

#include "monitors/ActionEdit.h"
#include "monitors/AdjustUnderPeak.h"
#include "monitors/DetSelectView.h"
#include "monitors/DetectorDisplay.h"
#include "monitors/ErrDetAdjust.h"
#include "monitors/RSKPEdit.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/ActionRamp.h"
#include "tests/monitors/MonitorsFixture.h"

namespace {

// Builds two channels for each test, one on the Load input and one on Stroke, and pictures window
// managers made on that system. Each test hands its manager to look, which shows the window,
// passes it to windowcheck once per font size and destroys it. Since look leaves no window up, a
// test can change a choice and pass the same manager again.
class ScreenshotsOfDetectorWindows : public MonitorsTest
{
protected:
    void SetUp() override
    {
        MonitorsTest::SetUp();
        load = definedInput(1, u"Load");
        stroke = definedInput(2, u"Stroke");
        validChannel(1, load);
        validChannel(2, stroke);
    }
    // Shows the manager's window and looks at it in each font.
    static void look(ViewManager& m, const std::string& name)
    {
        // A failure here returns from look alone: the calling test goes on, and the name tells
        // which window failed.
        ASSERT_EQ(m.showWindow(), 1) << name;
        for (int points : windowcheck::fontSizes())
            windowcheck::lookAtInFont(m.getWindow(), points, "monitors-" + name);
        m.destroyWindow();
    }
    InputSignal* load = nullptr;
    InputSignal* stroke = nullptr;
};

TEST_F(ScreenshotsOfDetectorWindows, DetectorDisplayBothTables)
{
    DetectorDisplay display(system.get(), nullptr, nullptr);
    look(display, "detector-display-limits");
    display.kindChoice().setState(DetectorDisplay::Control);
    // Shown directly rather than through look, because row 0 has to be pressed before the picture
    // is taken.
    ASSERT_EQ(display.showWindow(), 1);
    rowOf<DetSelectView>(display, 0)->press(DetectorDisplay::Control);
    display.destroyWindow();
    look(display, "detector-display-control");
}

TEST_F(ScreenshotsOfDetectorWindows, DetectorAdjustWindows)
{
    ErrDetAdjust errors(system.get(), nullptr, nullptr);
    look(errors, "error-detectors");
    AdjustUnderPeak peaks(system.get(), nullptr, nullptr);
    look(peaks, "underpeak-detectors");
}

TEST_F(ScreenshotsOfDetectorWindows, ActionEditorWithHoldAndRamp)
{
    // Slot 2 is not changed, so "indicate" pictures the action the fixture left there.
    changeSlot<ActionHold>(5, u"Hold");
    changeSlot<ActionRamp>(6, u"Ramp");
    ActionEdit editor(system.get(), nullptr, nullptr);
    for (auto [slot, name] : {std::pair{2, "indicate"}, std::pair{5, "hold"}, std::pair{6, "ramp"}}) {
        // Slots count from 1 and the choice from 0: slot 5 is index 4.
        editor.actionChoice().setSelectedIndex(slot - 1);
        look(editor, std::string("action-editor-") + name);
    }
}

TEST_F(ScreenshotsOfDetectorWindows, PaneEditor)
{
    RSKPEdit editor(system.get(), nullptr, nullptr);
    look(editor, "rskp-editor");
}

} // namespace
