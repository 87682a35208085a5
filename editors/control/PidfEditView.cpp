/*
 * Supplies a PIDF mode's external source as the third row of the mode definition group, at
 * construction and on rebinding.
 */
#include "editors/control/PidfEditView.h"

#include "control/PIDF.h"

CV_REGISTER(PidfEditView, ModeDefinitionView)

PidfEditView::PidfEditView() = default;

PidfEditView::PidfEditView(PIDF* mode, QWidget* parent, int width, int height)
    : ModeDefinitionView(mode, mode ? &mode->externalSourceChoice : nullptr, parent, width, height,
                         {7420, 7422, 7427})
{
}

PidfEditView::~PidfEditView() = default;

bool PidfEditView::rebind(VObject* model)
{
    // A null model or one of another kind is refused before anything changes.
    auto* typed = cvCast<PIDF>(model);
    if (!typed)
        return false;
    rebindMode(typed, &typed->externalSourceChoice);
    return true;
}
