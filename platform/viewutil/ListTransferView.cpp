/*
 * Shows a ManyOfList as two lists and turns clicks into requests to it. A button or a double click
 * passes the item's text to addItem or removeItem, which finds its index in the parameter's list
 * and asks for the change. Neither touches the list widgets: these are filled only by refresh,
 * which reads both sides from the parameter, so a refused move leaves them as they were.
 */
#include "platform/viewutil/ListTransferView.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/ManyOfList.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CV_REGISTER(ListTransferView, VControl)

ListTransferView::ListTransferView() : ListTransferView(nullptr, VFrame(), nullptr) {}

ListTransferView::ListTransferView(ManyOfList* choice, const VFrame& frame, QWidget* parent, int)
    : VControl(child<QWidget>(), frame, parent)
{
    panel_ = widget();
    // The grid becomes the panel's layout, so the labels, lists and buttons added to it become the
    // panel's children and are deleted with it; the destructor has nothing to free.
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(2, 2, 2, 2);
    leftTitle_ = new QLabel;
    rightTitle_ = new QLabel;
    available_ = new QListWidget;
    selected_ = new QListWidget;
    add_ = new QPushButton(QStringLiteral(">>"));
    remove_ = new QPushButton(QStringLiteral("<<"));
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    grid->addWidget(leftTitle_, 0, 0);
    grid->addWidget(rightTitle_, 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(selected_, 1, 2);
    // The name is handed over as a copy of the item's text. A refill of the lists during the move
    // deletes the item, but the name stays valid.
    QObject::connect(add_, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* i = available_->currentItem())
            addItem(Text(i->text().toStdU16String()));
    });
    QObject::connect(remove_, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* i = selected_->currentItem())
            removeItem(Text(i->text().toStdU16String()));
    });
    QObject::connect(available_, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem* i) { addItem(Text(i->text().toStdU16String())); });
    QObject::connect(selected_, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem* i) { removeItem(Text(i->text().toStdU16String())); });
    // Bound last, because refresh works on the buttons and lists created above.
    setup(choice);
}

ListTransferView::~ListTransferView() = default;

void ListTransferView::setup(ManyOfList* choice) { bindParameter(choice); }

void ListTransferView::setTitles(const Text& left, const Text& right)
{
    leftTitle_->setText(QString::fromStdU16String(left.str()));
    rightTitle_->setText(QString::fromStdU16String(right.str()));
}

int ListTransferView::addItem(const Text& name)
{
    auto* c = dynamic_cast<ManyOfList*>(getParameter());
    if (!c || c->isLocked() || !c->getList())
        return 0;
    const int index = c->getList()->getIndexOfName(name);
    // An unknown name or one already chosen answers 0 without asking the parameter, so refused is
    // not called for it.
    if (index < 0 || c->isIndexSelected(index))
        return 0;
    MStatus status;
    // Changing the selection can run code that destroys this control. The guard then turns null
    // and refused is skipped; only locals are used from here on.
    QPointer<ListTransferView> self(this);
    const int taken = c->selectIndex(index, &status);
    if (self && !taken)
        refused(status);
    return taken;
}

int ListTransferView::removeItem(const Text& name)
{
    auto* c = dynamic_cast<ManyOfList*>(getParameter());
    if (!c || c->isLocked() || !c->getList())
        return 0;
    const int index = c->getList()->getIndexOfName(name);
    // The reverse of addItem's test: only a name that is chosen now can go back.
    if (index < 0 || !c->isIndexSelected(index))
        return 0;
    MStatus status;
    QPointer<ListTransferView> self(this);
    const int taken = c->deselectIndex(index, &status);
    if (self && !taken)
        refused(status);
    return taken;
}

namespace {
// Puts `names` in `list`, leaving it alone (and unpainted) when it holds them already.
void showNames(QListWidget* list, const QStringList& names)
{
    // Order counts too: the same names in another order are a change. Differing counts skip the
    // loop, so item(i) is never asked for a missing row.
    bool same = list->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i)
        same = list->item(i)->text() == names[i];
    if (same)
        return;
    // Clearing loses the marked item, which is why equal contents return before this.
    list->clear();
    list->addItems(names);
}
} // namespace

void ListTransferView::refresh()
{
    auto* c = dynamic_cast<ManyOfList*>(getParameter());
    // Only the buttons are disabled. Double clicks still arrive when the choice is locked, and
    // addItem and removeItem turn them away themselves.
    const bool editable = c && !c->isLocked();
    for (QWidget* w : {static_cast<QWidget*>(add_), static_cast<QWidget*>(remove_)})
        w->setEnabled(editable);
    // With A, B, C in the list and C then A chosen, the left side shows B and the right side C, A.
    // Without a list both stay empty, which empties the widgets.
    QStringList available;
    QStringList chosen;
    if (c && c->getList()) {
        GenList* list = c->getList();
        for (int i = 0; i < list->getCount(); ++i)
            if (!c->isIndexSelected(i))
                available << QString::fromStdU16String(list->getItemNameAt(i).str());
        const GenList& selected = c->getSelectedList();
        for (int i = 0; i < selected.getCount(); ++i)
            chosen << QString::fromStdU16String(selected.getItemNameAt(i).str());
    }
    showNames(available_, available);
    showNames(selected_, chosen);
}

void ListTransferView::placeChildren() { VControl::placeChildren(); }
