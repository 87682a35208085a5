#pragma once
// The simulated controller's buffers and data reductions (Buf, Drp). A buffer keeps
// the samples of the A/D channels connected to it. A block buffer holds its points and
// keeps the newest. A streaming one (not a block) raises its event as a tick brings
// its points and holds sixteen times as many (at most 65,536 more) before it drops the
// oldest: a reader late by a refresh or more still collects every sample. A timed
// reduction samples on its own grid: as it starts, then once a period at the first
// controller tick of each sample's time; a counted one ends (its event, and it stops)
// a period after its last sample. A read delivers what the ticks took and takes no
// sample of its own. A peak/valley reduction keeps the latest peak and valley of its
// channel (TurningPoints, with its sensitivity); running maxima and minima follow
// their channel at the ticks and as they are read.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"
#include "platform/controller/TurningPoints.h"

#include <deque>
#include <map>
#include <vector>

class SimulatedInputs;

class SimulatedDataReduction
{
public:
    SimulatedDataReduction(ControllerStore& store, const TestStand& stand, const SimulatedInputs& inputs)
        : store_(store), stand_(stand), inputs_(inputs)
    {
    }

    void define();
    void clear();
    // The running reductions take their samples of a controller tick.
    void sampleReductionsLocked();
    bool sampling() const { return !reductions_.empty(); }

private:
    enum : int32_t { kDrpTimed = 1, kDrpPeakValley = 2, kDrpRunningMax = 3, kDrpRunningMin = 4 };
    // A streaming buffer's room, in its points, and the most it holds beyond them.
    static constexpr int32_t kStreamingRoom = 16;
    static constexpr int32_t kMostRoom = 65536;
    struct Buffer
    {
        int32_t points = 0;   // the points asked for: a streaming buffer's event
        int32_t capacity = 0; // the samples it holds
        int16_t eventId = 0;
        std::vector<int16_t> channels;
        std::deque<std::vector<float>> data; // one per channel; never resized after connect
        int32_t count = 0;
        bool block = false; // a block buffer raises no event when it fills
    };
    struct Reduction
    {
        int32_t kind = 0;
        int16_t buffer = 0;
        int16_t channel = 0;
        int32_t count = -1;   // timed: the points wanted, -1 without end
        double period = 0.0;  // timed: seconds between samples
        bool running = false;
        int32_t taken = 0;      // timed: samples taken since the start
        // Timed: the grid in whole ticks of the controller's clock, the n-th sample from
        // the grid's base at base + n periods (a period of whole ticks counted in them,
        // so the grid never drifts off its ticks); the tick its counted acquisition ends.
        long long baseTick = 0;
        int32_t baseTaken = 0;
        long long finishTick = 0;
        bool hasValue = false;
        float value = 0.0f;   // running extreme
        TurningPoints points; // peak/valley: the turning points of the channel
    };
    // The running reductions of a buffer as it is read.
    void advanceReductionsLocked(int16_t buffer);
    // A new newest sample of the buffer's channels.
    void appendSampleLocked(Buffer& buffer);
    // A timed reduction's sample at the present tick: the next of its grid; its end.
    void takeTimedSampleLocked(Reduction& r, int16_t id);
    // The controller's tick the stand stands at, and the ticks n periods of r take.
    long long nowTickLocked() const;
    long long periodTicksLocked(const Reduction& r, long long n) const;

    ControllerStore& store_;
    const TestStand& stand_;
    const SimulatedInputs& inputs_;
    std::map<int16_t, Buffer> buffers_;
    std::map<int16_t, Reduction> reductions_;
};
