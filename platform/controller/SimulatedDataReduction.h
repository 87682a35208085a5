#pragma once
// The simulated controller's buffers and data reductions (Buf, Drp). A buffer keeps
// the samples of the A/D channels connected to it; a rolling buffer keeps its newest
// samples and, not being a block, raises its event when a tick fills it. A timed
// reduction without end (the meters' and scopes') samples at the controller's ticks;
// a counted timed acquisition completes at once when started. Running maxima and
// minima and peak/valley pairs follow their channel at the ticks and as they are read.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"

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
    struct Buffer
    {
        int32_t points = 0;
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
        double due = 0.0;     // timed: stand time of the next sample
        bool running = false;
        double sampledAt = -1.0; // timed: stand time of the newest sample
        bool hasValue = false;
        float value = 0.0f;   // running extreme
        bool hasExtremes = false;
        float peak = 0.0f, valley = 0.0f;
        bool lastWasPeak = true;
    };
    // The running reductions of a buffer as it is read.
    void advanceReductionsLocked(int16_t buffer);
    // A new newest sample of the buffer's channels; replace: the newest one taken again.
    void appendSampleLocked(Buffer& buffer, bool fromTick, bool replace = false);
    static void foldPeakValley(Reduction& r, float now);

    ControllerStore& store_;
    const TestStand& stand_;
    const SimulatedInputs& inputs_;
    std::map<int16_t, Buffer> buffers_;
    std::map<int16_t, Reduction> reductions_;
};
