#pragma once
// CascTuneView: the tuning group of a CASC mode: Outer Loop P and D, Inner
// Loop P and I, each a range button, an edit line and a scroll bar.
// Pure binding: each control follows its parameter; the group keeps no state, follows
// no callback and is never locked (gains stay adjustable while the stand runs).

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <vector>

class CASC;

class CascTuneView : public CtrlGroupBox
{
    CV_CLASS(CascTuneView)
public:
    CascTuneView();
    CascTuneView(CASC* mode, QWidget* parent, int width, int height);
    ~CascTuneView() override;

    // Shows another CASC mode in place (none only for a group made for none).
    bool rebind(VObject* model) override;

    CASC* mode() const { return mode_; }
    // The controls in creation order.
    const std::vector<VWindow*>& controls() const { return controls_; }

private:
    ObjectRef<CASC> mode_;
    std::vector<VWindow*> controls_;
};
