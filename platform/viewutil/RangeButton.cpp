#include "platform/viewutil/RangeButton.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRangeNumber.h"
#include "platform/viewutil/ReportWriter.h"

#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>

CV_REGISTER(RangeButton, VControl)

namespace {
// Decades offered around the value: the first power of ten above it and the next.
constexpr int kDecadesAbove = 1;
// With a value of 0 the decades go round the present span: one below, one above.
constexpr int kDecadesBelowAtZero = 1;

Text spanText(float minimum, float maximum)
{
    return ReportWriter::formatFloat(minimum) + Text(u" .. ") + ReportWriter::formatFloat(maximum);
}

bool sameSpan(const RangeButton::Span& a, const RangeButton::Span& b)
{
    const double scale = std::max({std::fabs(a.maximum), std::fabs(a.minimum), std::fabs(b.maximum),
                                   std::fabs(b.minimum), 1e-30f});
    return std::fabs(a.minimum - b.minimum) <= 1e-6 * scale && std::fabs(a.maximum - b.maximum) <= 1e-6 * scale;
}
// The number's present span in its unit.
RangeButton::Span shownSpan(const SubRangeNumber& n)
{
    return {static_cast<float>(n.toDisplay(n.getSubRange()->getMinimum())),
            static_cast<float>(n.toDisplay(n.getSubRange()->getMaximum()))};
}
} // namespace

RangeButton::RangeButton() : RangeButton(nullptr, VFrame(), nullptr) {}

RangeButton::RangeButton(SubRangeNumber* number, const VFrame& frame, QWidget* parent, int, int)
    : VControl(child<QToolButton>(), frame, parent)
{
    menu_ = new QMenu(this);
    // The choices follow the value: they are made each time the menu opens.
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    toolButton()->setMenu(menu_);
    toolButton()->setPopupMode(QToolButton::InstantPopup);
    toolButton()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setupNumber(number);
}

RangeButton::~RangeButton() = default;

void RangeButton::setupNumber(SubRangeNumber* number)
{
    bindParameter(number);
}

QToolButton* RangeButton::toolButton() const
{
    return static_cast<QToolButton*>(widget());
}

std::vector<RangeButton::Span> RangeButton::choices() const
{
    std::vector<Span> out;
    auto* n = dynamic_cast<SubRangeNumber*>(getParameter());
    if (!n || !n->getRange() || !n->getSubRange())
        return out;
    // The spans are offered in the number's unit: decades of what the operator reads.
    const auto shown = [n](float stored) { return static_cast<float>(n->toDisplay(stored)); };
    const float lo = shown(n->getRange()->getMinimum());
    const float hi = shown(n->getRange()->getMaximum());
    const float value = shown(n->getShownValue());
    auto offer = [&](Span s) {
        s.minimum = std::clamp(s.minimum, lo, hi);
        s.maximum = std::clamp(s.maximum, lo, hi);
        if (!(s.minimum < s.maximum))
            return;
        for (const Span& o : out)
            if (sameSpan(o, s))
                return;
        out.push_back(s);
    };
    const Span present{shown(n->getSubRange()->getMinimum()), shown(n->getSubRange()->getMaximum())};
    offer(present);
    Span starting{};
    if (n->getStartingSubRange(starting.minimum, starting.maximum))
        offer({shown(starting.minimum), shown(starting.maximum)});

    // Decades: spans from the range's start (or, for a range on both sides of 0,
    // symmetric about 0) up to a power of ten that holds the value.
    // A value of 0 takes the decade of the present span, and the one below it.
    const bool atZero = !(std::fabs(value) > 0);
    const double magnitude =
        atZero ? std::max(std::fabs(present.minimum), std::fabs(present.maximum)) : std::fabs(value);
    if (magnitude > 0 && std::isfinite(magnitude)) {
        const int decade = atZero ? static_cast<int>(std::lround(std::log10(magnitude)))
                                  : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        const int first = atZero ? decade - kDecadesBelowAtZero : decade;
        for (int k = first; k <= decade + kDecadesAbove; ++k) {
            const float top = static_cast<float>(std::pow(10.0, k));
            const Span s{lo < 0 ? -top : lo, top};
            if (value >= s.minimum && value <= s.maximum)
                offer(s);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Span& a, const Span& b) {
        return a.maximum - a.minimum < b.maximum - b.minimum;
    });
    return out;
}

void RangeButton::fillMenu()
{
    menu_->clear();
    auto* n = dynamic_cast<SubRangeNumber*>(getParameter());
    const Span present = n && n->getSubRange() ? shownSpan(*n) : Span{0, 0};
    for (const Span& s : choices()) {
        QAction* a = menu_->addAction(QString::fromStdU16String(spanText(s.minimum, s.maximum).str()));
        a->setCheckable(true);
        a->setChecked(sameSpan(s, present));
        QObject::connect(a, &QAction::triggered, this, [this, s] { chooseSpan(s); });
    }
}

int RangeButton::chooseSpan(const Span& span)
{
    auto* n = dynamic_cast<SubRangeNumber*>(getParameter());
    if (!n || n->isLocked() || !n->getRange() || !n->getSubRange() || !(span.minimum < span.maximum))
        return 0;
    // Chosen in the number's unit; the sub-range holds storage units.
    const auto minimum = static_cast<float>(n->toStorage(span.minimum));
    const auto maximum = static_cast<float>(n->toStorage(span.maximum));
    return writeBack([&](MStatus& status) {
        return n->getSubRange()->setRange(minimum, maximum, n->getRange()->getDimension(),
                                          n->getSubRange()->getResolution(), &status);
    });
}

void RangeButton::showName(bool on)
{
    showName_ = on;
    refresh();
}

Text RangeButton::shownText() const
{
    return Text(toolButton()->text().toStdU16String());
}

void RangeButton::refresh()
{
    auto* n = dynamic_cast<SubRangeNumber*>(getParameter());
    toolButton()->setEnabled(n && !n->isLocked());
    if (!n || !n->getSubRange()) {
        toolButton()->setText(QString());
        return;
    }
    // The row's number by name, then the span its scroll bar covers.
    const Span present = shownSpan(*n);
    Text face = spanText(present.minimum, present.maximum);
    if (showName_ && !n->getParmName().isEmpty())
        face = n->getParmName() + Text(u": ") + face;
    toolButton()->setText(QString::fromStdU16String(face.str()));
}
