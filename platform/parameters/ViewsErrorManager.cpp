/*
 * Carries a status to the operator by copying its display text and number into an error message
 * over the given parent window.
 */
#include "platform/parameters/ViewsErrorManager.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/OperatorMessages.h"

CV_REGISTER(ViewsErrorManager, VObject)

int ViewsErrorManager::displayWinModal(VWindow* parent, const MStatus& status)
{
    OperatorMessage message;
    message.caption = Text(u"Corvanta");
    message.text = status.displayText();
    message.kind = MessageKind::Error;
    message.parent = parent;
    message.number = status.getNumber();
    OperatorMessages::show(message);
    return 1;
}
