/*
 * Binds the general mode-definition group to a CLC mode by pairing the mode with its limit channel
 * list, at construction and again in rebind, which refuses a model of another type.
 */
#include "editors/control/ClcEditView.h"

#include "control/CLC.h"

CV_REGISTER(ClcEditView, ModeDefinitionView)

ClcEditView::ClcEditView() = default;

ClcEditView::ClcEditView(CLC* mode, QWidget* parent, int width, int height)
    : ModeDefinitionView(mode, mode ? &mode->getLimitChannelList() : nullptr, parent, width, height,
                         {7424, 7422, 7425})
{
}

ClcEditView::~ClcEditView() = default;

bool ClcEditView::rebind(VObject* model)
{
    auto* typed = cvCast<CLC>(model);
    if (!typed)
        return false;
    rebindMode(typed, &typed->getLimitChannelList());
    return true;
}
