#include "editors/signals/AdjACCondView.h"

#include "platform/viewutil/ExclusiveListGrp.h"
#include "signals/ACInput.h"

CV_REGISTER(AdjACCondView, CtrlContainer)

AdjACCondView::AdjACCondView() : controls_(nullptr) {}

AdjACCondView::AdjACCondView(ACInput* input, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), controls_(input)
{
    controls_.buildZero(this);
    controls_.buildSensor(this);
    controls_.zeroList->show();
}

AdjACCondView::~AdjACCondView()
{
    controls_.release();
}
