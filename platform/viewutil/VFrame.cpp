#include "platform/viewutil/VFrame.h"

#include "platform/viewutil/DialogUnits.h"

#include <cmath>

VFrame::VFrame(int x, int y, int width, int height, int units) : c_{x, y, width, height}, units_(units) {}

int VFrame::encodeFraction(double f)
{
    // Nearest integer of -(10000 + f x 10000): computed as f x -10000 - 10000.5 and
    // truncated toward zero, so 0.47 (stored as 0.46999...) still gives -14700.
    return static_cast<int>(f * -10000.0 - 10000.5);
}

double VFrame::decodeFraction(int code) { return (-static_cast<double>(code) - 10000.0) / 10000.0; }

VFrame VFrame::fractions(double x, double y, double width, double height)
{
    return VFrame(encodeFraction(x), encodeFraction(y), encodeFraction(width), encodeFraction(height));
}

VFrame VFrame::fromSize(int width, int height, int units) { return VFrame(0, 0, width, height, units); }

bool VFrame::isAbsolute() const
{
    for (int c : c_)
        if (isFraction(c))
            return false;
    return true;
}

int VFrame::resolve(int code, int parentLength, bool horizontal, const DialogUnits& du) const
{
    if (isFraction(code))
        return static_cast<int>(std::lround(decodeFraction(code) * parentLength));
    if (units_ == DialogUnitsKind)
        return horizontal ? du.toPixelsX(code) : du.toPixelsY(code);
    return code;
}

QRect VFrame::place(const QSize& parentSize, const DialogUnits& du) const
{
    // Fractional edges are placed from the fractions of both edges, so that two
    // controls that share an edge in fractions share it in pixels too.
    auto span = [&](int pos, int len, int parent, bool horizontal, int& outPos, int& outLen) {
        outPos = resolve(pos, parent, horizontal, du);
        if (isFraction(pos) && isFraction(len)) {
            const double end = decodeFraction(pos) + decodeFraction(len);
            outLen = static_cast<int>(std::lround(end * parent)) - outPos;
        } else {
            outLen = resolve(len, parent, horizontal, du);
        }
        if (outLen < 0)
            outLen = 0;
    };
    int x, w, y, h;
    span(c_[0], c_[2], parentSize.width(), true, x, w);
    span(c_[1], c_[3], parentSize.height(), false, y, h);
    return QRect(x, y, w, h);
}

QSize VFrame::absoluteSize(const DialogUnits& du) const
{
    const QRect r = place(QSize(0, 0), du);
    return r.size();
}
