/*
 * Fills a header strip with three titles placed by fractions of its size; the second starts at
 * 0.165, is 0.36 wide and ends at 0.525, where the third begins.
 */
#include "monitors/SignalTitleView.h"

#include "monitors/ColumnTitles.h"

CV_REGISTER(SignalTitleView, CtrlContainer)

SignalTitleView::SignalTitleView() = default;

SignalTitleView::SignalTitleView(QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent)
{
    makeColumnTitles(this, {{5402, 0.005, 0.1, 0.15, 0.8}, {5404, 0.165, 0.1, 0.36, 0.8}, {5405, 0.525, 0.1, 0.36, 0.8}});
}

SignalTitleView::~SignalTitleView() = default;
