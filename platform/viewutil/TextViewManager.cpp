/*
 * Forwards its arguments to ViewManager and supplies a default writeText that leaves the port
 * untouched and returns 1.
 */
#include "platform/viewutil/TextViewManager.h"

CV_REGISTER(TextViewManager, ViewManager)

TextViewManager::TextViewManager() = default;

TextViewManager::TextViewManager(ApplicationViewManager* views, VMenuItem* menuItem, VButton* button, int keyCode)
    : ViewManager(views, menuItem, button, keyCode)
{
}

TextViewManager::~TextViewManager() = default;

int TextViewManager::writeText(KRMPort&) { return 1; }
