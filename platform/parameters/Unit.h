#pragma once
// Unit: one unit of a physical dimension (for example "kN" of Force), with its
// conversion to and from the dimension's base unit. Units are made and owned by
// their Dimension; the rest of the system holds them through UnitId.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

class Unit : public VObject
{
    CV_CLASS(Unit)
public:
    Unit() = default;
    // base = (value - zero) * numerator / denominator
    Unit(int dimensionIndex, int index, Text symbol, double numerator, double denominator, double zero);

    const Text& symbol() const { return symbol_; }
    // Position of the owning dimension in the dimension list, and of this unit
    // among the dimension's units; -1 for a unit made by the class registry.
    int dimensionIndex() const { return dimensionIndex_; }
    int index() const { return index_; }

    // The value in the base unit of the dimension, and back. The base unit
    // itself converts exactly (identity).
    double toBase(double value) const;
    double fromBase(double base) const;
    bool isBase() const { return numerator_ == 1.0 && denominator_ == 1.0 && zero_ == 0.0; }

    int isEqual(const VObject* other) const override;

private:
    int dimensionIndex_ = -1;
    int index_ = -1;
    Text symbol_;
    double numerator_ = 1.0;
    double denominator_ = 1.0;
    double zero_ = 0.0;
};
