#include "monitors/DetSelectView.h"

CV_REGISTER(DetSelectView, ExclusiveListGrp)

DetSelectView::DetSelectView() = default;

DetSelectView::DetSelectView(OneOfList* choice, QWidget* parent, int width, int height)
    : ExclusiveListGrp(choice, 5412, VFrame::fromSize(width, height), parent)
{
    createListButtons(0.2, 0.4, 0.8, 0.5, 1);
}

DetSelectView::~DetSelectView() = default;
