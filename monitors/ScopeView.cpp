/*
 * Keeps an XY graph and up to three range sliders in step with one scope. setScope is both the way
 * in and the scope's setup callback: it hooks up a new scope, then makes, refills or drops the
 * graph by the scope's state. From there the channels report through channelSetupChanged and
 * pointsChanged, which put a channel's points in under its own index: 0 for X, 1 for Y1, 2 for Y2.
 * The graph may be absent, so the callbacks check viewer_ before they use it.
 */
#include "monitors/ScopeView.h"

#include "core/objects/MutexGenList.h"
#include "displays/CVPoints.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/SRangeSlider.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/XYViewer.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

CV_REGISTER(ScopeView, CtrlContainer)

namespace {
// Margins of the graph in pixels: room for a slider and a gap on each side.
constexpr int kSide = 26;
constexpr int kTop = 5;
// kSide is gap + slider + gap, 5 + 16 + 5 = 26. It is not computed from the other two, so a change
// of kSlider or kGap needs kSide changed as well.
constexpr int kSlider = 16;
constexpr int kGap = 5;

using ChannelCB = ScopeChannel::ChannelChangeCB;
using RefreshCB = ScopeChannel::RefreshOnCB;
using IntCB = Callback1Ptr<int, int>;
} // namespace

QColor ScopeView::standardColor(int index)
{
    // The scope's colour table holds positions in this array, so the order must stay: 0 is black,
    // 13 red, 16 white. An index of -1 or 17 falls outside and gives black.
    static const Qt::GlobalColor colors[] = {
        Qt::black,      Qt::darkBlue,  Qt::darkGreen, Qt::darkCyan, Qt::darkRed, Qt::darkMagenta,
        Qt::darkYellow, Qt::lightGray, Qt::gray,      Qt::darkGray, Qt::blue,    Qt::green,
        Qt::cyan,       Qt::red,       Qt::magenta,   Qt::yellow,   Qt::white};
    return index >= 0 && index < static_cast<int>(std::size(colors)) ? QColor(colors[index])
                                                                     : QColor(Qt::black);
}

ScopeView::ScopeView() = default;

// The background starts as entry 14, magenta, and takes the scope's window colour when
// colorsChanged first runs with a graph.
ScopeView::ScopeView(CvScope* scope, const VFrame& frame, QWidget* parent, int style)
    : CtrlContainer(frame, parent, style), background_(standardColor(14))
{
    setMinimumSize(kMinWidth, kMinHeight);
    // Qt no longer erases the widget before painting, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (scope)
        setScope(*scope, nullptr);
}

ScopeView::~ScopeView()
{
    // Callbacks go first, so that none arrives while the graph is being taken down.
    disconnectScope();
    deleteGraph();
}

// The scope stores an index for standardColor, not a colour. With no scope or no entry, index 0
// gives black.
QColor ScopeView::scopeColor(int which) const
{
    const int* entry = scope_ ? scope_->getColor(which) : nullptr;
    return standardColor(entry ? *entry : 0);
}

int ScopeView::setScope(Parameter& object, MStatus* status)
{
    auto* scope = cvCast<CvScope>(&object);
    if (!scope)
        return 0;
    // When the scope already followed calls back, this is skipped and its callbacks are not
    // connected again. A different scope is connected after the old one is let go, while scope_
    // still names the old one.
    if (scope != scope_) {
        disconnectScope();
        scope_ = scope;
        scope_->conSetupChangeCB(this, &ScopeView::setScope);
        scope_->conDataUpdateCB(IntCB(this, &ScopeView::dataUpdated));
        scope_->conColorChangeCB(IntCB(this, &ScopeView::colorsChanged));
    }
    if (scope_->isDeleting()) {
        disconnectScope();
        deleteGraph();
        scope_ = nullptr;
        return 1;
    }
    // A locked scope leaves the graph as it stands; the call still counts as handled.
    if (scope_->isLocked())
        return 1;
    // The scope's own callbacks stay connected here, so the view hears when the scope is defined
    // again and can build a new graph.
    if (!scope_->isDefined()) {
        disconnectChannels();
        deleteGraph();
        update();
        return 1;
    }
    if (!viewer_)
        makeGraph();
    viewer_->refreshOn(0);
    connectChannels();
    viewer_->refreshOn(1);
    viewer_->setCursor(0);
    return status ? status->isOk() : 1;
}

void ScopeView::makeGraph()
{
    viewer_ = new XYViewer(VFrame(), this);
    viewer_->refreshOn(0);
    colorsChanged(0);
    // colorsChanged ends with refreshOn(1), which switches the viewer's drawing back on; it is
    // switched off again for the settings below.
    viewer_->refreshOn(0);
    viewer_->showXYData(0);
    viewer_->showYYData(1);
    viewer_->showGrid(1);
    viewer_->showTopAxis(0);
    viewer_->showBottomAxis(0);
    viewer_->showLeftAxis(0);
    viewer_->showRightAxis(0);
    viewer_->setAutoScaleX(1);
    viewer_->setAutoScaleY(1);
    viewer_->setSameYScale(1);
    viewer_->setSameXScale(1);
    viewer_->refreshOn(1);
    layout();
    viewer_->show();
    viewer_->setCursor(0);
}

void ScopeView::connectChannels()
{
    if (!scope_ || !scope_->channelList)
        return;
    for (int i = 0; i < scope_->channelList->getCount(); ++i)
        if (auto* channel = cvCast<ScopeChannel>(scope_->channelList->getItemAt(i))) {
            channel->conSetupChangeCB(this, &ScopeView::channelSetupChanged);
            channel->conPointsChangeCB(ChannelCB(this, &ScopeView::pointsChanged));
            channel->conRefreshOnCB(RefreshCB(this, &ScopeView::refreshOn));
            // Called by hand once, so that a channel which already has points is shown now and not
            // at its next change.
            channelSetupChanged(*channel, nullptr);
        }
}

void ScopeView::disconnectChannels()
{
    if (!scope_ || !scope_->channelList)
        return;
    for (int i = 0; i < scope_->channelList->getCount(); ++i)
        if (auto* channel = cvCast<ScopeChannel>(scope_->channelList->getItemAt(i))) {
            channel->disconSetupChangeCB(this, &ScopeView::channelSetupChanged);
            channel->disconPointsChangeCB(ChannelCB(this, &ScopeView::pointsChanged));
            channel->disconRefreshOnCB(RefreshCB(this, &ScopeView::refreshOn));
        }
}

// Leaves scope_ set, since the channels are reached through it; a caller that drops the scope
// clears or replaces scope_ afterwards.
void ScopeView::disconnectScope()
{
    if (!scope_)
        return;
    scope_->disconSetupChangeCB(this, &ScopeView::setScope);
    scope_->disconDataUpdateCB(IntCB(this, &ScopeView::dataUpdated));
    scope_->disconColorChangeCB(IntCB(this, &ScopeView::colorsChanged));
    disconnectChannels();
}

void ScopeView::deleteSlider(int channel)
{
    delete sliders_[static_cast<size_t>(channel)];
    sliders_[static_cast<size_t>(channel)] = nullptr;
}

// The pointers are set back to null because setScope and pointsChanged take null as the sign to
// make a new viewer or slider.
void ScopeView::deleteGraph()
{
    for (int i = 0; i < 3; ++i)
        deleteSlider(i);
    delete viewer_;
    viewer_ = nullptr;
}

int ScopeView::channelSetupChanged(Parameter& object, MStatus* status)
{
    auto* channel = cvCast<ScopeChannel>(&object);
    if (!channel)
        return 0;
    const int i = static_cast<int>(channel->channelIndex);
    // Index 0 to 2 are the slots of sliders_; a channel with index 3 is passed over, and so is a
    // locked or dying one, without reporting failure.
    if (channel->isLocked() || channel->isDeleting() || i < 0 || i > 2)
        return 1;
    if (channel->isDefined()) {
        pointsChanged(*channel, nullptr);
        return status ? status->isOk() : 1;
    }
    if (viewer_) {
        viewer_->refreshOn(0);
        viewer_->removeXYData(i);
        deleteSlider(i);
        viewer_->refreshOn(1);
    }
    update();
    return 1;
}

int ScopeView::pointsChanged(ScopeChannel& channel, MStatus*)
{
    const int i = static_cast<int>(channel.channelIndex);
    if (!channel.isDefined() || !viewer_ || i < 0 || i > 2)
        return 1;
    viewer_->refreshOn(0);
    CVPoints* points = channel.points;
    SubRange* sub = points ? points->getYSubRange() : nullptr;
    // A reference to the array slot: assigning the new slider below also stores it in sliders_.
    SRangeSlider*& slider = sliders_[static_cast<size_t>(i)];
    if (slider) {
        slider->setup(sub);
    } else {
        slider = new SRangeSlider(sub, VFrame(), this);
        slider->setViewFont(nullptr);
        slider->setFont(font());
        // The axis shows the sub-range the slider moves: the graph is drawn again
        // with it, also while no new points come.
        slider->setFollowed([viewer = QPointer<XYViewer>(viewer_)] {
            // The QPointer turns null when the viewer is destroyed, so a slider that outlives it
            // refreshes nothing.
            if (viewer)
                viewer->refresh();
        });
    }
    // The old series is taken out first, so that index i refers to the present points buffer
    // alone.
    viewer_->removeXYData(i);
    viewer_->addXYData(i, points);
    // Each Y series is drawn against X; a Y series that came first is paired when X comes.
    const QColor y1 = scopeColor(CvScope::Y1Axis);
    const QColor y2 = scopeColor(CvScope::Y2Axis);
    switch (i) {
    case 0:
        if (viewer_->getXYData(1))
            viewer_->setYYDataColor(0, 1, y1);
        if (viewer_->getXYData(2))
            viewer_->setYYDataColor(0, 2, y2);
        viewer_->showBottomAxis(1);
        break;
    case 1:
        viewer_->setYYDataColor(0, 1, y1);
        viewer_->showLeftAxis(1);
        break;
    default:
        viewer_->setYYDataColor(0, 2, y2);
        viewer_->showRightAxis(1);
        break;
    }
    layout();
    viewer_->refreshOn(1);
    update();
    return 1;
}

void ScopeView::layout()
{
    const int w = width();
    const int h = height();
    if (viewer_)
        viewer_->setGeometry(kSide, kTop, w - 2 * kSide, h - kSide - kTop);
    // At the minimum size of 230 x 200 the graph is 178 x 169 at (26, 5). The X slider lies at y =
    // 200 - 16 - 5 = 179, the Y1 slider at x = 5 and the Y2 slider at x = 230 - 16 - 5 = 209.
    const QRect places[3] = {QRect(kSide, h - kSlider - kGap, w - 2 * kSide, kSlider),
                             QRect(kGap, kTop, kSlider, h - kSide - kTop),
                             QRect(w - kSlider - kGap, kTop, kSlider, h - kSide - kTop)};
    for (int i = 0; i < 3; ++i)
        if (SRangeSlider* s = sliders_[static_cast<size_t>(i)]) {
            s->setGeometry(places[i]);
            s->show();
        }
}

void ScopeView::resizeEvent(QResizeEvent* event)
{
    CtrlContainer::resizeEvent(event);
    const QSize s = event->size();
    if (s.width() < kMinWidth || s.height() < kMinHeight) {
        // Grows just the side that is too small: 200 x 300 becomes 230 x 300. The resize brings
        // its own event, and that one does the layout.
        resize(std::max(s.width(), kMinWidth), std::max(s.height(), kMinHeight));
        return;
    }
    layout();
}

void ScopeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
}

int ScopeView::colorsChanged(int)
{
    if (viewer_) {
        viewer_->refreshOn(0);
        background_ = scopeColor(CvScope::WindowBackground);
        viewer_->setBackground(QBrush(background_), 1);
        viewer_->setGraphBackground(scopeColor(CvScope::GraphBackground));
        viewer_->setGridColor(scopeColor(CvScope::XAxis));
        viewer_->setBottomAxisColor(scopeColor(CvScope::XAxis));
        viewer_->setLeftAxisColor(scopeColor(CvScope::Y1Axis));
        viewer_->setYYDataColor(0, 1, scopeColor(CvScope::Y1Axis));
        viewer_->setRightAxisColor(scopeColor(CvScope::Y2Axis));
        viewer_->setYYDataColor(0, 2, scopeColor(CvScope::Y2Axis));
    }
    // Ends the pause begun above and repaints the view, whose background_ may have changed.
    refreshOn(1);
    return 1;
}

// Passes the drawing switch on to the viewer and the sliders alike, so that a channel can pause
// them together; switching on also repaints the view itself.
int ScopeView::refreshOn(int on)
{
    if (!scope_ || !scope_->isDefined())
        return 1;
    if (viewer_)
        viewer_->refreshOn(on);
    for (SRangeSlider* s : sliders_)
        if (s)
            s->refreshOn(on);
    if (on)
        update();
    return 1;
}

int ScopeView::dataUpdated(int)
{
    if (scope_ && scope_->isDefined() && viewer_)
        viewer_->refresh();
    return 1;
}

bool ScopeView::print(VPrinter* printer)
{
    return viewer_ && viewer_->print(printer);
}

void ScopeView::setContainerFont(const VFont* font)
{
    CtrlContainer::setContainerFont(font);
}
