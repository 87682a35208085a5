/*
 * Answers the calls for sample buffers and for the reductions that fill them or follow a channel's
 * extreme. DrpStart sets a reduction running, and sampleReductionsLocked then serves it at the
 * ticks: a timed one appends samples to its buffer, a running extreme keeps its value in itself,
 * and a peak/valley one gathers turning points that reach the buffer when BufGetData reads it.
 * Buffers and reductions lie in two maps under their store handles, so a handler checks the handle
 * before it touches a map. A reduction names its buffer by handle, and the buffer may be closed
 * first.
 */
#include "platform/controller/SimulatedDataReduction.h"

#include "platform/controller/SimulatedCalls.h"
#include "platform/controller/SimulatedInputs.h"

#include <algorithm>
#include <cmath>

using namespace simulated;

void SimulatedDataReduction::define()
{
    store_.handlers["BufAllocate"] = [this](const CallArgs& args) {
        const int32_t points = intArg(args, 1);
        if (points < 1 || points > 1000000)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        const int16_t h = store_.allocateHandle({"Buf", static_cast<int16_t>(intArg(args, 0)),
                                          static_cast<int16_t>(intArg(args, 2))});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        Buffer& buffer = buffers_[h];
        buffer.block = intArg(args, 0) != 0;
        buffer.points = points;
        // A block holds exactly its points. Other buffers get further room, at most kMostRoom
        // samples, for what arrives after the event and before the reader comes.
        buffer.capacity = buffer.block ? points : points + std::min(points * (kStreamingRoom - 1), kMostRoom);
        buffer.eventId = static_cast<int16_t>(intArg(args, 2));
        return okReply({int32_t(h)});
    };
    // Each connect adds one column, so the columns stand in the order of the connects. The column
    // gets its full capacity at once, filled with zeros, and appendSampleLocked writes into it
    // without growing it. The answer is the capacity, which can be more than the points asked for.
    store_.handlers["BufConnect"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        const int32_t channel = intArg(args, 1);
        if (!store_.handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        if (channel < 0 || channel >= KRM_AD_VALUE_COUNT)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        Buffer& buffer = buffers_[static_cast<int16_t>(h)];
        buffer.channels.push_back(static_cast<int16_t>(channel));
        buffer.data.emplace_back(static_cast<std::size_t>(buffer.capacity), 0.0f);
        return okReply({buffer.capacity});
    };
    store_.handlers["BufGetData"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!store_.handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // Peak/valley results are written into the buffer here, so this must come before the count
        // is read.
        advanceReductionsLocked(static_cast<int16_t>(h));
        // The samples of every connected channel, oldest first, after the count.
        const Buffer& buffer = buffers_[static_cast<int16_t>(h)];
        // The samples follow channel by channel, not sample by sample: two channels with three
        // samples each give 3, then three values of the first, then three of the second, seven in
        // all. Reading does not empty the buffer; BufFlush and DrpReset do.
        CallArgs out{buffer.count};
        for (const auto& samples : buffer.data)
            for (int32_t i = 0; i < buffer.count; ++i)
                out.emplace_back(samples[static_cast<std::size_t>(i)]);
        return okReply(std::move(out));
    };
    store_.handlers["BufCount"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!store_.handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        return okReply({buffers_[static_cast<int16_t>(h)].count});
    };
    store_.handlers["BufFlush"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!store_.handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // Setting the count to 0 is enough: the old values stay in the columns, are not given out
        // and are overwritten in turn. It also lets the buffer's event be raised again at the next
        // fill.
        buffers_[static_cast<int16_t>(h)].count = 0;
        return okReply();
    };
    store_.handlers["BufClose"] = [this](const CallArgs& args) {
        const int32_t h = intArg(args, 0);
        if (!store_.handle(h, "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.removeHandleLocked(static_cast<int16_t>(h));
        // A timed reduction may still name this handle; it looks the buffer up with find() and
        // runs on without storing.
        buffers_.erase(static_cast<int16_t>(h));
        return okReply();
    };
    store_.handlers["DrpTimed"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // periods.
        if (!(floatArg(args, 1) > 0.0f))
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // The handle carries the buffer and the event id as its a and b: DrpReset finds the buffer
        // through a, and the end of a counted acquisition takes its event from b.
        const int16_t h = store_.allocateHandle({"Drp", static_cast<int16_t>(intArg(args, 0)),
                                          static_cast<int16_t>(intArg(args, 3))});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        Reduction& r = reductions_[h];
        r.kind = kDrpTimed;
        r.buffer = static_cast<int16_t>(intArg(args, 0));
        // A negative count samples until it is stopped. A count of 0 takes no sample and ends
        // within DrpStart, as its finish tick is the start tick.
        r.count = intArg(args, 2);
        r.period = floatArg(args, 1);
        return okReply({int32_t(h)});
    };
    store_.handlers["DrpPeakValley"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Buf"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int16_t h = store_.allocateHandle({"Drp", static_cast<int16_t>(intArg(args, 0)), 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        Reduction& r = reductions_[h];
        r.kind = kDrpPeakValley;
        r.buffer = static_cast<int16_t>(intArg(args, 0));
        r.channel = static_cast<int16_t>(intArg(args, 1));
        // A negative argument counts as its magnitude.
        r.points = TurningPoints(std::abs(floatArg(args, 2)));
        return okReply({int32_t(h)});
    };
    for (const char* n : {"DrpRunningMax", "DrpRunningMin"}) {
        // The kind is worked out here and captured by value, because the handler outlives the
        // loop's variables. These reductions have no buffer, so their handle carries 0 in its
        // place.
        const int32_t kind = std::string(n) == "DrpRunningMax" ? kDrpRunningMax : kDrpRunningMin;
        store_.handlers[n] = [this, kind](const CallArgs& args) {
            if (intArg(args, 0) < 0 || intArg(args, 0) >= KRM_AD_VALUE_COUNT)
                return ControllerReply::failed(KRM_BAD_ARGUMENT);
            const int16_t h = store_.allocateHandle({"Drp", 0, 0});
            if (!h)
                return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
            Reduction& r = reductions_[h];
            r.kind = kind;
            r.channel = static_cast<int16_t>(intArg(args, 0));
            return okReply({int32_t(h)});
        };
    }
    store_.handlers["DrpGetValue"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        Reduction& r = reductions_[static_cast<int16_t>(intArg(args, 0))];
        const float now = inputs_.readingLocked(static_cast<int16_t>(intArg(args, 1)));
        if (r.kind != kDrpRunningMax && r.kind != kDrpRunningMin)
            return okReply({now});
        // A running extreme follows the channel while the reduction runs (at the ticks
        // and as it is read).
        if (!r.hasValue || (r.running && (r.kind == kDrpRunningMax ? now > r.value : now < r.value)))
            r.value = now;
        // The first read sets a value even when the reduction is not running, so there is one to
        // answer with. Once stopped, the extreme keeps its value however the channel moves.
        r.hasValue = true;
        return okReply({r.value});
    };
    store_.handlers["DrpStart"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        const int16_t id = static_cast<int16_t>(intArg(args, 0));
        Reduction& r = reductions_[id];
        // Starting a running reduction again changes nothing; otherwise a timed one would lose its
        // grid and its count.
        if (r.running)
            return okReply();
        r.running = true;
        // Takes the present reading at once, so that a turning point can be tracked from the start
        // and not from the next tick.
        if (r.kind == kDrpPeakValley)
            r.points.add(inputs_.readingLocked(r.channel));
        if (r.kind == kDrpTimed) {
            // A timed reduction samples on its own grid from now on: now, then once a
            // period at the controller's ticks; a counted one ends a period after its
            // last sample, when its count is taken.
            r.baseTick = nowTickLocked();
            r.baseTaken = 0;
            r.taken = 0;
            // At 1000 ticks a second, a period of 0.01 s and a count of 5 started at tick 200
            // sample at 200, 210, 220, 230 and 240 and finish at 250. max() keeps a negative
            // count, which has no end, from giving a tick before the start.
            r.finishTick = r.baseTick + periodTicksLocked(r, std::max(r.count, 0));
            takeTimedSampleLocked(r, id);
        }
        return okReply();
    };
    // A running extreme and a starting reduction read the channel as it stands.
    store_.useStand({"DrpGetValue", "DrpStart"}, ControllerStore::StandUse::Reads);
    store_.handlers["DrpStop"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // The value and the turning points are kept, so a later DrpStart goes on from them; a
        // timed reduction begins a new grid instead.
        reductions_[static_cast<int16_t>(intArg(args, 0))].running = false;
        return okReply();
    };
    store_.handlers["DrpReset"] = [this](const CallArgs& args) {
        const ControllerStore::Handle* h = store_.handle(intArg(args, 0), "Drp");
        if (!h)
            return ControllerReply::failed(KRM_BAD_HANDLE);
        // The reduction starts over: no extremes, an empty buffer.
        Reduction& r = reductions_[static_cast<int16_t>(intArg(args, 0))];
        // The running flag is left alone, so a running reduction goes on from the empty state.
        r.hasValue = false;
        r.points.reset();
        // The buffer may have been closed since, so both the map and the handle are checked. A
        // running extreme carries 0 here, which is no valid handle.
        if (auto it = buffers_.find(h->a); it != buffers_.end() && store_.handle(h->a, "Buf"))
            it->second.count = 0;
        return okReply();
    };
    store_.handlers["DrpClose"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Drp"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.removeHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        reductions_.erase(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
}

// A full buffer keeps its newest samples. A buffer that is not a block raises its
// event as its points wait and goes on filling its room, so that a reader who comes
// late still collects every sample.
void SimulatedDataReduction::appendSampleLocked(Buffer& b)
{
    // Without room there is no element to write, and the index count - 1 below would be out of
    // range.
    if (b.capacity <= 0)
        return;
    // Shifting by one moves the oldest sample to the end, where the new one overwrites it: 1, 2, 3
    // becomes 2, 3, 1 and then, with 4 arriving, 2, 3, 4.
    if (b.count == b.capacity) {
        for (auto& samples : b.data)
            std::rotate(samples.begin(), samples.begin() + 1, samples.end());
    } else {
        ++b.count;
        // The count grows by one at a time, so it meets points once per fill. The event is not
        // raised again until a flush or reset has brought the count down.
        if (b.count == b.points && b.eventId > 0 && !b.block)
            store_.queueLocked(b.eventId);
    }
    // One pass reads every connected channel at the same tick, so equal indexes in the columns
    // belong together.
    for (std::size_t c = 0; c < b.channels.size(); ++c)
        b.data[c][static_cast<std::size_t>(b.count - 1)] = inputs_.readingLocked(b.channels[c]);
}

// Rounds because the product can fall just short of a whole tick: 0.29 s at 100 ticks a second
// comes out slightly under 29, and cutting it off would give 28.
long long SimulatedDataReduction::nowTickLocked() const
{
    return std::llround(stand_.time() * stand_.rate());
}

// Counts n periods from the base in one go, so rounding does not add up from sample to sample. At
// 2.5 ticks a period, 1, 2 and 3 periods give ticks 3, 5 and 8. The small amount taken off before
// rounding up keeps a product that is whole but for float error from landing a tick late.
long long SimulatedDataReduction::periodTicksLocked(const Reduction& r, long long n) const
{
    const double ticks = r.period * stand_.rate();
    const double whole = std::round(ticks);
    // A period of whole ticks (as near as its float comes): n of them exactly.
    if (whole >= 1.0 && std::abs(ticks - whole) <= 1e-5 * whole)
        return n * static_cast<long long>(whole);
    // Otherwise the first tick at or after n periods.
    return static_cast<long long>(std::ceil(static_cast<double>(n) * ticks - 1e-6));
}

void SimulatedDataReduction::takeTimedSampleLocked(Reduction& r, int16_t id)
{
    const long long now = nowTickLocked();
    const bool counted = r.count >= 0;
    // The due tick is counted from the base by the samples taken since it. A call takes at most
    // one sample, so a period shorter than a tick gives one sample per tick.
    const long long due = r.baseTick + periodTicksLocked(r, r.taken - r.baseTaken);
    if (now >= due && (!counted || r.taken < r.count)) {
        ++r.taken;
        // Far behind (the clock skipped): the grid goes on from now.
        if (r.baseTick + periodTicksLocked(r, r.taken - r.baseTaken) <= now) {
            // With a period of 10, base 200 and three samples taken, the next is due at 230. If
            // the call comes at 275, that sample is taken late and 240 has passed too, so the base
            // moves to 275 and the next is due at 285, instead of a burst of late samples.
            r.baseTick = now;
            r.baseTaken = r.taken - 1;
        }
        if (const auto b = buffers_.find(r.buffer); b != buffers_.end())
            appendSampleLocked(b->second);
    }
    // A counted acquisition ends a period after its last sample: its event, and the
    // reduction stops.
    if (counted && r.taken >= r.count && now >= r.finishTick) {
        // An event id of 0 means that none was asked for; the reduction then stops silently.
        r.running = false;
        const auto h = store_.handles.find(id);
        if (h != store_.handles.end() && h->second.b > 0)
            store_.queueLocked(h->second.b);
    }
}

// Runs once per tick under the mutex. A timed reduction that finishes here is marked as stopped
// but stays in the map, so the loop's iterator stays valid and DrpGetValue can still find it.
void SimulatedDataReduction::sampleReductionsLocked()
{
    for (auto& [id, r] : reductions_) {
        if (!r.running)
            continue;
        if (r.kind == kDrpRunningMax || r.kind == kDrpRunningMin) {
            const float value = inputs_.readingLocked(r.channel);
            if (!r.hasValue || (r.kind == kDrpRunningMax ? value > r.value : value < r.value))
                r.value = value;
            r.hasValue = true;
        } else if (r.kind == kDrpPeakValley) {
            r.points.add(inputs_.readingLocked(r.channel));
        } else if (r.kind == kDrpTimed) {
            takeTimedSampleLocked(r, id);
        }
    }
}

// A buffer as it is read holds what its reductions took at the ticks: a timed
// reduction's samples on its grid; a peak/valley reduction's latest peak and valley
// (the newer of the two last), once the channel was sampled.
void SimulatedDataReduction::advanceReductionsLocked(int16_t buffer)
{
    const auto it = buffers_.find(buffer);
    if (it == buffers_.end())
        return;
    Buffer& b = it->second;
    for (auto& [id, r] : reductions_) {
        // Both values go into the first connected column and need two points of room. They come
        // from the reduction's own channel, whichever channel that column was connected to.
        if (r.buffer != buffer || r.kind != kDrpPeakValley || b.points < 2 || b.data.empty())
            continue;
        if (!r.points.started()) {
            b.count = 0;
            continue;
        }
        auto& samples = b.data[0];
        // The older of the two goes first: a peak of 8 followed by a valley of 2 reads 8, 2; if
        // the peak came last, it reads 2, 8.
        samples[0] = r.points.peakIsNewer() ? r.points.valley() : r.points.peak();
        samples[1] = r.points.peakIsNewer() ? r.points.peak() : r.points.valley();
        b.count = 2;
    }
}

// Empties the two maps alone; the handles belong to the store and are not removed here.
void SimulatedDataReduction::clear()
{
    buffers_.clear();
    reductions_.clear();
}
