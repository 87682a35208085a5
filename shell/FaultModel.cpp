#include "shell/FaultModel.h"

#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "shell/CorvantaViews.h"
#include "shell/FaultView.h"
#include "shell/ShellRecord.h"
#include "shell/ShellSlots.h"
#include "shell/StationSide.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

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
    leaveModal();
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
            standAboveModal();
            StationSide::faultsShown();
        }
    } else if (list.getCount() > 0) {
        showWindow();
        standAboveModal();
    }
    return 1;
}

void FaultModel::standAboveModal()
{
    VWindow* window = getWindow();
    if (!window || !window->isVisible())
        return;
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal && modal->isVisible())
        followModal(modal);
    // Raised once more: a window manager stacks it above the modal window it now
    // belongs to.
    if (QWindow* own = window->windowHandle())
        own->raise();
}

void FaultModel::followModal(QWindow* modal)
{
    VWindow* window = getWindow();
    QWindow* own = window ? window->windowHandle() : nullptr;
    if (!own || !modal || modal == own)
        return;
    if (!aboveModal_)
        ownParent_ = own->transientParent();
    // A watch of its own for each modal window followed: the one before stops.
    if (modalWatch_)
        modalWatch_.release()->deleteLater();
    modalWatch_ = std::make_unique<QObject>();
    aboveModal_ = modal;
    own->setTransientParent(modal);
    // The modal window hidden or gone: the modal window beneath it, once the
    // application has let go of the one that went, else the window as it stood.
    QObject* watch = modalWatch_.get();
    auto next = [this, watch] {
        QTimer::singleShot(0, watch, [this] {
            if (!getWindow())
                return;
            QWindow* beneath = QGuiApplication::modalWindow();
            if (beneath && beneath->isVisible() && beneath != aboveModal_)
                followModal(beneath);
            else if (!aboveModal_ || !aboveModal_->isVisible())
                leaveModal();
        });
    };
    QObject::connect(modal, &QWindow::visibleChanged, watch, [next](bool visible) {
        if (!visible)
            next();
    });
    QObject::connect(modal, &QObject::destroyed, watch, next);
}

void FaultModel::leaveModal()
{
    if (modalWatch_)
        modalWatch_.release()->deleteLater();
    if (!aboveModal_ && !ownParent_)
        return;
    VWindow* window = getWindow();
    if (QWindow* own = window ? window->windowHandle() : nullptr; own && own->transientParent() != ownParent_)
        own->setTransientParent(ownParent_);
    aboveModal_ = nullptr;
    ownParent_ = nullptr;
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
    leaveModal();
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
