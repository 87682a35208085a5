#pragma once
// PanelTitleView: the title strip over the rows of the "Display Input Signals"
// window: "Signal", "Output", "Zero" and "Range", each over its column.

#include "platform/viewutil/CtrlContainer.h"

class StrTextBox;

class PanelTitleView : public CtrlContainer
{
    CV_CLASS(PanelTitleView)
public:
    PanelTitleView();
    PanelTitleView(QWidget* parent, int width, int height);
    ~PanelTitleView() override;

    // The strip shows no object: kept over File > Open, it stands as it is.
    bool rebind(VObject* model) override { return model == nullptr; }

private:
    StrTextBox* signalLabel_ = nullptr;
    StrTextBox* outputLabel_ = nullptr;
    StrTextBox* zeroLabel_ = nullptr;
    StrTextBox* rangeLabel_ = nullptr;
};
