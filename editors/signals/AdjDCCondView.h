#pragma once
// AdjDCCondView: the adjust view of an input on a DC conditioner card: everything
// the AC view shows, and in the top right the shunt calibration: the polarity
// ("+" or "-") and "Shunt Cal". After a calibration that went through, the
// "Shunt Cal" dialog shows the reading and its reference; while that dialog stays
// open it is held, and the next calibration brings it forward with the new values.
// The view ends a dialog it holds when it goes.

#include "editors/signals/CondAdjustControls.h"
#include "editors/signals/HeldDialog.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class DCInput;
class ShuntCalView;
class Trigger;

class AdjDCCondView : public CtrlContainer
{
    CV_CLASS(AdjDCCondView)
public:
    AdjDCCondView();
    AdjDCCondView(DCInput* input, QWidget* parent, int width, int height);
    ~AdjDCCondView() override;

    // Shows another DC input in place (none only for a view made for none); not while
    // it holds the shunt calibration dialog of another input.
    bool rebind(VObject* model) override;

    int zeroChangedCB(Parameter& zero, MStatus* status) { return controls_.zeroChangedCB(zero, status); }
    // The fire callback of the "Shunt Cal" trigger: runs after a calibration that went through.
    int shuntCalFiredCB(Trigger& trigger, MStatus* status);
    void setContainerFont(const VFont* font) override;

    // Whether the dialog runs a modal loop (the default) or stays open without one.
    void setDialogModal(int on) { dialogModal_ = on != 0; }
    ShuntCalView* heldDialog() const;
    const CondAdjustControls& controls() const { return controls_; }
    ExclusiveListGrp* shuntList() const { return shuntList_; }
    TrigButton* shuntButton() const { return shuntButton_; }

private:
    CondAdjustControls controls_;
    ObjectRef<Trigger> shuntTrigger_;
    ExclusiveListGrp* shuntList_ = nullptr;
    TrigButton* shuntButton_ = nullptr;
    HeldDialog dialog_;
    bool dialogModal_ = true;
};
