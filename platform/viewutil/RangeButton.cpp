#include "platform/viewutil/RangeButton.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRangeNumber.h"
#include "platform/viewutil/ReportWriter.h"

#include <QMenu>
#include <QToolButton>

CV_REGISTER(RangeButton, VControl)

RangeButton::RangeButton() : RangeButton(nullptr, VFrame(), nullptr) {}

RangeButton::RangeButton(SubRangeNumber* number, const VFrame& frame, QWidget* parent, int, int)
    : VControl(new QToolButton, frame, parent)
{
    menu_ = new QMenu(this);
    for (double f : spans()) {
        const QString label =
            f >= 1.0 ? QStringLiteral("Full") : QStringLiteral("1/%1").arg(std::lround(1.0 / f));
        QAction* a = menu_->addAction(label);
        QObject::connect(a, &QAction::triggered, this, [this, f] { chooseSpan(f); });
    }
    toolButton()->setMenu(menu_);
    toolButton()->setPopupMode(QToolButton::InstantPopup);
    toolButton()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setupNumber(number);
}

RangeButton::~RangeButton() = default;

const std::vector<double>& RangeButton::spans()
{
    static const std::vector<double> s{1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01};
    return s;
}

void RangeButton::setupNumber(SubRangeNumber* number)
{
    bindParameter(number);
}

QToolButton* RangeButton::toolButton() const
{
    return static_cast<QToolButton*>(widget());
}

int RangeButton::chooseSpan(double fraction)
{
    auto* n = dynamic_cast<SubRangeNumber*>(getParameter());
    if (!n || n->isLocked() || !n->getRange() || !n->getSubRange() || fraction <= 0)
        return 0;
    const double lo = n->getRange()->getMinimum();
    const double hi = n->getRange()->getMaximum();
    const double width = (hi - lo) * std::min(1.0, fraction);
    double from = n->getShownValue() - width / 2;
    from = std::clamp(from, lo, hi - width);
    const double to = from + width;
    return writeBack([&](MStatus& status) {
        return n->getSubRange()->setRange(static_cast<float>(from), static_cast<float>(to),
                                          n->getRange()->getDimension(), n->getSubRange()->getResolution(),
                                          &status);
    });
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
    const Text t = ReportWriter::formatFloat(n->getSubRange()->getMinimum()) + Text(u" .. ") +
                   ReportWriter::formatFloat(n->getSubRange()->getMaximum());
    toolButton()->setText(QString::fromStdU16String(t.str()));
}
