#include "monitors/AdjustUnderPeak.h"

#include "control/ControlChannel.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/system/System.h"
#include "monitors/ChoiceRecord.h"
#include "monitors/UnderPeakView.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/WindowValues.h"

CV_REGISTER(AdjustUnderPeak, ViewManager)

namespace {
constexpr long kRecordVersion = 1;
constexpr int kWidth = 240;

UnderPeakDetector* underPeakOf(ControlChannel* channel)
{
    return channel ? cvCast<UnderPeakDetector>(channel->underPeakDetector) : nullptr;
}
} // namespace

AdjustUnderPeak::AdjustUnderPeak() { initialize(); }

AdjustUnderPeak::AdjustUnderPeak(System* system, ApplicationViewManager* views, const VFont* viewFont,
                                 VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    if (system_)
        channelChoice_.setList(system_->channelValidList);
}

AdjustUnderPeak::~AdjustUnderPeak()
{
    ViewManager::destroyWindow();
    channelChoice_.disconSetupChangeCB(this, &AdjustUnderPeak::channelListChanged);
    channelChoice_.disconSelectionChangeCB(this, &AdjustUnderPeak::channelSelected);
}

void AdjustUnderPeak::initialize()
{
    WindowValues::set(*this, "UNDERPK", 414, 6420, 2520);
    channelChoice_.conSetupChangeCB(this, &AdjustUnderPeak::channelListChanged);
    channelChoice_.conSelectionChangeCB(this, &AdjustUnderPeak::channelSelected);
}

OrderedView* AdjustUnderPeak::window() const { return dynamic_cast<OrderedView*>(getWindow()); }

UnderPeakView* AdjustUnderPeak::valuesView() const
{
    OrderedView* w = window();
    return w && !rowsPending_ ? dynamic_cast<UnderPeakView*>(w->controlAt(1, 0)) : nullptr;
}

int AdjustUnderPeak::isViewValid() { return channelChoice_.getList() && channelChoice_.getCount() > 0 ? 1 : 0; }

int AdjustUnderPeak::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* w = new OrderedView(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    rowsPending_ = 1;
    channelListChanged(channelChoice_, nullptr);
    if (window())
        window()->setMaxSize();
    return 1;
}

int AdjustUnderPeak::viewClosed()
{
    rowsPending_ = 1;
    return ViewManager::viewClosed();
}

void AdjustUnderPeak::destroyWindow()
{
    rowsPending_ = 1;
    ViewManager::destroyWindow();
}

int AdjustUnderPeak::channelListChanged(Parameter& p, MStatus*)
{
    if (!cvCast<OneOfList>(&p))
        return 0;
    setValidity();
    if (!isViewValid()) {
        selectedChannel_ = nullptr;
        shownDetector_ = nullptr;
        destroyWindow();
        return 1;
    }
    OrderedView* w = window();
    if (!w)
        return 1;
    if (channelChoice_.isLocked()) {
        w->enable(0);
        return 1;
    }
    buildRows();
    channelSelected(channelChoice_, nullptr);
    if (window())
        window()->enable(1);
    return 1;
}

void AdjustUnderPeak::buildRows()
{
    OrderedView* w = window();
    if (!w || !rowsPending_)
        return;
    rowsPending_ = 0;
    w->insertControlAt(new SelectorBar(&channelChoice_, 6421, VFrame(0, 0, kWidth, 24), w), 0, 0);
    selectedChannel_ = cvCast<ControlChannel>(channelChoice_.getSelectedObject());
    shownDetector_ = underPeakOf(selectedChannel_);
    w->insertControlAt(new UnderPeakView(shownDetector_, w, kWidth, 110), 1, 0);
}

int AdjustUnderPeak::channelSelected(OneOfList&, MStatus*)
{
    OrderedView* w = window();
    if (!isViewValid() || !w)
        return 0;
    auto* chosen = cvCast<ControlChannel>(channelChoice_.getSelectedObject());
    if (chosen != selectedChannel_ || underPeakOf(chosen) != shownDetector_) {
        selectedChannel_ = chosen;
        shownDetector_ = underPeakOf(chosen);
        if (UnderPeakView* v = valuesView())
            v->setDetector(shownDetector_);
    }
    w->setMaxSize();
    return 1;
}

void AdjustUnderPeak::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putLong(rowsPending_);
    ChoiceRecord::put(a, channelChoice_);
}

void AdjustUnderPeak::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    auto* system = cvCast<System>(a.getObject());
    const long pending = a.getLong();
    if (!ChoiceRecord::get(a, channelChoice_))
        return;
    system_ = system;
    rowsPending_ = pending ? 1 : 0;
    if (!system_)
        return;
    ChoiceRecord::rebind(channelChoice_, system_->channelValidList);
    channelListChanged(channelChoice_, nullptr);
    if (channelChoice_.getCount() > 0)
        channelChoice_.setSelectedIndex(channelChoice_.getSelectedIndex());
}

int AdjustUnderPeak::isEqual(const VObject* other) const
{
    const auto* o = cvCast<AdjustUnderPeak>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->rowsPending_ == rowsPending_ &&
                   channelChoice_.isEqual(&o->channelChoice_) && o->selectedChannel_ == selectedChannel_
               ? 1
               : 0;
}
