#pragma once
// The simulated controller's inputs: the conditioner cards (Cond) in their slots, the
// A/D channels (Aio) with their scales, polarities, limits and calculations, and the
// controller definition's inputs (CdSetInput..., zero offsets, ranges).
//
// The calculated inputs (AioDefineEquation; CalculationTable) follow the hardware
// inputs in the input table: calculation n reads on the A/D channel of input
// NumInputChans - 8 + n. Their equations run at every controller tick, in slot order,
// over the present readings, the constants (AioSetConstant) and the controller's time
// (I00); a code text that is no expression of the language is refused.
//
// An A/D channel reads what the stand gives it (a plant's transducer, a channel's own
// signal, or the slow sine of a channel nothing drives); a test holds a channel's
// reading fixed with the property "Reading" keyed by the channel: the input poll, the
// buffers and the running reductions all read it. A card keeps an A/D scale and
// polarity for each of its ranges, and the input's A/D channel follows the range the
// input reads through. A zero is refused while the input feeds a running loop.

#include "platform/controller/CalculationTable.h"
#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"
#include "platform/controller/krm.h"

#include <array>

class SimulatedDetectors;
class SimulatedStation;

class SimulatedInputs
{
public:
    SimulatedInputs(ControllerStore& store, const TestStand& stand, const SimulatedStation& station,
                    SimulatedDetectors& detectors)
        : store_(store), stand_(stand), station_(station), detectors_(detectors)
    {
    }

    void define();
    // The reading of an A/D channel in engineering units.
    float readingLocked(int16_t channel) const;
    // What a channel nothing drives reads: a slow sine of the stand's time, a quarter
    // of its full scale, phase-shifted by the channel number, around the channel's
    // offset, turned over by its polarity (all as the stand's map of the channel holds
    // them).
    float sineLocked(int16_t channel, const TestStand::AdChannel& map) const;
    // What a channel no transducer or channel signal drives reads: the value of the
    // calculated input on it, else the slow sine.
    float fallbackLocked(int16_t channel, const TestStand::AdChannel& map) const;
    // The least and the most a channel can read while the stand keeps its settings:
    // false when the channel does not read the slow sine.
    bool sineBoundsLocked(int16_t channel, float& low, float& high) const;
    // The stand followed the stored settings: what the readings look up is resolved
    // again.
    void syncLocked();

    bool calculating() const { return calculations_.anyDefined(); }
    // The calculations of a tick (or the one just defined), in slot order.
    void runCalculationsLocked(int only = 0);
    void clear();

private:
    // The A/D channel of the conditioner's slot takes the A/D scale and polarity the
    // card holds for that range (a range the card never set up changes nothing).
    void applyCardRangeLocked(int16_t condHandle, int32_t range);
    // The input (its A/D channel) is the feedback of a running control mode.
    bool feedbackInUseLocked(int32_t input) const;
    // The A/D channel of calculated input n.
    int32_t calculationChannelLocked(int n) const;

    ControllerStore& store_;
    const TestStand& stand_;
    const SimulatedStation& station_;
    SimulatedDetectors& detectors_;
    CalculationTable calculations_;
    // The A/D channel of calculated input 0 and the constants (AioSetConstant, by
    // number), as of the last sync.
    int32_t calculationBase_ = 0;
    std::array<float, 65> constants_{};
    // The last sine of each channel and the stand's time it was taken at: what reads
    // a channel more than once in a tick (a loop, a detector, a reduction) reads it
    // once.
    struct Sine
    {
        double time = -1.0;
        float value = 0.0f;
    };
    mutable std::array<Sine, KRM_AD_VALUE_COUNT> sines_{};
    // sin and cos of the sines' common phase at the stand's time they were taken:
    // each channel's sine is shifted from it by its channel number, so a tick takes
    // the two once for all channels.
    struct Phase
    {
        double time = -1.0;
        double sin = 0.0;
        double cos = 1.0;
    };
    mutable Phase phase_;
};
