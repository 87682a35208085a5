/*
 * Wraps the shared conditioning controls for an AC input: they hold the input, while this view
 * checks the class of a new model before passing it on.
 */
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

bool AdjACCondView::rebind(VObject* model)
{
    auto* input = cvCast<ACInput>(model);
    if (model ? !input : controls_.input() != nullptr)
        return false;
    controls_.rebind(input);
    return true;
}

AdjACCondView::~AdjACCondView()
{
    // Runs in the destructor body, while controls_ and the base container still exist.
    controls_.release();
}
