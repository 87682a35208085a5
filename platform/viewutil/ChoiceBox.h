#pragma once
// ChoiceBox: a drop-down list over a OneOfList or TwoState. It shows the choice's
// list and selection and follows their changes; choosing an item asks the choice
// to select it, which the model may refuse (the box then shows the unchanged
// selection and the model's status). Disabled while the choice is locked.

#include "platform/parameters/Text.h"
#include "platform/viewutil/VControl.h"

#include <functional>

class OneOfList;
class QComboBox;

class ChoiceBox : public VControl
{
    CV_CLASS(ChoiceBox)
public:
    ChoiceBox();
    ChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int style = 0);
    ~ChoiceBox() override;

    void setup(OneOfList* choice);
    OneOfList* getChoice() const;
    QComboBox* comboBox() const;
    // Picks item `index` as the operator would; 1 when the choice took it.
    int choose(int index);
    // Asked before a picked item goes to the choice; false (the operator declined)
    // keeps the present selection. None: every pick goes through.
    void setConfirm(std::function<bool(int index)> confirm) { confirm_ = std::move(confirm); }

    void refresh() override;

protected:
    // The text item `index` of the choice shows: its name.
    virtual Text itemText(const OneOfList& choice, int index) const;

private:
    std::function<bool(int)> confirm_;
};

// TextChoiceBox: a ChoiceBox whose items are texts (names) of the choice.
class TextChoiceBox : public ChoiceBox
{
    CV_CLASS(TextChoiceBox)
public:
    TextChoiceBox();
    TextChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int style = 0);
    ~TextChoiceBox() override;
};
