#pragma once
// ViewsErrorManager: shows a status to the operator in a modal error box over a window.
// It goes through the operator messages (OperatorMessages.h), like every modal message.

#include "platform/winkit/VObject.h"

class MStatus;
class VWindow;

class ViewsErrorManager : public VObject
{
    CV_CLASS(ViewsErrorManager)
public:
    // Shows `status` modally over `parent` (none: the active window); returns 1 when shown.
    static int displayWinModal(VWindow* parent, const MStatus& status);
};
