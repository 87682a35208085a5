/*
 * Draws a sub-range as a band on a track and lets the mouse move it. Both orientations share one
 * pixel scale that grows with the value: bandPixels turns the sub-range into pixels for painting
 * and hit testing, and mouse moves turn pixels back into values for setSpan. A press picks the
 * grabbed part, moves shift it by the distance since the last one, and a release lets go. The
 * values live in the sub-range; the track keeps only the grab and the last position.
 */
#include "platform/viewutil/SRangeSlider.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/SubRange.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CV_REGISTER(SRangeSlider, VControl)

// The drawn track with its band; turns mouse drags into spans. Either end of the band
// is grabbed within a few pixels of it (marked by a grip line, the cursor shows which),
// the band between them moves as a whole.
class SRangeSliderTrack : public QWidget
{
public:
    SRangeSliderTrack(SRangeSlider& owner, QWidget* parent) : QWidget(parent), owner_(owner) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().mid());
        int from = 0, to = 0;
        owner_.bandPixels(from, to);
        const bool vertical = owner_.isVertical();
        // Vertical positions count from the bottom while Qt's y counts from the top: at a height
        // of 200, a band from 40 to 150 starts at y 50. At least 2 pixels are drawn, so a
        // sub-range of no width stays visible.
        const QRect band = vertical ? QRect(1, height() - to, width() - 2, std::max(2, to - from))
                                    : QRect(from, 1, std::max(2, to - from), height() - 2);
        p.fillRect(band, isEnabled() ? palette().highlight() : palette().dark());
        if (!isEnabled() || to - from < 4 * kGripLine)
            return;
        // A grip line across the band near each end.
        p.setPen(QPen(palette().highlightedText(), 1));
        // The extra 1 is there because a horizontal band's last pixel is to - 1: a band from 50 to
        // 150 gets lines at 53 and 146, three pixels in from either edge.
        for (const int at : {from + kGripLine, to - kGripLine - 1}) {
            if (vertical)
                p.drawLine(band.left() + 2, height() - at, band.right() - 2, height() - at);
            else
                p.drawLine(at, band.top() + 2, at, band.bottom() - 2);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        last_ = along(e->position());
        grabbed_ = hit(last_);
        showCursor(grabbed_, true);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int at = along(e->position());
        if (grabbed_ == None) {
            showCursor(isEnabled() ? hit(at) : None, false);
            return;
        }
        SubRange* s = owner_.getSubRange();
        if (!s || !s->getParentRange())
            return;
        const double length = owner_.isVertical() ? height() : width();
        const double full = s->getParentRange()->getMaximum() - s->getParentRange()->getMinimum();
        // Pixels become a share of the parent range: 10 pixels on a 200 pixel track over 0 to 100
        // give 5. The lower bound of 1 avoids dividing by a length of zero.
        const double delta = (at - last_) / std::max(1.0, length) * full;
        last_ = at;
        double lo = s->getMinimum(), hi = s->getMaximum();
        if (grabbed_ == Band) {
            lo += delta;
            hi += delta;
        } else if (grabbed_ == Low) {
            // An end stops at the other one instead of passing it, so setSpan gets no negative
            // width.
            lo = std::min(lo + delta, hi);
        } else {
            hi = std::max(hi + delta, lo);
        }
        owner_.setSpan(lo, hi);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        grabbed_ = None;
        showCursor(hit(along(e->position())), false);
    }
    void leaveEvent(QEvent*) override
    {
        if (grabbed_ == None)
            unsetCursor();
    }

private:
    enum Grab { None, Low, High, Band };
    // How far from an end of the band a press still takes that end; inside a narrow
    // band the ends keep its middle third for moving the whole band.
    static constexpr int kGrip = 6;
    static constexpr int kGripLine = 3;

    Grab hit(int at) const
    {
        int from = 0, to = 0;
        owner_.bandPixels(from, to);
        // The grip shrinks with the band: 12 pixels give 4 at each end, 18 or more the full 6.
        const int inner = std::min(kGrip, (to - from) / 3);
        if (at < from)
            return from - at <= kGrip ? Low : None;
        if (at > to)
            return at - to <= kGrip ? High : None;
        if (at - from <= inner && at - from <= to - at)
            return Low;
        if (to - at <= inner)
            return High;
        return Band;
    }
    void showCursor(Grab grab, bool dragging)
    {
        switch (grab) {
        case Low:
        case High:
            setCursor(owner_.isVertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
            break;
        case Band:
            setCursor(dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
        case None:
            unsetCursor();
            break;
        }
    }
    int along(const QPointF& p) const
    {
        return owner_.isVertical() ? height() - static_cast<int>(p.y()) : static_cast<int>(p.x());
    }
    SRangeSlider& owner_;
    Grab grabbed_ = None;
    int last_ = 0;
};

SRangeSlider::SRangeSlider() : SRangeSlider(nullptr, VFrame(), nullptr) {}

SRangeSlider::SRangeSlider(SubRange* subRange, const VFrame& frame, QWidget* parent, int)
    : VControl([this](QWidget* p) -> QWidget* { return new SRangeSliderTrack(*this, p); }, frame, parent)
{
    setup(subRange);
}

SRangeSlider::~SRangeSlider() = default;

void SRangeSlider::setup(SubRange* subRange)
{
    bindParameter(subRange);
}

SubRange* SRangeSlider::getSubRange() const
{
    return dynamic_cast<SubRange*>(getParameter());
}

// Turning it on refreshes at once, to catch up with changes skipped meanwhile.
void SRangeSlider::refreshOn(int on)
{
    refreshOn_ = on != 0;
    if (refreshOn_)
        refresh();
}

void SRangeSlider::bandPixels(int& from, int& to) const
{
    from = 0;
    to = isVertical() ? height() : width();
    SubRange* s = getSubRange();
    if (!s || !s->getParentRange())
        return;
    const double lo = s->getParentRange()->getMinimum();
    const double hi = s->getParentRange()->getMaximum();
    // Written as a negation so that a NaN bound is caught as well as an empty parent range. The
    // band then covers the whole track, as when nothing is bound.
    if (!(hi > lo))
        return;
    const double length = isVertical() ? height() : width();
    // With a parent of 0 to 100 and 200 pixels, a sub-range of 25 to 75 gives 50 and 150.
    from = static_cast<int>(std::lround((s->getMinimum() - lo) / (hi - lo) * length));
    to = static_cast<int>(std::lround((s->getMaximum() - lo) / (hi - lo) * length));
}

int SRangeSlider::setSpan(double minimum, double maximum)
{
    SubRange* s = getSubRange();
    if (!s || s->isLocked() || !s->getParentRange())
        return 0;
    const double lo = s->getParentRange()->getMinimum();
    const double hi = s->getParentRange()->getMaximum();
    const double width = std::min(maximum - minimum, hi - lo);
    // The span is shifted, not cut: 80 to 105 in a parent of 0 to 100 becomes 75 to 100. Capping
    // the width first keeps the upper limit from falling below lo, which std::clamp requires.
    minimum = std::clamp(minimum, lo, hi - width);
    maximum = minimum + width;
    return writeBack([&](MStatus& status) {
        return s->setRange(static_cast<float>(minimum), static_cast<float>(maximum), s->getDimension(),
                           s->getResolution(), &status);
    });
}

void SRangeSlider::refresh()
{
    if (!refreshOn_)
        return;
    SubRange* s = getSubRange();
    // Qt sends no mouse events to a disabled widget, so a locked or unbound slider cannot be
    // dragged.
    widget()->setEnabled(s && !s->isLocked());
    widget()->update();
    if (followed_)
        followed_();
}
