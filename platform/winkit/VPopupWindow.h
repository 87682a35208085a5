#pragma once
// VPopupWindow: a pop-up window of the window class library that is never shown: it
// has a frame, and it receives the messages posted to it from any thread on the
// thread that made it (the GUI thread).

#include "platform/winkit/VMessageTarget.h"

class VPopupWindow : public VMessageTarget
{
    CV_CLASS(VPopupWindow)
public:
    struct Frame
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    VPopupWindow() = default;
    explicit VPopupWindow(const Frame& frame) : frame_(frame) {}

    const Frame& frame() const { return frame_; }

private:
    Frame frame_;
};
