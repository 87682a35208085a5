/*
 * One display connection, opened in the constructor and held until destruction, carries all input.
 * While it is null, the input methods return without effect. Clicks and keys are faked through
 * XTEST, whereas a window close is sent as a client message.
 */
#include "tests/xwindows/XHands.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

XHands::XHands()
{
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        whyNot_ = "no X server (DISPLAY is not set or cannot be opened)";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        whyNot_ = "the X server has no XTEST extension";
        // Nulling the pointer after closing makes ready() false and keeps the destructor from
        // closing the connection twice.
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XHands::~XHands()
{
    if (display_)
        XCloseDisplay(display_);
}

void XHands::flush()
{
    // XSync waits until the server has processed the requests; False keeps queued events.
    XSync(display_, False);
}

void XHands::click(int x, int y)
{
    if (!display_)
        return;
    // Screen -1 means the one the pointer is already on.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    flush();
}

void XHands::key(const char* name)
{
    if (!display_)
        return;
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    // Zero means no key on the current keyboard mapping yields this name.
    if (code == 0)
        return;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    flush();
}

void XHands::closeWindow(unsigned long window)
{
    if (!display_ || window == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // Format 32 selects data.l, whose elements are longs even where long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    flush();
}
