// What the windows that show readings show: the Display Input Signals rows and the
// adjust window's "Output" box read what the stand reads on the input's channel,
// over the full scale too, in the real controller mode; in total simulation they
// follow the simulated readings as they move.

#include "SignalWindowsFixture.h"

#include "core/objects/InpSigVTGenList.h"
#include "editors/signals/PanelCalculationView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/winkit/VTestClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace sigwin;

namespace {

class ReadingsShownTest : public SignalWindowsTest
{
protected:
    void SetUp() override
    {
        // The input poll runs on the test clock from the moment the System starts it.
        clock.emplace();
        InpSigVTGenList::simulationCounter = 0.0f;
        SignalWindowsTest::SetUp();
    }
    void TearDown() override
    {
        SignalWindowsTest::TearDown();
        clock.reset();
    }

    PanelCalculationView* rowOf(InputSignal* signal) const
    {
        for (PanelCalculationView* row : WindowProbe(windowOf(*display)).all<PanelCalculationView>())
            if (row->getSignal() == signal)
                return row;
        return nullptr;
    }
    // What the operator reads in the signal's display row.
    std::string rowText(InputSignal* signal) const
    {
        PanelCalculationView* row = rowOf(signal);
        return row ? row->valueBox()->getText().toUtf8() : std::string("(no row)");
    }
    // What the operator reads in the adjust window's "Output" box (the window shows
    // the signal whose row's name button was pressed last).
    std::string outputText() const
    {
        auto* box = dynamic_cast<TextBxView*>(WindowProbe(windowOf(*adjust)).byLabel(Text::resource(3445)));
        return box ? box->getText().toUtf8() : std::string("(no Output box)");
    }
    // Shows the adjust window on `signal` as the operator does: its row's name button.
    void adjustFromRow(InputSignal* signal)
    {
        ASSERT_NE(rowOf(signal), nullptr);
        rowOf(signal)->nameButton()->press();
        QCoreApplication::processEvents();
        ASSERT_EQ(adjust->getCurrentSignal(), signal);
    }
    void tick()
    {
        clock->advance(1000);
        QCoreApplication::processEvents();
    }
    // The first slot offering `type` that is none of `taken`.
    int freeSlotOffering(const Text& type, std::initializer_list<int> taken) const
    {
        for (int n = 1; n <= system->inputHardwareList->getCount(); ++n)
            if (slot(n)->getTypeList().getList()->includes(type) && std::find(taken.begin(), taken.end(), n) == taken.end())
                return n;
        return 0;
    }
    static float shown(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

    std::optional<VTestClock> clock;
};

} // namespace

// On the controller: a conditioned input's row and its "Output" box show the stand's
// reading for the input's channel, and an over-range reading as it is.
TEST_F(ReadingsShownTest, ConditionedInputsShowTheStandsReadingOnTheController)
{
    start(KRMObject::RealController);
    const int dc = firstSlotOffering(kDC), ac = freeSlotOffering(kAC, {dc});
    ASSERT_GT(ac, 0);
    ASSERT_GT(dc, 0);
    InputSignal* load = make(dc, kDC, u"Load", u"Force");
    InputSignal* strain = make(ac, kAC, u"Strain", u"Length");
    ASSERT_EQ(load->isDefined(), 1);
    ASSERT_EQ(strain->isDefined(), 1);
    makeManagers();
    ASSERT_EQ(display->showWindow(), 1);
    ASSERT_EQ(adjust->showWindow(), 1);

    for (InputSignal* in : {load, strain}) {
        SCOPED_TRACE(in->getName().toUtf8());
        ASSERT_GT(in->channel, 0);
        adjustFromRow(in);
        const float fullScale = in->fullScaleRange.getMaximum();
        ASSERT_GT(fullScale, 1.0f) << "the sensor gives the input its full scale";
        // A reading shows to one part in 100,000 of the full scale's span, no finer.
        const double step = (fullScale - in->fullScaleRange.getMinimum()) / 1e5;
        const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
        // Within the full scale, at it, beyond it either way, and a reading with more
        // digits than the full scale means.
        for (float reading : {0.8f * fullScale, fullScale, 1.5f * fullScale, -2.25f * fullScale, -0.0125f,
                              0.000805238f * fullScale}) {
            krm_test::setProperty("Reading", {int32_t(in->channel)}, {reading});
            tick();
            for (const std::string& text : {rowText(in), outputText()}) {
                EXPECT_NEAR(shown(text), reading, step / 2 + 1e-6 * std::fabs(reading)) << text;
                const std::size_t point = text.find('.');
                const std::size_t digits = point == std::string::npos ? 0 : text.size() - point - 1;
                EXPECT_LE(digits, static_cast<std::size_t>(decimals)) << text << " for a step of " << step;
                EXPECT_EQ(text.find('e'), std::string::npos) << text;
            }
        }
    }
    // Nothing was refused on the way.
    for (const std::string& line : krm_test::logLines())
        EXPECT_EQ(line.find("not shown"), std::string::npos) << line;
}

// In total simulation every input channel reads its number plus the poll's counter:
// the rows show the sawtooth as it moves, whatever the input's kind.
TEST_F(ReadingsShownTest, TotalSimulationReadingsShowAndMove)
{
    const int dc = firstSlotOffering(kDC), ac = freeSlotOffering(kAC, {dc}),
              ext = freeSlotOffering(kExternal, {dc, ac});
    ASSERT_GT(ac, 0);
    ASSERT_GT(ext, 0);
    InputSignal* load = make(dc, kDC, u"Load", u"Force");
    InputSignal* strain = make(ac, kAC, u"Strain", u"Length");
    InputSignal* stroke = make(ext, kExternal, u"Stroke", u"Length");
    makeManagers();
    ASSERT_EQ(display->showWindow(), 1);
    ASSERT_EQ(adjust->showWindow(), 1);
    adjustFromRow(load);
    for (int count = 1; count <= 4; ++count) {
        tick();
        for (InputSignal* in : {load, strain, stroke})
            EXPECT_EQ(rowText(in), std::to_string(in->index + count)) << in->getName().toUtf8() << ", tick " << count;
        EXPECT_EQ(outputText(), std::to_string(load->index + count)) << "tick " << count;
    }
}
