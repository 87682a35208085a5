#pragma once
// CalcVarDefView: the "Constant Definition" group of the calculation constant
// editor: the name, dimension, display units and value of the constant that the
// selected slot holds, and the "Referenced In" list of the calculated inputs that
// use it (it follows that list while shown). Name, dimension and value show as
// plain text while the System's state forbids changing them.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

class ChoiceBox;
class StrTextBox;
class SystemCalculatedConstant;
class TextBxView;
class TextList;
class VfyEditLineView;

class CalcVarDefView : public CtrlGroupBox
{
    CV_CLASS(CalcVarDefView)
public:
    CalcVarDefView();
    CalcVarDefView(SystemCalculatedConstant* slot, QWidget* parent, int width, int height);
    ~CalcVarDefView() override;

    // Binds every control to the constant that `slot` holds now.
    void bindConstant(SystemCalculatedConstant* slot);
    // Kept over File > Open: binds to `model`, a constant slot (none only for a group
    // made for none); anything else is refused.
    bool rebind(VObject* model) override;
    // Editors or their twins by the System's test and hydraulics states.
    void updateEditState(int unused = 0);

    SystemCalculatedConstant* getSlot() const { return slot_; }
    VfyEditLineView* nameLine() const { return nameLine_; }
    ChoiceBox* dimensionBox() const { return dimensionBox_; }
    ChoiceBox* unitChoice() const { return unitChoice_; }
    VfyEditLineView* valueLine() const { return valueLine_; }
    TextBxView* unitBox() const { return unitBox_; }
    TextList* referenceList() const { return referenceList_; }
    const ReadOnlyTwin& nameTwin() const { return nameTwin_; }
    const ReadOnlyTwin& dimensionTwin() const { return dimensionTwin_; }
    const ReadOnlyTwin& valueTwin() const { return valueTwin_; }

private:
    ObjectRef<SystemCalculatedConstant> slot_;
    StrTextBox* nameCaption_ = nullptr;
    StrTextBox* dimensionCaption_ = nullptr;
    StrTextBox* unitsCaption_ = nullptr;
    TextBxView* unitBox_ = nullptr;
    StrTextBox* valueCaption_ = nullptr;
    StrTextBox* referencedCaption_ = nullptr;
    StrTextBox* calculationCaption_ = nullptr;
    VfyEditLineView* nameLine_ = nullptr;
    ChoiceBox* dimensionBox_ = nullptr;
    ChoiceBox* unitChoice_ = nullptr;
    VfyEditLineView* valueLine_ = nullptr;
    ReadOnlyTwin nameTwin_;
    ReadOnlyTwin dimensionTwin_;
    ReadOnlyTwin valueTwin_;
    TextList* referenceList_ = nullptr;
};
