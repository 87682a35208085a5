#pragma once
// TextViewManager: the manager of a text window (TextView): the window asks it
// for its text through writeText, which writes report lines on a KRMPort.

#include "platform/viewutil/ViewManager.h"

class KRMPort;

class TextViewManager : public ViewManager
{
    CV_CLASS(TextViewManager)
public:
    TextViewManager();
    TextViewManager(ApplicationViewManager* views, VMenuItem* menuItem = nullptr, VButton* button = nullptr,
                    int keyCode = 0);
    ~TextViewManager() override;

    // Writes the window's text on `port`; returns 1.
    virtual int writeText(KRMPort& port);
};
