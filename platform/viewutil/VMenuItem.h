#pragma once
// VMenuItem: one item of a menu (label with its & mnemonic, check mark, enabling,
// a handler) and VPopupMenu: a menu of items and separators. Both are Qt objects
// that are registered objects too, so windows find them by class.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

#include <QAction>
#include <QMenu>

#include <functional>

class VMenuItem : public QAction, public VObject
{
    CV_CLASS(VMenuItem)
public:
    VMenuItem();
    explicit VMenuItem(const Text& label, QObject* parent = nullptr);
    ~VMenuItem() override;

    // The operation run when the item is chosen (none: nothing).
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(handler_); }

    void setLabel(const Text& label);
    Text label() const;
    void enable(int on) { setEnabled(on != 0); }
    int isItemEnabled() const { return isEnabled() ? 1 : 0; }
    // Sets the check mark (the item becomes checkable).
    void setCheckMark(int on);
    int isCheckMarked() const { return isChecked() ? 1 : 0; }

private:
    std::function<void()> handler_;
};

class VPopupMenu : public QMenu, public VObject
{
    CV_CLASS(VPopupMenu)
public:
    VPopupMenu();
    explicit VPopupMenu(const Text& label, QWidget* parent = nullptr);
    ~VPopupMenu() override;

    // Appends an item; the menu owns it from then on.
    VMenuItem* addItem(VMenuItem* item);
    // Makes, appends and returns an item with `label` running `handler`.
    VMenuItem* addItem(const Text& label, std::function<void()> handler = {});
    void addSeparatorItem() { addSeparator(); }
    // The position of `item` among the menu's items (separators not counted), or -1.
    int indexOf(const VMenuItem* item) const;
    VMenuItem* itemAt(int index) const;
    int itemCount() const;
};

// The key of a key code of the window kit: the low byte is the key's virtual key
// code (letters 'A'-'Z', F1-F12 from 0x70), and 0x2000 the accelerator's modifier,
// which is Ctrl here.
QKeySequence keySequenceOfKeyCode(int keyCode);
