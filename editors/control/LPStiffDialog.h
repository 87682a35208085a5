#pragma once
// LPStiffDialog: the "Edit Load Path Stiffness" dialog: a choice of the correction
// sets the controller library knows ("<<No Correction>>" first) and the description
// of the set selected in it. The list is rebuilt at each opening; OK applies the
// selected set, Cancel keeps the applied one. While test applications run the choice
// is shown read-only, and OK applies nothing.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/Text.h"
#include "platform/parameters/TextParm.h"
#include "platform/viewutil/VerifyModalDialog.h"

class ChoiceBox;
class LoadPathStiffness;
class OneOfList;
class StrTextBox;
class System;
class TextBxView;
class TextEntry;

class LPStiffDialog : public VerifyModalDialog
{
    CV_CLASS(LPStiffDialog)
public:
    LPStiffDialog();
    LPStiffDialog(const VFont* font, LoadPathStiffness* lps, QWidget* parent, int x, int y);
    ~LPStiffDialog() override;

    // The selection moved: the description of the set now selected.
    int dataSetChoiceCB(OneOfList& choice, MStatus* status);
    // Tests started (nonzero) or ended: the choice read-only or editable.
    int testsRunningCB(long running);

    OneOfList* setChoice() const { return choice_; }
    const Text& selectedName() const { return selectedName_; }
    TextParm& description() { return description_; }
    ChoiceBox* choiceBox() const { return choiceBox_; }
    TextBxView* choiceTwin() const { return choiceTwin_; }
    TextEntry* descriptionEntry() const { return descriptionEntry_; }

protected:
    int applyChanges(MStatus* status) override;

private:
    void buildControls();
    System* system() const;
    bool testsRunning() const;

    ObjectRef<LoadPathStiffness> lps_;
    ObjectRef<OneOfList> choice_;
    Text selectedName_;
    TextParm description_;
    StrTextBox* heading_ = nullptr;
    ChoiceBox* choiceBox_ = nullptr;
    TextBxView* choiceTwin_ = nullptr;
    StrTextBox* descriptionLabel_ = nullptr;
    TextEntry* descriptionEntry_ = nullptr;
    bool connected_ = false;
};
