/*
 * Registers the pop-up window class so it can be created by name.
 */
#include "platform/winkit/VPopupWindow.h"

CV_REGISTER(VPopupWindow, VMessageTarget)
