/*
 * Wraps one Qt button that fills the window; an operator's click and press() both arrive through
 * Qt's clicked signal at runHandler(), which calls the stored handler.
 */
#include "platform/viewutil/VButton.h"

#include <QPushButton>

CV_REGISTER(VButton, VWindow)

VButton::VButton() : VButton(Text(), VFrame(), nullptr) {}

VButton::VButton(const Text& label, const VFrame& frame, QWidget* parent)
    : VButton(new QPushButton(QString::fromStdU16String(label.str())), frame, parent)
{
}

VButton::VButton(QAbstractButton* button, const VFrame& frame, QWidget* parent) : VWindow(parent), button_(button)
{
    // As the parent, this window owns the button and Qt deletes it along with the window, so a
    // caller must not delete the button it handed in.
    button_->setParent(this);
    attach();
    if (!frame.isEmpty())
        setFrame(frame);
}

VButton::~VButton() = default;

void VButton::attach()
{
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] { runHandler(); });
}

void VButton::runHandler()
{
    if (handler_)
        handler_();
}

void VButton::setLabel(const Text& label) { button_->setText(QString::fromStdU16String(label.str())); }

Text VButton::label() const { return Text(button_->text().toStdU16String()); }

void VButton::press()
{
    if (isEnabled() && button_->isEnabled())
        button_->click();
}

void VButton::setDefault(bool on)
{
    // Only a QPushButton can be a dialog's default; other kinds of button are left as they are.
    if (auto* push = qobject_cast<QPushButton*>(button_)) {
        push->setDefault(on);
        push->setAutoDefault(on);
    }
}

void VButton::placeChildren()
{
    button_->setGeometry(rect());
    VWindow::placeChildren();
}
