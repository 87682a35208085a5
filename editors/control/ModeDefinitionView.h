#pragma once
// ModeDefinitionView: the definition group of a loop-closing control mode (PIDF, CASC,
// CLC): the command source, the feedback and one further choice of the mode's kind,
// each a choice box with a read-only value box at the same frame. While test
// applications run or hydraulics are on the value boxes are shown, so the definition
// cannot be changed; the choices themselves (entries, locks, refusals) are the mode's.

#include "editors/control/SystemStateWatch.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

#include <array>

class ChoiceBox;
class ControlMode;
class OneOfList;
class StrTextBox;

class ModeDefinitionView : public CtrlGroupBox
{
    CV_CLASS(ModeDefinitionView)
public:
    // Rows in the order feedback, command source, third row.
    enum Row { Feedback = 0, CommandSource = 1, Third = 2 };

    struct Texts
    {
        int title;
        int feedbackCaption;
        int thirdCaption;
    };

    ModeDefinitionView();
    ModeDefinitionView(ControlMode* mode, OneOfList* third, QWidget* parent, int width, int height,
                       const Texts& texts);
    ~ModeDefinitionView() override;

    int testsRunningCB(long flag);
    int hydraulicsOnCB(long flag);
    int applyLockState();

    ChoiceBox* choiceBox(Row row) const { return boxes_[row]; }
    ControlMode* getMode() const { return mode_; }
    const ReadOnlyTwin& valueBox(Row row) const { return twins_[row]; }

protected:
    // Binds the group to `mode` and its third choice `third` in place of the mode it
    // shows (a kind's view kept over File > Open).
    void rebindMode(ControlMode* mode, OneOfList* third);

private:
    ObjectRef<ControlMode> mode_;
    std::array<StrTextBox*, 3> captions_{};
    std::array<ChoiceBox*, 3> boxes_{};
    std::array<ReadOnlyTwin, 3> twins_;
    SystemStateWatch states_;
};
