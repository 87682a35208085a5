#include "monitors/MeterDispView.h"

#include "displays/Meter.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"
#include "platform/viewutil/LabelRoom.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VControl.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <vector>

CV_REGISTER(MeterDispView, CtrlGroupBox)

MeterDispView::MeterDispView() = default;

MeterDispView::MeterDispView(Meter* meter, long kind, QWidget* parent, int width, int height, int titleId)
    : CtrlGroupBox(Text(), VFrame::fromSize(width, height), parent), meter_(meter), kind_(kind), titleId_(titleId),
      baseWidth_(width), baseHeight_(height)
{
    setFocusPolicy(Qt::NoFocus);
    if (titleId)
        setGroupTitle(Text::resource(titleId));
    else if (meter)
        setupTitle(&meter->signalList);
}

MeterDispView::~MeterDispView()
{
    // The value boxes give the value font back before it goes.
    for (TextBxView* box : {value1_, value2_})
        if (box)
            box->setFont(QFont());
}

VFrame MeterDispView::labelFrame(int which)
{
    return VFrame::fractions(kMarginShare, which == 0 ? 0.25 : 0.6, kLabelShare, 0.34);
}

void MeterDispView::build(QWidget* first, QWidget* second)
{
    label1_ = first;
    label2_ = second;
    Number* n1 = meter_ ? &meter_->value1Number : nullptr;
    Number* n2 = meter_ ? &meter_->value2Number : nullptr;
    value1_ = new TextBxView(n1, 0, VFrame::fractions(0.44, 0.25, 0.25, 0.34), this);
    unit1_ = new TextBxView(n1, 1, VFrame::fractions(0.7, 0.25, 0.28, 0.34), this);
    value2_ = new TextBxView(n2, 0, VFrame::fractions(0.44, 0.6, 0.25, 0.34), this);
    unit2_ = new TextBxView(n2, 1, VFrame::fractions(0.7, 0.6, 0.28, 0.34), this);
    for (TextBxView* box : {value1_, value2_})
        box->setNumberFormat(1);
    for (QWidget* w : findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    // A label, unit or value whose text changed (the timed meter's signal names, a
    // unit of another unit set, a reading beyond the range) may need more room.
    for (QWidget* text : {label1_, label2_, static_cast<QWidget*>(unit1_), static_cast<QWidget*>(unit2_),
                          static_cast<QWidget*>(value1_), static_cast<QWidget*>(value2_)})
        if (text)
            text->installEventFilter(this);
    takeValueFont(VFont::fromQFont(font()));
}

void MeterDispView::bindLabels(Meter&) {}

bool MeterDispView::rebind(VObject* model)
{
    if (!model)
        return meter_ == nullptr;
    auto* meter = cvCast<Meter>(model);
    if (!meter || meter->kind != kind_ || !value1_)
        return false;
    meter_ = meter;
    if (!titleId_)
        setupTitle(&meter->signalList);
    bindLabels(*meter);
    value1_->rebindParameter(&meter->value1Number);
    unit1_->rebindParameter(&meter->value1Number);
    value2_->rebindParameter(&meter->value2Number);
    unit2_->rebindParameter(&meter->value2Number);
    // The value columns are as wide as the new meter's ranges, as in a view made for it.
    widestShown_ = 0;
    fitToContents();
    return true;
}

namespace {
// The widest value a box shows that follows no meter: nine significant digits, a sign
// and an exponent.
const QString kWidestValue = QStringLiteral("-8.88888888e-38");

// The width a label needs to show `text` on one line: the text, its frame and margins.
int widthFor(const QWidget* w, const QString& text)
{
    constexpr int kSlack = 4;
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return LabelRoom::width(*l, text) + kSlack;
    return QFontMetrics(w->font()).horizontalAdvance(text) + kSlack;
}

// The shown widget of a label control and its text.
QWidget* inner(QWidget* control)
{
    if (auto* c = dynamic_cast<VControl*>(control); c && c->widget())
        return c->widget();
    // A text box (a window holding its label).
    if (auto* label = control->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        return label;
    return control;
}

QString textOf(QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

// The readings a value of `number` shows, in the shown unit, as the value box writes
// them: the ends of the signal's full scale (a meter's own range spans every float;
// the signal lends it its unit and its full scale) and the largest magnitude with
// every decimal of the resolution, negative.
std::vector<QString> readingsWithin(const Number& number)
{
    const Range* range = number.getRange();
    if (!range)
        return {kWidestValue};
    const Range* ends = range->getUnitSource() ? range->getUnitSource() : range;
    const double low = number.toDisplay(ends->getMinimum());
    const double high = number.toDisplay(ends->getMaximum());
    const double resolution = number.shownResolution();
    const double largest = std::max(std::fabs(low), std::fabs(high));
    std::vector<QString> texts;
    for (double v : {low, high, -largest, resolution > 0.0 && largest > resolution ? -(largest - resolution) : -largest})
        texts.push_back(QString::fromStdU16String(
            TextBxView::formatValue(static_cast<float>(v), static_cast<float>(resolution)).str()));
    return texts;
}
} // namespace

void MeterDispView::fitToContents()
{
    if (!value1_ || fitting_)
        return;
    fitting_ = true;
    const DialogUnits du = dialogUnits();
    const int height = du.toPixelsY(baseHeight_);
    // Each column (labels, values, units) is as wide as its widest text: the labels
    // and units as they read, the values with every digit a float reading can show,
    // in the value font. The group is as wide as its columns and the margins between
    // them, its title whole, never narrower than the size it was given (in the
    // program's own font); room beyond
    // what the columns need goes to them in their given shares.
    int columns[3] = {0, 0, 0};
    for (QWidget* label : {label1_, label2_})
        if (label)
            columns[0] = std::max(columns[0], widthFor(inner(label), textOf(inner(label))));
    // A value column is as wide as the readings of its range, and never narrower than
    // a reading it has shown since the font changed (a peak beyond the range): no
    // digit is ever cut off, and the column does not shrink and grow as values come.
    const Number* numbers[2] = {meter_ ? &meter_->value1Number : nullptr, meter_ ? &meter_->value2Number : nullptr};
    TextBxView* const values[2] = {value1_, value2_};
    for (int line = 0; line < 2; ++line) {
        TextBxView* box = values[line];
        const std::vector<QString> readings = numbers[line] ? readingsWithin(*numbers[line]) : std::vector{kWidestValue};
        for (const QString& text : readings)
            columns[1] = std::max(columns[1], widthFor(box->widget(), text));
        widestShown_ = std::max(widestShown_, widthFor(box->widget(), textOf(box->widget())));
    }
    columns[1] = std::max(columns[1], widestShown_);
    for (TextBxView* box : {unit1_, unit2_})
        columns[2] = std::max(columns[2], widthFor(box->widget(), textOf(box->widget())));
    const double shares[3] = {kLabelShare, kValueShare, kUnitShare};
    const double inside = shares[0] + shares[1] + shares[2];
    const int needed = columns[0] + columns[1] + columns[2];
    // The given size holds in the program's own font: in a larger one the texts alone
    // widen the group, so that meters in a row stay on the screen as long as their
    // texts allow.
    int width = std::max(DialogUnits().toPixelsX(baseWidth_), static_cast<int>(std::ceil(needed / inside)));
    // The title sits on the frame, after an indent of about two characters.
    width = std::max(width, QFontMetrics(font()).horizontalAdvance(QString::fromStdU16String(groupTitle().str())) +
                                static_cast<int>(4 * du.averageCharWidth()));
    const double spare = width * inside - needed;
    double x = kMarginShare;
    QWidget* const cells[3][2] = {{label1_, label2_}, {value1_, value2_}, {unit1_, unit2_}};
    for (int c = 0; c < 3; ++c) {
        const double w = (columns[c] + spare * shares[c] / inside) / width;
        for (int line = 0; line < 2; ++line)
            if (auto* cell = dynamic_cast<VWindow*>(cells[c][line]))
                cell->setFrame(VFrame::fractions(x, line == 0 ? 0.25 : 0.6, w, 0.34));
        x += w + kGapShare;
    }
    if (frame().units() != VFrame::Pixels || frame().width() != width || frame().height() != height) {
        // The group keeps its place; the window's grid places it and fits itself anew.
        const QPoint at = pos();
        setFrame(VFrame(0, 0, width, height, VFrame::Pixels));
        move(at);
        for (QWidget* p = parentWidget(); p; p = p->parentWidget())
            if (auto* grid = dynamic_cast<OrderedView*>(p)) {
                grid->relayout();
                break;
            }
    }
    fitting_ = false;
}

bool MeterDispView::eventFilter(QObject* watched, QEvent* event)
{
    // A text that changed its width (a label, a unit, a value) may need more room.
    if (event->type() == QEvent::LayoutRequest &&
        (watched == label1_ || watched == label2_ || watched == unit1_ || watched == unit2_ || watched == value1_ ||
         watched == value2_))
        fitToContents();
    return CtrlGroupBox::eventFilter(watched, event);
}

void MeterDispView::setContainerFont(const VFont* font)
{
    CtrlGroupBox::setContainerFont(font);
    if (font)
        takeValueFont(*font);
}

void MeterDispView::takeValueFont(const VFont& font)
{
    int size = font.pointSize();
    if (size <= 0)
        size = QFontInfo(font.toQFont()).pointSize();
    valueFont_ = VFont(font.faceName(), size + 2, font.attributes());
    widestShown_ = 0;
    for (TextBxView* box : {value1_, value2_})
        if (box)
            box->setViewFont(&valueFont_);
    fitToContents();
}

void MeterDispView::changeEvent(QEvent* event)
{
    CtrlGroupBox::changeEvent(event);
    // The window hands its font down to its rows: the values follow, two points larger.
    if (event->type() == QEvent::FontChange && value1_)
        takeValueFont(VFont::fromQFont(font()));
}
