#pragma once
// ScopeDefView: the "Define Scope" group of the scope editor: whether the scope is
// displayed, its sweep mode, trace and refresh times with their units, and the
// signals of its channels (at most three rows; a row without a channel is empty and
// disabled). Another scope is shown by rebinding the controls in place.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <array>

class CvScope;
class StrTextBox;
class TextBxView;
class TextChoiceBox;
class VfyEditLineView;

class ScopeDefView : public CtrlGroupBox
{
    CV_CLASS(ScopeDefView)
public:
    static constexpr int kChannelRows = 3;

    ScopeDefView() = default;
    ScopeDefView(CvScope* scope, QWidget* parent, int width, int height);
    ~ScopeDefView() override;

    void setScope(CvScope* scope);
    // Kept over File > Open: shows `model`, a scope (none only for a view made for none).
    bool rebind(VObject* model) override;
    CvScope* getScope() const { return scope_; }

    TextChoiceBox* enableBox() const { return enable_; }
    TextChoiceBox* sweepBox() const { return sweep_; }
    VfyEditLineView* traceLine() const { return trace_; }
    VfyEditLineView* refreshLine() const { return refresh_; }
    TextBxView* traceUnit() const { return traceUnit_; }
    TextBxView* refreshUnit() const { return refreshUnit_; }
    TextChoiceBox* channelBox(int row) const { return channels_[static_cast<size_t>(row)]; }
    StrTextBox* channelLabel(int row) const { return channelLabels_[static_cast<size_t>(row)]; }

private:
    void bind(CvScope* scope);

    ObjectRef<CvScope> scope_;
    TextChoiceBox* enable_ = nullptr;
    TextChoiceBox* sweep_ = nullptr;
    VfyEditLineView* trace_ = nullptr;
    TextBxView* traceUnit_ = nullptr;
    VfyEditLineView* refresh_ = nullptr;
    TextBxView* refreshUnit_ = nullptr;
    std::array<StrTextBox*, kChannelRows> channelLabels_{};
    std::array<TextChoiceBox*, kChannelRows> channels_{};
};
