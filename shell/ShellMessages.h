#pragma once
// Statuses and refusals of the shell's commands, shown in the modal error box
// over a window.

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ModalDriver.h"

class QWidget;

namespace ShellMessages {

inline int showStatus(QWidget* parent, const MStatus& status)
{
    return Modal::messageBox(parent, status.displayText(), Text(), MessageBoxFlags::Ok | MessageBoxFlags::IconStop);
}

// A refusal by string-table message, shown as an error status.
inline void refuse(QWidget* parent, long messageNumber) { showStatus(parent, MStatus(messageNumber)); }

inline void noApplication(QWidget* parent)
{
    MStatus status(1);
    status << u"Application Class not set in ApplicationModelView";
    showStatus(parent, status);
}

inline void activate(QWidget* window)
{
    if (window) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace ShellMessages
