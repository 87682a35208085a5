/*
 * Makes a table's title row from four string-table ids, each label placed at fractions of the
 * row's size, and keeps no pointers to the labels.
 */
#include "monitors/CtrlChanTitleView.h"

#include "monitors/ColumnTitles.h"

CV_REGISTER(CtrlChanTitleView, CtrlContainer)

CtrlChanTitleView::CtrlChanTitleView() = default;

CtrlChanTitleView::CtrlChanTitleView(QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent)
{
    makeColumnTitles(this, {{5407, 0.005, 0.1, 0.21, 0.8},
                            {5408, 0.22, 0.1, 0.25, 0.8},
                            {5409, 0.475, 0.1, 0.25, 0.8},
                            {5410, 0.73, 0.1, 0.25, 0.8}});
}

CtrlChanTitleView::~CtrlChanTitleView() = default;
