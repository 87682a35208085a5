/*
 * Shows a pane's line list in a transfer view above a check box for its display list. Both
 * rebind() and the constructor accept no pane, and setPane() moves the two controls and pane_
 * together.
 */
#include "monitors/PodDefinition.h"

#include "displays/PaneModel.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ListTransferView.h"

CV_REGISTER(PodDefinition, CtrlContainer)

PodDefinition::PodDefinition() = default;

PodDefinition::PodDefinition(PaneModel* pane, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), pane_(pane)
{
    transfer_ = new ListTransferView(pane ? &pane->linesList : nullptr, VFrame::fractions(0.001, 0.01, 0.998, 0.87), this);
    transfer_->setTitles(5462, 5463);
    display_ = new CheckBoxView(pane ? &pane->displayList : nullptr, 5022, VFrame::fractions(0.35, 0.89, 0.45, 0.1), this);
}

PodDefinition::~PodDefinition() = default;

bool PodDefinition::rebind(VObject* model)
{
    auto* pane = cvCast<PaneModel>(model);
    // A model of another class is refused, as is none while a pane is shown.
    if (!pane && (model || pane_))
        return false;
    setPane(pane);
    return true;
}

void PodDefinition::setPane(PaneModel* pane)
{
    transfer_->setup(pane ? &pane->linesList : nullptr);
    display_->setup(pane ? &pane->displayList : nullptr);
    pane_ = pane;
}
