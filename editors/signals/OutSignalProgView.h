#pragma once
// OutSignalProgView: the "Programmable" group of a programmable output: the label
// (Programmable1 to Programmable6) that names the source the output is handed to,
// offering only the labels no other programmable output holds. The label is the
// operator's choice: building the group never connects one, and an output without
// a label shows none until the operator picks one. A pick the controller refuses
// leaves the choice on the output's label. Locked while test applications run.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/CtrlContainer.h"

#include <memory>

class ChoiceBox;
class GenList;
class ListItem;
class MStatus;
class Programmable;
class StrTextBox;

class OutSignalProgView : public CtrlGroupBox
{
    CV_CLASS(OutSignalProgView)
public:
    OutSignalProgView();
    OutSignalProgView(Programmable* output, QWidget* parent, int width, int height);
    ~OutSignalProgView() override;

    // The select callback of the label choice: connects the output to the label's source.
    int labelSelected(ListItem& item, MStatus* status);
    int testsRunningChanged(long running);
    // Kept over File > Open: binds to `model`, a programmable output, as a new group
    // would (its free labels offered, its own chosen) and follows its System; anything
    // else is refused.
    bool rebind(VObject* model) override;

    OneOfList& labelChoice() { return labelChoice_; }
    ChoiceBox* labelBox() const { return labelBox_; }

private:
    void connectCallbacks();
    void disconnectSystem();
    void buildLabelChoices();
    void updateLock();

    ObjectRef<Programmable> output_;
    OneOfList labelChoice_;
    std::unique_ptr<GenList> labels_;
    StrTextBox* labelCaption_ = nullptr;
    ChoiceBox* labelBox_ = nullptr;
    bool followsSystem_ = false;
    bool quiet_ = false;
};
