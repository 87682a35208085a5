#include "shell/FaultModel.h"

#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "shell/CorvantaViews.h"
#include "shell/FaultView.h"
#include "shell/ShellRecord.h"
#include "shell/ShellSlots.h"
#include "shell/StationSide.h"

CV_REGISTER(FaultModel, ViewManager)

FaultModel::FaultModel() { ShellSlots::initialize(*this, ShellSlots::Fault); }

FaultModel::FaultModel(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem,
                       VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    ShellSlots::initialize(*this, ShellSlots::Fault);
    storeViewFont(viewFont);
    followFaultList();
    // A configuration that already holds faults opens the window.
    if (faultList_)
        faultListChanged(*faultList_, nullptr);
}

FaultModel::~FaultModel()
{
    destroyWindow();
    disconnectFaultList();
}

void FaultModel::followFaultList()
{
    disconnectFaultList();
    if (!system_)
        return;
    faultList_ = &system_->faultList;
    faultList_->conListChangeCB(this, &FaultModel::faultListChanged);
}

void FaultModel::disconnectFaultList()
{
    if (faultList_)
        faultList_->disconListChangeCB(this, &FaultModel::faultListChanged);
    faultList_ = nullptr;
}

int FaultModel::createWindow()
{
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    paneNeeded_ = 1;
    if (faultList_) {
        setValidity();
        showPane(*faultList_);
    }
    return 1;
}

bool FaultModel::showPane(GenList& list)
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window)
        return false;
    if (list.isLocked()) {
        window->hide();
        return false;
    }
    insertFaultView();
    window->relayout();
    window->show();
    return true;
}

int FaultModel::faultListChanged(GenList& list, MStatus*)
{
    setValidity();
    // A fault that arrives brings the window forward; the window made (or kept on the
    // screen over File > Open) is shown where it stands, by whoever shows it.
    if (getWindow()) {
        if (showPane(list)) {
            VWindow* window = getWindow();
            bringForward(window);
            window->setFocus();
            StationSide::faultsShown();
        }
    } else if (list.getCount() > 0) {
        showWindow();
    }
    return 1;
}

int FaultModel::showWindow(VWindow* caller)
{
    const int shown = ViewManager::showWindow(caller);
    if (shown && getWindow() && getWindow()->isVisible())
        StationSide::faultsShown();
    return shown;
}

void FaultModel::insertFaultView()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window || paneNeeded_ != 1)
        return;
    paneNeeded_ = 0;
    window->insertControlAt(
        window->keptOr<FaultView>(system_, [&] { return new FaultView(system_, window, 240, 80); }), 0, 0);
}

int FaultModel::restoreDisplay()
{
    // A configuration that holds faults (a trip kept latched from the configuration it
    // replaced) shows them, whether or not its file had the window open.
    if (!getWindow() && faultList_ && faultList_->getCount() > 0)
        return showWindow();
    return ViewManager::restoreDisplay();
}

int FaultModel::viewClosed()
{
    paneNeeded_ = 1;
    return ViewManager::viewClosed();
}

void FaultModel::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    ShellRecord::putSystem(a, system_);
    a.putLong(paneNeeded_);
}

void FaultModel::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!ShellRecord::getSystem(a, classInfo(), system_))
        return;
    paneNeeded_ = static_cast<int>(a.getLong());
    followFaultList();
}

int FaultModel::isEqual(const VObject* other) const
{
    const auto* o = cvCast<FaultModel>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->paneNeeded_ == paneNeeded_ ? 1 : 0;
}
