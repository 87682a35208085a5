#pragma once
// XHands: an operator's mouse and keyboard on the X server the test runs on, through
// the server itself (the XTEST extension): a click or a key goes the whole way a real
// one goes, the window manager and the window system included. A window's close is
// asked as the window manager's title-bar close asks it (WM_DELETE_WINDOW).

#include <string>

class XHands
{
public:
    XHands();
    ~XHands();
    XHands(const XHands&) = delete;
    XHands& operator=(const XHands&) = delete;

    // False (with why) when there is no X server with XTEST to speak to.
    bool ready() const { return display_ != nullptr; }
    const std::string& whyNot() const { return whyNot_; }

    // A left click at (x, y) of the screen.
    void click(int x, int y);
    // A key pressed and released: "Escape", "Return", "Tab" (X key names).
    void key(const char* name);
    // The close of the window manager's title bar, on the X window `window`.
    void closeWindow(unsigned long window);

private:
    void flush();

    struct _XDisplay* display_ = nullptr;
    std::string whyNot_;
};
