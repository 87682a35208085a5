/*
 * Clicks on the Qt button and calls of press() take one path: the bound parameter is checked and
 * fired, and a refusal goes to the base's refused(). The parameter binding calls refresh(), which
 * keeps the button's enabling in step with the lock.
 */
#include "platform/viewutil/TrigButton.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Trigger.h"

#include <QPushButton>

CV_REGISTER(TrigButton, VControl)

TrigButton::TrigButton() : TrigButton(nullptr, Text(), VFrame(), nullptr) {}

TrigButton::TrigButton(Trigger* trigger, const Text& label, const VFrame& frame, QWidget* parent, int)
    : VControl([&label](QWidget* p) -> QWidget* { return new QPushButton(QString::fromStdU16String(label.str()), p); }, frame,
               parent)
{
    QObject::connect(pushButton(), &QPushButton::clicked, this, [this] { press(); });
    // Binding waits for this body because it can lead to refresh(), which is still pure virtual
    // while VControl is being built.
    setup(trigger);
}

TrigButton::TrigButton(Trigger* trigger, int labelId, const VFrame& frame, QWidget* parent, int style)
    : TrigButton(trigger, Text::resource(labelId), frame, parent, style)
{
}

TrigButton::~TrigButton() = default;

void TrigButton::setup(Trigger* trigger) { bindParameter(trigger); }

void TrigButton::setButtonText(const Text& text)
{
    // The same caption again would lay the button out and paint it anew.
    const QString caption = QString::fromStdU16String(text.str());
    if (pushButton()->text() != caption)
        pushButton()->setText(caption);
}

Text TrigButton::getButtonText() const { return Text(pushButton()->text().toStdU16String()); }

QPushButton* TrigButton::pushButton() const { return static_cast<QPushButton*>(widget()); }

int TrigButton::press()
{
    // With no parameter, or one of another kind, the cast gives null and the press answers 0.
    auto* t = dynamic_cast<Trigger*>(getParameter());
    if (!t || t->isLocked() || !isEnabled())
        return 0;
    MStatus status;
    // Firing may delete this button; the guarded pointer is then null and refused() is skipped.
    QPointer<TrigButton> self(this);
    if (!t->fire(&status)) {
        if (self)
            refused(status);
        return 0;
    }
    return 1;
}

void TrigButton::refresh()
{
    Parameter* p = getParameter();
    pushButton()->setEnabled(p && !p->isLocked());
}
