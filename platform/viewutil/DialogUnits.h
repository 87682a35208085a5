#pragma once
// DialogUnits: the font-relative length unit of window frames. One horizontal unit
// is a quarter of the font's average character width, one vertical unit an eighth
// of its character height, so that a window laid out in these units keeps its
// proportions whatever font the operator chooses. Each font is measured once (at the
// resolution of the screen its font is for); the program's fonts changing forgets
// what was measured.

#include <QFont>

class DialogUnits
{
public:
    // Units of the application's default font.
    DialogUnits();
    explicit DialogUnits(const QFont& font);
    // Units from explicit character metrics (pixels), as for tests.
    DialogUnits(double averageCharWidth, double charHeight) : charWidth_(averageCharWidth), charHeight_(charHeight) {}

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    int fromPixelsX(int pixels) const;
    int fromPixelsY(int pixels) const;

    double averageCharWidth() const { return charWidth_; }
    double charHeight() const { return charHeight_; }

private:
    double charWidth_ = 6;
    double charHeight_ = 13;
};
