// A window of rows is laid out once its rows are built: a window whose rows were built
// while it was hidden appears with every row in place and fitted to them, and so does
// one left hidden once the program turns; rows changed in a shown window are in place
// at once. Dialog units follow each font, whichever font was measured before.

#include "platform/viewutil/DialogUnits.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VFont.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

StrTextBox* box(OrderedView& window, const char16_t* text, int width, int height)
{
    return new StrTextBox(Text(text), VFrame(0, 0, width, height), &window);
}

} // namespace

TEST(RowLayout, AWindowBuiltHiddenAppearsWithEveryRowInPlace)
{
    OrderedView window(nullptr, VFrame(10, 10, 100, 40));
    const VFont font(VFont().faceName(), 10);
    window.setViewFont(&font);
    const int rows = 10;
    for (int r = 0; r < rows; ++r) {
        window.insertControlAt(box(window, u"Label", 60, 12), r, 0);
        window.insertControlAt(box(window, u"Value", 40, 12), r, 1);
    }
    window.show();
    const DialogUnits du = window.dialogUnits();
    const int rowHeight = du.toPixelsY(12);
    for (int r = 0; r < rows; ++r) {
        const QRect label = window.controlAt(r, 0)->geometry();
        const QRect value = window.controlAt(r, 1)->geometry();
        EXPECT_EQ(label.size(), QSize(du.toPixelsX(60), rowHeight)) << r;
        EXPECT_EQ(value.top(), label.top()) << r;
        EXPECT_GT(value.left(), label.right()) << r;
        if (r > 0)
            EXPECT_GT(label.top(), window.controlAt(r - 1, 0)->geometry().bottom()) << r;
    }
    // The window is fitted to its rows.
    EXPECT_EQ(window.size(), window.fittedSize());
}

TEST(RowLayout, AHiddenWindowIsLaidOutWhenTheProgramTurns)
{
    OrderedView window(nullptr, VFrame(10, 10, 100, 40));
    for (int r = 0; r < 3; ++r)
        window.insertControlAt(box(window, u"Row", 60, 12), r, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isLayoutPending());
    EXPECT_GT(window.controlAt(2, 0)->geometry().top(), window.controlAt(1, 0)->geometry().bottom());
    EXPECT_EQ(window.size(), window.fittedSize());
}

TEST(RowLayout, RowsChangedInAShownWindowAreInPlaceAtOnce)
{
    OrderedView window(nullptr, VFrame(10, 10, 100, 40));
    for (int r = 0; r < 3; ++r)
        window.insertControlAt(box(window, u"Row", 60, 12), r, 0);
    window.show();
    VWindow* last = window.controlAt(2, 0);
    const int secondTop = window.controlAt(1, 0)->geometry().top();
    delete window.removeControlAt(1, 0);
    EXPECT_EQ(last->geometry().top(), secondTop);
    window.insertControlAt(box(window, u"Wide row", 150, 12), 0, 1);
    EXPECT_GT(window.controlAt(0, 1)->geometry().left(), window.controlAt(0, 0)->geometry().right());
    EXPECT_GE(window.width(), window.fittedSize().width());
}

TEST(RowLayout, DialogUnitsFollowEachFont)
{
    // Each font's units, asked again after other fonts were measured, are its own.
    auto reference = [](const QFont& font) {
        const QFontMetricsF fm(font);
        const double letters =
            fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        return std::make_pair(std::max(1.0, std::floor((letters / 26.0 + 1.0) / 2.0)),
                              std::max(1.0, std::ceil(fm.height())));
    };
    const QString family = QApplication::font().family();
    for (int round = 0; round < 2; ++round)
        for (int points : {8, 12, 20})
            for (bool bold : {false, true}) {
                QFont font(family, points);
                font.setBold(bold);
                const DialogUnits du(font);
                EXPECT_EQ(std::make_pair(du.averageCharWidth(), du.charHeight()), reference(font))
                    << points << (bold ? " bold" : "");
            }
}
