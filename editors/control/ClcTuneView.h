#pragma once
// ClcTuneView: the tuning group of a CLC ("Channel Limited Channel") mode: the gains
// Master P and Limit P (range button, edit line, scroll bar each) and the upper and
// lower limits (label, edit line, unit box, scroll bar each). The unit boxes show
// the display unit of the mode's limit channel as it was when the group was built
// (the tuning window builds a new group when the limit channel changes); they are
// empty while the mode has no limit-channel signal. Pure binding, never locked.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <vector>

class CLC;
class TextBxView;

class ClcTuneView : public CtrlGroupBox
{
    CV_CLASS(ClcTuneView)
public:
    ClcTuneView();
    ClcTuneView(CLC* mode, QWidget* parent, int width, int height);
    ~ClcTuneView() override;

    // Shows another CLC mode in place (none only for a group made for none), the unit
    // boxes on its limit channel.
    bool rebind(VObject* model) override;

    CLC* mode() const { return mode_; }
    const std::vector<VWindow*>& controls() const { return controls_; }
    TextBxView* upperUnitBox() const { return upperUnits_; }
    TextBxView* lowerUnitBox() const { return lowerUnits_; }

private:
    TextBxView* unitBox(double y);

    ObjectRef<CLC> mode_;
    std::vector<VWindow*> controls_;
    TextBxView* upperUnits_ = nullptr;
    TextBxView* lowerUnits_ = nullptr;
};
