// The scope graph: series and sliders following the scope's channels, pairing of the
// Y series with X, the graph dropped and rebuilt with the scope's definition, its
// colours, its minimum size and one viewer refresh per data update.

#include "MonitorFixture.h"

#include "displays/CVPoints.h"
#include "monitors/ScopeView.h"
#include "platform/parameters/SubRange.h"
#include "platform/viewutil/SRangeSlider.h"
#include "platform/viewutil/XYViewer.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

using namespace monitortest;

class ScopeViewTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        parent = std::make_unique<QWidget>();
        parent->resize(500, 400);
    }
    void TearDown() override
    {
        parent.reset();
        MonitorTest::TearDown();
    }
    // A view of the scope with X on Axial and Y1 on Torque.
    ScopeView* viewAxialAndTorque(CvScope* s)
    {
        defineScope(s, axial, torque);
        return makeView(s);
    }
    ScopeView* makeView(CvScope* s)
    {
        auto* v = new ScopeView(s, VFrame(), parent.get());
        v->setGeometry(0, 0, 400, 300);
        parent->show();
        return v;
    }
    // The traces the viewer draws now, with a few points in every series.
    static int tracesDrawn(XYViewer* viewer)
    {
        const float values[] = {-1.0f, 0.5f, 2.0f, 1.0f};
        for (int i = 0; i < 3; ++i)
            if (XYData* d = viewer->getXYData(i); d && d->getCount() == 0)
                d->append(values, 4);
        QImage image(viewer->size(), QImage::Format_ARGB32);
        viewer->render(&image);
        return static_cast<int>(viewer->lastSegmentCounts().size());
    }
    bool setColor(CvScope* s, int which, int index)
    {
        MStatus status;
        return s->colorChoices[static_cast<size_t>(which)].setSelectedIndex(index, &status) == 1;
    }

    std::unique_ptr<QWidget> parent;
};

TEST_F(ScopeViewTest, SeriesAndSlidersFollowTheChannelsAndAxesStay)
{
    CvScope* s = scope();
    defineScope(s, axial, torque, axial);
    ScopeView* v = makeView(s);
    XYViewer* viewer = v->viewer();
    ASSERT_NE(viewer, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(viewer->getXYData(i), s->channelAt(i)->points) << i;
        ASSERT_NE(v->slider(i), nullptr) << i;
        EXPECT_EQ(v->slider(i)->getSubRange(), s->channelAt(i)->points->getYSubRange()) << i;
        EXPECT_EQ(viewer->isAxisShown(i), 1) << i;
    }
    EXPECT_EQ(viewer->isAxisShown(3), 0);
    EXPECT_EQ(tracesDrawn(viewer), 2);
    // The fixed geometry: graph, X slider below, Y1 left, Y2 right.
    EXPECT_EQ(viewer->geometry(), QRect(26, 5, 400 - 52, 300 - 31));
    EXPECT_EQ(v->slider(0)->geometry(), QRect(26, 300 - 21, 400 - 52, 16));
    EXPECT_EQ(v->slider(1)->geometry(), QRect(5, 5, 16, 300 - 31));
    EXPECT_EQ(v->slider(2)->geometry(), QRect(400 - 21, 5, 16, 300 - 31));

    // Y2 undefined: its series and slider go, its axis stays.
    ASSERT_EQ(choose(s->channelAt(2)->signalList, undefinedSignal()), 1);
    EXPECT_EQ(v->viewer(), viewer);
    EXPECT_EQ(viewer->getXYData(2), nullptr);
    EXPECT_EQ(v->slider(2), nullptr);
    EXPECT_EQ(viewer->isAxisShown(2), 1);
    EXPECT_EQ(tracesDrawn(viewer), 1);
}

TEST_F(ScopeViewTest, AYSeriesIsPairedAgainWhenTheXSeriesArrives)
{
    CvScope* s = scope();
    ScopeView* v = viewAxialAndTorque(s);
    XYViewer* viewer = v->viewer();
    ASSERT_NE(viewer, nullptr);
    // The X channel takes another signal: its series goes and comes back with a new
    // buffer after the Y1 series is already there.
    ASSERT_EQ(choose(s->channelAt(0)->signalList, timeSignal()), 1);
    EXPECT_EQ(viewer->getXYData(0), s->channelAt(0)->points);
    EXPECT_EQ(viewer->getXYData(1), s->channelAt(1)->points);
    EXPECT_EQ(viewer->traceColor(0, 1), ScopeView::standardColor(10));
    EXPECT_EQ(tracesDrawn(viewer), 1);
    EXPECT_TRUE(viewer->isRefreshOn());
}

TEST_F(ScopeViewTest, AnUndefinedScopeDropsTheGraphAndARedefinedOneTakesTheCurrentColours)
{
    CvScope* s = scope();
    ScopeView* v = viewAxialAndTorque(s);
    ASSERT_NE(v->viewer(), nullptr);
    EXPECT_EQ(v->background(), ScopeView::standardColor(7));
    MStatus status;
    ASSERT_EQ(s->enableState.setState(0, &status), 1);
    EXPECT_EQ(v->viewer(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v->slider(i), nullptr);
    ASSERT_TRUE(setColor(s, CvScope::WindowBackground, 3));
    ASSERT_TRUE(setColor(s, CvScope::Y1Axis, 12));
    ASSERT_EQ(s->enableState.setState(1, &status), 1);
    ASSERT_NE(v->viewer(), nullptr);
    EXPECT_EQ(v->background(), ScopeView::standardColor(3));
    EXPECT_EQ(v->viewer()->traceColor(0, 1), ScopeView::standardColor(12));
    // A colour changed while shown recolours at once.
    ASSERT_TRUE(setColor(s, CvScope::Y2Axis, 5));
    EXPECT_EQ(v->viewer()->traceColor(0, 2), ScopeView::standardColor(5));
}

TEST_F(ScopeViewTest, AResizeBelowTheMinimumIsUndone)
{
    CvScope* s = scope();
    ScopeView* v = viewAxialAndTorque(s);
    v->resize(100, 150);
    EXPECT_GE(v->width(), ScopeView::kMinWidth);
    EXPECT_GE(v->height(), ScopeView::kMinHeight);
    EXPECT_EQ(v->sizeHint(), QSize(230, 200));
}

TEST_F(ScopeViewTest, EachDataUpdateCostsOneRefresh)
{
    CvScope* s = scope();
    defineScope(s, axial, torque, axial);
    ScopeView* v = makeView(s);
    XYViewer* viewer = v->viewer();
    ASSERT_NE(viewer, nullptr);
    const long before = viewer->refreshCount();
    for (int i = 0; i < 5; ++i)
        s->fireDataUpdate(0);
    s->reset();
    EXPECT_EQ(viewer->refreshCount() - before, 6);
}

TEST_F(ScopeViewTest, ADeletedScopeLeavesAnEmptyView)
{
    CvScope* s = addScope();
    ScopeView* v = viewAxialAndTorque(s);
    ASSERT_NE(v->viewer(), nullptr);
    system->scopeList->lock(0);
    system->scopeList->removeItem(s);
    delete s;
    EXPECT_EQ(v->getScope(), nullptr);
    EXPECT_EQ(v->viewer(), nullptr);
    EXPECT_EQ(v->dataUpdated(0), 1);
}

// Dragging an end of a channel's slider narrows what its axis shows: the graph is
// drawn again at once, whether or not new points come (a stopped scope gets none).
TEST_F(ScopeViewTest, MovingASliderRedrawsTheGraph)
{
    CvScope* s = scope();
    ScopeView* v = viewAxialAndTorque(s);
    XYViewer* viewer = v->viewer();
    ASSERT_NE(viewer, nullptr);
    SRangeSlider* y1 = v->slider(1);
    ASSERT_NE(y1, nullptr);
    SubRange* sub = y1->getSubRange();
    ASSERT_NE(sub, nullptr);
    const float top = sub->getMaximum();
    QWidget* track = y1->widget();
    auto send = [&](QEvent::Type type, int y) {
        QMouseEvent e(type, QPointF(8, y), track->mapToGlobal(QPointF(8, y)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(track, &e);
    };
    const long before = viewer->refreshCount();
    send(QEvent::MouseButtonPress, 2); // the top end of the full band
    send(QEvent::MouseMove, track->height() / 4);
    send(QEvent::MouseButtonRelease, track->height() / 4);
    EXPECT_LT(sub->getMaximum(), top) << "the drag narrowed the range";
    EXPECT_GT(viewer->refreshCount(), before) << "the graph was not drawn again";
    EXPECT_TRUE(viewer->isRefreshOn());
}

TEST_F(ScopeViewTest, EachAxisCarriesItsSignalsNameAndUnit)
{
    // Axial measures force (kN); Torque stays in volts.
    ASSERT_EQ(axial->dimensionList.setSelectedName(Text(u"Force")), 1);
    axial->fullScaleRange.setLimits(-10.0f, 10.0f);
    axial->setDefined(1);
    CvScope* s = scope();
    defineScope(s, timeSignal(), axial, torque);
    ScopeView* v = makeView(s);
    XYViewer* viewer = v->viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(axial->dimId.name(), Text(u"Force"));
    EXPECT_EQ(viewer->axisCaption(0).toStdString(), "Time (s)");
    EXPECT_EQ(viewer->axisCaption(1).toStdString(), "Axial (kN)");
    EXPECT_EQ(viewer->axisCaption(2).toStdString(), "Torque (" + torque->unitList.getSelectedName().toUtf8() + ")");

    // The operator picks lbf for Axial: its axis says so and its labels read in lbf
    // (1 kN = 224.809 lbf), while the points stay in kN.
    ASSERT_EQ(axial->unitList.setSelectedName(Text(u"lbf")), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->axisCaption(1).toStdString(), "Axial (lbf)");
    SubRange* y1 = s->channelAt(1)->points->getYSubRange();
    ASSERT_NE(y1, nullptr);
    EXPECT_FLOAT_EQ(y1->getMaximum(), 10.0f);
    EXPECT_NEAR(y1->toDisplay(y1->getMaximum()), 10.0 / 4.4482216152605e-3, 1e-3);

    // Renamed, the caption follows; Y2 undefined, the right axis reads as the left.
    Text load(u"Load");
    ASSERT_EQ(axial->getNameParm().puts(load), 1);
    EXPECT_EQ(viewer->axisCaption(1).toStdString(), "Load (lbf)");
    ASSERT_EQ(choose(s->channelAt(2)->signalList, undefinedSignal()), 1);
    EXPECT_EQ(viewer->axisCaption(2).toStdString(), "Load (lbf)");
    // The graph still draws its trace with the captions taking their room.
    EXPECT_EQ(tracesDrawn(viewer), 1);
}
