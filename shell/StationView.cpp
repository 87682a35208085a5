/*
 * Builds the captions and boxes of one channel's row and can later point the same boxes at another
 * channel. The constructor and rebind both take their parameters from parmsOf and their manifold
 * from manifoldOf, so a new row and a rebound one show the same things. Which controls exist is
 * settled at construction; rebind changes what they are bound to and refuses a channel that would
 * need a different set.
 */
#include "shell/StationView.h"

#include "control/ControlChannel.h"
#include "core/objects/HydSM.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/ManifoldControlChannel.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(StationView, CtrlGroupBox)

namespace {
StationView::ParmSource& source()
{
    static StationView::ParmSource s;
    return s;
}
} // namespace

void StationView::setParmSource(ParmSource s) { source() = std::move(s); }

StationView::Parms StationView::parmsOf(KRMValidObject* channel)
{
    Parms p;
    if (!channel)
        return p;
    // A source that is set answers for every channel: parts it leaves empty are not filled from
    // the ControlChannel, except the name below.
    if (source()) {
        p = source()(channel);
    } else if (auto* control = dynamic_cast<ControlChannel*>(channel)) {
        p.currentMode = &control->currentModeChoice;
        p.apcState = &control->podControl;
        p.nextMode = &control->podModeChoice;
    }
    if (!p.name)
        p.name = &channel->getNameParm();
    return p;
}

HydSM* StationView::manifoldOf(KRMValidObject* channel)
{
    // The cast gives null for a null channel as well as for one of another class, so both end as
    // no manifold.
    auto* controller = dynamic_cast<ManifoldControlChannel*>(channel);
    HydSM* manifold = controller ? controller->getHydSM() : nullptr;
    return manifold && manifold->hasHpsFrame() ? manifold : nullptr;
}

StationView::StationView() = default;

StationView::StationView(KRMValidObject* channel, QWidget* parent, int width, int height)
    : CtrlGroupBox(Text(), VFrame::fromSize(width, height), parent), channel_(channel)
{
    const Parms p = parmsOf(channel);
    setupTitle(p.name);
    if (HydSM* manifold = manifoldOf(channel)) {
        // Frames are left, top, width and height as fractions of the group. The first caption ends
        // at 0.27, its box runs from 0.275 to 0.43, and the next caption starts at 0.435; a change
        // to one width moves its neighbours.
        hydLabel_ = new StrTextBox(2070, VFrame::fractions(0.01, 0.30, 0.26, 0.29), this);
        hydBox_ = new TextBxView(&manifold->getStateChoice(), VFrame::fractions(0.275, 0.30, 0.155, 0.29), this);
    }
    modeLabel_ = new StrTextBox(2072, VFrame::fractions(0.435, 0.30, 0.26, 0.29), this);
    const VFrame modeFrame = VFrame::fractions(0.70, 0.30, 0.29, 0.29);
    // The box is made even without a parameter, so rebind can use it without a null test and bind
    // it later.
    modeBox_ = p.currentMode ? new TextBxView(p.currentMode, modeFrame, this) : new TextBxView(modeFrame, this);
    apcLabel_ = new StrTextBox(2071, VFrame::fractions(0.01, 0.625, 0.26, 0.29), this);
    const VFrame apcFrame = VFrame::fractions(0.275, 0.625, 0.155, 0.29);
    apcBox_ = p.apcState ? new TextBxView(p.apcState, apcFrame, this) : new TextBxView(apcFrame, this);
    nextLabel_ = new StrTextBox(2073, VFrame::fractions(0.435, 0.625, 0.26, 0.29), this);
    nextBox_ = new ChoiceBox(p.nextMode, VFrame::fractions(0.70, 0.625, 0.29, 0.29), this);
}

StationView::~StationView() = default;

bool StationView::rebind(VObject* model)
{
    auto* channel = cvCast<KRMValidObject>(model);
    HydSM* manifold = channel ? manifoldOf(channel) : nullptr;
    // All refusals come before the first change, so false leaves the row as it was. A row made
    // without a channel is refused too; after the default constructor it has no boxes to bind.
    if (!channel || !channel_ || (manifold != nullptr) != hasHydraulicsPair())
        return false;
    channel_ = channel;
    const Parms p = parmsOf(channel);
    setupTitle(p.name);
    // The test above made sure that hydBox_ exists whenever there is a manifold.
    if (manifold)
        hydBox_->rebindParameter(&manifold->getStateChoice());
    modeBox_->rebindParameter(p.currentMode);
    apcBox_->rebindParameter(p.apcState);
    nextBox_->rebindParameter(p.nextMode);
    return true;
}
