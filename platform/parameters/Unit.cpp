#include "platform/parameters/Unit.h"

#include <utility>

CV_REGISTER(Unit, VObject)

Unit::Unit(int dimensionIndex, int index, Text symbol, double numerator, double denominator, double zero)
    : dimensionIndex_(dimensionIndex), index_(index), symbol_(std::move(symbol)), numerator_(numerator),
      denominator_(denominator), zero_(zero)
{
}

double Unit::toBase(double value) const
{
    if (isBase())
        return value;
    // Multiply before dividing: 180 * 5 / 9 is exactly 100, 180 * (5 / 9) is not.
    return (value - zero_) * numerator_ / denominator_;
}

double Unit::fromBase(double base) const
{
    if (isBase())
        return base;
    return base * denominator_ / numerator_ + zero_;
}

int Unit::isEqual(const VObject* other) const
{
    const Unit* u = cvCast<Unit>(other);
    if (!u)
        return 0;
    if (u == this)
        return 1;
    return dimensionIndex_ == u->dimensionIndex_ && symbol_ == u->symbol_ && numerator_ == u->numerator_ &&
           denominator_ == u->denominator_ && zero_ == u->zero_;
}
