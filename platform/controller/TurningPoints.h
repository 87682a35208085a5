#pragma once
// The turning points of a sampled signal, told from noise by a sensitivity: a peak is
// the highest value of a rise, found once the signal has fallen back from it by the
// sensitivity; a valley likewise. A ripple smaller than the sensitivity finds none.
// The direction is unknown until the signal has first moved by the sensitivity (from
// the first sample, or from the lowest or highest sample so far), so the first sample
// is no turning point of its own.
//
// The controller's peak/valley data reduction (the latest peak and valley) and its
// underpeak detectors (each turn compared with its level) both use it.

class TurningPoints
{
public:
    enum class Turn { None, Peak, Valley };

    TurningPoints() = default;
    explicit TurningPoints(float sensitivity) : sensitivity_(sensitivity) {}

    // A new sensitivity holds from the next sample on.
    void setSensitivity(float sensitivity) { sensitivity_ = sensitivity; }
    float sensitivity() const { return sensitivity_; }

    // Takes the next sample; answers the turning point it completes, whose value is
    // then turnValue().
    Turn add(float value);
    float turnValue() const { return turnValue_; }

    // The latest peak and valley found; before the first of each, the highest and the
    // lowest sample so far. Both are the first sample before anything moved.
    bool started() const { return started_; }
    float peak() const { return hasPeak_ ? peak_ : highest_; }
    float valley() const { return hasValley_ ? valley_ : lowest_; }
    // Whether the newest of the two is the peak.
    bool peakIsNewer() const { return peakNewer_; }

    // Starts over with no samples.
    void reset() { *this = TurningPoints(sensitivity_); }

private:
    enum class Direction { Unknown, Rising, Falling };

    float sensitivity_ = 0.0f;
    bool started_ = false;
    Direction direction_ = Direction::Unknown;
    float extreme_ = 0.0f; // the running extreme of the present direction (the start while unknown)
    float turnValue_ = 0.0f;
    bool hasPeak_ = false, hasValley_ = false, peakNewer_ = false;
    float peak_ = 0.0f, valley_ = 0.0f;
    float highest_ = 0.0f, lowest_ = 0.0f;
};
