/*
 * Stacks a heading over a text list bound to the System's fault list; a change of System sets up
 * the same list again.
 */
#include "shell/FaultView.h"

#include "core/system/System.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextList.h"

CV_REGISTER(FaultView, CtrlContainer)

FaultView::FaultView() = default;

FaultView::FaultView(System* system, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), system_(system)
{
    list_ = new TextList(system ? &system->faultList : nullptr,
                         VFrame::fractions(0.016194, 0.278481, 0.959514, 0.696203), this);
    heading_ = new StrTextBox(2051, VFrame::fractions(0.012146, 0.088608, 0.951417, 0.113924), this);
}

FaultView::~FaultView() = default;

// A null model passes only when the pane has no System already. A model of another type casts to
// null and is refused, as is any model while there is no list.
bool FaultView::rebind(VObject* model)
{
    auto* system = cvCast<System>(model);
    if (!list_ || (!system && (model || system_)))
        return false;
    system_ = system;
    list_->setup(system_ ? &system_->faultList : nullptr);
    return true;
}
