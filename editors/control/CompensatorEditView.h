#pragma once
// CompensatorEditView: one compensator row of a Controller channel's editor: the
// compensator's name and whether it is enabled. The choice is read-only while test
// applications run, while hydraulics are on and while the compensator locks it.

#include "editors/control/SystemStateWatch.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

class ChoiceBox;
class Compensator;
class StrTextBox;

class CompensatorEditView : public CtrlContainer
{
    CV_CLASS(CompensatorEditView)
public:
    CompensatorEditView();
    CompensatorEditView(Compensator* compensator, QWidget* parent, int width, int height);
    ~CompensatorEditView() override;

    // Kept over File > Open: shows `model`, a compensator.
    bool rebind(VObject* model) override;
    void applyLockState();
    int enableChanged(Parameter& parm, MStatus* status);

    ChoiceBox* enableBox() const { return enableBox_; }
    StrTextBox* nameCaption() const { return nameCaption_; }
    const ReadOnlyTwin& enableTwin() const { return enableTwin_; }

private:
    ObjectRef<Compensator> compensator_;
    StrTextBox* nameCaption_ = nullptr;
    ChoiceBox* enableBox_ = nullptr;
    ReadOnlyTwin enableTwin_;
    SystemStateWatch states_;
};
