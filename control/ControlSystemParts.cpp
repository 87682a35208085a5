// The control subsystem's part of a new configuration: the System makes its control
// channel slots through this.
#include "control/ControlChannel.h"
#include "control/SystemControlChannel.h"
#include "core/objects/MutexGenList.h"
#include "core/system/SystemParts.h"

namespace {
// Fills the System's entries during static initialisation. The lambdas get a plain KRMSysObject
// and cast it back.
[[maybe_unused]] const bool registered = [] {
    SystemParts::get().channelHolder = [](System* system, int type, short number) -> KRMSysObject* {
        return new SystemControlChannel(system, type, number, nullptr, nullptr);
    };
    // The result -1 means there is nothing to count: the holder is no control slot, holds no
    // channel, or its channel has no slot list. An empty list gives 0.
    SystemParts::get().modeSlotCount = [](const KRMSysObject* holder) -> int {
        const auto* slot = dynamic_cast<const SystemControlChannel*>(holder);
        const ControlChannel* channel = slot ? slot->getHeldChannel() : nullptr;
        return channel && channel->modeSlots ? channel->modeSlots->getCount() : -1;
    };
    // A holder without a channel gives false.
    SystemParts::get().showNotRunning = [](KRMSysObject* holder) -> bool {
        auto* slot = dynamic_cast<SystemControlChannel*>(holder);
        ControlChannel* channel = slot ? slot->getHeldChannel() : nullptr;
        return channel && channel->showNotRunning();
    };
    return true;
}();
} // namespace
