#pragma once
// ExclusiveListGrp: a titled group of radio buttons over a choice (OneOfList or
// TwoState), one button per item. Pressing a button asks the choice to select
// its item; the model may refuse, and the buttons then show the selection as it
// is. The buttons follow the choice's list, selection and lock. Also a base of
// sub-views.

#include "platform/viewutil/CtrlContainer.h"

#include <vector>

class OneOfList;
class QRadioButton;

class ExclusiveListGrp : public CtrlGroupBox
{
    CV_CLASS(ExclusiveListGrp)
public:
    ExclusiveListGrp();
    ExclusiveListGrp(OneOfList* choice, int titleId, const VFrame& frame, QWidget* parent);
    ExclusiveListGrp(OneOfList* choice, const Text& title, const VFrame& frame, QWidget* parent);
    ~ExclusiveListGrp() override;

    // Makes one button per item inside the fractions (x, y, width, height) of the
    // group: on one line side by side (oneLine 1) or one under the other (0).
    void createListButtons(double x, double y, double width, double height, int oneLine);
    void setup(OneOfList* choice);
    OneOfList* getChoice() const;
    int getNumButtons() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* buttonAt(int index) const;
    // Presses button `index` as the operator would; 1 when the choice took it.
    int press(int index);

private:
    void choiceChanged();
    void rebuildButtons();

    ParmBinding choice_;
    std::vector<QRadioButton*> buttons_;
    double area_[4] = {0.05, 0.3, 0.9, 0.6};
    int oneLine_ = 0;
    bool created_ = false;
};
