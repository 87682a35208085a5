#include "platform/viewutil/TextBxView.h"

#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/TextParm.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

CV_REGISTER(TextBxView, VControl)

namespace {
// The box's text can be selected with the mouse, to copy a value. What selection
// needs (a text document behind the label) is made when the mouse first comes over
// the box: a window holds hundreds of boxes, and most are never pointed at.
class SelectableOnHover : public QObject
{
public:
    explicit SelectableOnHover(QLabel* label) : QObject(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Enter) {
            auto* label = static_cast<QLabel*>(watched);
            label->removeEventFilter(this);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            deleteLater();
        }
        return false;
    }
};

QWidget* makeBox(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    new SelectableOnHover(l);
    return l;
}
} // namespace

TextBxView::TextBxView() : TextBxView(VFrame(), nullptr) {}

TextBxView::TextBxView(const VFrame& frame, QWidget* parent, int) : VControl(makeBox, frame, parent) {}

TextBxView::TextBxView(TextParm* text, const VFrame& frame, QWidget* parent, int style)
    : TextBxView(frame, parent, style)
{
    setupText(text);
}

TextBxView::TextBxView(OneOfList* choice, const VFrame& frame, QWidget* parent, int style)
    : TextBxView(frame, parent, style)
{
    setupOneOfList(choice);
}

TextBxView::TextBxView(Number* number, int unitFlag, const VFrame& frame, QWidget* parent, int style)
    : TextBxView(frame, parent, style)
{
    setupNumber(number, unitFlag);
}

TextBxView::~TextBxView() = default;

QLabel* TextBxView::label() const { return static_cast<QLabel*>(widget()); }

void TextBxView::setupText(TextParm* text) { bindParameter(text); }
void TextBxView::setupOneOfList(OneOfList* choice) { bindParameter(choice); }

void TextBxView::setupNumber(Number* number, int unitFlag)
{
    unitFlag_ = unitFlag;
    bindParameter(number);
}

void TextBxView::setNumberFormat(int format)
{
    numberFormat_ = format;
    refresh();
}

namespace {
constexpr long kNoValueShown = 1078; // "no value"
} // namespace

Text TextBxView::formatValue(float value, float resolution)
{
    std::string shown = Text::floatDigits(value);
    // Digits below the resolution are not the value's: at most as many decimals as
    // the resolution has, and never more digits than the float itself has.
    if (resolution > 0.0f && std::isfinite(value) && std::fabs(value) < 1e9f) {
        const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(resolution) - 1e-6)), 0, 9);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
        std::string fixed = buf;
        if (fixed.find('.') != std::string::npos) {
            fixed.erase(fixed.find_last_not_of('0') + 1);
            if (fixed.back() == '.')
                fixed.pop_back();
        }
        if (fixed == "-0")
            fixed = "0";
        if (fixed.size() < shown.size())
            shown = fixed;
    }
    return Text::fromLatin1(shown);
}

Text TextBxView::formatShown(const Number& number, int format)
{
    const double shown = number.getDisplayValue();
    if (format != 1)
        return Text::number(shown);
    return formatValue(static_cast<float>(shown), static_cast<float>(number.shownResolution()));
}

void TextBxView::setText(const Text& text)
{
    bindParameter(nullptr);
    showText(QString::fromStdU16String(text.str()));
}

void TextBxView::rebindParameter(Parameter* parameter)
{
    bindParameter(parameter);
    if (!parameter)
        showText(QString());
}

void TextBxView::showText(const QString& text)
{
    if (label()->text() != text)
        label()->setText(text);
}

bool TextBxView::rebind(VObject* model) { return !model && !getParameter(); }

Text TextBxView::getText() const { return Text(label()->text().toStdU16String()); }

void TextBxView::refresh()
{
    Parameter* p = getParameter();
    if (!p)
        return; // unbound (or the parameter went): the last text stays
    Text shown;
    if (auto* t = dynamic_cast<TextParm*>(p))
        shown = t->gets();
    else if (auto* c = dynamic_cast<OneOfList*>(p))
        shown = c->getSelectedName();
    else if (auto* n = dynamic_cast<Number*>(p); n && !unitFlag_ && std::isnan(n->getShownValue()))
        shown = Text::resource(kNoValueShown); // a value that is none (a calculation without one)
    else if (auto* n = dynamic_cast<Number*>(p))
        shown = unitFlag_ ? n->getUnit() : formatShown(*n, numberFormat_);
    showText(QString::fromStdU16String(shown.str()));
}
