#pragma once
// ModeGains: the gains of a loop-closing control mode (PIDF, CASC, CLC): for each gain a
// SubRangeNumber moved within its own adjustable SubRange, all inside one gain Range
// that starts at 0, and the value the controller last accepted. The mode maps its own
// set callbacks on the gains; this keeps the binding, the read-back and the record.

#include "platform/parameters/Range.h"
#include "platform/parameters/SubRange.h"
#include "platform/parameters/SubRangeNumber.h"

class VArchiver;

class ModeGains
{
public:
    static constexpr int kMaxGains = 4;
    // The top of the gain range that every gain's sub-range lies in.
    static constexpr float kGainRangeMax = 1.0e6f;
    struct Default
    {
        unsigned nameString;
        float value;
        float subRangeMin;
        float subRangeMax;
    };

    explicit ModeGains(int count);
    ~ModeGains();
    ModeGains(const ModeGains&) = delete;
    ModeGains& operator=(const ModeGains&) = delete;

    // Values, sub-ranges and names of a new mode.
    void init(const Default* defaults);
    // Names each gain's starting sub-range (kept through reading a record).
    void noteStartingSubRanges(const Default* defaults);
    // Binds each gain to the gain range and its sub-range again and shows its stored value.
    void bind();
    template <class Mode> void connect(Mode* mode, int (Mode::*const* members)(float, MStatus*))
    {
        for (int g = 0; g < count_; ++g)
            mapUnlocked(parms_[g], mode, members[g]);
    }
    void disconnect();
    // Unlocks the gains, unmaps their callbacks and drops every binding (destruction).
    void release();
    // Values the controller reports: each sub-range widened to hold its value, the value
    // shown and stored without running a set callback (the callbacks are unmapped; the
    // mode maps them again).
    void readBack(const float* values);

    int count() const { return count_; }
    SubRangeNumber& parm(int g) { return parms_[g]; }
    const SubRangeNumber& parm(int g) const { return parms_[g]; }
    SubRange& subRange(int g) { return subRanges_[g]; }
    Range& range() { return range_; }
    float stored(int g) const { return stored_[g]; }
    void store(int g, float value) { stored_[g] = value; }
    // The stored values with one replaced.
    void withValue(int g, float value, float* out) const;
    // Gain g takes `value` when `send` accepts the stored values with it replaced.
    template <class Send> int set(int g, float value, Send&& send)
    {
        float next[kMaxGains];
        withValue(g, value, next);
        if (!send(next))
            return 0;
        store(g, value);
        return 1;
    }

    int isEqual(const ModeGains& other) const;
    // The gain range, then for each gain its stored value (double), sub-range and gain.
    void putTo(VArchiver& archiver);
    void getFrom(VArchiver& archiver);

private:
    int count_;
    SubRangeNumber parms_[kMaxGains];
    float stored_[kMaxGains] = {0.0f, 0.0f, 0.0f, 0.0f};
    SubRange subRanges_[kMaxGains];
    Range range_;
};
