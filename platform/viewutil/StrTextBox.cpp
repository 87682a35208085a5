/*
 * Shows a text in a QLabel that fills the window. The label is the only store of the text, so
 * getText reads back what putText set.
 */
#include "platform/viewutil/StrTextBox.h"

#include <QLabel>

CV_REGISTER(StrTextBox, VWindow)

StrTextBox::StrTextBox() : StrTextBox(Text(), VFrame(), nullptr) {}

StrTextBox::StrTextBox(int textId, const VFrame& frame, QWidget* parent, int style)
    : StrTextBox(Text::resource(textId), frame, parent, style)
{
}

StrTextBox::StrTextBox(const Text& text, const VFrame& frame, QWidget* parent, int) : VWindow(parent)
{
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    putText(text);
    if (!frame.isEmpty())
        setFrame(frame);
}

StrTextBox::~StrTextBox() = default;

void StrTextBox::putResText(int textId) { putText(Text::resource(textId)); }

void StrTextBox::putText(const Text& text) { label_->setText(QString::fromStdU16String(text.str())); }

Text StrTextBox::getText() const { return Text(label_->text().toStdU16String()); }

void StrTextBox::placeChildren()
{
    // The label is in no Qt layout, so it has to be resized here to follow the window.
    label_->setGeometry(rect());
    VWindow::placeChildren();
}
