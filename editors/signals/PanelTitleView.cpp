/*
 * Builds four text boxes side by side as one strip; it reads no signal and holds no state of its
 * own.
 */
#include "editors/signals/PanelTitleView.h"

#include "platform/viewutil/StrTextBox.h"

#include <QLabel>

CV_REGISTER(PanelTitleView, CtrlContainer)

PanelTitleView::PanelTitleView() = default;

PanelTitleView::PanelTitleView(QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent)
{
    // The columns meet without overlap: the output box starts at 0.28 and is 0.345 wide, so it
    // ends at 0.625, where the zero box begins.
    signalLabel_ = new StrTextBox(5402, VFrame::fractions(0.005, 0.05, 0.265, 0.9), this);
    outputLabel_ = new StrTextBox(5413, VFrame::fractions(0.28, 0.05, 0.345, 0.9), this);
    zeroLabel_ = new StrTextBox(5403, VFrame::fractions(0.625, 0.05, 0.11, 0.9), this);
    rangeLabel_ = new StrTextBox(5406, VFrame::fractions(0.735, 0.05, 0.255, 0.9), this);
    // "Zero" stands centred over the zero buttons.
    if (auto* label = zeroLabel_->findChild<QLabel*>())
        label->setAlignment(Qt::AlignCenter);
}

PanelTitleView::~PanelTitleView() = default;
