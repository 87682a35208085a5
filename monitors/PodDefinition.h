#pragma once
// PodDefinition: the lines of one pane of the hand-held display ("Available Items"
// and "Selected Items") and the switch of its display. Rebound, not rebuilt, when
// another pane is shown.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class CheckBoxView;
class ListTransferView;
class PaneModel;

class PodDefinition : public CtrlContainer
{
    CV_CLASS(PodDefinition)
public:
    PodDefinition();
    PodDefinition(PaneModel* pane, QWidget* parent, int width, int height);
    ~PodDefinition() override;

    void setPane(PaneModel* pane);
    // Kept over File > Open: shows `model`, a pane (none only for a view made for none).
    bool rebind(VObject* model) override;
    PaneModel* getPane() const { return pane_; }
    ListTransferView* transferView() const { return transfer_; }
    CheckBoxView* displayBox() const { return display_; }

private:
    ObjectRef<PaneModel> pane_;
    ListTransferView* transfer_ = nullptr;
    CheckBoxView* display_ = nullptr;
};
