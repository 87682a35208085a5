#pragma once
// CompValAdjustView: the adjust group of a peak/valley compensator: its convergence
// rate as a range button, an edit line and a scroll bar. Pure binding, never locked.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <vector>

class CompensatorValues;

class CompValAdjustView : public CtrlGroupBox
{
    CV_CLASS(CompValAdjustView)
public:
    CompValAdjustView();
    CompValAdjustView(CompensatorValues* compensator, QWidget* parent, int width, int height);
    ~CompValAdjustView() override;

    // Shows another compensator of the class it was made for in place (none only for a
    // group made for none).
    bool rebind(VObject* model) override;

    CompensatorValues* compensator() const { return compensator_; }
    const std::vector<VWindow*>& controls() const { return controls_; }

private:
    ObjectRef<CompensatorValues> compensator_;
    std::vector<VWindow*> controls_;
};
