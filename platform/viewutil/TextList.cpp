#include "platform/viewutil/TextList.h"

#include "platform/parameters/GenList.h"

#include <QListWidget>

CV_REGISTER(TextList, VControl)

TextList::TextList() : TextList(nullptr, VFrame(), nullptr) {}

TextList::TextList(GenList* list, const VFrame& frame, QWidget* parent, int) : VControl(child<QListWidget>(), frame, parent)
{
    listWidget()->setSelectionMode(QAbstractItemView::NoSelection);
    setup(list);
}

TextList::~TextList()
{
    if (followed_)
        followed_->disconListChangeCB(this, &TextList::listChangedCB);
}

QListWidget* TextList::listWidget() const { return static_cast<QListWidget*>(widget()); }

void TextList::setup(GenList* list)
{
    // The setup changes tell of a deletion and the lock; the list changes of the contents.
    if (followed_)
        followed_->disconListChangeCB(this, &TextList::listChangedCB);
    followed_ = list;
    if (list)
        list->conListChangeCB(this, &TextList::listChangedCB);
    bindParameter(list);
}

void TextList::rebindParameter(Parameter* parameter)
{
    setup(dynamic_cast<GenList*>(parameter));
}

int TextList::listChangedCB(GenList&, MStatus*)
{
    refresh();
    return 1;
}

void TextList::refresh()
{
    auto* list = dynamic_cast<GenList*>(getParameter());
    if (!list && followed_) {
        followed_ = nullptr; // the list went: its callbacks went with it
    }
    // The items are made again only when the names differ: a list widget cleared and
    // filled repaints whole even with the same names.
    QStringList names;
    for (int i = 0; list && i < list->getCount(); ++i)
        names << QString::fromStdU16String(list->getItemNameAt(i).str());
    QListWidget* w = listWidget();
    bool same = names.size() == w->count();
    for (int i = 0; same && i < w->count(); ++i)
        same = w->item(i)->text() == names[i];
    if (same)
        return;
    w->clear();
    w->addItems(names);
}

std::vector<Text> TextList::shownNames() const
{
    std::vector<Text> out;
    for (int i = 0; i < listWidget()->count(); ++i)
        out.emplace_back(listWidget()->item(i)->text().toStdU16String());
    return out;
}
