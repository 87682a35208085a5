#pragma once
// What every family of the simulated controller's calls works with: reading the call's
// arguments, an ok reply, and the sizes of the box the simulation stands for.

#include "platform/controller/ControllerReply.h"
#include "platform/controller/krm.h"

#include <cstdint>
#include <string>

namespace simulated {

using C = ControllerCall;

inline ControllerReply okReply(CallArgs out = {})
{
    return ControllerReply{KRM_OK, std::move(out)};
}

inline int32_t intArg(const CallArgs& args, std::size_t i)
{
    return i < args.size() ? C::toInt(args[i]) : 0;
}

inline float floatArg(const CallArgs& args, std::size_t i)
{
    return i < args.size() ? C::toFloat(args[i]) : 0.0f;
}

inline std::u16string textArg(const CallArgs& args, std::size_t i)
{
    return i < args.size() ? C::toText(args[i]) : std::u16string();
}

// Valve cards sit in card slots 11 to 14.
constexpr int32_t kFirstValveSlot = 11;
constexpr int32_t kLastValveSlot = 14;
constexpr int kControlModes = 16;
constexpr int kPods = 4;
constexpr int kSegmentGenerators = 8;
constexpr int kOutputs = 16;                // analog output channels
constexpr int kLastSourceChannel = 66;      // the last programmable source
constexpr int32_t kClock = 5000000;         // the controller's 5 MHz rate clock
constexpr int32_t kFirstChannelSignal = 40; // MciGetChanNum(1, n) is this + n

} // namespace simulated
