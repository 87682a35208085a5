/*
 * Carries a value between a Qt line edit and the parameter bound through the base class. refresh
 * takes it from parameter to line, commit from line to parameter when editing finishes. Both
 * measure the line against shownText, so nothing moves while the two agree. The parameter's
 * dynamic type, asked at each call, decides between text and number.
 */
#include "platform/viewutil/VfyEditLineView.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/SubRangeNumber.h"
#include "platform/parameters/TextParm.h"

#include <QLineEdit>

CV_REGISTER(VfyEditLineView, VControl)

VfyEditLineView::VfyEditLineView() : VfyEditLineView(static_cast<TextParm*>(nullptr), VFrame(), nullptr) {}

VfyEditLineView::VfyEditLineView(TextParm* text, const VFrame& frame, QWidget* parent, int)
    : VControl(child<QLineEdit>(), frame, parent)
{
    QObject::connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { commit(); });
    setupText(text);
}

VfyEditLineView::VfyEditLineView(Number* number, const VFrame& frame, QWidget* parent, int style)
    : VfyEditLineView(static_cast<TextParm*>(nullptr), frame, parent, style)
{
    setupNumber(number);
}

VfyEditLineView::~VfyEditLineView() = default;

QLineEdit* VfyEditLineView::lineEdit() const
{
    return static_cast<QLineEdit*>(widget());
}

void VfyEditLineView::setupText(TextParm* text)
{
    bindParameter(text);
}
void VfyEditLineView::setupNumber(Number* number)
{
    bindParameter(number);
}

Text VfyEditLineView::shownText() const
{
    if (auto* t = dynamic_cast<TextParm*>(getParameter()))
        return t->gets();
    if (auto* n = dynamic_cast<Number*>(getParameter()))
        return Text::number(n->getDisplayValue());
    return Text();
}

void VfyEditLineView::refresh()
{
    Parameter* p = getParameter();
    // A locked line looks locked: read-only and greyed.
    lineEdit()->setReadOnly(!p || p->isLocked());
    lineEdit()->setEnabled(p && !p->isLocked());
    // While a write is under way the typed text stays untouched; with no parameter the old text
    // stays in the disabled line.
    if (!p || writing())
        return;
    const QString text = QString::fromStdU16String(shownText().str());
    // Setting equal text would still move the cursor to the end and drop the selection.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

int VfyEditLineView::commit()
{
    Parameter* p = getParameter();
    if (!p || p->isLocked())
        return 0;
    const Text entry(lineEdit()->text().toStdU16String());
    // Leaving an untouched line also ends editing; stopping here keeps a stored number from being
    // rewritten through its displayed text.
    if (entry == shownText())
        return 1;
    return writeBack([&](MStatus& status) {
        if (auto* t = dynamic_cast<TextParm*>(p))
            return t->puts(entry, &status);
        if (auto* n = dynamic_cast<Number*>(p)) {
            bool ok = false;
            // Reads in the C locale whatever the system's: "2.5" gives 2.5, while "2,5" or an
            // empty line is refused.
            const double v = lineEdit()->text().trimmed().toDouble(&ok);
            if (!ok) {
                status = 1065; // "Error a number was expected"
                return 0;
            }
            // Typed in the number's unit; set (and checked) in storage units.
            const auto stored = static_cast<float>(n->toStorage(v));
            // Comes before the widening, so a refused value leaves the span as it was.
            if (!n->setValue(stored, &status))
                return 0;
            // A value typed beyond the span of the number's scroll bar widens the span.
            if (auto* s = dynamic_cast<SubRangeNumber*>(n))
                s->widenSubRangeTo(stored);
            return 1;
        }
        return 0;
    });
}
