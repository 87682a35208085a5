// The meter display: its views in the three placements, run/stop/reset of every meter
// with the controls' enabling, closing, the last meter leaving, retyping from the
// editor, and values following the meters' poll.

#include "MonitorFixture.h"

#include "monitors/MeterDispView.h"
#include "monitors/MeterTypeView.h"
#include "monitors/PeakValleyMeterDispView.h"
#include "monitors/RMaxMinMeterDispView.h"
#include "monitors/TimedMeterDispView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/winkit/VTestClock.h"

#include <QLabel>

using namespace monitortest;

namespace {
// Where each view stands: (row, column) of each meter in list order, -1 for none.
std::vector<std::pair<int, int>> placesOf(OrderedAppView* w, GenList* list)
{
    std::vector<std::pair<int, int>> out;
    for (int j = 0; j < list->getCount(); ++j) {
        std::pair<int, int> place{-1, -1};
        for (int r = 0; r < w->getNumRows(); ++r)
            for (int c = 0; c < w->getNumControls(r); ++c)
                if (auto* v = dynamic_cast<MeterDispView*>(w->controlAt(r, c));
                    v && v->getMeter() == list->getItemAt(j))
                    place = {r, c};
        out.push_back(place);
    }
    return out;
}
} // namespace

class MeterDisplayTest : public MonitorTest
{
protected:
    // Defines `n` meters, one per slot (more slots when asked for).
    void defineMeters(int n)
    {
        for (int i = 0; i < n; ++i)
            defineMeter(i, 1 + i % 4, i % 2 ? torque : axial);
    }
    void expectRunState(MeterDisplay* d, bool stopped)
    {
        EXPECT_EQ(d->isStopped(), stopped ? 1 : 0);
        EXPECT_EQ(d->menuItem("Run")->isItemEnabled(), stopped ? 1 : 0);
        EXPECT_EQ(d->menuItem("Stop")->isItemEnabled(), stopped ? 0 : 1);
        EXPECT_EQ(d->button("Run")->isEnabled(), stopped);
        EXPECT_EQ(d->button("Stop")->isEnabled(), !stopped);
        for (int j = 0; j < system->meterValidList->getCount(); ++j)
            EXPECT_EQ(cvCast<Meter>(system->meterValidList->getItemAt(j))->runState,
                      stopped ? Meter::Stopped : Meter::Running)
                << j;
    }
};

TEST_F(MeterDisplayTest, NotValidWithoutMetersAndShowsOneViewPerMeterOfItsKind)
{
    makeViews();
    MeterDisplay* d = meterDisplay();
    EXPECT_EQ(d->isViewValid(), 0);
    EXPECT_EQ(d->showWindow(), 0);
    EXPECT_EQ(d->getWindow(), nullptr);
    defineMeter(0, 1, axial);
    defineMeter(1, 2, torque);
    defineMeter(2, 4, axial);
    EXPECT_EQ(d->isViewValid(), 1);
    ASSERT_EQ(d->showWindow(), 1);
    OrderedAppView* w = d->window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->getNumRows(), 3);
    EXPECT_NE(cvCast<TimedMeterDispView>(w->controlAt(0, 0)), nullptr);
    EXPECT_NE(cvCast<PeakValleyMeterDispView>(w->controlAt(1, 0)), nullptr);
    EXPECT_NE(cvCast<RMaxMinMeterDispView>(w->controlAt(2, 0)), nullptr);
    // Titles and labels: "Timed" with the signals' names; the others by their signal.
    auto* timed = static_cast<MeterDispView*>(w->controlAt(0, 0));
    auto* pv = static_cast<MeterDispView*>(w->controlAt(1, 0));
    EXPECT_EQ(timed->groupTitle().toUtf8(), "Timed");
    EXPECT_EQ(static_cast<TextBxView*>(timed->labelControl(0))->getText().toUtf8(), "Axial");
    EXPECT_EQ(pv->groupTitle().toUtf8(), "Torque");
    // The values stand two points larger than the window's font; the units do not.
    EXPECT_EQ(pv->valueBox(0)->font().pointSize(), w->font().pointSize() + 2);
    EXPECT_EQ(pv->unitBox(0)->font().pointSize(), w->font().pointSize());
    EXPECT_EQ(pv->focusPolicy(), Qt::NoFocus);
    // Toolbar: Meters, Run, Stop, Reset; menus Controls and Alignment.
    EXPECT_EQ(d->button("Meters")->getTip().toUtf8(), "Edit Meters");
    EXPECT_EQ(d->button("Reset")->getTip().toUtf8(), "Reset");
    EXPECT_EQ(w->popups().size(), 2u);
    EXPECT_EQ(d->menuItem("Vertical")->isCheckMarked(), 1);
    expectRunState(d, false);
}

TEST_F(MeterDisplayTest, PlacementFollowsTheAlignment)
{
    struct Case
    {
        int meters;
        int alignment;
        std::vector<std::pair<int, int>> places;
    };
    const Case cases[] = {
        {3, MeterDisplay::Vertical, {{0, 0}, {1, 0}, {2, 0}}},
        {3, MeterDisplay::Horizontal, {{0, 0}, {0, 1}, {0, 2}}},
        {3, MeterDisplay::Box, {{0, 0}, {1, 0}, {0, 1}}},
        {5, MeterDisplay::Box, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {-1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.meters << " meters, alignment " << c.alignment);
        system->meterHardwareList->lock(0);
        while (system->meterHardwareList->getCount() < c.meters)
            system->meterHardwareList->addItem(
                Text(u"Meter ") + Text::number(long(system->meterHardwareList->getCount() + 1)),
                new SystemMeter(system.get(), 0, short(system->meterHardwareList->getCount() + 1)));
        defineMeters(c.meters);
        makeViews();
        MeterDisplay* d = meterDisplay();
        ASSERT_EQ(d->showWindow(), 1);
        const int set = c.alignment == 0   ? d->setVertical()
                        : c.alignment == 1 ? d->setHorizontal()
                                           : d->setBox();
        EXPECT_EQ(set, 1);
        EXPECT_EQ(d->getAlignment(), c.alignment);
        EXPECT_EQ(placesOf(d->window(), system->meterValidList), c.places);
        EXPECT_EQ(d->menuItem("Vertical")->isCheckMarked(), c.alignment == 0 ? 1 : 0);
        EXPECT_EQ(d->menuItem("Horizontal")->isCheckMarked(), c.alignment == 1 ? 1 : 0);
        EXPECT_EQ(d->menuItem("Box")->isCheckMarked(), c.alignment == 2 ? 1 : 0);
        views.reset();
    }
}

TEST_F(MeterDisplayTest, RunStopAndResetActOnEveryMeter)
{
    defineMeters(2);
    makeViews();
    MeterDisplay* d = meterDisplay();
    ASSERT_EQ(d->showWindow(), 1);
    expectRunState(d, false);
    d->button("Stop")->press();
    expectRunState(d, true);
    // Reset while stopped zeroes both values and leaves the meters stopped.
    Meter* m = meterAt(0);
    m->value1Number.setValue(3.0f);
    m->value1 = 3.0f;
    d->button("Reset")->press();
    expectRunState(d, true);
    EXPECT_TRUE(d->button("Reset")->isEnabled());
    d->menuItem("Run")->trigger();
    expectRunState(d, false);
    // An alignment rebuild starts every meter again.
    meterAt(1)->stop();
    d->setHorizontal();
    expectRunState(d, false);
}

TEST_F(MeterDisplayTest, ClosingStopsAllAndReopeningKeepsThemStopped)
{
    defineMeters(2);
    makeViews();
    MeterDisplay* d = meterDisplay();
    ASSERT_EQ(d->showWindow(), 1);
    expectRunState(d, false);
    d->getWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(d->getWindow(), nullptr);
    EXPECT_EQ(meterAt(0)->runState, Meter::Stopped);
    EXPECT_EQ(meterAt(1)->runState, Meter::Stopped);
    ASSERT_EQ(d->showWindow(), 1);
    expectRunState(d, true);
}

TEST_F(MeterDisplayTest, LastMeterLeavingClosesTheWindowAndDisablesItsItemAndButton)
{
    defineMeter(0, 2, axial);
    makeViews();
    MeterDisplay* d = meterDisplay();
    VMenuItem item(Text(u"&Meters"));
    CvPicButton button(d->getBitmapNames(), d->getTipText());
    d->connectToMenuItem(&item);
    d->connectToButton(&button);
    ASSERT_EQ(d->showWindow(), 1);
    EXPECT_TRUE(item.isEnabled());
    MStatus status;
    ASSERT_EQ(meterAt(0)->enabledList.setState(0, &status), 1);
    EXPECT_EQ(d->getWindow(), nullptr);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(button.isEnabled());
    // A new defined meter enables them again without opening the window.
    defineMeter(1, 1, torque);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(d->getWindow(), nullptr);
}

TEST_F(MeterDisplayTest, RetypingInTheEditorRebuildsTheViews)
{
    defineMeter(0, 2, axial);
    defineMeter(1, 1, torque);
    makeViews();
    MeterDisplay* d = meterDisplay();
    ASSERT_EQ(d->showWindow(), 1);
    ASSERT_EQ(meterEdit()->showWindow(), 1);
    ASSERT_NE(cvCast<PeakValleyMeterDispView>(d->window()->controlAt(0, 0)), nullptr);
    // The operator picks "Running Max/Min" in the editor's type box: the new meter
    // reads no signal yet, so only the timed meter is left; then it gets its signal.
    ASSERT_EQ(meterEdit()->typeView()->typeBox()->choose(4), 1);
    ASSERT_NE(d->window(), nullptr);
    EXPECT_EQ(d->window()->getNumRows(), 1);
    EXPECT_NE(cvCast<TimedMeterDispView>(d->window()->controlAt(0, 0)), nullptr);
    ASSERT_EQ(choose(meterAt(0)->signalList, axial), 1);
    ASSERT_EQ(d->window()->getNumRows(), 2);
    auto* view = cvCast<RMaxMinMeterDispView>(d->window()->controlAt(1, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getMeter(), meterAt(0));
    EXPECT_EQ(meterAt(0)->runState, Meter::Running);
    // The Meters button opens the editor.
    meterEdit()->closeWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(meterEdit()->getWindow(), nullptr);
    d->button("Meters")->press();
    EXPECT_NE(meterEdit()->getWindow(), nullptr);
}

TEST_F(MeterDisplayTest, ValuesFollowThePollWithTheRealController)
{
    VTestClock clock;
    // The stand's time moves with the polls' clock: the meters' samples come as it goes.
    krm_test::SteppedTime stepped;
    clock.follow([](std::int64_t ms) { krm_test::stepTime(static_cast<double>(ms) / 1000.0); });
    realController();
    Meter* m = defineMeter(0, 1, axial);
    ASSERT_NE(m->handle, 0);
    makeViews();
    MeterDisplay* d = meterDisplay();
    ASSERT_EQ(d->showWindow(), 1);
    auto* view = cvCast<TimedMeterDispView>(d->window()->controlAt(0, 0));
    ASSERT_NE(view, nullptr);
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {2.5f});
    clock.advance(1000);
    clock.advance(1000);
    EXPECT_FLOAT_EQ(m->value1Number.getValue(), 2.5f);
    EXPECT_NE(view->valueBox(0)->getText().toUtf8().find("2.5"), std::string::npos)
        << view->valueBox(0)->getText();
    // Stopped, the values stand still.
    d->stopAll();
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {7.0f});
    clock.advance(2000);
    EXPECT_FLOAT_EQ(m->value1Number.getValue(), 2.5f);
}
