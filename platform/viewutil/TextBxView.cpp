#include "platform/viewutil/TextBxView.h"

#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TextParm.h"

#include <QLabel>

CV_REGISTER(TextBxView, VControl)

namespace {
QLabel* makeBox()
{
    auto* l = new QLabel;
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

TextBxView::TextBxView() : TextBxView(VFrame(), nullptr) {}

TextBxView::TextBxView(const VFrame& frame, QWidget* parent, int) : VControl(makeBox(), frame, parent) {}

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

void TextBxView::setText(const Text& text)
{
    bindParameter(nullptr);
    label()->setText(QString::fromStdU16String(text.str()));
}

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
    else if (auto* n = dynamic_cast<Number*>(p))
        shown = unitFlag_ ? n->getUnit() : Text::number(static_cast<double>(n->getShownValue()));
    label()->setText(QString::fromStdU16String(shown.str()));
}
