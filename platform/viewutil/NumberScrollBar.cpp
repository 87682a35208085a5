/*
 * Couples a Qt scroll bar to a Number in both directions. A move of the bar goes through moveTo(),
 * which maps the position onto span() and writes the value back; refresh() maps the value to a
 * position again. Both use the same span and stand aside while a write is in progress.
 */
#include "platform/viewutil/NumberScrollBar.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRangeNumber.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <cmath>

CV_REGISTER(NumberScrollBar, VControl)

NumberScrollBar::NumberScrollBar() : NumberScrollBar(nullptr, VFrame(), nullptr) {}

NumberScrollBar::NumberScrollBar(Number* number, const VFrame& frame, QWidget* parent, int)
    : VControl([](QWidget* p) -> QWidget* { return new QScrollBar(Qt::Horizontal, p); }, frame, parent)
{
    QScrollBar* bar = scrollBar();
    bar->setRange(0, kSteps);
    bar->setSingleStep(kSteps / 100);
    bar->setPageStep(kSteps / 10);
    // Qt emits this signal after moving the slider position but before taking it as the value, so
    // resetting the position cancels the page step.
    QObject::connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (!paging_ &&
            (action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub))
            scrollBar()->setSliderPosition(scrollBar()->value());
    });
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int position) { moveTo(position); });
    setupNumber(number);
}

NumberScrollBar::~NumberScrollBar() = default;

void NumberScrollBar::setupNumber(Number* number)
{
    bindParameter(number);
}

QScrollBar* NumberScrollBar::scrollBar() const
{
    return static_cast<QScrollBar*>(widget());
}

// A sub-range wins over the Number's own range; with neither, the span is 0 to 1.
void NumberScrollBar::span(float& minimum, float& maximum) const
{
    minimum = 0;
    maximum = 1;
    if (auto* s = dynamic_cast<SubRangeNumber*>(getParameter()); s && s->getSubRange()) {
        minimum = s->getSubRange()->getMinimum();
        maximum = s->getSubRange()->getMaximum();
    } else if (auto* n = dynamic_cast<Number*>(getParameter()); n && n->getRange()) {
        minimum = n->getRange()->getMinimum();
        maximum = n->getRange()->getMaximum();
    }
}

int NumberScrollBar::moveTo(int position)
{
    auto* n = dynamic_cast<Number*>(getParameter());
    if (!n || n->isLocked() || writing())
        return 0;
    float lo, hi;
    span(lo, hi);
    position = std::clamp(position, 0, kSteps);
    // On a span of 20 to 100, position 250 gives 20 + 80 * 250 / 1000 = 40.
    const float value = lo + (hi - lo) * static_cast<float>(position) / kSteps;
    return writeBack([&](MStatus& status) { return n->setValue(value, &status); });
}

void NumberScrollBar::refresh()
{
    auto* n = dynamic_cast<Number*>(getParameter());
    QScrollBar* bar = scrollBar();
    // Done before the early return, so the bar is also disabled when no Number is bound.
    bar->setEnabled(n && !n->isLocked());
    if (!n || writing())
        return;
    float lo, hi;
    span(lo, hi);
    // An empty span would divide by zero, so it puts the bar at the start. The value 40 on 20 to
    // 100 gives 0.25, position 250.
    const double f = hi > lo ? (n->getShownValue() - lo) / static_cast<double>(hi - lo) : 0.0;
    // Unblocked, setValue() would call moveTo() and write the rounded position back: on 20 to 100,
    // 40.03 would become 40.
    const QSignalBlocker block(bar);
    bar->setValue(static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * kSteps)));
}

void NumberScrollBar::placeChildren()
{
    scrollBar()->setOrientation(width() >= height() ? Qt::Horizontal : Qt::Vertical);
    VControl::placeChildren();
}
