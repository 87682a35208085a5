#include "platform/controller/TurningPoints.h"

#include <algorithm>

TurningPoints::Turn TurningPoints::add(float value)
{
    if (!started_) {
        started_ = true;
        extreme_ = highest_ = lowest_ = value;
        return Turn::None;
    }
    highest_ = std::max(highest_, value);
    lowest_ = std::min(lowest_, value);
    switch (direction_) {
    case Direction::Unknown:
        // The first move by the sensitivity, from the start or from the lowest (highest)
        // sample so far: a cycle starting at its mean whose amplitude is below the
        // sensitivity moves by it only from one of its extremes to the other.
        if (value - std::min(extreme_, lowest_) >= sensitivity_ && value > extreme_)
            direction_ = Direction::Rising, extreme_ = value;
        else if (std::max(extreme_, highest_) - value >= sensitivity_ && value < extreme_)
            direction_ = Direction::Falling, extreme_ = value;
        return Turn::None;
    case Direction::Rising:
        if (value >= extreme_) {
            extreme_ = value;
            return Turn::None;
        }
        if (extreme_ - value < sensitivity_)
            return Turn::None;
        peak_ = turnValue_ = extreme_;
        hasPeak_ = peakNewer_ = true;
        direction_ = Direction::Falling;
        extreme_ = value;
        return Turn::Peak;
    case Direction::Falling:
        if (value <= extreme_) {
            extreme_ = value;
            return Turn::None;
        }
        if (value - extreme_ < sensitivity_)
            return Turn::None;
        valley_ = turnValue_ = extreme_;
        hasValley_ = true;
        peakNewer_ = false;
        direction_ = Direction::Rising;
        extreme_ = value;
        return Turn::Valley;
    }
    return Turn::None;
}
