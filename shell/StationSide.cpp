#include "shell/StationSide.h"

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/SystemControlChannel.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/VWindow.h"
#include "signals/Signal.h"

std::string StationSide::feedbackUnit(int channel)
{
    const CorvantaAppClass* application = CorvantaAppClass::current();
    const System* system = application ? application->getSystem() : nullptr;
    if (!system || !system->channelHardwareList)
        return {};
    for (int i = 0; i < system->channelHardwareList->getCount(); ++i) {
        const auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(i));
        const ControlChannel* held = slot ? slot->getHeldChannel() : nullptr;
        if (!held || held->channelNumber != channel)
            continue;
        const Signal* feedback = held->currentMode ? held->currentMode->getFeedbackSignal() : nullptr;
        // The panel is the controller's: its levels go to the controller as typed, in
        // the storage unit of the feedback's dimension, and are labelled so.
        if (!feedback)
            return std::string();
        const UnitId storage = feedback->dimId.storageUnit();
        return (storage.isNone() ? feedback->unitSymbol : storage.symbol()).toUtf8();
    }
    return {};
}

const QWidget* StationSide::mainWindow()
{
    const CorvantaAppClass* application = CorvantaAppClass::current();
    const ApplicationViewManager* views = application ? application->getViews() : nullptr;
    return views ? views->getWindow() : nullptr;
}

namespace {
std::function<void()>& faultsShownHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void StationSide::setFaultsShown(std::function<void()> shown) { faultsShownHandler() = std::move(shown); }

void StationSide::faultsShown()
{
    if (const std::function<void()>& shown = faultsShownHandler())
        shown();
}
