#include "platform/viewutil/DialogUnits.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VFrame.h"
#include "platform/viewutil/VWindow.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(VFrame, FractionEncodingTable)
{
    struct Case { double f; int code; };
    const Case cases[] = {
        {0.0, -10000},      {0.47, -14700},     {1.0, -20000},     {0.5, -15000},
        {0.012146, -10121}, {0.088608, -10886}, {0.951417, -19514}, {0.29, -12900},
        {0.275, -12750},    {0.625, -16250},    {0.00004, -10000}, {0.00005, -10001},
        {0.99995, -20000},  {0.145, -11450},    {0.01, -10100},    {0.3, -13000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VFrame::encodeFraction(c.f), c.code) << "f = " << c.f;
        EXPECT_TRUE(VFrame::isFraction(c.code));
        EXPECT_NEAR(VFrame::decodeFraction(c.code), c.f, 0.00005) << "code = " << c.code;
    }
    // Absolute lengths, negative offsets included, are never taken for fractions.
    for (int absolute : {0, 1, 290, -1, -50, -9999})
        EXPECT_FALSE(VFrame::isFraction(absolute)) << absolute;
}

TEST(VFrame, PlacesFractionsAndDialogUnits)
{
    const DialogUnits du(6, 16); // 1.5 px per horizontal unit, 2 px per vertical unit
    // Fractions of a 400 x 100 parent.
    EXPECT_EQ(VFrame::fractions(0.25, 0.1, 0.5, 0.8).place(QSize(400, 100), du), QRect(100, 10, 200, 80));
    // Absolute dialog units ignore the parent.
    EXPECT_EQ(VFrame(10, 8, 290, 24).place(QSize(400, 100), du), QRect(15, 16, 435, 48));
    // Pixels are taken as they are.
    EXPECT_EQ(VFrame(3, 4, 50, 60, VFrame::Pixels).place(QSize(1, 1), du), QRect(3, 4, 50, 60));
    // Mixed: absolute x and height, fractional y and width.
    EXPECT_EQ(VFrame(4, VFrame::encodeFraction(0.5), VFrame::encodeFraction(0.25), 10).place(QSize(800, 60), du),
              QRect(6, 30, 200, 20));
    // Neighbours sharing an edge in fractions share it in pixels: no gap, no overlap.
    const QSize odd(333, 77);
    const QRect left = VFrame::fractions(0.0, 0.0, 0.275, 1.0).place(odd, du);
    const QRect right = VFrame::fractions(0.275, 0.0, 0.145, 1.0).place(odd, du);
    EXPECT_EQ(left.x() + left.width(), right.x());
}

TEST(DialogUnits, FollowTheFontSize)
{
    QFont small = QApplication::font();
    small.setPointSize(8);
    QFont large = small;
    large.setPointSize(20);
    const DialogUnits a(small), b(large);
    EXPECT_GT(b.toPixelsX(100), a.toPixelsX(100));
    EXPECT_GT(b.toPixelsY(100), a.toPixelsY(100));
    EXPECT_NEAR(a.fromPixelsX(a.toPixelsX(400)), 400, 2);
}

TEST(VWindow, ChildrenFollowTheParentsSizeAndFont)
{
    VWindow group(VFrame::fromSize(200, 40), nullptr);
    auto* left = new VWindow(VFrame::fractions(0.0, 0.0, 0.5, 1.0), &group);
    auto* right = new VWindow(VFrame::fractions(0.5, 0.25, 0.5, 0.5), &group);
    group.show();
    group.resize(400, 100);
    EXPECT_EQ(left->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(right->geometry(), QRect(200, 25, 200, 50));
    group.resize(100, 40);
    EXPECT_EQ(right->geometry(), QRect(50, 10, 50, 20));

    // A group framed in dialog units inside a parent grows with the parent's font,
    // and its fraction-framed children grow with it.
    VWindow top;
    QFont f = top.font();
    f.setPointSize(8);
    top.setFont(f);
    auto* inner = new VWindow(VFrame(0, 0, 100, 20), &top);
    auto* half = new VWindow(VFrame::fractions(0, 0, 0.5, 1), inner);
    top.show();
    const int widthAt8 = inner->width();
    f.setPointSize(16);
    top.setFont(f);
    EXPECT_GT(inner->width(), widthAt8);
    EXPECT_NEAR(half->width(), inner->width() / 2.0, 0.5);

    // The font record realises the face and attributes it keeps.
    VFont bold(Text(u"Sans"), 12, {700, 1, 0, 0});
    EXPECT_EQ(bold.toQFont().pointSize(), 12);
    EXPECT_TRUE(bold.toQFont().italic());
    EXPECT_EQ(bold.toQFont().weight(), QFont::Bold);
    EXPECT_TRUE(bold == VFont::fromQFont(bold.toQFont()) || bold.faceName() != VFont::fromQFont(bold.toQFont()).faceName());
}
