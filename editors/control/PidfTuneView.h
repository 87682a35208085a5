#pragma once
// PidfTuneView: the tuning group of a PIDF mode: the gains P, I, D and F, each
// a range button, an edit line and a scroll bar.
// Pure binding: each control follows its parameter; the group keeps no state, follows
// no callback and is never locked (gains stay adjustable while the stand runs).

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <vector>

class PIDF;

class PidfTuneView : public CtrlGroupBox
{
    CV_CLASS(PidfTuneView)
public:
    PidfTuneView();
    PidfTuneView(PIDF* mode, QWidget* parent, int width, int height);
    ~PidfTuneView() override;

    // Shows another PIDF mode in place (none only for a group made for none).
    bool rebind(VObject* model) override;

    PIDF* mode() const { return mode_; }
    // The controls in creation order.
    const std::vector<VWindow*>& controls() const { return controls_; }

private:
    ObjectRef<PIDF> mode_;
    std::vector<VWindow*> controls_;
};
