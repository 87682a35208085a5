/*
 * Incoming messages reach receive, which offers each to onMessage first and passes only those
 * answered with 0 on to VPopupWindow.
 */
#include "core/system/SystemDispatchWindow.h"

#include "core/system/SystemDispatch.h"

CV_REGISTER(SystemDispatchWindow, VPopupWindow)

namespace {
constexpr VPopupWindow::Frame kFrame{0, 0, 200, 100};
}

SystemDispatchWindow::SystemDispatchWindow() : VPopupWindow(kFrame) {}

SystemDispatchWindow::SystemDispatchWindow(SystemDispatch* owner) : VPopupWindow(kFrame), owner_(owner) {}

int SystemDispatchWindow::onMessage(int message, std::int64_t value)
{
    switch (message) {
    case kEventMessage:
        // Without an owner the message still counts as handled, so it does not go on to the base
        // class.
        if (owner_)
            owner_->dispatchEvent(static_cast<int>(value));
        return 1;
    case kWaitFailedMessage:
        if (owner_)
            owner_->reportWaitFailure(static_cast<int16_t>(value));
        return 1;
    default:
        return 0;
    }
}

void SystemDispatchWindow::receive(int message, std::int64_t value)
{
    if (!onMessage(message, value))
        VPopupWindow::receive(message, value);
}
