#include "platform/viewutil/StripPaintStyle.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A scroll bar painted by `style` into a picture of the given format, as a widget
// paints it: the option the scroll bar itself gives, the painter moved to its place.
QImage painted(QStyle& style, const QScrollBar& bar, QImage::Format format, QPoint at = {7, 5})
{
    QImage image(bar.width() + 20, bar.height() + 12, format);
    image.fill(QColor(200, 120, 40));
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    QPainter painter(&image);
    painter.translate(at);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
    return image;
}

struct BarCase
{
    const char* name;
    Qt::Orientation orientation;
    int width, height, maximum, value;
    QImage::Format format;
};

class StripPaint : public ::testing::TestWithParam<BarCase>
{
};

TEST_P(StripPaint, GivesThePixelsOfThePlainStyle)
{
    const BarCase c = GetParam();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    StripPaintStyle strips(QStyleFactory::create(QStringLiteral("Fusion")));
    QScrollBar bar(c.orientation);
    bar.setRange(0, c.maximum);
    bar.setValue(c.value);
    bar.setPageStep(40);
    bar.resize(c.width, c.height);
    const QImage expected = painted(*plain, bar, c.format);
    const QImage got = painted(strips, bar, c.format);
    ASSERT_EQ(expected.size(), got.size());
    int differing = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            differing += expected.pixel(x, y) != got.pixel(x, y);
    EXPECT_EQ(differing, 0) << c.name;
    // The scroll bar was painted at all: its place is no longer the background.
    EXPECT_NE(got.pixel(7 + c.width / 2, 5 + c.height / 2), QColor(200, 120, 40).rgb()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ScrollBars, StripPaint,
    ::testing::Values(
        // Taller than one strip, a whole number of strips, a strip and a line, handle
        // at either end and in between; the formats of a window's back buffer.
        BarCase{"tall_handle_middle", Qt::Vertical, 16, 782, 100, 37, QImage::Format_ARGB32_Premultiplied},
        BarCase{"tall_handle_top", Qt::Vertical, 16, 500, 100, 0, QImage::Format_RGB32},
        BarCase{"tall_handle_bottom", Qt::Vertical, 14, 333, 100, 100, QImage::Format_ARGB32_Premultiplied},
        BarCase{"whole_strips", Qt::Vertical, 16, 3 * StripPaintStyle::kStripHeight, 10, 4, QImage::Format_RGB32},
        BarCase{"strip_and_a_line", Qt::Vertical, 16, StripPaintStyle::kStripHeight + 1, 10, 9,
                QImage::Format_ARGB32_Premultiplied},
        // One strip or less, and a horizontal bar: painted as the style paints them.
        BarCase{"short", Qt::Vertical, 16, 60, 10, 5, QImage::Format_RGB32},
        BarCase{"horizontal", Qt::Horizontal, 700, 16, 100, 50, QImage::Format_ARGB32_Premultiplied}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(StripPaintStyle, PaintsForAPrinterAsTheStyleDoes)
{
    // A recorded painting (as for printing) keeps the style's own drawing: the strips
    // would turn it into pictures.
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    StripPaintStyle strips(QStyleFactory::create(QStringLiteral("Fusion")));
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.resize(16, 400);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.maximum = 100;
    option.subControls = QStyle::SC_All;
    QPicture byStyle;
    QPicture byStrips;
    {
        QPainter p(&byStyle);
        plain->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, &bar);
    }
    {
        QPainter p(&byStrips);
        strips.drawComplexControl(QStyle::CC_ScrollBar, &option, &p, &bar);
    }
    EXPECT_EQ(byStrips.size(), byStyle.size());
}

TEST(StripPaintStyle, TheApplicationKeepsItsStyleInsideOnce)
{
    QStyle* before = QApplication::style();
    const QString name = before->name();
    StripPaintStyle::install();
    auto* installed = dynamic_cast<StripPaintStyle*>(QApplication::style());
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->baseStyle()->name(), name);
    StripPaintStyle::install();
    EXPECT_EQ(QApplication::style(), installed) << "a second install wraps nothing more";
    // The style answers as the one it wraps.
    std::unique_ptr<QStyle> same(QStyleFactory::create(name));
    EXPECT_EQ(installed->pixelMetric(QStyle::PM_ScrollBarExtent), same->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_EQ(installed->standardPalette(), same->standardPalette());
}

// The file dialog of File > Open, as Qt makes it.
std::unique_ptr<QFileDialog> fileDialog()
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Open Configuration File"), QDir::tempPath(),
                                                QStringLiteral("Corvanta (*.cvc)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

// Qt keeps the scaled and greyed pictures of an icon in its pixmap cache under the
// identity of the icon's pictures: every dialog shown with standard icons made anew
// left new pictures there, and the program grew with each File > Open (the heap over
// many file dialogs: QtModalDriver's tests).
TEST(StripPaintStyle, DialogsOneAfterAnotherShowTheSameIcons)
{
    StripPaintStyle::install();
    const std::unique_ptr<QFileDialog> one = fileDialog();
    const std::unique_ptr<QFileDialog> two = fileDialog();
    for (const char* name : {"backButton", "toParentButton", "newFolderButton", "detailModeButton"}) {
        const auto* first = one->findChild<QToolButton*>(QString::fromLatin1(name));
        const auto* second = two->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(first && second) << name;
        EXPECT_FALSE(first->icon().isNull()) << name;
        EXPECT_EQ(first->icon().cacheKey(), second->icon().cacheKey()) << name;
    }
    // The arrows point the way the layout reads: a right-to-left caller gets its own.
    QStyle* style = QApplication::style();
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    QStyleOption leftToRight;
    leftToRight.direction = Qt::LeftToRight;
    EXPECT_NE(style->standardIcon(QStyle::SP_ArrowBack, &rightToLeft).cacheKey(),
              style->standardIcon(QStyle::SP_ArrowBack, &leftToRight).cacheKey());
    EXPECT_EQ(style->standardIcon(QStyle::SP_ArrowBack, &rightToLeft).cacheKey(),
              style->standardIcon(QStyle::SP_ArrowBack, &rightToLeft).cacheKey());
}

} // namespace
