/*
 * Lays out two label and box pairs in one row and binds the boxes to the System's supply and run
 * state choices. The supply label is picked once, at construction, which limits the Systems that
 * rebind can accept later.
 */
#include "shell/HydState.h"

#include "core/system/System.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(HydState, CtrlContainer)

HydState::HydState() = default;

HydState::HydState(System* system, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), system_(system)
{
    // A pump frame shows the supply's pressure; a servomotor frame its motor.
    const int supplyText = system && system->frameType != 0 ? 2074 : 2076;
    // The fractions run left to right without overlap: this label ends at 0.01 + 0.26 = 0.27, and
    // its box starts at 0.275.
    supplyLabel_ = new StrTextBox(supplyText, VFrame::fractions(0.01, 0.05, 0.26, 0.90), this);
    supplyBox_ = system ? new TextBxView(&system->hpsStateChoices, VFrame::fractions(0.275, 0.05, 0.145, 0.90), this)
                        : new TextBxView(VFrame::fractions(0.275, 0.05, 0.145, 0.90), this);
    stateLabel_ = new StrTextBox(2075, VFrame::fractions(0.425, 0.05, 0.27, 0.90), this);
    stateBox_ = system ? new TextBxView(&system->runStateChoices, VFrame::fractions(0.70, 0.05, 0.29, 0.90), this)
                       : new TextBxView(VFrame::fractions(0.70, 0.05, 0.29, 0.90), this);
}

HydState::~HydState() = default;

bool HydState::rebind(VObject* model)
{
    auto* system = cvCast<System>(model);
    // Only zero against nonzero counts: frame types 1 and 2 can replace each other, 0 and 1
    // cannot. A row built without a System is refused too.
    if (!system || !system_ || (system->frameType != 0) != (system_->frameType != 0))
        return false;
    system_ = system;
    supplyBox_->rebindParameter(&system->hpsStateChoices);
    stateBox_->rebindParameter(&system->runStateChoices);
    return true;
}
