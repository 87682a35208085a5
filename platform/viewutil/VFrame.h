#pragma once
// VFrame: where a window sits inside its parent. Each of x, y, width and height is
// either an absolute length or a fraction of the parent's size. Frames travel as
// four integers: an integer of -10000 or less is a fraction, encoded as
// -(10000 + f x 10000); anything above is an absolute length in the frame's units.

#include <QRect>
#include <QSize>

class DialogUnits;

class VFrame
{
public:
    // Units of the absolute coordinates.
    enum Units { Pixels = 0, DialogUnitsKind = 2 };

    VFrame() = default;
    // Four coordinates in the integer form (fractions encoded), in `units`.
    VFrame(int x, int y, int width, int height, int units = DialogUnitsKind);

    // The integer form of the fraction f, taken to the nearest integer:
    // 0.47 -> -14700, 0 -> -10000, 1 -> -20000.
    static int encodeFraction(double f);
    static bool isFraction(int code) { return code <= -10000; }
    // The fraction of a code in the fraction range.
    static double decodeFraction(int code);

    // A frame of four fractions of the parent.
    static VFrame fractions(double x, double y, double width, double height);
    // A frame of the given absolute size at the parent's origin (dialog units).
    static VFrame fromSize(int width, int height, int units = DialogUnitsKind);

    int x() const { return c_[0]; }
    int y() const { return c_[1]; }
    int width() const { return c_[2]; }
    int height() const { return c_[3]; }
    int code(int i) const { return i >= 0 && i < 4 ? c_[i] : 0; }
    int units() const { return units_; }
    bool isEmpty() const { return c_[2] == 0 && c_[3] == 0; }
    bool isAbsolute() const;

    // The frame in pixels inside a parent of `parentSize` pixels, with absolute
    // lengths converted by `du` when the frame is in dialog units.
    QRect place(const QSize& parentSize, const DialogUnits& du) const;

    // The absolute size in pixels, or none where a coordinate is a fraction of a
    // parent not yet known: a fraction then counts as 0.
    QSize absoluteSize(const DialogUnits& du) const;

    friend bool operator==(const VFrame& a, const VFrame& b)
    {
        return a.units_ == b.units_ && a.c_[0] == b.c_[0] && a.c_[1] == b.c_[1] && a.c_[2] == b.c_[2] &&
               a.c_[3] == b.c_[3];
    }

private:
    int resolve(int code, int parentLength, bool horizontal, const DialogUnits& du) const;

    int c_[4] = {0, 0, 0, 0};
    int units_ = DialogUnitsKind;
};
