/*
 * Checks the menu layer without showing a window: key codes are turned into Qt key sequences, and
 * popups are put into a window's menu, where their items are triggered, disabled, checked and
 * looked up by position.
 */
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"

#include <QMenuBar>

#include <gtest/gtest.h>

TEST(Menus, KeyCodesOfTheWindowKit)
{
    // Adding 0x2000 to a key's code means Ctrl: 8277 is 0x2055, that is 0x2000 plus 0x55, the
    // letter U. Without it, 0x41 is plain A. The last code is expected to give an empty sequence,
    // not a wrong key.
    struct Case { int code; QKeySequence keys; };
    const Case cases[] = {
        {8277, QKeySequence(Qt::CTRL | Qt::Key_U)},  {8262, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {8260, QKeySequence(Qt::CTRL | Qt::Key_D)},  {8315, QKeySequence(Qt::CTRL | Qt::Key_F12)},
        {0x41, QKeySequence(Qt::Key_A)},             {0x2070, QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {0x2000 | 0x1B, QKeySequence()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keySequenceOfKeyCode(c.code), c.keys) << c.code;
}

TEST(Menus, PopupsItemsChecksAndThePlaceholder)
{
    OrderedAppView window(nullptr, VFrame(0, 0, 200, 100));
    auto* placeholder = new VPopupMenu(Text(u"Test"));
    placeholder->addItem(Text(u"dummy"));
    window.addPopup(placeholder);

    int opened = 0;
    auto* file = new VPopupMenu(Text(u"&File"));
    VMenuItem* open = file->addItem(Text(u"&Open..."), [&] { ++opened; });
    file->addSeparatorItem();
    VMenuItem* exit = file->addItem(Text(u"E&xit"));
    // Takes the place of the "Test" popup added above, so that with "Display" the window ends up
    // with two popups, not three.
    window.setFirstPopup(file);
    auto* display = new VPopupMenu(Text(u"&Display"));
    for (const char16_t* t : {u"&System Information", u"&Input Signals", u"&Output Signals"})
        display->addItem(Text(t))->setCheckMark(1);
    window.addPopup(display);

    const auto popups = window.popups();
    ASSERT_EQ(popups.size(), 2u) << "the placeholder was replaced";
    EXPECT_EQ(popups[0], file);
    EXPECT_EQ(file->itemCount(), 2);
    EXPECT_EQ(file->indexOf(exit), 1) << "separators are not counted";
    EXPECT_EQ(file->itemAt(0), open);
    EXPECT_EQ(open->label(), Text(u"&Open..."));
    open->trigger();
    EXPECT_EQ(opened, 1);
    open->enable(0);
    open->trigger();
    EXPECT_EQ(opened, 1) << "a disabled item does nothing";

    VMenuItem* inputs = display->itemAt(1);
    EXPECT_EQ(inputs->isCheckMarked(), 1);
    inputs->setCheckMark(0);
    EXPECT_EQ(inputs->isCheckMarked(), 0);
    EXPECT_EQ(display->indexOf(inputs), 1);
    // Belongs to no popup, so the lookup must answer -1 and not a position.
    VMenuItem stray(Text(u"Elsewhere"));
    EXPECT_EQ(display->indexOf(&stray), -1);
}
