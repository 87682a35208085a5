#pragma once
// CompPacAdjustView: the adjust group of a phase/amplitude compensator: its
// convergence rate and its limit, each a range button, an edit line and a scroll
// bar. Pure binding, never locked.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <vector>

class PacCompensator;

class CompPacAdjustView : public CtrlGroupBox
{
    CV_CLASS(CompPacAdjustView)
public:
    CompPacAdjustView();
    CompPacAdjustView(PacCompensator* compensator, QWidget* parent, int width, int height);
    ~CompPacAdjustView() override;

    // Shows another PAC compensator in place (none only for a group made for none).
    bool rebind(VObject* model) override;

    PacCompensator* compensator() const { return compensator_; }
    const std::vector<VWindow*>& controls() const { return controls_; }

private:
    ObjectRef<PacCompensator> compensator_;
    std::vector<VWindow*> controls_;
};
