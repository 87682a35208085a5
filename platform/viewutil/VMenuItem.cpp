/*
 * Builds menus on Qt's own actions and menus: choosing an item raises its triggered signal, which
 * runs the item's handler if it has one. Positions in a menu count actions without the separators,
 * and the lookups and the count share that rule. Key codes are turned into Qt shortcuts
 * separately.
 */
#include "platform/viewutil/VMenuItem.h"

CV_REGISTER(VMenuItem, VObject)
CV_REGISTER(VPopupMenu, VObject)

namespace {
QString qs(const Text& t) { return QString::fromStdU16String(t.str()); }
} // namespace

VMenuItem::VMenuItem() : VMenuItem(Text()) {}

VMenuItem::VMenuItem(const Text& label, QObject* parent) : QAction(qs(label), parent)
{
    connect(this, &QAction::triggered, this, [this] {
        if (handler_)
            handler_();
    });
}

VMenuItem::~VMenuItem() = default;

void VMenuItem::setLabel(const Text& label) { setText(qs(label)); }

Text VMenuItem::label() const { return Text(text().toStdU16String()); }

void VMenuItem::setCheckMark(int on)
{
    // Must come first, since Qt ignores setChecked() on an action that is not checkable.
    setCheckable(true);
    setChecked(on != 0);
}

VPopupMenu::VPopupMenu() : VPopupMenu(Text()) {}

VPopupMenu::VPopupMenu(const Text& label, QWidget* parent) : QMenu(qs(label), parent) {}

VPopupMenu::~VPopupMenu() = default;

VMenuItem* VPopupMenu::addItem(VMenuItem* item)
{
    // addAction() does not take ownership, so the parent is set here for the menu to delete the
    // item with itself.
    item->setParent(this);
    addAction(item);
    return item;
}

VMenuItem* VPopupMenu::addItem(const Text& label, std::function<void()> handler)
{
    auto* item = new VMenuItem(label, this);
    item->setHandler(std::move(handler));
    addAction(item);
    return item;
}

int VPopupMenu::indexOf(const VMenuItem* item) const
{
    // For item A, a separator and item B, B has position 1, and itemAt(1) gives B back.
    int i = 0;
    for (QAction* a : actions()) {
        if (a->isSeparator())
            continue;
        if (a == item)
            return i;
        ++i;
    }
    return -1;
}

VMenuItem* VPopupMenu::itemAt(int index) const
{
    int i = 0;
    for (QAction* a : actions()) {
        if (a->isSeparator())
            continue;
        // An action that is no VMenuItem, such as a submenu's, still takes up a position but
        // answers null.
        if (i++ == index)
            return dynamic_cast<VMenuItem*>(a);
    }
    return nullptr;
}

int VPopupMenu::itemCount() const
{
    int n = 0;
    for (QAction* a : actions())
        if (!a->isSeparator())
            ++n;
    return n;
}

QKeySequence keySequenceOfKeyCode(int keyCode)
{
    // For example, 0x2070 gives 0x70 here and so F1, and its 0x2000 bit makes that Ctrl+F1. Keys
    // outside the two ranges below give an empty sequence.
    const int vk = keyCode & 0xFF;
    int key = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = vk;
    else if (vk >= 0x70 && vk <= 0x7B)
        key = Qt::Key_F1 + (vk - 0x70);
    else
        return QKeySequence();
    const int modifiers = (keyCode & 0x2000) ? static_cast<int>(Qt::CTRL) : 0;
    return QKeySequence(key | modifiers);
}
