/*
 * Shows two labelled choice boxes whose lists come from a meter editor, one for the slot's type
 * and one for its meter's display state. The constructor, rebind and setEditor each ask the editor
 * for both lists anew, so the boxes change lists while the controls stay the same.
 */
#include "monitors/MeterTypeView.h"

#include "monitors/MeterEdit.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(MeterTypeView, CtrlGroupBox)

MeterTypeView::MeterTypeView(MeterEdit* editor, QWidget* parent, int width, int height)
    : CtrlGroupBox(5431, VFrame::fromSize(width, height), parent), editor_(editor)
{
    typeLabel_ = new StrTextBox(5433, VFrame::fractions(0.015, 0.04, 0.31, 0.43), this);
    type_ = new ChoiceBox(editor ? editor->getMeterTypeList() : nullptr,
                          VFrame::fractions(0.35, 0.04, 0.625, 0.43), this);
    displayLabel_ = new StrTextBox(5435, VFrame::fractions(0.015, 0.53, 0.31, 0.43), this);
    display_ = new ChoiceBox(editor ? editor->getDisplayState() : nullptr,
                             VFrame::fractions(0.35, 0.53, 0.625, 0.43), this);
}

MeterTypeView::~MeterTypeView() = default;

bool MeterTypeView::rebind(VObject* model)
{
    // A model that is no meter editor is refused before anything changes, so the boxes keep their
    // lists. Unlike setEditor, this leaves the keyboard focus alone.
    auto* editor = cvCast<MeterEdit>(model);
    if (!editor)
        return false;
    editor_ = editor;
    type_->setup(editor->getMeterTypeList());
    display_->setup(editor->getDisplayState());
    return true;
}

void MeterTypeView::setEditor(MeterEdit* editor)
{
    editor_ = editor;
    type_->setup(editor ? editor->getMeterTypeList() : nullptr);
    display_->setup(editor ? editor->getDisplayState() : nullptr);
    type_->setFocus(Qt::OtherFocusReason);
}
