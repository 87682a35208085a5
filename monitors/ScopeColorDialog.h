#pragma once
// ScopeColorDialog: the "Scope Display Options" dialog: the five display colours of a
// scope (window and graph background, X, Y1 and Y2 axes), edited in working copies;
// OK sets only the colours that changed, Cancel nothing.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/VerifyModalDialog.h"

#include <array>
#include <functional>

class ChoiceBox;
class CvScope;
class StrTextBox;

class ScopeColorDialog : public VerifyModalDialog
{
    CV_CLASS(ScopeColorDialog)
public:
    ScopeColorDialog();
    ScopeColorDialog(const VFont* font, CvScope* scope, QWidget* parent, int x, int y);
    ~ScopeColorDialog() override;

    // Runs once the dialog has ended (OK, Cancel or its window closed).
    void setOnEnded(std::function<void()> onEnded) { onEnded_ = std::move(onEnded); }

    int ok() override;
    int cancel() override;

    CvScope* getScope() const { return scope_; }
    OneOfList& workingChoice(int which) { return working_[static_cast<size_t>(which)]; }
    ChoiceBox* choiceBox(int which) const { return boxes_[static_cast<size_t>(which)]; }

protected:
    int applyChanges(MStatus* status) override;

private:
    void buildControls();
    void ended();

    ObjectRef<CvScope> scope_;
    std::array<OneOfList, 5> working_;
    std::array<StrTextBox*, 5> labels_{};
    std::array<ChoiceBox*, 5> boxes_{};
    std::function<void()> onEnded_;
};
