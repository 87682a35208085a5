/*
 * Mirrors a choice's item names, selection and lock in a combo box and passes the operator's picks
 * back to it. A pick runs through choose, which checks it, asks the confirm callback and hands it
 * to writeBack; refresh carries the choice's state the other way. The choice stays the authority,
 * so a declined pick is undone by reading the choice again.
 */
#include "platform/viewutil/ChoiceBox.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/OneOfList.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>

CV_REGISTER(ChoiceBox, VControl)
CV_REGISTER(TextChoiceBox, ChoiceBox)

ChoiceBox::ChoiceBox() : ChoiceBox(nullptr, VFrame(), nullptr) {}

ChoiceBox::ChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int)
    : VControl(child<QComboBox>(), frame, parent)
{
    // Qt emits activated for the operator's picks and not for setCurrentIndex, so refresh cannot
    // set off another pick.
    QObject::connect(comboBox(), &QComboBox::activated, this, [this](int index) { choose(index); });
    setup(choice);
}

ChoiceBox::~ChoiceBox() = default;

void ChoiceBox::setup(OneOfList* choice)
{
    bindParameter(choice);
}

OneOfList* ChoiceBox::getChoice() const
{
    return dynamic_cast<OneOfList*>(getParameter());
}

QComboBox* ChoiceBox::comboBox() const
{
    return static_cast<QComboBox*>(widget());
}

int ChoiceBox::choose(int index)
{
    OneOfList* c = getChoice();
    if (!c || c->isLocked() || index < 0 || index >= c->getCount())
        return 0;
    if (confirm_) {
        // The callback is free to run a dialog, and this box may be deleted meanwhile; the guarded
        // pointer tells before any member is touched.
        QPointer<ChoiceBox> self(this);
        const bool go = confirm_(index);
        if (!self)
            return 0;
        if (!go) {
            // The combo box already shows the declined item, so the selection is put back from the
            // choice.
            refresh();
            return 0;
        }
    }
    return writeBack([&](MStatus& status) { return c->setSelectedIndex(index, &status); });
}

void ChoiceBox::refresh()
{
    OneOfList* c = getChoice();
    QComboBox* box = comboBox();
    const QSignalBlocker block(box);
    if (!c) {
        box->clear();
        box->setEnabled(false);
        return;
    }
    QStringList names;
    for (int i = 0; i < c->getCount(); ++i)
        names << QString::fromStdU16String(itemText(*c, i).str());
    // A list with the same names in the same order is left alone: a change of selection or lock
    // does not empty and refill the box.
    bool same = names.size() == box->count();
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == names[i];
    if (!same) {
        box->clear();
        box->addItems(names);
    }
    box->setCurrentIndex(c->getSelectedIndex());
    box->setEnabled(!c->isLocked());
}

Text ChoiceBox::itemText(const OneOfList& choice, int index) const
{
    return choice.getItemNameAt(index);
}

TextChoiceBox::TextChoiceBox() = default;

TextChoiceBox::TextChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int style)
    : ChoiceBox(choice, frame, parent, style)
{
}

TextChoiceBox::~TextChoiceBox() = default;
