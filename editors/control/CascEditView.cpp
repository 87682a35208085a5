/*
 * Binds the general mode-definition group to a CASC mode by pairing the mode with its inner
 * feedback list, at construction and again in rebind, which refuses a model of another type.
 */
#include "editors/control/CascEditView.h"

#include "control/CASC.h"

CV_REGISTER(CascEditView, ModeDefinitionView)

CascEditView::CascEditView() = default;

CascEditView::CascEditView(CASC* mode, QWidget* parent, int width, int height)
    : ModeDefinitionView(mode, mode ? mode->getInnerFeedbackList() : nullptr, parent, width, height,
                         {7428, 7429, 7430})
{
}

CascEditView::~CascEditView() = default;

bool CascEditView::rebind(VObject* model)
{
    auto* typed = cvCast<CASC>(model);
    if (!typed)
        return false;
    rebindMode(typed, typed->getInnerFeedbackList());
    return true;
}
