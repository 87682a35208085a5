/*
 * Shows a choice as a group of exclusive buttons; rebind moves the group to another choice and
 * refuses a model that is no OneOfList before changing anything.
 */
#include "monitors/DetSelectView.h"

#include "platform/parameters/OneOfList.h"

CV_REGISTER(DetSelectView, ExclusiveListGrp)

DetSelectView::DetSelectView() = default;

DetSelectView::DetSelectView(OneOfList* choice, QWidget* parent, int width, int height)
    : ExclusiveListGrp(choice, 5412, VFrame::fromSize(width, height), parent)
{
    createListButtons(0.2, 0.4, 0.8, 0.5, 1);
}

DetSelectView::~DetSelectView() = default;

bool DetSelectView::rebind(VObject* model)
{
    auto* choice = dynamic_cast<OneOfList*>(model);
    if (!choice)
        return false;
    setup(choice);
    return true;
}
