/*
 * Shows a TwoState parameter as a check box and writes the operator's clicks back to it. A click
 * goes through writeBack to setState, and refresh carries the parameter's state the other way, to
 * the box.
 */
#include "platform/viewutil/CheckBoxView.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/TwoState.h"

#include <QCheckBox>
#include <QSignalBlocker>

CV_REGISTER(CheckBoxView, VControl)

CheckBoxView::CheckBoxView() : CheckBoxView(nullptr, Text(), VFrame(), nullptr) {}

CheckBoxView::CheckBoxView(TwoState* state, const Text& label, const VFrame& frame, QWidget* parent, int)
    : VControl([&label](QWidget* p) -> QWidget* { return new QCheckBox(QString::fromStdU16String(label.str()), p); }, frame, parent)
{
    // Qt has already flipped the box when clicked arrives, so with a locked or absent state
    // refresh turns it back.
    QObject::connect(checkBox(), &QCheckBox::clicked, this, [this](bool checked) {
        auto* s = dynamic_cast<TwoState*>(getParameter());
        if (!s || s->isLocked()) {
            refresh();
            return;
        }
        writeBack([&](MStatus& status) { return s->setState(checked ? 1 : 0, &status); });
    });
    setup(state);
}

CheckBoxView::CheckBoxView(TwoState* state, int labelId, const VFrame& frame, QWidget* parent, int style)
    : CheckBoxView(state, Text::resource(labelId), frame, parent, style)
{
}

CheckBoxView::~CheckBoxView() = default;

void CheckBoxView::setup(TwoState* state)
{
    bindParameter(state);
}

QCheckBox* CheckBoxView::checkBox() const
{
    return static_cast<QCheckBox*>(widget());
}

void CheckBoxView::click()
{
    checkBox()->click();
}

void CheckBoxView::refresh()
{
    auto* s = dynamic_cast<TwoState*>(getParameter());
    // Signals stay blocked while the box follows the parameter. Only state 1 shows as checked, and
    // without a TwoState the box is unchecked and disabled.
    const QSignalBlocker block(checkBox());
    checkBox()->setChecked(s && s->getState() == 1);
    checkBox()->setEnabled(s && !s->isLocked());
}
