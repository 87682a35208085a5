#include "monitors/MeterDispView.h"

#include "displays/Meter.h"
#include "platform/viewutil/TextBxView.h"

#include <QEvent>
#include <QFontInfo>

CV_REGISTER(MeterDispView, CtrlGroupBox)

MeterDispView::MeterDispView() = default;

MeterDispView::MeterDispView(Meter* meter, QWidget* parent, int width, int height, int titleId)
    : CtrlGroupBox(Text(), VFrame::fromSize(width, height), parent), meter_(meter)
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
    return VFrame::fractions(0.02, which == 0 ? 0.25 : 0.6, 0.41, 0.34);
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
    for (QWidget* w : findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    takeValueFont(VFont::fromQFont(font()));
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
    for (TextBxView* box : {value1_, value2_})
        if (box)
            box->setViewFont(&valueFont_);
}

void MeterDispView::changeEvent(QEvent* event)
{
    CtrlGroupBox::changeEvent(event);
    // The window hands its font down to its rows: the values follow, two points larger.
    if (event->type() == QEvent::FontChange && value1_)
        takeValueFont(VFont::fromQFont(font()));
}
