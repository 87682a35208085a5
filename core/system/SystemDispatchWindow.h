#pragma once
// SystemDispatchWindow: the hidden receiver of the controller-event thread's
// messages on the GUI thread: a pop-up window with the frame (0, 0, 200, 100) that is
// never shown. Message 1027 carries an event id and is handed to the owning
// dispatcher; message 1028 tells it that the event thread's wait for a message
// failed (the value is the library's status).

#include "platform/winkit/VPopupWindow.h"

class SystemDispatch;

class SystemDispatchWindow : public VPopupWindow
{
    CV_CLASS(SystemDispatchWindow)
public:
    static constexpr int kEventMessage = 1027;    // value: the event id
    static constexpr int kWaitFailedMessage = 1028; // value: the library's status

    SystemDispatchWindow();
    explicit SystemDispatchWindow(SystemDispatch* owner);

    // The message hook: 1 when the message was handled.
    virtual int onMessage(int message, std::int64_t value);
    void receive(int message, std::int64_t value) override;

    SystemDispatch* getOwner() const { return owner_; }

private:
    SystemDispatch* owner_ = nullptr; // not owned
};
