#pragma once
// The windows an operator keeps open beside the main window, as the File > Open
// benchmarks and the file writer open them before a file is saved or read.

#include "core/objects/KRMObject.h"
#include "platform/viewutil/DialogModel.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"

#include <QCoreApplication>
#include <QEvent>

namespace benchwindows {

// Lets the program handle what is queued: the replaced configuration is released
// from the event loop.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every window of the view root that is a window (not a dialog run from a menu) and
// may open; answers how many are open.
inline int openWindows(CorvantaViews& views)
{
    int open = 0;
    for (int i = 0; i < views.getNumViewManagers(); ++i) {
        ViewManager* manager = views.viewModelAt(i);
        if (!manager || cvCast<DialogModel>(manager) || i == ShellSlots::ToolBarEdit || i == ShellSlots::Debug ||
            i == ShellSlots::ConfigPreview || !manager->isViewValid())
            continue;
        manager->showWindow();
        settle();
        open += manager->getWindow() ? 1 : 0;
    }
    return open;
}

} // namespace benchwindows
