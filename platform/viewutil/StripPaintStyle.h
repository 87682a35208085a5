#pragma once
// StripPaintStyle: the application's style as it is, with tall scroll bars painted in
// strips on the GUI thread.
//
// Qt's raster painter hands every fill of more than 95 scan lines to its thread pool in
// pieces of 64 lines and waits for them. A vertical scroll bar is such a fill several
// times over (its groove, its edges, its handle), and each piece is a few hundred pixels:
// handing it over and waking a thread for it costs far more than painting it, and a
// File > Open paints a few dozen scroll bars. Painted strip by strip into a small picture
// of its own, no fill is that tall; the picture is then laid where the scroll bar is.
// The pixels are the same, so the look is the style's own.
//
// Its standard icons (those of the file dialog, of message boxes and dialog buttons) are
// made once and handed out again. Qt keeps every scaled or greyed picture of an icon in
// its pixmap cache under the identity of the icon's pictures: a standard icon made anew
// for every dialog left new pictures in the cache with each one shown (about 35 KiB a
// File > Open under X) until the cache reached its limit. Everything else goes to the
// style unchanged.

#include <QIcon>
#include <QProxyStyle>

#include <map>
#include <mutex>
#include <utility>

class StripPaintStyle : public QProxyStyle
{
public:
    // The strip height: under the 96 lines from which Qt paints in pieces.
    static constexpr int kStripHeight = 64;

    // Wraps `base` (taken over), the application's style when none.
    explicit StripPaintStyle(QStyle* base = nullptr);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The style's icon, the same one for every caller in the same layout direction.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Puts the application's present style into a StripPaintStyle, once; nothing
    // without a widget application.
    static void install();

private:
    // True when painting in strips gives the very pixels painting at once gives.
    static bool stripsPaintTheSame(const QStyleOptionComplex& option, const QPainter& painter);

    // The icons made, by icon and layout direction. The file dialog's thread that
    // reads a folder asks for icons too.
    mutable std::mutex iconsMutex_;
    mutable std::map<std::pair<int, int>, QIcon> icons_;
};
