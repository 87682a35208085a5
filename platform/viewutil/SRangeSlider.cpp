#include "platform/viewutil/SRangeSlider.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/SubRange.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CV_REGISTER(SRangeSlider, VControl)

// The drawn track with its band; turns mouse drags into spans.
class SRangeSliderTrack : public QWidget
{
public:
    SRangeSliderTrack(SRangeSlider& owner, QWidget* parent) : QWidget(parent), owner_(owner) { setMouseTracking(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().mid());
        int from = 0, to = 0;
        owner_.bandPixels(from, to);
        const QRect band = owner_.isVertical() ? QRect(1, height() - to, width() - 2, std::max(2, to - from))
                                               : QRect(from, 1, std::max(2, to - from), height() - 2);
        p.fillRect(band, isEnabled() ? palette().highlight() : palette().dark());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        int from = 0, to = 0;
        owner_.bandPixels(from, to);
        const int at = along(e->position());
        grabbed_ = std::abs(at - from) <= 3 ? Low
                   : std::abs(at - to) <= 3 ? High
                   : (at > from && at < to) ? Band
                                            : None;
        last_ = at;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        SubRange* s = owner_.getSubRange();
        if (!s || !s->getParentRange() || grabbed_ == None)
            return;
        const int at = along(e->position());
        const double length = owner_.isVertical() ? height() : width();
        const double full = s->getParentRange()->getMaximum() - s->getParentRange()->getMinimum();
        const double delta = (at - last_) / std::max(1.0, length) * full;
        last_ = at;
        double lo = s->getMinimum(), hi = s->getMaximum();
        if (grabbed_ == Band) {
            lo += delta;
            hi += delta;
        } else if (grabbed_ == Low) {
            lo = std::min(lo + delta, hi);
        } else {
            hi = std::max(hi + delta, lo);
        }
        owner_.setSpan(lo, hi);
    }
    void mouseReleaseEvent(QMouseEvent*) override { grabbed_ = None; }

private:
    enum Grab { None, Low, High, Band };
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
    if (!(hi > lo))
        return;
    const double length = isVertical() ? height() : width();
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
    widget()->setEnabled(s && !s->isLocked());
    widget()->update();
}
