/*
 * Answers questions about the running program and passes one notice on to whoever registered for
 * it. The unit and main window queries start from the current application object on each call and
 * keep nothing, so they follow a change of configuration. The notice uses a single stored
 * function: setFaultsShown replaces it and faultsShown runs it.
 */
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

StationSide::Unit StationSide::feedbackUnit(int channel)
{
    const CorvantaAppClass* application = CorvantaAppClass::current();
    const System* system = application ? application->getSystem() : nullptr;
    if (!system || !system->channelHardwareList)
        return {};
    // The position in the list is not the channel number, so each held channel is asked for its
    // own. The first match decides: without a mode or feedback it gives the empty unit, and the
    // search ends.
    for (int i = 0; i < system->channelHardwareList->getCount(); ++i) {
        const auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(i));
        const ControlChannel* held = slot ? slot->getHeldChannel() : nullptr;
        if (!held || held->channelNumber != channel)
            continue;
        const Signal* feedback = held->currentMode ? held->currentMode->getFeedbackSignal() : nullptr;
        if (!feedback)
            return {};
        // The stand works in the storage unit of the feedback's dimension; the operator
        // reads and types the feedback's values in the unit chosen for the signal.
        const UnitId storage = feedback->dimId.storageUnit();
        // Converting 0 and 1 is enough to find a linear conversion: the first result is the
        // offset, the difference is the scale. From Celsius to Fahrenheit they give 32 and 33.8,
        // so scale 1.8 and offset 32.
        double zero = 0.0;
        double one = 1.0;
        // When a unit is missing, a conversion fails or the scale would be 0, values stay in the
        // storage unit with scale 1 and offset 0, and the symbol is chosen to match.
        if (storage.isNone() || feedback->unitId.isNone() || !storage.convert(0.0, feedback->unitId, zero) ||
            !storage.convert(1.0, feedback->unitId, one) || one == zero)
            return {(storage.isNone() ? feedback->unitSymbol : storage.symbol()).toUtf8(), 1.0, 0.0};
        return {feedback->unitId.symbol().toUtf8(), one - zero, zero};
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
