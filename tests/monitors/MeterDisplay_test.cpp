// The meter display: its views in the three placements, run/stop/reset of every meter
// with the controls' enabling, closing, the last meter leaving, retyping from the
// editor, and values following the meters' poll.

#include "MonitorFixture.h"

#include "displays/TimedMeter.h"
#include "monitors/MeterDispView.h"
#include "monitors/MeterTypeView.h"
#include "monitors/PeakValleyMeterDispView.h"
#include "monitors/RMaxMinMeterDispView.h"
#include "monitors/TimedMeterDispView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/winkit/VTestClock.h"

#include <QFontDatabase>
#include <QStyle>
#include <QLabel>
#include <QScreen>

#include <cmath>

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

// Two meters side by side at every size the font dialog offers: the meters show the
// font chosen, never a smaller one; the window lies wholly on the screen and shows
// every meter without scrolling where the screen holds them, and where it does not
// it takes the screen's width and scrolls sideways. Back at the first font it has its
// first size again.
TEST_F(MeterDisplayTest, TheWindowFitsTheScreenAtEveryFontOffered)
{
    defineMeters(2);
    makeViews();
    MeterDisplay* d = meterDisplay();
    auto useFont = [&](int points) {
        const VFont font(VFont().faceName(), points);
        views->setViewFont(&font);
        QCoreApplication::processEvents();
    };
    useFont(8);
    ASSERT_EQ(d->showWindow(), 1);
    ASSERT_EQ(d->setHorizontal(), 1);
    OrderedView* w = d->window();
    ASSERT_NE(w, nullptr);
    w->show();
    QCoreApplication::processEvents();
    const QSize at8 = w->size();
    for (int points : QFontDatabase::standardSizes()) {
        useFont(points);
        SCOPED_TRACE(::testing::Message() << points << " points");
        const QRect screen = w->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(w->frameGeometry()));
        for (MeterDispView* v : WindowProbe(w).all<MeterDispView>())
            EXPECT_EQ(v->labelControl(0)->font().pointSize(), points);
        const QSize decoration = w->frameGeometry().size() - w->size();
        if (w->fittedSize().width() + decoration.width() <= screen.width())
            EXPECT_GE(w->width(), w->fittedSize().width()) << "it scrolls sideways";
        else
            EXPECT_EQ(w->frameGeometry().width(), screen.width()) << "it scrolls in a window narrower than the screen";
    }
    useFont(8);
    EXPECT_EQ(w->size(), at8);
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

// A value shows to the resolution of its signal (both inputs span -10 to 10: a reading
// means one part in 100,000 of that span, 0.0002, so four decimals at most), with no
// float residue, and every label whole, at the usual font sizes: the views and the
// window grow for them.
TEST_F(MeterDisplayTest, ValuesShowToTheirSignalsResolutionAndLabelsShowWhole)
{
    VTestClock clock;
    // The stand's time moves with the program's clock: the meters' samples are the
    // readings of their periods.
    krm_test::SteppedTime stepped;
    clock.follow([](std::int64_t ms) { krm_test::stepTime(static_cast<double>(ms) / 1000.0); });
    realController();
    ASSERT_EQ(torque->getNameParm().puts(Text(u"Main Frame Axial Load Cell B")), 1);
    Meter* m = defineMeter(0, 1, axial);
    auto* timed = cvCast<TimedMeter>(m);
    ASSERT_NE(timed, nullptr);
    ASSERT_EQ(choose(timed->signal2List, torque), 1);
    defineMeter(1, 2, torque);
    makeViews();
    MeterDisplay* d = meterDisplay();
    ASSERT_EQ(d->showWindow(), 1);
    auto* view = cvCast<TimedMeterDispView>(d->window()->controlAt(0, 0));
    ASSERT_NE(view, nullptr);

    struct Case
    {
        float axial, torque;
        const char *first, *second;
    };
    const Case cases[] = {{-0.0005007f, 12345.67f, "-0.0005", "12345.67"},
                          {-1.2345678e-12f, 80.0f, "0", "80"},
                          {0.07876102f, -1.525879e-06f, "0.0788", "0"},
                          {9.99996f, -0.00004f, "10", "0"},
                          {123456.78f, -9.87654e20f, "123456.78", "-9.87654e+20"}};
    for (const Case& c : cases) {
        krm_test::setProperty("Reading", {int32_t(axial->channel)}, {c.axial});
        krm_test::setProperty("Reading", {int32_t(torque->channel)}, {c.torque});
        clock.advance(1000);
        clock.advance(1000);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->valueBox(0)->getText().toUtf8(), c.first);
        EXPECT_EQ(view->valueBox(1)->getText().toUtf8(), c.second);
        for (int size : {8, 12}) {
            const VFont f(VFont().faceName(), size);
            d->setViewFont(&f);
            d->window()->setViewFont(&f);
            QCoreApplication::processEvents();
            d->window()->relayout();
            QCoreApplication::processEvents();
            // No value and no label of the views is cut: each is as wide as its text needs.
            for (MeterDispView* v : WindowProbe(d->window()).all<MeterDispView>())
                for (const std::string& p : WindowProbe(v).geometryProblems(QSize(1280, 1024)))
                    if (p.find("needs") != std::string::npos)
                        ADD_FAILURE() << c.first << " at " << size << " pt: " << p;
        }
    }
    EXPECT_EQ(dynamic_cast<TextBxView*>(view->labelControl(1))->getText(), Text(u"Main Frame Axial Load Cell B"));
}

// A reading a value cannot take (the controller reporting no number) is not dropped
// without a word: the message log names it once, until a reading shows again.
TEST_F(MeterDisplayTest, ARefusedReadingIsLoggedOncePerRun)
{
    VTestClock clock;
    // The stand's time moves with the program's clock: the meters' samples are the
    // readings of their periods.
    krm_test::SteppedTime stepped;
    clock.follow([](std::int64_t ms) { krm_test::stepTime(static_cast<double>(ms) / 1000.0); });
    realController();
    Meter* m = defineMeter(0, 1, axial);
    makeViews();
    ASSERT_EQ(meterDisplay()->showWindow(), 1);
    auto refusals = [] {
        int n = 0;
        for (const std::string& line : krm_test::logLines())
            n += line.find("not shown") != std::string::npos && line.find("Meter 1") != std::string::npos;
        return n;
    };
    const int before = refusals();
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {4.0f});
    clock.advance(2000);
    EXPECT_FLOAT_EQ(m->value1Number.getShownValue(), 4.0f);
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {std::nanf("")});
    for (int i = 0; i < 4; ++i)
        clock.advance(1000);
    EXPECT_EQ(refusals(), before + 1);
    EXPECT_FLOAT_EQ(m->value1Number.getShownValue(), 4.0f) << "the last value shown stays";
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {5.0f});
    clock.advance(2000);
    EXPECT_FLOAT_EQ(m->value1Number.getShownValue(), 5.0f);
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {std::nanf("")});
    clock.advance(2000);
    EXPECT_EQ(refusals(), before + 2);
}

// A timed meter samples every half second: it shows the sample of its last period,
// not what the stand reads at the moment the display is refreshed. The simulated
// controller's timed reduction takes that sample; until its buffer holds only the
// samples of its periods, this test stays disabled.
TEST_F(MeterDisplayTest, TheTimedMeterShowsTheSampleOfItsLastPeriod)
{
    krm_test::SteppedTime stepped;
    VTestClock clock;
    realController();
    defineMeter(0, 1, axial);
    makeViews();
    MeterDisplay* d = meterDisplay();
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {1.0f});
    ASSERT_EQ(d->showWindow(), 1); // the meters start as the window opens
    auto* view = cvCast<TimedMeterDispView>(d->window()->controlAt(0, 0));
    ASSERT_NE(view, nullptr);
    krm_test::stepTime(0.5); // the first period ends: its sample reads 1
    krm_test::setProperty("Reading", {int32_t(axial->channel)}, {2.0f});
    clock.advance(1000);
    EXPECT_EQ(view->valueBox(0)->getText().toUtf8(), "1") << "the sample of the period, not the present reading";
    krm_test::stepTime(0.25);
    clock.advance(1000);
    EXPECT_EQ(view->valueBox(0)->getText().toUtf8(), "1") << "the next period has not ended";
    krm_test::stepTime(0.25);
    clock.advance(1000);
    EXPECT_EQ(view->valueBox(0)->getText().toUtf8(), "2");
}
